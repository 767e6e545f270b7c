// The delete command of the file-list panels: the entry under the cursor or
// the selection, files directly and directories with their whole tree,
// after one question. Called by the main loop's F8 and Shift+F8 rows.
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
// With the TRASH setting on, kAsSet moves the entries to the trash
// instead ("Move to trash"), except in a trash's own files directory,
// where a delete takes the entries' .trashinfo files with them.
enum class DeleteWay { kAsSet, kForGood };
int DeleteCommand(Shell& sh, DeleteWay way = DeleteWay::kAsSet);

// DeleteCommand, then the panel re-read with its cursor bar.
void DeleteAndRedraw(Shell& sh, DeleteWay way);
// F8: to the trash or deleted, as the TRASH setting says.
void DeleteKey(Shell& sh);
// Shift+F8: deleted for good, whatever the setting.
void DeleteForGoodKey(Shell& sh);

// In a trash's files directory, puts the entry under the cursor or each
// selected entry back under its original path (missing parents made), on
// the delete command's run over the entries: a name already there goes
// through the overwrite question. Elsewhere it says where it works.
// Returns as DeleteCommand does.
int RestoreCommand(Shell& sh);
// Ctrl+X R: RestoreCommand, then the panel re-read.
void RestoreKey(Shell& sh);

}  // namespace pdk
