// Changing an archive of the kinds libarchive writes (tar and its
// compressions, 7z, cpio, ZIP): members deleted by their names and host
// files added under names of their own. The archive is written anew beside
// itself, in its format and with its compressions, the kept members copied
// with their data and metadata, and it takes the old one's place only once
// it is whole and synced; any failure or Esc leaves the old archive byte
// for byte as it was. No screen: questions, progress and Esc go through the
// engine's hooks, the password through its own question.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fileops/op_hooks.h"
#include "platform/archive_rewrite_io.h"

namespace pdk {

// A host file or directory to add: directories go in with everything they
// hold, links as links.
struct ArchiveAddition {
  std::string source;  // the full DOS form ("C:\src\notes")
  std::string name;    // its name in the archive, stored form, "/" between parts ("doc/notes")
};

struct ArchiveChange {
  // Stored names of members to delete (as ArchiveMember::stored holds
  // them; a leading "./" and a trailing "/" do not count): a directory goes
  // with every member below it, listed or not.
  std::vector<std::string> remove = {};
  std::vector<ArchiveAddition> add = {};
};

// Rewrites `archive` (DOS form) with `change`. A member that an addition
// would replace is asked about with the overwrite question (Yes: the added
// file takes its place; Skip: the member stays and that file is not
// added). Progress is told per member in bytes (source: the member's
// name); Esc is polled between members. An encrypted member that is kept
// needs the password: `askPassword` is asked once.
//
// Returns kDone; kNothingDone when no member matched and nothing was to be
// added (nothing written); kCancelAll for Esc, a Cancel answer or a
// declined password; else the failure's code for ErrorText:
// kErrorArchiveNotWritable (RAR, ISO, ar, rpm, cab, a single compressed
// file), kErrorWrongPassword, kErrorEncryptionUnsupported (7z and RAR
// encryption), kErrorArchiveDamaged, kErrorArchiveCannotHold, or a file
// code (112 for a full disk, 123 for an added name that is absolute or
// holds ".."); a hard link kept to a deleted member is refused with
// kErrorArchiveCannotHold. On anything but kDone the archive is as it was
// and no new file is left. `detail` gets the failure's particulars
// (libarchive's own words, in English) when there are any.
int RewriteArchive(OpContext ctx, OpSession& session, std::string_view archive,
                   const ArchiveChange& change, PasswordAsk askPassword,
                   std::string* detail = nullptr);

}  // namespace pdk
