// Ctrl+X D (and Shift+F3): the directory size command of the file-list
// panels. Counts the bytes below the directory under the cursor, or below
// each selected directory, and shows the totals in the size column until
// the panel is read again; the selection summary adds them.
#pragma once

#include "core/shell.h"

namespace pdk {

// Counts in the active panel and redraws it from memory. A count that takes
// a moment shows its progress and stops at Esc, keeping what it counted;
// directories that could not be read (wholly or in part) are told at the
// end, with the first of them and why.
void DirSizeKey(Shell& sh);

}  // namespace pdk
