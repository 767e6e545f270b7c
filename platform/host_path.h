// The program's form of host names and paths: CP437 text with an escape
// ("⌂" and two capital hex digits per byte) for whatever would be lost or
// misread, and the splitting of DOS-form paths. Used by the drive map, the
// directory search and every service that takes or returns a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// The escape mark, CP437 0x7F (drawn as "⌂").
inline constexpr char kEscapeMark = '\x7F';

// Appends each byte as the escape: the mark and two capital hex digits.
void AppendEscapedBytes(std::string& out, std::string_view bytes);

// A host name (bytes) in the program's form. Bytes CP437 cannot show, the
// mark itself, "\", ":", "*", "?" and leading or trailing blanks are escaped.
std::string HostNameToProgram(std::string_view host);
// The host bytes of a name in the program's form. False for an empty name,
// one holding NUL or "/", or one whose escapes spell "." or "..".
bool ProgramNameToHost(std::string_view name, std::string& host);

// Host text (a value, a label, a link target) as program text: only bytes
// CP437 cannot show and the mark are escaped.
std::string HostTextToProgram(std::string_view host);
// Program text back to host bytes: escapes decoded, CP437 as UTF-8.
std::string ProgramTextToHost(std::string_view text);
// True when program text comes to at most `maxBytes` host bytes. Each host
// byte comes from at most three characters of program text (an escape), so
// a longer text is refused before it is converted.
bool FitsHostBytes(std::string_view text, size_t maxBytes);

// A DOS-form path taken apart: drive letter (0 when none was given),
// whether it starts at the root, and its components as written ("." and
// ".." kept). Both "\" and "/" separate.
struct DosPathParts {
  int drive = 0;  // 1 = A
  bool absolute = false;
  std::vector<std::string> components;
};
DosPathParts SplitDosPath(std::string_view path);

// True when a host name is a DOS 8.3 name (for drives mapped with :fat).
bool IsShortName(std::string_view host);

// True when the last component of a program-form path holds "*" or "?".
bool HasWildcards(std::string_view name);

// Matches a program-form name against a pattern: "*" any run, "?" one
// character, letters without regard to case; "*.*" matches every name.
bool MatchPattern(std::string_view pattern, std::string_view name);

}  // namespace pdk
