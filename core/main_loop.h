// The main loop: waits for input or the next due moment, keeps the clock and
// the key bars up to date, turns clicks into keys and dispatches each key
// through the command table. Start-up enters it; it returns only when the
// program is asked to end.
#pragma once

#include <array>
#include <cstdint>

#include "core/shell.h"

namespace pdk {

// KeyScan when no key was read: no row of the table accepts it.
inline constexpr int kNoKeyScan = 0x100;

// One row of the command table. A row applies when KeyScan is one of the
// non-zero `scans` (if any are given), KeyChar equals `character` (if >= 0), KeyChar
// is not `keypadDigit` (the digit the key types with NumLock on), Ctrl is
// held when `needsCtrl`, the active panel is a file list when `listOnly`,
// and `condition` (if any) agrees. A row with neither scans nor character
// is decided by its condition alone.
struct CommandRow {
  std::array<int, 3> scans{};
  int character = -1;
  char keypadDigit = 0;
  bool needsCtrl = false;
  bool listOnly = false;
  bool (*condition)(Shell&) = nullptr;
  void (*action)(Shell&) = nullptr;
};

// Runs turns until st.ExitRequested; returns st.ExitCode.
int MainLoop(Shell& sh);
// One turn: wait for input or the next due moment (the clock's next minute,
// the screen saver's deadline), then clock, resize, key, shift state, mouse
// and dispatch.
void MainLoopTurn(Shell& sh);
// Runs the current KeyChar/KeyScan through the command table.
void DispatchKey(Shell& sh);
// How long the loop may wait for input now, in milliseconds.
int MainLoopWaitMs(Shell& sh);

// Cursor movement of the active panel, with the status line and the
// information panel opposite kept up to date.
void CursorLineDown(Shell& sh);
void CursorLineUp(Shell& sh);
void CursorPageDown(Shell& sh);
void CursorPageUp(Shell& sh);
void CursorFirst(Shell& sh);
void CursorLast(Shell& sh);
// Moves the bar to the entry `index` of the active panel that is shown on
// the screen.
void CursorToVisible(Shell& sh, int index);

// Makes the other panel the active one (Tab).
void SwitchPanels(Shell& sh);
// Exchanges the two panels, their pictures and all their state (Ctrl+U).
void SwapPanels(Shell& sh);
// Turns the other panel into the information panel or back into a list
// (Ctrl+L).
void ToggleInfoPanel(Shell& sh);
// Gives the active panel sort mode `mode` (1 to 5), re-sorts it and redraws
// it from memory with its cursor bar.
void SetSortMode(Shell& sh, int mode);
// Redraws the whole screen for the current ScreenRows, keeping each panel's
// cursor on the screen (after a resize or a video-mode change).
void ReLayout(Shell& sh);
// Shows the user screen until a key or a left click (Ctrl+O).
void ShowUserScreen(Shell& sh);
// Re-reads the active panel from disk with the cursor on the first entry.
void ReReadPanel(Shell& sh);

// Handles a left or right click at MouseRow/MouseCol; `drag` is set for a
// motion with the button held.
void HandleLeftClick(Shell& sh, bool drag);
void HandleRightClick(Shell& sh);
// Scrolls the file list under MouseRow/MouseCol by `lines` entries (the
// wheel): the active panel with its bar, the other one where it stands.
void HandleWheel(Shell& sh, int lines);

}  // namespace pdk
