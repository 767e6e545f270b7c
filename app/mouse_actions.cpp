/*
 * Turns mouse events, read from MouseRow and MouseCol in the shared state, into keys or panel
 * moves. Clicks on the key bar or menu bar, and double clicks on an entry, leave KeyChar and
 * KeyScan for the command table. Clicks on list rows first make the clicked panel active and then
 * move the bar, since the cursor functions take no panel. The wheel computes its new position on
 * copies with ScrollListView, then redraws only if something changed.
 */
#include "app/mouse_actions.h"

#include <algorithm>

#include "core/cursor_moves.h"
#include "core/modal_input.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "menus/pull_down_menus.h"

namespace pdk {

namespace {

// The panel whose interior holds column `col`, or 0.
int PanelAtColumn(const AppState& st, int col) {
  for (int panel : {1, 2}) {
    const PanelGeometry g = PanelGeometryOf(st, panel);
    // Both frame columns are excluded: on a 201-column screen, 100 and 101 give 0 and 102 gives
    // panel 2.
    if (col >= g.Interior() && col < g.Right()) return panel;
  }
  return 0;
}

// Makes `panel` the active one by a click; false when it cannot be (an
// information panel).
bool ActivateByClick(Shell& sh, int panel) {
  if (panel == sh.st.ActivePanel) return true;
  if (sh.st.Panel(panel).mode == PanelMode::kInfo) return false;
  SwitchPanels(sh);
  return true;
}

// The function key a click on the bottom row stands for, by the bar shown.
int KeyBarScan(const AppState& st, int col) {
  const int n = KeyBarLabelAt(st, col);
  if (n == 0) return 0;
  if (st.CtrlBarShown) return ScanCtrlF(n);
  if (st.AltBarShown) return ScanAltF(n);
  return ScanF(n);
}

}  // namespace

void HandleLeftClick(Shell& sh, bool drag) {
  AppState& st = sh.st;
  const int row = st.MouseRow;
  const int col = st.MouseCol;
  const int rows = st.ScreenRows;
  if (row == rows) {
    if (drag) return;
    const int scan = KeyBarScan(st, col);
    if (scan != 0) {
      st.KeyChar = 0;
      st.KeyScan = scan;
    }
    return;
  }
  if (row == 1) {
    if (drag) return;
    switch (BarMenuAt(col)) {
      case BarMenu::kLeft:
      case BarMenu::kRight:
        // Both panel menus share F9, so MenuPanel tells which one was clicked.
        st.MenuPanel = BarMenuAt(col) == BarMenu::kLeft ? 1 : 2;
        st.KeyChar = kCharNone;
        st.KeyScan = kScanF9;
        break;
      case BarMenu::kFiles:
        st.KeyChar = kCharNone;
        st.KeyScan = kScanF11;
        break;
      case BarMenu::kCommands:
        st.KeyChar = kCharNone;
        st.KeyScan = kScanF12;
        break;
      case BarMenu::kOptions:
        st.KeyChar = kCharCtrlS;
        st.KeyScan = kScanS;
        st.CtrlHeld = true;
        break;
      case BarMenu::kNone:
        break;
    }
    return;
  }
  const int panel = PanelAtColumn(st, col);
  if (panel == 0) return;
  // With 30 rows, rows 2 and 3 step the bar up and rows 26 to 28 step it down, one entry per
  // event, drags included.
  if (row == 2 || row == 3 || (row >= rows - 4 && row <= rows - 2)) {
    if (panel != st.ActivePanel) return;
    if (row >= rows - 4) {
      if (CursorNotLast(sh)) CursorLineDown(sh);
    } else if (CursorNotFirst(sh)) {
      CursorLineUp(sh);
    }
    return;
  }
  if (row < kFirstFileRow || row > LastFileRow(rows)) return;
  const int index = st.Panel(panel).topIndex + row - kFirstFileRow;
  // Checked before activation, so a click on the blank rows below a short list does not switch
  // panels.
  if (index > st.Panel(panel).entryCount()) return;
  if (!ActivateByClick(sh, panel)) return;
  CursorToVisible(sh, index);
  // Drag motions are not noted as presses, so they cannot complete a double click.
  if (drag) return;
  if (NoteLeftPress(st, sh.clock.MonotonicMs(), row, col)) {
    st.KeyChar = kCharEnter;
    st.KeyScan = kScanEnter;
  }
}

void HandleRightClick(Shell& sh) {
  AppState& st = sh.st;
  const int row = st.MouseRow;
  const int panel = PanelAtColumn(st, st.MouseCol);
  if (panel == 0 || row < kFirstFileRow || row > LastFileRow(st.ScreenRows)) return;
  const int index = st.Panel(panel).topIndex + row - kFirstFileRow;
  if (index > st.Panel(panel).entryCount()) return;
  if (!ActivateByClick(sh, panel)) return;
  CursorToVisible(sh, index);
  if (!CursorOnDirectory(st.Active())) ToggleSelection(sh);
  ShowCursorBar(sh);
}

void HandleWheel(Shell& sh, int lines) {
  AppState& st = sh.st;
  if (st.MouseRow < 2 || st.MouseRow > st.ScreenRows - 2) return;
  if (st.MouseCol < 1 || st.MouseCol > st.ScreenCols) return;
  // Frame columns count here, unlike in PanelAtColumn: everything left of panel 2's edge belongs
  // to panel 1.
  const int panel = st.MouseCol < PanelGeometryOf(st, 2).left ? 1 : 2;
  PanelState& p = st.Panel(panel);
  if (p.mode == PanelMode::kInfo) return;
  int top = p.topIndex;
  int cursor = p.cursor;
  if (!ScrollListView(p.entryCount(), FileRows(st.ScreenRows), lines, top, cursor)) return;
  if (panel != st.ActivePanel) {
    p.topIndex = top;
    p.cursor = cursor;
    // DrawPanel is given no panel number, so the scrolled panel stands in as active for this
    // scope.
    const ActivePanelScope scope(st, panel);
    DrawPanel(sh, false, st.HomePanel);
    return;
  }
  // The page is unchanged, so moving the bar is enough and the list needs no redraw.
  if (top == p.topIndex) {
    CursorToVisible(sh, cursor);
    return;
  }
  p.topIndex = top;
  p.cursor = cursor;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

bool ScrollListView(int count, int rows, int lines, int& top, int& cursor) {
  // An empty list must leave here, because std::clamp below needs its lower bound, 1, not to
  // exceed count.
  if (count <= 0 || rows <= 0 || lines == 0) return false;
  // For 100 entries in 16 rows the last top is 85, so 84 + 3 stops there; a list that fits stays
  // at 1.
  const int newTop = std::clamp(top + lines, 1, std::max(1, count - rows + 1));
  // Clamped to the list first, then to the new page: from 99, three lines down gives 102, cut to
  // 100.
  const int newCursor =
      std::clamp(std::clamp(cursor + lines, 1, count), newTop, std::min(count, newTop + rows - 1));
  if (newTop == top && newCursor == cursor) return false;
  top = newTop;
  cursor = newCursor;
  return true;
}

}  // namespace pdk
