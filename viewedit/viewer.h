// The built-in text viewer: a file of any size shown full-screen and
// read-only, with vertical and horizontal scrolling and a wrap mode. Opened
// by the view keys of the panels (and later by the archive panel on an
// extracted member).
#pragma once

#include <string_view>

#include "core/shell.h"

namespace pdk {

// Shows `fileName` (a name the System opens, relative to the current
// directory) until Esc, then puts back the screen it covered and leaves the
// colour at STROFG on STROBG. Only a window of the file (8192 bytes and the
// lines on the screen) is held at a time. A file that cannot be opened, at
// the start or at any later load, closes the viewer after a message that
// says why ("Not a regular file" for a FIFO or a device).
void ViewFile(Shell& sh, std::string_view fileName);

}  // namespace pdk
