// The copy and rename-or-move dialog of F5 and F6: what goes where, the
// target proposed from the other panel and edited in a field (F10 picks a
// directory from the tree), handed to the copy engine; and the two keys'
// commands with the panels brought up to date afterwards. The copy engine
// does the work; this layer hands it the panel's entries and the screen's
// windows, and takes back what left the panel.
#pragma once

#include <string_view>

#include "core/shell.h"
#include "fileops/op_hooks.h"
#include "fileops/tree_walk.h"

namespace pdk {

// Copies (kCopy) or moves (kMove) what the active panel offers (its
// selection, else the cursor's entry) to the target text `target`, asking
// and reporting through the screen's windows or through `hooks`. What was
// carried out leaves the selection, and a moved entry the list. Returns
// kNothingDone for an empty target or list, else CopyEntries' result.
// The screen's command (and `countTotals`) counts its totals first.
int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target);
int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target, OpHooks hooks,
                    bool countTotals = false);

// Asks for the target of a copy (kCopy) or a rename or move (kMove) of the
// active panel's selection or cursor entry, leaves it in CopyTarget and
// carries it out. Returns kNothingDone when nothing was done (Esc, the
// cursor on ".." with nothing selected), the field's exit code when an
// archive panel is involved, else ExecuteCopyMove's result.
int CopyMoveDialog(Shell& sh, CopyMode mode);

// The follow-up of F5 and F6 for `result`: the panels show what the
// command left (nothing is redrawn for kNothingDone). The cursor stays on
// `source` (the entry the command started on), or goes with it where a move
// renamed it within the panel's directory, or stays where it was when the
// entry has gone.
void AfterCopyOrMove(Shell& sh, CopyMode mode, int result, std::string_view source = {});

// F5 and F6 while neither panel shows an archive: the dialog, then the
// active panel re-read and redrawn and a file list opposite read again.
void CopyFilesKey(Shell& sh);
void MoveFilesKey(Shell& sh);

}  // namespace pdk
