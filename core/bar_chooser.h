// The one bar chooser: a highlight bar over a list of items, moved by the
// arrows (and Home, End and the page keys where a window asks for them),
// chosen by Enter, a hot key or a click. The drive window and the video
// modes use it, and so do the menus, the user menu, the history, the tree,
// find's browser and the overwrite prompt: each brings its geometry and its
// items, not an input loop of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/modal_input.h"
#include "core/shell.h"

namespace pdk {

// ChooseFromList's result when the user leaves without a choice.
inline constexpr int kChooserCancel = 0;

// A list of `count` items (numbered from 1) and where their bars lie.
// A vertical list shows `visible` items (all when 0), item `first + k` on
// row `top + k`, each bar `width` cells from column `left`; it scrolls when
// the list is longer than the window. A horizontal list has every item on
// row `top`, item i's bar `width` cells from column `left + (i - 1) * step`.
// Rows and columns are 1-based.
struct BarList {
  int count = 0;
  bool horizontal = false;
  int top = 1;
  int left = 1;
  int width = 1;
  int step = 1;
  int visible = 0;
  uint8_t normalAttr = 0x70;
  uint8_t highlightAttr = 0x30;
  bool wrap = true;       // moving past an end comes round to the other end
  bool homeEnd = false;   // Home and End reach the first and the last item
  bool pageKeys = false;  // PgUp and PgDn move by a window's height
  bool outsideClickCancels = false;
  // Draws item `item` in its normal colours on its row; a list that scrolls
  // needs it, a list that fits its window may leave it empty.
  std::function<void(int item, int row)> drawItem = nullptr;
  // Paints what an item shows over its normal colours (a menu's hot
  // letter); called whenever the item gets its normal colours back.
  std::function<void(int item, int row)> decorate = nullptr;
  // Rows that are no item (a menu's separators): the bar passes over them
  // and no key or click chooses them.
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

}  // namespace pdk
