// The built-in text viewer: a file of any size shown full-screen and
// read-only, with vertical and horizontal scrolling and a wrap mode. Opened
// by the view keys of the panels (and later by the archive panel on an
// extracted member).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/shell.h"
#include "lib/text_search.h"

namespace pdk {

// Shows `fileName` (a name the System opens, relative to the current
// directory) until Esc, then puts back the screen it covered and leaves the
// colour at STROFG on STROBG. Only a window of the file (8192 bytes and the
// lines on the screen) is held at a time. A file that cannot be opened, at
// the start or at any later load, closes the viewer after a message that
// says why ("Not a regular file" for a FIFO or a device).
void ViewFile(Shell& sh, std::string_view fileName);

// Searches the file `fileName` with `searcher` from `from` (see
// TextSearcher::Find), the file opened once and read in blocks. `size`
// becomes the file's size; `rc` the System's code when the result is
// kSearchReadFailed (the open or a read failed).
int FindInFile(System& sys, std::string_view fileName, const TextSearcher& searcher, uint64_t from,
               bool backward, const std::function<bool(uint64_t, uint64_t)>& poll, SearchHit& hit,
               uint64_t& size, int& rc);

}  // namespace pdk
