/*
 * Runs a modal choice over a list of bars and returns a 1-based item number, a cancel value or
 * whatever the caller's onEvent returned. ChooseFromList builds a Chooser, whose constructor draws
 * the window and the first highlight, then loops reading events until a handler yields a value.
 * Keys and mouse actions become a target item, and sometimes a new first item, which Place turns
 * into repainting. ChooseButton reuses the same loop by describing its buttons as a horizontal
 * list.
 */
#include "core/bar_chooser.h"

#include <algorithm>

#include "lib/ascii_case.h"
#include "lib/screen_helpers.h"

namespace pdk {

namespace {

// Holds the state of one choice: current_ is the highlighted item (0 for none), first_ the item on
// the window's top row and visible_ the number of rows. Movement keeps first_ between 1 and
// LastFirst(), so every window row maps to a real item. The list is held by reference and must
// outlive the object.
class Chooser {
 public:
  Chooser(Shell& sh, const BarList& list, int start)
      : sh_(sh), list_(list), current_(std::clamp(start, 0, list.count)) {
    visible_ =
        list_.horizontal || list_.visible <= 0 ? list_.count : std::min(list_.visible, list_.count);
    // A start below the first window puts the bar on the bottom row: start 6 with 4 visible gives
    // first_ 3, showing items 3 to 6.
    if (current_ > visible_) first_ = current_ - visible_ + 1;
    DrawWindow();
    Paint(current_, list_.highlightAttr);
  }

  int Run() {
    for (;;) {
      const ModalEvent e = ReadModalEvent(sh_);
      if (list_.onEvent) {
        // The callback runs before any filtering, so it also receives pasted keys and mouse events
        // that Handle would ignore.
        if (const std::optional<int> result = list_.onEvent(e, current_)) return *result;
      }
      if (const std::optional<int> result = Handle(e)) return *result;
    }
  }

 private:
  std::optional<int> Handle(const ModalEvent& e) {
    if (e.kind == ModalKind::kMouse) return HandleMouse(e);
    if (!e.IsKey() || e.pasted) return std::nullopt;
    const KbdKeyInfo& key = e.key;
    if (key.chChar == kCharEsc) return kChooserCancel;
    if (key.chChar == kCharEnter) {
      // With no item highlighted, Enter does nothing and the loop goes on.
      if (current_ > 0) return current_;
      return std::nullopt;
    }
    const int back = list_.horizontal ? kScanLeft : kScanUp;
    const int ahead = list_.horizontal ? kScanRight : kScanDown;
    if (IsExtendedChar(key.chChar)) {
      if (IsKey(key, back)) {
        MoveTo(Neighbour(-1));
      } else if (IsKey(key, ahead)) {
        MoveTo(Neighbour(1));
      } else if (list_.homeEnd && IsKey(key, kScanHome)) {
        MoveTo(1);
      } else if (list_.homeEnd && IsKey(key, kScanEnd)) {
        MoveTo(list_.count);
      } else if (Scrolls() && list_.pageKeys && IsKey(key, kScanPgUp)) {
        PageUp();
      } else if (Scrolls() && list_.pageKeys && IsKey(key, kScanPgDn)) {
        PageDown();
      }
      return std::nullopt;
    }
    if (list_.hotKey) {
      const int item = list_.hotKey(key);
      // The callback's number is checked here, so 0, a number out of range or a separator chooses
      // nothing. A valid one ends the choice without moving the bar.
      if (item >= 1 && item <= list_.count && !Separator(item)) return item;
    }
    return std::nullopt;
  }

  bool Separator(int item) const { return list_.isSeparator && list_.isSeparator(item); }
  // Paging and the wheel keep the bar's row, which needs a bar: with current_ 0 and first_ 1,
  // Row() would be -1.
  bool Scrolls() const { return !list_.horizontal && current_ > 0; }

