// Enter in the panels: the command line executed, or with an empty line the
// entry under the cursor acted on, which may open the archive panel. A row
// of the command table; the history executes a line through core instead.
#pragma once

#include "core/shell.h"

namespace pdk {

// Enter: executes the command line (ExecuteCommandLine), or with an empty
// line acts on the entry under the cursor (enters a directory, runs the
// extension rule's command, a program or a program-extension file, or
// opens an archive in the archive panel). Empties the command line.
void EnterAction(Shell& sh);

// The row of Enter, Alt+Enter (0xA6) and keypad Enter; takes the key from
// KeyChar/KeyScan.
void CommandEnterKey(Shell& sh);

}  // namespace pdk
