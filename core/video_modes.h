// The seven screen heights the program offers, and setting one: the list of
// Ctrl+F6 and the Options menu chooses among them, the initialisation
// file's VIMODE sets one at start-up. A height the terminal cannot show is
// refused.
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

// Sets the screen to `mode`; `ScreenRows` follows the screen. Returns kDone,
// or kNothingDone when the terminal had no room for the height (the bell
// rings and the height stays). LastResult gets the console's code.
int SetVideoMode(Shell& sh, const VideoMode& mode);

// Sets mode `number` (1 to 7) of kVideoModes as SetVideoMode does; a number
// that is no mode returns kNothingDone.
int SetNumberedVideoMode(Shell& sh, int number);

}  // namespace pdk
