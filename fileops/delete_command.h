// The delete command of the file-list panels: the entry under the cursor or
// the selection, files directly and directories with their whole tree,
// after one question. Called by the main loop's F8 row.
#pragma once

#include "core/result_codes.h"
#include "core/shell.h"

namespace pdk {

// Asks and deletes in the active panel. Returns kDone when the deletion was
// carried out (also when single entries of a selection failed, when the
// user kept a read-only file or ended the command), kNothingDone when there
// was nothing to ask about or the answer was No, and for the single entry
// kSkipped (left after a question of its own) or the code of its failure
// (already reported). The panel's cursor is kept inside the list that
// remains.
int DeleteCommand(Shell& sh);

// F8: DeleteCommand, then the panel re-read with its cursor bar.
void DeleteKey(Shell& sh);

}  // namespace pdk
