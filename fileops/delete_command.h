// The delete command of the file-list panels: the entry under the cursor or
// the selection, files directly and directories with their whole tree,
// after one question. Called by the main loop's F8 row.
#pragma once

#include "core/shell.h"

namespace pdk {

// Asks and deletes in the active panel. Returns 0 when the deletion was
// carried out (also when single entries of a selection failed), 1 when
// nothing was done or the single entry failed. The panel's cursor is kept
// inside the list that remains.
int DeleteCommand(Shell& sh);

// F8: DeleteCommand, then the panel re-read with its cursor bar.
void DeleteKey(Shell& sh);

}  // namespace pdk
