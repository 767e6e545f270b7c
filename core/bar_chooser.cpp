/*
 * Runs the modal loop behind a highlight bar: an event goes first to the list's onEvent, then to
 * Handle, and the first value returned ends the choice. Arrow, Home, End and page keys work out a
 * target item and hand it to MoveTo, which repaints the bar and scrolls the window. Painting and
 * hit-testing both go by first_, so a click finds the item that is on that row now. The caller
 * must have drawn the first window; items are drawn here only when the start item or a move
 * scrolls the list.
 */
#include "core/bar_chooser.h"

#include <algorithm>

#include "lib/screen_helpers.h"

namespace pdk {

namespace {

class Chooser {
 public:
  Chooser(Shell& sh, const BarList& list, int start)
      : sh_(sh), list_(list), current_(std::clamp(start, 0, list.count)) {
    visible_ =
        list_.horizontal || list_.visible <= 0 ? list_.count : std::min(list_.visible, list_.count);
    // Scrolls just far enough to put the start item on the last row: start 7 in a window of 4
    // gives first_ = 4, showing items 4 to 7.
    if (current_ > visible_) first_ = current_ - visible_ + 1;
    if (first_ > 1) DrawWindow();
    Paint(current_, list_.highlightAttr);
  }

  int Run() {
    for (;;) {
      const ModalEvent e = ReadModalEvent(sh_);
      if (list_.onEvent) {
        if (const std::optional<int> result = list_.onEvent(e, current_)) return *result;
      }
      if (const std::optional<int> result = Handle(e)) return *result;
    }
  }

 private:
  std::optional<int> Handle(const ModalEvent& e) {
    if (e.kind == ModalKind::kMouse) return HandleMouse(e);
    // Pasted text must not choose or cancel: it could hold an Enter, an Esc or a hot letter.
    if (!e.IsKey() || e.pasted) return std::nullopt;
    const KbdKeyInfo& key = e.key;
    if (key.chChar == kCharEsc) return kChooserCancel;
    if (key.chChar == kCharEnter) {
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
      } else if (list_.pageKeys && IsKey(key, kScanPgUp)) {
        MoveTo(std::max(1, current_ - visible_));
      } else if (list_.pageKeys && IsKey(key, kScanPgDn)) {
        MoveTo(std::min(list_.count, current_ + visible_));
      }
      return std::nullopt;
    }
    if (list_.hotKey) {
      const int item = list_.hotKey(key);
      if (item >= 1 && item <= list_.count && !Separator(item)) return item;
    }
    return std::nullopt;
  }

  bool Separator(int item) const { return list_.isSeparator && list_.isSeparator(item); }

  // The item an arrow leads to from the current one in direction `dir`,
  // over separators; the current one when there is none.
  int Neighbour(int dir) const {
    int item = current_;
    // At most count steps, so a list of nothing but separators ends the search with the bar where
    // it is.
    for (int n = 0; n < list_.count; ++n) {
      if (dir < 0) {
        // From 0 the step back leads to the last item even without wrap; from item 1 without wrap
        // it stays at 1.
        item = item <= 1 ? (list_.wrap || item == 0 ? list_.count : 1) : item - 1;
      } else {
        item = item >= list_.count ? (list_.wrap ? 1 : list_.count) : item + 1;
      }
      if (!Separator(item)) return item;
    }
    return current_;
  }

  std::optional<int> HandleMouse(const ModalEvent& e) {
    if (!e.IsLeftClick()) return std::nullopt;
    const int item = ItemAt(e.row, e.col);
    if (item > 0 && !Separator(item)) return item;
    if (list_.outsideClickCancels) return kChooserCancel;
    return std::nullopt;
  }

  // The item whose bar holds the 1-based cell, or 0.
  int ItemAt(int row, int col) const {
    if (list_.horizontal) {
      if (row != list_.top) return 0;
      for (int i = 1; i <= list_.count; ++i) {
        const int from = BarColumn(i);
        // With left 20, step 4 and width 3, item 2 covers columns 24 to 26; column 27 is a gap and
        // belongs to no item.
        if (col >= from && col < from + list_.width) return i;
      }
      return 0;
    }
    if (col < list_.left || col >= list_.left + list_.width) return 0;
    const int k = row - list_.top;
    if (k < 0 || k >= visible_) return 0;
    return first_ + k;
  }

  int BarColumn(int item) const {
    return list_.horizontal ? list_.left + (item - 1) * list_.step : list_.left;
  }
  int BarRow(int item) const { return list_.horizontal ? list_.top : list_.top + item - first_; }

  void Paint(int item, uint8_t attr) {
    if (item < 1 || item > list_.count) return;
    sh_.con.MouRemovePtr(sh_.st.MouseHandle);
    PaintAttr(sh_.con, BarRow(item), BarColumn(item), list_.width, attr);
    // The highlight replaces the decoration's colours, so they have to be put back when the bar
    // leaves.
    if (attr == list_.normalAttr && list_.decorate) list_.decorate(item, BarRow(item));
    sh_.con.MouDrawPtr(sh_.st.MouseHandle);
  }

  void DrawWindow() {
    if (!list_.drawItem) return;
    for (int k = 0; k < visible_; ++k) {
      list_.drawItem(first_ + k, list_.top + k);
      PaintAttr(sh_.con, list_.top + k, list_.left, list_.width, list_.normalAttr);
      if (list_.decorate) list_.decorate(first_ + k, list_.top + k);
    }
  }

  void MoveTo(int item) {
    if (item == current_ || item < 1) return;
    // The old bar is cleared while first_ still matches the screen; after a scroll BarRow would
    // give it another row.
    Paint(current_, list_.normalAttr);
    current_ = item;
    if (!list_.horizontal) {
      const int oldFirst = first_;
      if (current_ < first_) first_ = current_;
      if (current_ >= first_ + visible_) first_ = current_ - visible_ + 1;
      if (first_ != oldFirst) DrawWindow();
    }
    Paint(current_, list_.highlightAttr);
  }

  Shell& sh_;
  const BarList& list_;
  int current_ = 0;
  int first_ = 1;
  int visible_ = 0;
};

}  // namespace

int ChooseFromList(Shell& sh, const BarList& list, int start) {
  // An empty list returns before any event is read; this also keeps the bounds of the
  // constructor's clamp in order.
  if (list.count <= 0) return kChooserCancel;
  Chooser chooser(sh, list, start);
  return chooser.Run();
}

}  // namespace pdk
