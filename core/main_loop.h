// The main loop: polls keys and the mouse, keeps the clock and the screen
// size up to date and dispatches each key to its command until the program
// is asked to end. Entered by the program's entry after start-up.
#pragma once

#include <cstdint>

#include "core/shell.h"

namespace pdk {

// One row of the dispatch table: a key by its scan code (and, when `ch` is
// not negative, its character) and the command it runs. Rows are tried top
// to bottom; a command may change `KeyChar` and `KeyScan` for later rows.
struct KeyCommand {
  int scan;  // -1: any scan code
  int ch;    // -1: any character
  void (*run)(Shell& sh);
};

// Runs until `ExitRequested`; returns `ExitCode`.
int MainLoop(Shell& sh);

// Redraws the whole screen for the current `ScreenRows` (after a resize or a
// video-mode change).
void ReLayout(Shell& sh);

}  // namespace pdk
