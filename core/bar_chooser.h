// The one bar chooser: a highlight bar over a list of items, moved by the
// arrows (and Home, End, the page keys and the wheel where a window asks
// for them), chosen by Enter, a hot key or a click. The drive window, the
// video modes, the menus, the user menu, the history, the directory tree
// and find's hit list use it, and so do the rows of buttons (the yes/no
// questions, the overwrite prompt, the error question): each brings its
// geometry and its items, not an input loop of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/modal_input.h"
#include "core/shell.h"
#include "lib/colour_names.h"

namespace pdk {

// ChooseFromList's result when the user leaves without a choice.
inline constexpr int kChooserCancel = 0;

// Where one item's bar lies in a row whose bars differ (a row of buttons):
// `width` cells from column `col`, and the cells a click chooses it by,
// `clickWidth` from `clickCol` (the bar itself when clickWidth is 0).
struct BarCells {
  int col = 1;
  int width = 1;
  int clickCol = 0;
  int clickWidth = 0;
};

// A list of `count` items (numbered from 1) and where their bars lie.
// A vertical list shows `visible` items (all when 0), item `first + k` on
// row `top + k`, each bar `width` cells from column `left`; it scrolls when
// the list is longer than the window. A horizontal list has every item on
// row `top`, item i's bar `width` cells from column `left + (i - 1) * step`,
// or where `bars[i - 1]` puts it when `bars` is given. Rows and columns are
// 1-based.
struct BarList {
  int count = 0;
  bool horizontal = false;
  int top = 1;
  int left = 1;
  int width = 1;
  int step = 1;
  int visible = 0;
  std::vector<BarCells> bars = {};
  uint8_t normalAttr = kBlackOnWhite;
  uint8_t highlightAttr = kBlackOnCyan;
  bool wrap = true;      // moving past an end comes round to the other end
  bool homeEnd = false;  // Home and End reach the first and the last item
  // PgDn and PgUp scroll a window's height with the bar on its row, up to
  // the last (or first) page; on that page they reach the last (or first)
  // item.
  bool pageKeys = false;
  // A notch of the wheel scrolls kWheelEntries items under the bar, which
  // keeps its row; where the list scrolls no further, the bar moves on.
  bool wheel = false;
  // A left click on an item moves the bar there, and a double click on the
  // bar's item chooses it (without this, a click chooses at once).
  bool clickMoves = false;
  bool outsideClickCancels = false;
  // Draws item `item` in its normal colours on its row; a list that scrolls
  // needs it, and its window is then drawn when the choice begins. A list
  // that fits its window may leave it empty.
  std::function<void(int item, int row)> drawItem = nullptr;
  // Paints what an item shows over its normal colours (a menu's hot
  // letter); called whenever the item gets its normal colours back.
  std::function<void(int item, int row)> decorate = nullptr;
  // Rows that are no item (a menu's separators): the bar passes over them
  // and no key or click chooses them. The page keys and the wheel are for
  // lists without them.
  std::function<bool(int item)> isSeparator = nullptr;
  // The item that a typed key stands for (a hot letter), or 0.
  std::function<int(const KbdKeyInfo& key)> hotKey = nullptr;
  // Sees every event before the chooser does, with the item highlighted
  // (0 for none); a value ends the choice with that result (a menu's
  // sideways keys), nullopt lets the chooser handle the event.
  std::function<std::optional<int>(const ModalEvent& event, int current)> onEvent = nullptr;
};

// Highlights item `start` (0: none yet; the arrows then start at an end),
// lets the user move the bar and returns the item chosen by Enter, a hot
// key or a left click on its bar, kChooserCancel for Esc (and for a click
// outside every bar when `outsideClickCancels`), or what onEvent returned.
// The items' cells keep the bar's colours as left when it returns.
int ChooseFromList(Shell& sh, const BarList& list, int start);

// A drawItem for lines of host text (the program's form, drawn as the
// screen shows it): line `item` of `texts`, cut between graphemes or
// padded to `width` cells, from column `col` in `attr`. `texts` must
// outlive the choice.
std::function<void(int item, int row)> DrawTextLines(Shell& sh,
                                                     const std::vector<std::string>& texts, int col,
                                                     int width, uint8_t attr);

// One button of a row: its bar and click cells, and the letter that
// chooses it, typed in either case (0 for none).
struct Button {
  BarCells cells;
  char key = 0;
};

// A row of buttons on screen row `row`, highlighted in `highlightAttr` over
// `normalAttr`; onEvent as BarList's.
struct ButtonRow {
  int row = 1;
  std::vector<Button> buttons = {};
  uint8_t normalAttr = kBlackOnWhite;
  uint8_t highlightAttr = kBlackOnCyan;
  std::function<std::optional<int>(const ModalEvent& event, int current)> onEvent = nullptr;
};

// The one button row: highlights button `start` (from 1), moves the bar
// round with Left and Right, and returns the button chosen by Enter, its
// letter or a left click on its click cells; kChooserCancel for Esc, or what
// onEvent returned. Pasted keys choose nothing.
int ChooseButton(Shell& sh, const ButtonRow& row, int start);

}  // namespace pdk
