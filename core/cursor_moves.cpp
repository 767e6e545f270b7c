/*
 * Moves the cursor bar of the active panel and keeps three values in step: cursor and topIndex
 * count entries from 1, and cursorRow is cursor - topIndex + kFirstFileRow. If the target is
 * already on the screen, the bar is taken away, the values change and the bar is drawn again. A
 * step over the edge scrolls the rows by one, and a jump to another page redraws the panel from
 * memory. Each completed move ends in AfterCursorMove, which updates what depends on the entry
 * under the bar.
 */
#include "core/cursor_moves.h"

#include <algorithm>

#include "core/panel_render.h"
#include "lib/screen_helpers.h"

namespace pdk {

namespace {

void ScrollFileRows(Shell& sh, bool up) {
  const AppState& st = sh.st;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = PanelGeometryOf(st, st.ActivePanel);
  // The panel geometry counts rows and columns from 1, the scroll calls from 0 with both ends
  // included. An interior from column 2 with a width of 38 becomes columns 1 to 38.
  const int top0 = kFirstFileRow - 1;
  const int bottom0 = LastFileRow(st.ScreenRows) - 1;
  const int left0 = g.Interior() - 1;
  const int right0 = left0 + g.InteriorWidth() - 1;
  const uint8_t attr = MakeAttr(st.MAINFG, st.MAINBG);
  if (up) {
    ScrollRectUp(sh.con, top0, left0, bottom0, right0, 1, attr);
  } else {
    ScrollRectDown(sh.con, top0, left0, bottom0, right0, 1, attr);
  }
}

}  // namespace

bool HasEntries(const PanelState& p) {
  return p.entryCount() > 0;
}

bool CursorOnDirectory(const PanelState& p) {
  return HasEntries(p) && (p.CursorEntry().attributes & kFileDirectory) != 0;
}

bool CursorNotLast(Shell& sh) {
  return sh.st.Active().cursor < sh.st.Active().entryCount();
}

bool CursorNotFirst(Shell& sh) {
  return sh.st.Active().cursor > 1 && HasEntries(sh.st.Active());
}

void RedrawFromMemory(Shell& sh) {
  DrawPanel(sh, false, sh.st.HomePanel);
  // Drawn last, because drawing the panel's rows would paint over the bar.
  ShowCursorBar(sh);
}

void AfterCursorMove(Shell& sh) {
  AppState& st = sh.st;
  if (st.Active().selectedCount == 0) ShowStatusName(sh);
  const int other = OtherPanel(st);
  if (st.Panel(other).mode == PanelMode::kInfo) ShowEntryFacts(sh, other);
  if (st.ShowGifInfo && st.Panel(other).mode == PanelMode::kInfo) ShowGifSize(sh, other);
  // Both the set of hooks and this single hook are optional, so each is tested before the call.
  if (st.ShowDescriptions && sh.hooks != nullptr && sh.hooks->showDescription != nullptr) {
    sh.hooks->showDescription(sh);
  }
}

void CursorLineDown(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.cursor >= p.entryCount()) return;
  // The bar has to go while the cursor values still describe its old place; after the change its
  // old row could no longer be found from them.
  RemoveCursorBar(sh);
  ++p.cursor;
  ++p.cursorRow;
  // One step below the last row, the list moves and the bar stays. With rows 4 to 20, cursor 17
  // and top 1, the step gives cursor 18 and row 21; after scrolling, top is 2 and the row is 20
  // again. Only the line that came into view needs drawing.
  if (p.cursorRow > LastFileRow(st.ScreenRows)) {
    ScrollFileRows(sh, true);
    ++p.topIndex;
    --p.cursorRow;
    DrawCursorLineText(sh);
  } else {
    ShowCursorBar(sh);
  }
  AfterCursorMove(sh);
}

void CursorLineUp(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.cursor <= 1) return;
  RemoveCursorBar(sh);
  --p.cursor;
  --p.cursorRow;
  // The mirror case: the rows move down by one and the entry above the old top is drawn in the
  // first row.
  if (p.cursorRow < kFirstFileRow) {
    ScrollFileRows(sh, false);
    --p.topIndex;
    p.cursorRow = kFirstFileRow;
    DrawCursorLineText(sh);
  } else {
    ShowCursorBar(sh);
  }
  AfterCursorMove(sh);
}

void CursorPageDown(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  const int n = FileRows(st.ScreenRows);
  const int count = p.entryCount();
  if (count == 0) return;
  if (count < n || p.topIndex + n - 1 >= count) {
    CursorToVisible(sh, count);
    return;
  }
  // The limit keeps the last page full. With 17 rows and 40 entries the top goes from 1 to 18 and
  // then to 24, not 35. From there the last entry is visible, and the next PgDn only moves the bar
  // to it.
  p.topIndex = std::min(p.topIndex + n, count - n + 1);
  p.cursor = p.topIndex;
  p.cursorRow = kFirstFileRow;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

void CursorPageUp(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.entryCount() == 0) return;
  if (p.topIndex == 1) {
    CursorToVisible(sh, 1);
    return;
  }
  // Stops at the first entry: with 17 rows, top 24 goes to 7 and then to 1. Once the top is 1,
  // another PgUp just puts the bar on entry 1.
  p.topIndex = std::max(p.topIndex - FileRows(st.ScreenRows), 1);
  p.cursor = p.topIndex;
  p.cursorRow = kFirstFileRow;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

void CursorFirst(Shell& sh) {
  PanelState& p = sh.st.Active();
  if (p.entryCount() == 0) return;
  if (p.topIndex == 1) {
    CursorToVisible(sh, 1);
    return;
  }
  p.cursor = 1;
  p.topIndex = 1;
  p.cursorRow = kFirstFileRow;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

void CursorLast(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  const int n = FileRows(st.ScreenRows);
  const int count = p.entryCount();
  if (count == 0) return;
  if (p.topIndex + n - 1 >= count) {
    CursorToVisible(sh, count);
    return;
  }
  // Places the last entry on the last row: 40 entries and 17 rows give top 24, so entries 24 to 40
  // are shown.
  p.topIndex = count - n + 1;
  p.cursor = count;
  p.cursorRow = LastFileRow(st.ScreenRows);
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

void CursorToVisible(Shell& sh, int index) {
  PanelState& p = sh.st.Active();
  // Checks only that the entry exists, which also covers an empty panel. The caller has to make
  // sure that it is on the current page; topIndex is not changed here, so another entry would get
  // a row outside the file rows.
  if (index < 1 || index > p.entryCount()) return;
  RemoveCursorBar(sh);
  p.cursor = index;
  p.cursorRow = index - p.topIndex + kFirstFileRow;
  ShowCursorBar(sh);
  AfterCursorMove(sh);
}

}  // namespace pdk
