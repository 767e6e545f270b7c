// The directory tree window: the current drive's tree from its cache file
// (scanned when there is none, or on F2), drawn with its branch graphics and
// walked with the cursor keys. Alt+F10 in the panels and F10 in the copy
// dialog open it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "lib/display_text.h"
#include "tools/directory_tree.h"

namespace pdk {

// Lets the user pick a directory of the current drive (the active panel's).
// Returns its path from the drive's root in the program's form ("\WORK\SRC",
// "\" for the root and for a drive without subdirectories), or an empty text
// when the user pressed Esc. The current directory is as before.
std::string ChooseDirectory(Shell& sh);

// The host path of the cache file of the drive whose root is `rootHost`: a
// file of that root's own in the user's cache directory, named by the
// root's host path, unless a "dtree.pdk" that can be trusted (a regular
// file of the user's or root's that no one else may write) already stands
// in the root; that one is used, except where the root cannot be written
// and the user's own exists. Empty when there is neither such a file nor a
// user cache directory.
std::string TreeCachePath(std::string_view rootHost);

// The window's text of every line: branch graphics (CP437), then the name
// as stored (host text); a text wider than the window, in cells as `mode`
// shows it, keeps the end that fits behind the cut mark, blanks filling
// out a wide character cut off, so every line takes the window's width.
std::vector<std::string> TreeDisplayTexts(const std::vector<TreeLine>& lines, DisplayMode mode);

}  // namespace pdk
