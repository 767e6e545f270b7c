// Archive kinds and member lists of archive files: the launcher's kind test,
// the archive panel's kind from the name, the opener of the generic reader
// with its search inside self-extracting programs, and the three readers on
// files opened through System. The archive panel turns a listing into its
// entries with ArchivePanelEntries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_readers.h"
#include "core/app_state.h"
#include "core/shell.h"

namespace pdk {

// An archive file opened read-only (deny-write) through System, read in
// large blocks so that a walk of small headers costs few system calls.
// Closed when it goes.
class ArchiveFile : public ArchiveBytes {
 public:
  ArchiveFile(System& sys, HFile file, uint64_t size) : sys_(sys), file_(file), size_(size) {}
  ~ArchiveFile() override;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  // Opens `name`; null when it cannot be opened (the code in st.LastResult).
  static std::unique_ptr<ArchiveFile> Open(Shell& sh, std::string_view name);
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  size_t ReadDirect(uint64_t offset, uint8_t* out, size_t length);
  System& sys_;
  HFile file_;
  uint64_t size_;
  std::vector<uint8_t> block_;
  uint64_t blockStart_ = 0;
};

// The kind of the file `name` for Enter in a file list: by its extension
// (the text after the first "."), when the file is not empty, else by the
// signature of a file above 30 bytes. 0 when it is no archive.
int DetectArchiveKind(Shell& sh, std::string_view name);

// Sets `kind` from the last three characters of `name` (ZIP, LZH, ARJ, ARC,
// ZOO, SQZ, compared in capitals); true when one matched. Any other ending,
// PAK included, leaves `kind` as it was.
bool KindFromArchiveName(std::string_view name, int& kind);

// Opens the archive `name` for the generic reader. The file of exactly that
// name is opened; only when none exists and the name has no "." are ".ZIP",
// ".LZH", ".ARC", ".PAK", ".ZOO", ".ARJ", ".EXE", ".COM" tried, and the
// first that exists is appended to `name`. The layout follows the name's
// ending, else `kind`; an ".EXE" or ".COM" file is searched for the archive
// inside. `error` is 0 with `file` open and `walk` on the first member, or
// kNotAnArchive.
void OpenArchive(Shell& sh, std::string& name, int& error, int kind,
                 std::unique_ptr<ArchiveFile>& file, ArchiveWalk& walk);

// The generic reader (ZIP, LZH, ARC, PAK, ZOO, and ARJ inside programs):
// on failure `archiveName` is cleared; on success `kind` becomes the kind
// whose layout was read.
ArchiveListing ListArchive(Shell& sh, std::string& archiveName, int& kind);
// The reader of ".ARJ" files; a damaged file gives what was read before.
ArchiveListing ListArjArchive(Shell& sh, std::string_view archiveName);
// The SQZ reader: on failure `archiveName` is cleared and "not a SQZ file"
// is written at row 12, column 33.
ArchiveListing ListSqzArchive(Shell& sh, std::string& archiveName);

// The text forms of a packed date ("7.05.93") and time ("9.05"); a negative
// word counts as word + 65536.
std::string FormatDosDate(int word);
std::string FormatDosTime(int word);

// The panel entries of a listing, built as a directory's are: each member's
// program-form name as its name, whole-name sort keys, ".." added with the
// first member's date and time, sorted by `sortMode`.
std::vector<FileEntry> ArchivePanelEntries(const ArchiveListing& listing, SortMode sortMode,
                                           bool descending);

}  // namespace pdk
