// The screen saver: blanks the screen and lets small stars come and go at
// random places until the user acts, then puts the screen back cell for
// cell. The main loop starts it after the idle time and on a click on the
// top-right cell.
#pragma once

#include "core/shell.h"

namespace pdk {

// Stars shown at most; each run of this many new stars is followed by as
// many steps that take them away again in the order they came.
inline constexpr int kSaverStars = 150;
// The pause between two steps.
inline constexpr int kSaverStepMs = 186;

// Runs until a key is pressed (it is consumed, not dispatched), a mouse
// button is pressed or the wheel turned, or the pointer leaves the cell it
// stood on. Afterwards the screen, the text cursor and the pointer are as
// they were, the text colour is STROFG on STROBG, and MouseRow and
// MouseCol hold the pointer's last reported cell.
void ScreenSaver(Shell& sh);

}  // namespace pdk
