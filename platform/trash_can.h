// The trash shared with the desktop's other programs (the freedesktop.org
// layout): the home trash in $XDG_DATA_HOME/Trash for files on its file
// system, and at the top of any other file system a shared .Trash/UID
// (sticky, not a link) or a .Trash-UID of the user's own. An entry goes in
// by one rename on its own file system, never by a copy: its .trashinfo
// (original path percent-encoded, deletion time) is written first, with an
// exclusive create, and taken away again when the rename fails, so that a
// failure leaves the entry where it was. Names are DOS-form names or paths
// in the program's form, as every System call takes them.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

class System;

// Moves `name` (a link itself, a file or a whole directory) into the
// trash of its file system. Returns 0 or a result code: the code of the
// call that failed (112 for a full disk while the .trashinfo was written),
// 17 when no trash can be had on the entry's file system.
int MoveToTrash(System& sys, std::string_view name);

// The files directory (DOS form) of the trash for the directory
// `dosDirectory`: the trash at the top of its file system when one is
// there, else the home trash (made when missing).
int TrashFilesDirectory(System& sys, std::string_view dosDirectory, std::string& dosFiles);

// True when `dosDirectory` is the files directory of a trash.
bool IsTrashFilesDirectory(System& sys, std::string_view dosDirectory);

// An entry of a trash's files directory and what its .trashinfo says.
struct TrashedEntry {
  std::string entry;     // the entry, host path
  std::string info;      // its .trashinfo, host path
  std::string original;  // where it came from, host path
};

// Reads the .trashinfo of `name`, an entry of a trash's files directory.
// Returns 0, 2 when it has none, or another code when it cannot be read
// as one.
int ReadTrashedEntry(System& sys, std::string_view name, TrashedEntry& out);

// True when something (a link itself counts) stands at the entry's
// original path; `directory` says whether it is a directory.
bool OriginalTaken(const TrashedEntry& entry, bool& directory);

// Puts the entry back under its original path, making missing parents,
// and removes its .trashinfo. Without `replace`, a name already there is
// 80 and nothing changes; with it, a file or link there is replaced (a
// directory there must have gone first). Returns 0 or a result code.
int RestoreTrashed(const TrashedEntry& entry, bool replace);

// Removes the .trashinfo of `name` (an entry of a trash's files directory
// that was deleted for good). Returns 0 or a result code.
int ForgetTrashed(System& sys, std::string_view name);

// The percent-encoding of a .trashinfo Path value and back.
std::string EncodeTrashPath(std::string_view path);
std::string DecodeTrashPath(std::string_view value);

}  // namespace pdk
