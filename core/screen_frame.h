// The parts of the main screen around the file lists: the menu bar with the
// clock, the three function-key bars, a panel's frame with its column
// headings and path title, and the command-line prompt. Start-up, the main
// loop's re-layout and the panel drawing use them.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"
#include "lib/display_text.h"

namespace pdk {

inline constexpr std::string_view kMenuBarText =
    "    Left    Files    Commands    Options    Right";
inline constexpr std::string_view kKeyBarNormalText =
    "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7MkDir  8Delete 9PullDn 10Quit";

// Row 1: 80 blanks and the menu titles in `STROFG` on `STROBG`.
void DrawMenuBar(Shell& sh);

// The time of day as hours and minutes at row 1, column 76, keeping the
// cells' attributes.
void DrawClock(Shell& sh);

// Draws the Ctrl and Alt key bars on the bottom row, keeping each as
// `KeyBarCtrl` and `KeyBarAlt`, and leaves the normal bar there, kept as
// `KeyBarNormal`.
void DrawKeyBars(Shell& sh);

// The frame, column lines and headings of `ActivePanel`.
void DrawPanelFrame(Shell& sh);

// The top frame line and the path title of `ActivePanel`: highlighted when
// the panel owns the command line.
void DrawTitle(Shell& sh);

// The title text for `path` (in the program's form) on a panel `width`
// columns wide: a blank, the path, a blank; when it takes more than
// `width` - 3 cells as `mode` shows them, shortened to 4 + "..." +
// (`width` - 9) cells (4 + "..." + 31 on a 40-column panel; a grapheme or
// escape is kept or left whole).
std::string PanelTitleText(std::string_view path, int width,
                           DisplayMode mode = DisplayMode::kUnicode);

// The prompt line: the home panel's `path`, ">", blanks to 80 columns, in
// attribute 7 on row `ScreenRows` - 1.
void DrawPromptLine(Shell& sh);

}  // namespace pdk
