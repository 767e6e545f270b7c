// The pull-down menus of the menu bar: Files, Commands, Options and the two
// panel menus. Each is a modal window under its title that returns one
// value; the command table turns it into the key that does the same job, or
// opens the neighbouring menu. Called by the F9, F11, F12 and Ctrl+S rows
// and by clicks on the bar.
#pragma once

#include <string_view>

#include "core/shell.h"

namespace pdk {

// The five menus of the bar, in the order Left and Right move through them.
enum class BarMenu { kNone, kLeft, kFiles, kCommands, kOptions, kRight };

// Results of PanelMenu besides a sort order 1 to 5.
inline constexpr int kPanelMenuFull = -7;
inline constexpr int kPanelMenuInfo = -8;
inline constexpr int kPanelMenuDrive = -3;
inline constexpr int kPanelMenuReRead = -4;

// The message of the configuration command when no editor is set.
inline constexpr std::string_view kNoEditorText = "No EDITOR in PANDEK.INI";

// The menu whose title on the bar holds the 1-based column `col`, or kNone.
BarMenu BarMenuAt(int col);

// The menu that the negative result `result` of menu `from` asks to open
// (the sideways keys and the clicks on the bar), or kNone.
BarMenu MenuOpenedBy(BarMenu from, int result);

// The Files menu: an item 1 to 8, 10, 12, 13 or 15, a negative code that
// opens another menu (MenuOpenedBy), or 0 when nothing was chosen.
int FilesMenu(Shell& sh);
// The Commands menu: an item 1 to 4, a negative code, or 0.
int CommandsMenu(Shell& sh);
// The Options menu: 1 after the configuration command ran (the settings
// were read again), 2 for the video modes, a negative code, or 0 (also when
// the configuration command could not run).
int OptionsMenu(Shell& sh);
// The menu of panel `panel` (1 Left, 2 Right). With `choice` 1 to 5 on
// entry applies that sort order to the panel at once, without a window, and
// returns it. Otherwise returns the sort order chosen (applied),
// kPanelMenuFull, kPanelMenuInfo, kPanelMenuDrive, kPanelMenuReRead, a
// negative code that opens another menu, or 0; `choice` gets the item.
int PanelMenu(Shell& sh, int& choice, int panel);

// The configuration command: the external editor on PANDEK.INI, then the
// file read again. Returns kDone when the file was read again (the program
// may then have been asked to end, when the file fails its checks), or
// kNothingDone when no editor is set (a message says so and nothing
// changes).
int ConfigurationCommand(Shell& sh);

}  // namespace pdk
