// The seven screen heights the program offers, the list to choose one from
// (Ctrl+F6 and the Options menu), and setting one at once (VIMODE at
// start-up). A height the terminal cannot show is refused.
#pragma once

#include <array>

#include "core/shell.h"

namespace pdk {

// One entry of the mode table.
struct VideoMode {
  int rows;
  int vres;  // vertical resolution in pixels
  int hres;  // horizontal resolution in pixels
};

inline constexpr std::array<VideoMode, 7> kVideoModes = {{
    {25, 400, 720},
    {28, 400, 720},
    {30, 480, 720},
    {34, 480, 720},
    {43, 350, 640},
    {50, 400, 720},
    {60, 480, 720},
}};

// With 0 shows the list (the seven heights, and the current one among them
// when it is none of them) with the bar on the current height, and sets the
// chosen one; with 1 to 7 sets that mode at once. `ScreenRows` follows the
// screen when it changed. Returns kDone
// when the screen now has the new height (the caller re-lays the screen),
// kNothingDone when nothing was chosen, the number was not a mode, or the
// terminal had no room for the height (the bell rings and the height stays).
int SelectVideoMode(Shell& sh, int mode);

}  // namespace pdk
