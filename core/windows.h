// Framed windows over the panels in ten numbered save slots, the Yes/No
// choice, the wait for a key or a click, and the shared message windows.
// Every dialog, prompt and message of the program is built from these.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bar_chooser.h"
#include "core/shell.h"
#include "lib/screen_helpers.h"

namespace pdk {

// The nine characters of frame styles 0 (none) to 5 (shade blocks), CP437.
inline constexpr std::array<std::string_view, 6> kFrameStyles = {
    "         ",
    kSingleFrame,
    kDoubleFrame,
    "\xD6\xC4\xB7\xBA \xBA\xD3\xC4\xBD",
    "\xD5\xCD\xB8\xB3 \xB3\xD4\xCD\xBE",
    "\xB2\xB2\xB2\xB2 \xB2\xB2\xB2\xB2",
};

inline constexpr int kFrameNone = 0;
inline constexpr int kFrameSingle = 1;
inline constexpr int kFrameDouble = 2;

// YesNoChoice results.
inline constexpr int kChoiceCancel = 0;
inline constexpr int kChoiceYes = 1;
inline constexpr int kChoiceNo = 2;

// Where a window's columns are counted from while it is open.
enum class WindowPlace {
  // The 80-column area centred in the screen (CentredAreaOrigin): every
  // dialog, message and chooser laid out for an 80-column screen.
  kCentred,
  // The main screen (MainScreenOrigin): what spans it (the viewer, the
  // editor) or lies under its bars and panels (the drop-downs, a panel's
  // quick search).
  kMainScreen,
};

// Opens a window in `slot` (1 to 10) from (top, left) to (bottom, right),
// 1-based and inclusive, in the columns of `place`: saves the cells under it
// and its shadow, draws the frame of `style` (clamped to 0..5) filled in
// `fg` on `bg`, the shadow (cut at the right edge of the place's area), and
// the title centred on the top row when it fits. The console origin stays
// at the place's until the window closes, so whatever the window's own code
// draws and the clicks it reads are in its columns. In a slot still open the
// new window nests: its CloseBox puts back the window under it, and the next
// CloseBox of the slot what lay under that. The current text colour becomes
// the frame's.
void OpenBox(Shell& sh, int slot, int top, int left, int bottom, int right, int fg, int bg,
             int style, std::string_view title, WindowPlace place = WindowPlace::kCentred);

// Puts back the cells saved by the last OpenBox of `slot` that is still
// open, and the console origin in force before it opened; a slot with
// nothing open changes nothing.
void CloseBox(Shell& sh, int slot);

// Closes every window still open, the one opened last first, so that none
// outlives the command that opened it, and leaves the console origin as it
// was before the first of them. True when there was one.
bool CloseLeftoverWindows(Shell& sh);

// Lets the user choose between "Yes   No", already written one column right
// of (row, col), 1-based, on the one button row: highlights five cells from
// `col` for Yes and four from col + 6 for No. Returns kChoiceYes or
// kChoiceNo for Enter or a click on a word (a right click anywhere is Yes),
// kChoiceYes for "Y", and kChoiceCancel for Esc or "N".
int YesNoChoice(Shell& sh, uint8_t normalAttr, uint8_t highlightAttr, int row, int col);

// A window's place and look: save slot, 1-based corners, colours, frame
// style and title, as OpenBox takes them.
struct WindowBox {
  int slot = 1;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int fg = 0;
  int bg = 7;
  int style = kFrameDouble;
  std::string_view title = {};
};

// One line of text in a window at a 1-based (row, col); col 0 centres it
// between the window's frame edges. The text may quote a name or other host
// text: it is drawn as the screen shows it (WriteHostText), measured in
// cells, and cut between graphemes at the right edge of the frame.
struct MessageLine {
  int row = 0;
  int col = 0;
  std::string text = {};
};

// Opens `box`, writes `lines`, waits for a key or a left click, closes the
// window and leaves the text colour at STROFG on STROBG.
void ShowMessage(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines);

// Opens `box` with `lines` and "Yes   No" one column right of (row, col),
// asks by YesNoChoice's rules with the bar in `highlightAttr` over
// `normalAttr`, closes the window and leaves the text colour at STROFG on
// STROBG. Returns kChoiceYes, kChoiceNo or kChoiceCancel.
int AskYesNo(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines, int row,
             int col, uint8_t normalAttr, uint8_t highlightAttr);

// Opens `box` with `lines` (the buttons' words among them), lets the user
// choose from `buttons` starting at button `start`, closes the window and
// leaves the text colour at STROFG on STROBG. Returns ChooseButton's result.
int AskChoice(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines,
              const ButtonRow& buttons, int start);

// A window of labels to choose one from (the history, the user menu):
// opens `box` with label i, cut to list.width cells, on row list.top + i - 1
// from column list.left, lets the user choose from `list` starting at its
// first item, closes the window and leaves the text colour at STROFG on
// STROBG. Returns ChooseFromList's result.
int ChooseFromWindow(Shell& sh, const WindowBox& box, std::span<const std::string> labels,
                     const BarList& list);

// With 0, waits until a key is read (and consumed) or the left button is
// pressed; with any other `n`, pauses n milliseconds.
void WaitKeyOrClick(Shell& sh, int n);

// A message window (white on red, titled "Attention") with `text`, which
// may quote host text: centred on one row, or cut between graphemes into
// rows of at most 74 cells (at most 8, the last ending in "..." when more
// is left); a key or a click closes it and the screen is as before.
void ShowMessage(Shell& sh, std::string_view text, std::string_view title = "Attention");

// Why a directory could not be entered or used, in words for a message
// ("no such directory", "permission denied" ...).
std::string DirectoryErrorText(int code);

// The "Drive not ready" message; a key or a click closes it.
void ShowDriveNotReady(Shell& sh);

// The "not an archive" message of the archive viewer; a key or a click
// closes it.
void ShowNotAnArchive(Shell& sh);

}  // namespace pdk
