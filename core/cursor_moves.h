// Moving the cursor bar of the active panel: by a line, a page, to either
// end and to an entry on the screen, with the status line and an
// information panel opposite kept up to date. The command table, the mouse,
// quick search and find move the bar through these.
#pragma once

#include "core/shell.h"

namespace pdk {

// Whether the active panel has entries.
bool HasEntries(const PanelState& p);
// Whether the entry under the panel's cursor is a directory.
bool CursorOnDirectory(const PanelState& p);
// Whether the bar can move down (is not on the last entry) or up.
bool CursorNotLast(Shell& sh);
bool CursorNotFirst(Shell& sh);

void CursorLineDown(Shell& sh);
void CursorLineUp(Shell& sh);
void CursorPageDown(Shell& sh);
void CursorPageUp(Shell& sh);
void CursorFirst(Shell& sh);
void CursorLast(Shell& sh);
// Moves the bar to the entry `index` of the active panel that is shown on
// the screen.
void CursorToVisible(Shell& sh, int index);

// Redraws the active panel's rows from memory with the cursor bar.
void RedrawFromMemory(Shell& sh);
// What every cursor move ends with: the name under the bar on the status
// line (unless a selection summary stands there) and the picture size and
// the description in an information panel opposite.
void AfterCursorMove(Shell& sh);

}  // namespace pdk
