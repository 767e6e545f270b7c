// Framed windows over the panels in ten numbered save slots, the Yes/No
// choice, the wait for a key or a click, and the shared message windows.
// Every dialog, prompt and message of the program is built from these.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

// Opens a window in `slot` (1 to 10) from (top, left) to (bottom, right),
// 1-based and inclusive: saves the cells under it and its shadow, draws the
// frame of `style` (clamped to 0..5) filled in `fg` on `bg`, the shadow, and
// the title centred on the top row when it fits. A slot still open is
// overwritten. The current text colour becomes the frame's.
void OpenBox(Shell& sh, int slot, int top, int left, int bottom, int right, int fg, int bg,
             int style, std::string_view title);

// Puts back the cells saved by OpenBox for `slot`; a slot with nothing saved
// changes nothing.
void CloseBox(Shell& sh, int slot);

// Lets the user choose between "Yes   No", already written one column right
// of (row, col), 1-based: highlights five cells from `col` for Yes and four
// from col + 6 for No. Returns kChoiceYes or kChoiceNo for Enter or a click
// on a word (a right click anywhere is Yes), kChoiceYes for "Y", and
// kChoiceCancel for Esc or "N".
int YesNoChoice(Shell& sh, uint8_t normalAttr, uint8_t highlightAttr, int row, int col);

// With 0, waits until a key is read (and consumed) or the left button is
// pressed; with any other `n`, pauses n milliseconds.
void WaitKeyOrClick(Shell& sh, int n);

// A one-line message in a framed window over the middle of the panels
// (rows 11 to 13, columns 20 to 60), `text` centred in `fg` on `bg`; a key
// or a click closes it.
void ShowMessage(Shell& sh, std::string_view title, std::string_view text, int fg, int bg);

// The "Drive not ready" message; a key or a click closes it.
void ShowDriveNotReady(Shell& sh);

// The "not an archive" message of the archive viewer; a key or a click
// closes it.
void ShowNotAnArchive(Shell& sh);

}  // namespace pdk
