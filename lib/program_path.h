// Path text in the program's form ("C:\src\x", "\etc", "src\x"): joining a
// directory and a name, taking a path apart, and the tests the dialogs, the
// file operations, the tree and the archive panel make on it. Pure text:
// nothing here asks the file system.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// True for both separators of the program's form, "\" and "/".
bool IsSeparator(char c);

// True when `path` holds a separator anywhere.
bool HasSeparator(std::string_view path);

// The drive of `path`: its first two characters when the second is ":"
// ("C:" of "C:\x" and of "C:x"), else empty.
std::string_view DrivePart(std::string_view path);

// The root of the drive `letter`, "C:\".
std::string DriveRoot(char letter);

// True when `path` names a root: "\", "/", "C:\" or "C:/".
bool IsRootPath(std::string_view path);

// `name` inside the directory `dir`: one "\" between them, none where `dir`
// ends in a separator or is a drive alone ("C:" and "x" give "C:x", the name
// in the drive's current directory). An empty `dir` gives `name` itself.
std::string JoinPath(std::string_view dir, std::string_view name);

// `path` read from the root of the current drive when it names no drive and
// starts with no separator: "x\y" gives "\x\y", "" gives "\"; "C:x" and
// "\x" stay.
std::string RootedPath(std::string_view path);

// The directory `path` lies in, as the file services take it: the text
// before its last separator, a root keeping its separator ("C:\" of "C:\x",
// "\" of "\x"); "C:." for "C:x" and "." for a bare name.
std::string ParentPath(std::string_view path);

// The last part of `path`: what follows its last separator, or its drive
// when it has no separator; empty when `path` ends in a separator.
std::string_view LastPart(std::string_view path);

// `dir` ending in a separator, ready for a name to follow: "\" is added
// unless one is there ("C:" becomes the root "C:\"); empty stays empty.
std::string WithClosingSeparator(std::string_view dir);

// `path` without its closing separator, unless that would leave less than
// a root: "C:\x\" gives "C:\x", "C:\" and "\" stay.
std::string_view WithoutClosingSeparator(std::string_view path);

}  // namespace pdk
