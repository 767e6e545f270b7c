/*
 * Moves a highlighted bar over a list that may be longer than its area on the screen. The position
 * is held in two numbers, the line under the bar (index_) and the bar's row in the area (row_);
 * the first visible line follows from them, so they must change together. Run turns input into
 * moves: single steps scroll the screen and draw one line when the bar is at the edge, while the
 * others go through Place. Run does not paint the list at its start, so Draw has to come first.
 */
#include "tools/list_browser.h"

#include <algorithm>

#include "lib/screen_helpers.h"
#include "platform/key_names.h"

namespace pdk {

namespace {

// Lines one notch of the wheel scrolls, as in the panels.
constexpr int kWheelLines = 3;

}  // namespace

ListBrowser::ListBrowser(Shell& sh, const BrowserGeometry& geometry,
                         const std::vector<std::string>& texts, int start)
    : sh_(sh), g_(geometry), texts_(texts), count_(static_cast<int>(texts.size())) {
  g_.rows = std::max(1, g_.rows);
  index_ = std::clamp(start, 1, std::max(1, count_));
  row_ = index_ <= g_.rows ? index_ : g_.rows;
}

void ListBrowser::Draw() {
  DrawPage();
  Bar(g_.barAttr);
}

BrowserExit ListBrowser::Run(int& chosen, const std::function<bool(const ModalEvent&)>& ends,
                             ModalEvent* key) {
  for (;;) {
    const ModalEvent e = ReadModalEvent(sh_);
    if (e.IsChar(kCharEsc)) return BrowserExit::kEscape;
    if (e.IsChar(kCharEnter)) {
      chosen = index_;
      return BrowserExit::kChosen;
    }
    // Asked after Esc and Enter, so `ends` never sees those, but before the moves, so it can claim
    // a cursor key.
    if (ends && ends(e)) {
      if (key != nullptr) *key = e;
      return BrowserExit::kOtherKey;
    }
    if (e.IsScan(kScanDown)) {
      LineDown();
    } else if (e.IsScan(kScanUp)) {
      LineUp();
    } else if (e.IsScan(kScanPgDn)) {
      PageDown();
    } else if (e.IsScan(kScanPgUp)) {
      PageUp();
    } else if (e.IsScan(kScanHome)) {
      Home();
    } else if (e.IsScan(kScanEnd)) {
      End();
    } else if (e.action == MouseAction::kWheelDown && e.kind == ModalKind::kMouse) {
      Scroll(kWheelLines);
    } else if (e.action == MouseAction::kWheelUp && e.kind == ModalKind::kMouse) {
      Scroll(-kWheelLines);
    } else if (e.IsLeftClick()) {
      const int row = e.row - g_.firstRow + 1;
      const int line = First() + row - 1;
      if (row < 1 || row > g_.rows || e.col < g_.textCol || e.col >= g_.textCol + g_.textWidth ||
          line > count_) {
        continue;
      }
      // A double click on another line just moves the bar there.
      if (e.doubleClick && line == index_) {
        chosen = index_;
        return BrowserExit::kChosen;
      }
      Place(line, row);
    }
  }
}

void ListBrowser::DrawLine(int line, int row) {
  std::string text = line >= 1 && line <= count_ ? texts_[static_cast<size_t>(line - 1)] : "";
  text.resize(static_cast<size_t>(g_.textWidth), ' ');
  WriteTextAttr(sh_.con, ScreenRow(row), g_.textCol, text, g_.normalAttr);
}

void ListBrowser::DrawPage() {
  const int first = First();
  for (int row = 1; row <= g_.rows; ++row) DrawLine(first + row - 1, row);
}

void ListBrowser::Bar(uint8_t attr) {
  PaintAttr(sh_.con, ScreenRow(row_), g_.textCol, g_.textWidth, attr);
}

// Moves the bar to `index` on `row`, redrawing the page when its first line
// changes.
void ListBrowser::Place(int index, int row) {
  // The old bar is wiped while row_ still names its row, and the new one is painted last because
  // DrawPage resets the colours.
  const int oldFirst = First();
  Bar(g_.normalAttr);
  index_ = index;
  row_ = row;
  if (First() != oldFirst) DrawPage();
  Bar(g_.barAttr);
}

void ListBrowser::LineDown() {
  if (index_ >= count_) return;
  Bar(g_.normalAttr);
  ++index_;
  // The bar is already wiped here; otherwise its colour would scroll up with the text.
  if (row_ == g_.rows) {
    // The scrolls take 0-based cells.
    ScrollRectUp(sh_.con, g_.firstRow - 1, g_.scrollLeft - 1, ScreenRow(g_.rows) - 1,
                 g_.scrollRight - 1, 1, g_.normalAttr);
    DrawLine(index_, row_);
  } else {
    ++row_;
  }
  Bar(g_.barAttr);
}

void ListBrowser::LineUp() {
  if (index_ <= 1) return;
  Bar(g_.normalAttr);
  --index_;
  if (row_ == 1) {
    ScrollRectDown(sh_.con, g_.firstRow - 1, g_.scrollLeft - 1, ScreenRow(g_.rows) - 1,
                   g_.scrollRight - 1, 1, g_.normalAttr);
    DrawLine(index_, row_);
  } else {
    --row_;
  }
  Bar(g_.barAttr);
}

void ListBrowser::PageDown() {
  if (index_ >= count_) return;
  const int first = First();
  if (first + g_.rows - 1 >= count_) {
    Place(count_, count_ - first + 1);
    return;
  }
  int newFirst = first + g_.rows;
  if (newFirst + g_.rows - 1 > count_) newFirst = count_ - g_.rows + 1;
  Place(newFirst + row_ - 1, row_);
}

void ListBrowser::PageUp() {
  if (index_ <= 1) return;
  const int first = First();
  if (first == 1) {
    Place(1, 1);
    return;
  }
  const int newFirst = std::max(1, first - g_.rows);
  Place(newFirst + row_ - 1, row_);
}

// The wheel scrolls the list under the bar, which keeps its row; once the
// list cannot scroll further the bar moves on to the end.
void ListBrowser::Scroll(int lines) {
  const int first = First();
  const int lastFirst = std::max(1, count_ - g_.rows + 1);
  const int newFirst = std::clamp(first + lines, 1, lastFirst);
  if (newFirst != first) {
    Place(index_ + newFirst - first, row_);
  } else {
    const int line = std::clamp(index_ + lines, 1, std::max(1, count_));
    Place(line, line - first + 1);
  }
}

void ListBrowser::Home() {
  if (index_ > 1) Place(1, 1);
}

void ListBrowser::End() {
  if (index_ >= count_) return;
  const int first = First();
  if (count_ <= first + g_.rows - 1) {
    Place(count_, count_ - first + 1);
  } else {
    Place(count_, g_.rows);
  }
}

}  // namespace pdk