  // The item an arrow leads to from the current one in direction `dir`,
  // over separators; the current one when there is none.
  int Neighbour(int dir) const {
    int item = current_;
    // At most count steps are taken, so the search ends even when it is stuck on a separator at an
    // end without wrap.
    for (int n = 0; n < list_.count; ++n) {
      if (dir < 0) {
        // From 0, going back leads to the last item even without wrap; from item 1 it does so only
        // with wrap.
        item = item <= 1 ? (list_.wrap || item == 0 ? list_.count : 1) : item - 1;
      } else {
        item = item >= list_.count ? (list_.wrap ? 1 : list_.count) : item + 1;
      }
      if (!Separator(item)) return item;
    }
    return current_;
  }

  std::optional<int> HandleMouse(const ModalEvent& e) {
    if (list_.wheel && Scrolls()) {
      if (e.action == MouseAction::kWheelDown) Scroll(kWheelEntries);
      if (e.action == MouseAction::kWheelUp) Scroll(-kWheelEntries);
    }
    if (!e.IsLeftClick()) return std::nullopt;
    const int item = ItemAt(e.row, e.col);
    if (item > 0 && !Separator(item)) {
      // With clickMoves, a double click chooses only the item already under the bar; on another
      // item it just moves the bar.
      if (!list_.clickMoves || (e.doubleClick && item == current_)) return item;
      MoveTo(item);
      return std::nullopt;
    }
    // A click on a separator also gets here, so it cancels just like one outside the bars.
    if (list_.outsideClickCancels) return kChooserCancel;
    return std::nullopt;
  }

  // The item whose bar (or a button's click cells) holds the 1-based cell,
  // or 0.
  int ItemAt(int row, int col) const {
    if (list_.horizontal) {
      if (row != list_.top) return 0;
      for (int i = 1; i <= list_.count; ++i) {
        int from = BarColumn(i);
        int width = BarWidth(i);
        // Click cells replace the bar's own cells: a bar at column 26, 5 wide, with clickCol 27
        // and clickWidth 3 answers to columns 27 to 29 only.
        if (!list_.bars.empty() && Cells(i).clickWidth > 0) {
          from = Cells(i).clickCol;
          width = Cells(i).clickWidth;
        }
        if (col >= from && col < from + width) return i;
      }
      return 0;
    }
    if (col < list_.left || col >= list_.left + list_.width) return 0;
    const int k = row - list_.top;
    if (k < 0 || k >= visible_) return 0;
    return first_ + k;
  }

  const BarCells& Cells(int item) const { return list_.bars[static_cast<size_t>(item - 1)]; }
  int BarColumn(int item) const {
    if (!list_.horizontal) return list_.left;
    if (!list_.bars.empty()) return Cells(item).col;
    return list_.left + (item - 1) * list_.step;
  }
  int BarWidth(int item) const {
    return list_.horizontal && !list_.bars.empty() ? Cells(item).width : list_.width;
  }
  int BarRow(int item) const { return list_.horizontal ? list_.top : list_.top + item - first_; }

  void Paint(int item, uint8_t attr) {
    // Item 0 means no bar, so callers may paint current_ without checking it first.
    if (item < 1 || item > list_.count) return;
    PaintAttr(sh_.con, BarRow(item), BarColumn(item), BarWidth(item), attr);
    if (attr == list_.normalAttr && list_.decorate) list_.decorate(item, BarRow(item));
  }

  void DrawWindow() {
    if (!list_.drawItem || list_.horizontal) return;
    for (int k = 0; k < visible_; ++k) {
      list_.drawItem(first_ + k, list_.top + k);
      PaintAttr(sh_.con, list_.top + k, list_.left, list_.width, list_.normalAttr);
      // Decoration comes last because PaintAttr has just set the whole bar to the normal colours.
      if (list_.decorate) list_.decorate(first_ + k, list_.top + k);
    }
  }

