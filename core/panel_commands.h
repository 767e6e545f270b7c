// The panel commands of the command table: switching, swapping and sorting
// the panels, the information panel, re-reading, the user screen and the
// re-layout after a change of height.
#pragma once

#include "core/shell.h"

namespace pdk {

// Makes the other panel the active one (Tab).
void SwitchPanels(Shell& sh);
// Exchanges the two panels, their pictures and all their state (Ctrl+U).
void SwapPanels(Shell& sh);
// Turns the other panel into the information panel or back into a list
// (Ctrl+L).
void ToggleInfoPanel(Shell& sh);
// Gives the active panel sort mode `mode` (1 to 5), re-sorts it and redraws
// it from memory with its cursor bar.
void SetSortMode(Shell& sh, SortMode mode);
// Redraws the whole screen for the current ScreenRows, keeping each panel's
// cursor on the screen (after a resize or a video-mode change).
void ReLayout(Shell& sh);
// Draws both panels again from memory, frames, titles and the frame between
// them included, with the active panel's cursor bar (an information panel
// as such).
void RedrawPanels(Shell& sh);
// Shows the user screen until a key or a left click (Ctrl+O).
void ShowUserScreen(Shell& sh);
// Re-reads the active panel from disk with the cursor on the first entry.
void ReReadPanel(Shell& sh);

}  // namespace pdk
