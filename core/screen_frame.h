// The parts of the main screen around the file lists: the menu bar with the
// clock, the three function-key bars, a panel's frame with its column
// headings and path title, and the command-line prompt. Start-up, the main
// loop's re-layout and the panel drawing use them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/shell.h"
#include "lib/display_text.h"

namespace pdk {

inline constexpr std::string_view kMenuBarText =
    "    Left    Files    Commands    Options    Right";

// The labels of the three key bars after their numbers, for F1 to F10.
using KeyBarLabels = std::array<std::string_view, 10>;
inline constexpr KeyBarLabels kKeyBarNormalLabels = {"Help",   "Menu",  "View",   "Edit",   "Copy",
                                                     "RenMov", "MkDir", "Delete", "PullDn", "Quit"};
inline constexpr KeyBarLabels kKeyBarAltLabels = {"Left", "Right", "View..", "Edit..", "CD\\",
                                                  "",     "Find",  "Histry", "",       "Tree"};
inline constexpr KeyBarLabels kKeyBarCtrlLabels = {"Name",  "Exten", "Date", "Size", "UnSort",
                                                   "Video", "",      "",     "",     ""};

// The 1-based screen column (from the main screen's origin) where the
// number of key `n` (1 to 10) stands on the key bars: the ten labels share
// the width `ScreenCols` evenly, which puts them eight columns apart at 80.
int KeyBarLabelColumn(const AppState& st, int n);

// The key (1 to 10) whose label on the key bars holds the 1-based column
// `col`: its number and the normal bar's word after it; 0 between labels.
int KeyBarLabelAt(const AppState& st, int col);

// Row 1 across the width in `STROFG` on `STROBG`: the menu titles from the
// left and the clock at the right end.
void DrawMenuBar(Shell& sh);

// The time of day as hours and minutes in the menu bar's last five
// columns, keeping the cells' attributes.
void DrawClock(Shell& sh);

// Draws the Ctrl and Alt key bars on the bottom row, keeping each as
// `KeyBarCtrl` and `KeyBarAlt`, and leaves the normal bar there, kept as
// `KeyBarNormal`. Each label begins at its KeyBarLabelColumn.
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

// The prompt line: the home panel's `path`, ">", blanks to the last column, in
// attribute 7 on row `ScreenRows` - 1.
void DrawPromptLine(Shell& sh);

}  // namespace pdk