  // Moves the bar to `item`, the window scrolled just far enough to show it.
  void MoveTo(int item) {
    if (item == current_ || item < 1) return;
    int first = first_;
    if (!list_.horizontal) {
      if (item < first) first = item;
      // Moving from item 1 to item 10 with 4 rows gives first 7, so the target lands on the bottom
      // row.
      if (item >= first + visible_) first = item - visible_ + 1;
    }
    Place(item, first);
  }

  // Moves the bar to `item` with the window's first item `first`.
  void Place(int item, int first) {
    // The old bar must be restored before first_ changes, since BarRow computes its row from
    // first_.
    Paint(current_, list_.normalAttr);
    current_ = item;
    if (first != first_) {
      first_ = first;
      DrawWindow();
    }
    Paint(current_, list_.highlightAttr);
  }

  int Row() const { return current_ - first_; }  // the bar's row in the window, from 0
  int LastFirst() const { return std::max(1, list_.count - visible_ + 1); }

  void PageDown() {
    if (current_ >= list_.count) return;
    if (first_ + visible_ - 1 >= list_.count) {
      Place(list_.count, first_);
      return;
    }
    // With 10 items, 4 rows, first_ 1 and the bar on item 2, the first press gives first 5 and
    // item 6, the next first 7 and item 8. A third finds the last page showing and goes to item
    // 10.
    const int first = std::min(first_ + visible_, LastFirst());
    Place(first + Row(), first);
  }

  void PageUp() {
    if (current_ <= 1) return;
    if (first_ == 1) {
      Place(1, 1);
      return;
    }
    const int first = std::max(1, first_ - visible_);
    Place(first + Row(), first);
  }

  void Scroll(int lines) {
    const int first = std::clamp(first_ + lines, 1, LastFirst());
    if (first != first_) {
      // The bar shifts by what the window really moved, not by lines: from first_ 6 with
      // LastFirst() 7, a scroll of 3 moves both by 1.
      Place(current_ + first - first_, first);
    } else {
      Place(std::clamp(current_ + lines, 1, list_.count), first_);
    }
  }

  Shell& sh_;
  const BarList& list_;
  int current_ = 0;
  int first_ = 1;
  int visible_ = 0;
};

}  // namespace

int ChooseFromList(Shell& sh, const BarList& list, int start) {
  // An empty list returns at once; the constructor's clamp and the item arithmetic rely on a count
  // of at least 1.
  if (list.count <= 0) return kChooserCancel;
  Chooser chooser(sh, list, start);
  return chooser.Run();
}

std::function<void(int item, int row)> DrawTextLines(Shell& sh,
                                                     const std::vector<std::string>& texts, int col,
                                                     int width, uint8_t attr) {
  return [&sh, &texts, col, width, attr](int item, int row) {
    // An item outside texts yields an empty view instead of an index past the vector.
    const std::string_view text = item >= 1 && item <= static_cast<int>(texts.size())
                                      ? std::string_view(texts[static_cast<size_t>(item - 1)])
                                      : std::string_view();
    WriteHostTextFit(sh.con, row, col, text, width, attr);
  };
}

int ChooseButton(Shell& sh, const ButtonRow& row, int start) {
  BarList list{.count = static_cast<int>(row.buttons.size()),
               .horizontal = true,
               .top = row.row,
               .normalAttr = row.normalAttr,
               .highlightAttr = row.highlightAttr,
               .onEvent = row.onEvent};
  for (const Button& b : row.buttons) list.bars.push_back(b.cells);
  list.hotKey = [&row](const KbdKeyInfo& key) {
    if (IsExtendedChar(key.chChar)) return 0;
    const char typed = Upper(static_cast<char>(key.chChar));
    for (size_t i = 0; i < row.buttons.size(); ++i) {
      // Only the typed character is converted to upper case, so a button's key must be stored as a
      // capital to match. The test for 0 keeps a button without a letter from matching a typed
      // zero character.
      if (row.buttons[i].key != 0 && row.buttons[i].key == typed) return static_cast<int>(i) + 1;
    }
    return 0;
  };
  return ChooseFromList(sh, list, start);
}

}  // namespace pdk
