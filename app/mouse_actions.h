// The main loop's mouse: clicks on the key bar and the menu bar become the
// keys they stand for, clicks and drags in the panels move the bar, switch
// panels and select, a double click is Enter, the wheel scrolls the list
// under the pointer.
#pragma once

#include "core/shell.h"

namespace pdk {

// Handles a left or right click at MouseRow/MouseCol; `drag` is set for a
// motion with the button held. A click that stands for a key leaves that
// key in KeyChar/KeyScan for the command table.
void HandleLeftClick(Shell& sh, bool drag);
void HandleRightClick(Shell& sh);
// Scrolls the file list under the pointer (MouseRow/MouseCol) by `lines`
// entries (negative: up), keeping the bar on its screen row; the other
// panel scrolls without becoming active.
void HandleWheel(Shell& sh, int lines);

// Scrolls a list of `count` entries shown `rows` at a time by `lines`
// entries (negative: towards the first), as the wheel does in a panel: the
// first shown entry `top` moves by as much as the list allows, the cursor by
// `lines`, kept on the list and on the screen. Returns false when nothing
// moved.
bool ScrollListView(int count, int rows, int lines, int& top, int& cursor);

}  // namespace pdk
