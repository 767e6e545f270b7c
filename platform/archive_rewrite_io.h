// The rewriting of an archive through libarchive: the old archive read
// entry by entry and a new one written beside it, in the same format and
// with the same compressions, through the replacing write of System (the
// old archive keeps every byte until the new one is whole, synced and
// renamed over it). Entries are kept as they are (data and metadata), left
// out, or added from host files. The archive code drives it by names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace pdk {

// One entry of the old archive as the rewrite meets it.
struct RewriteEntry {
  std::string stored;  // its name's bytes as the archive holds them
  bool directory = false;
  int64_t size = 0;  // unpacked bytes
  bool encrypted = false;
  std::string hardlink;  // the stored name of the member it is a hard link to, else empty
};

// Keep's result when the user declined to give the password.
inline constexpr int kRewritePasswordDeclined = 2106;

// The password of the archive's encrypted members; nullopt when the user
// declined to give one. Asked at most once a rewrite.
using PasswordAsk = std::function<std::optional<std::string>()>;
// Bytes of the entry under way as they are copied.
using RewriteBytes = std::function<void(uint64_t bytes)>;

class ArchiveRewriteIo {
 public:
  explicit ArchiveRewriteIo(System& sys);
  // A rewrite not committed is abandoned: the new file goes, the old stays.
  ~ArchiveRewriteIo();
  ArchiveRewriteIo(const ArchiveRewriteIo&) = delete;
  ArchiveRewriteIo& operator=(const ArchiveRewriteIo&) = delete;

  // Opens `archive` (DOS form) for reading and its replacement for
  // writing, and reads the first entry. 2103 for a kind that cannot be
  // written (RAR, ISO, ar, rpm, cab, a single compressed file, no
  // archive), 2101 for an archive that cannot be read, else a file code.
  int Open(std::string_view archive, PasswordAsk askPassword);
  // The next entry of the old archive; false at its end (or after a
  // failure, whose code `code` gets).
  bool Next(RewriteEntry& entry, int& code);
  // Writes the current entry to the new archive as it is.
  int Keep(const RewriteBytes& bytes);
  // Adds the host file, directory or link `source` (DOS form, not followed)
  // under `name` (the stored bytes, "/"-separated); a directory alone,
  // without what it holds. `started` tells whether anything went into the
  // new archive: a failure before that (the file could not be read) leaves
  // the rewrite able to go on without it.
  int Add(std::string_view source, std::string_view name, const RewriteBytes& bytes, bool& started);
  // Ends the new archive, syncs it and renames it over the old one.
  int Commit();
  // libarchive's own words about the last failure (English), else empty.
  const std::string& Detail() const { return detail_; }

  struct State;

 private:
  System& sys_;
  std::unique_ptr<State> st_;
  std::string detail_;
};

}  // namespace pdk
