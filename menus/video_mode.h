// The list to choose a screen height from (Ctrl+F6 and the Options menu),
// over the modes of core/video_modes.
#pragma once

#include "core/shell.h"
#include "core/video_modes.h"

namespace pdk {

// With 0 shows the list (the seven heights, and the current one among them
// when it is none of them) with the bar on the current height, and sets the
// chosen one; with 1 to 7 sets that mode at once. `ScreenRows` follows the
// screen when it changed. Returns kDone
// when the screen now has the new height (the caller re-lays the screen),
// kNothingDone when nothing was chosen, the number was not a mode, or the
// terminal had no room for the height (the bell rings and the height stays).
int SelectVideoMode(Shell& sh, int mode);

}  // namespace pdk
