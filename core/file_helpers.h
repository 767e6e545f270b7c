// Asking whether a name exists (and whether it is a directory) and putting
// names into capitals with the German umlauts. Shared by the initialisation
// file reader, the directory scan and the file operations.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

struct Shell;
class System;

inline constexpr int kPathMissing = 0;
inline constexpr int kPathDirectory = 1;
inline constexpr int kPathFile = 2;

// What `path` names: kPathMissing, kPathDirectory or kPathFile. A closing
// "\" is removed from the caller's text first. The found entry is left in
// `SearchBuffer`. A drive's root is a directory when the drive is ready.
int ClassifyPath(Shell& sh, std::string& path);

// True when a file (not a directory) named `path` exists; the found entry is
// left in `SearchBuffer`.
bool FileExists(Shell& sh, std::string_view path);

// The same without the shared state, for work that has none (the file
// operations engine): nothing is left anywhere.
int ClassifyPath(System& sys, std::string& path);
bool FileExists(System& sys, std::string_view path);

// Puts `text` into capitals in place: a-z and the CP437 umlauts a, o, u
// (0x84, 0x94, 0x81) become A-Z and 0x8E, 0x99, 0x9A; all else is kept.
void UpperCaseNational(std::string& text);

}  // namespace pdk
