// The make-directory command of the file-list panels: a name asked for in
// a one-line field and the directory created. Called by the main loop's F7
// row.
#pragma once

#include <string>

#include "core/shell.h"

namespace pdk {

// Asks for a name and creates the directory. Returns 0 when it was
// created, 1 when nothing was done (empty name or Esc), otherwise the
// system's code, already shown. `newName` gets the name as typed.
int MakeDirectoryDialog(Shell& sh, std::string& newName);

// F7: MakeDirectoryDialog, then the panel re-read with the cursor on the
// new directory.
void MakeDirectoryKey(Shell& sh);

}  // namespace pdk
