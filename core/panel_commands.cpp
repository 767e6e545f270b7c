#include "core/panel_commands.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/cursor_moves.h"
#include "core/directory_scan.h"
#include "core/drive_select.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "core/windows.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"

namespace pdk {

void SwitchPanels(Shell& sh) {
  AppState& st = sh.st;
  const int next = OtherPanel(st);
  RemoveCursorBar(sh);
  st.HomePanel = next;
  DrawTitle(sh);
  st.ActivePanel = next;
  EnterActiveDirectory(sh);
  st.CommandLine = TrimBoth(st.CommandLine);
  // The typed line stays whole behind the new prompt; its window scrolls.
  st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
  UpdateCommandColumn(st);
  DrawTitle(sh);
  ShowCursorBar(sh);
  DrawPrompt(sh);
}

void SwapPanels(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  const ScopedOrigin origin(con, MainScreenOrigin(st));
  const int leftWidth = PanelGeometryOf(st, 1).width;
  // Two panels of one width exchange the two halves of every panel row
  // as they stand; the menu bar, command line and key bar stay. On an odd
  // width the right one is a column wider, and each panel is drawn again
  // in its new place.
  const bool sameWidth = leftWidth == PanelGeometryOf(st, 2).width;
  std::vector<Cell> row(static_cast<size_t>(st.ScreenCols));
  for (int r = 2; sameWidth && r <= st.ScreenRows - 2; ++r) {
    int count = st.ScreenCols;
    con.VioReadCellStr(row.data(), count, r - 1, 0);
    if (count < st.ScreenCols) continue;
    std::rotate(row.begin(), row.begin() + leftWidth, row.end());
    con.VioWrtCellStr(row.data(), st.ScreenCols, r - 1, 0);
  }
  std::swap(st.Panel(1), st.Panel(2));
  st.ActivePanel = OtherPanel(st);
  st.HomePanel = st.ActivePanel;
  if (!sameWidth) {
    RedrawPanels(sh);
    AfterCursorMove(sh);
  }
}

void ToggleInfoPanel(Shell& sh) {
  AppState& st = sh.st;
  const int other = OtherPanel(st);
  PanelState& p = st.Panel(other);
  if (p.mode == PanelMode::kList || p.mode == PanelMode::kArchive) {
    if (p.mode == PanelMode::kArchive) p.path = QuitDirectory(p);
    p.mode = PanelMode::kInfo;
    RefreshInfoPanel(sh, true);
    return;
  }
  {
    const ActivePanelScope scope(st, other);
    p.mode = PanelMode::kList;
    DrawPanelFrame(sh);
    DrawTitle(sh);
  }
  st.ReReadPending = true;
  RedrawOtherPanel(sh);
}

void SetSortMode(Shell& sh, SortMode mode) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (mode < SortMode::kName || mode > SortMode::kUnsorted) return;
  p.sortMode = mode;
  if (mode != SortMode::kUnsorted || p.mode != PanelMode::kList) {
    ResortEntries(p, st.SortDescending);
  } else {
    // The directory's own order is gone once sorted: read it again, keeping
    // the selection.
    std::set<std::string> selected;
    for (const FileEntry& e : p.entries) {
      if (e.selected & 1) selected.insert(e.fileName);
    }
    ScanDirectory(sh, "*.*");
    p.selectedCount = 0;
    p.selectedBytes = 0;
    for (FileEntry& e : p.entries) {
      if (!selected.count(e.fileName)) continue;
      e.selected = 1;
      ++p.selectedCount;
      p.selectedBytes += e.size;
    }
  }
  RedrawFromMemory(sh);
  if (p.selectedCount > 0) ShowSelectionSummary(sh);
}

void ReLayout(Shell& sh) {
  AppState& st = sh.st;
  // A terminal below 24 rows shows only a note until it grows; the layout
  // keeps its smallest height meanwhile.
  st.ScreenRows = std::max(kMinScreenRows, sh.con.Rows());
  TakeScreenWidth(st, sh.con.Cols());
  const int lastRow = LastFileRow(st.ScreenRows);
  const int n = FileRows(st.ScreenRows);
  for (PanelState& p : st.panels) {
    if (p.cursorRow > lastRow || (p.topIndex > 1 && p.cursorRow < lastRow)) {
      p.cursorRow = lastRow;
      p.topIndex = p.cursor - n + 1;
      if (p.topIndex < 1) {
        p.cursorRow -= 1 - p.topIndex;
        p.topIndex = 1;
      }
    }
  }
  // The whole terminal is blanked, also what lies beside a classic layout.
  sh.con.SetOriginColumn(0);
  ClearScreen(sh.con, MakeAttr(st.STROFG, st.STROBG));
  sh.con.SetOriginColumn(MainScreenOrigin(st));
  DrawMenuBar(sh);
  DrawClock(sh);
  RedrawPanels(sh);
  DrawPrompt(sh);
  DrawKeyBars(sh);
}

void RedrawPanels(Shell& sh) {
  AppState& st = sh.st;
  for (int panel : {OtherPanel(st), st.ActivePanel}) {
    if (st.Panel(panel).mode == PanelMode::kInfo) {
      RefreshInfoPanel(sh, true);
      continue;
    }
    const ActivePanelScope scope(st, panel);
    DrawPanelFrame(sh);
    DrawPanel(sh, false, st.HomePanel);
    DrawTitle(sh);
    if (st.Active().selectedCount > 0) ShowSelectionSummary(sh);
  }
  ShowCursorBar(sh);
}

void ShowUserScreen(Shell& sh) {
  sh.con.ShowUserScreen(true);
  // Any key or a left press brings the panels back; motion and releases
  // do not.
  WaitKeyOrClick(sh, 0);
  sh.con.ShowUserScreen(false);
}

void ReReadPanel(Shell& sh) {
  const int drive = sh.st.Active().drive;
  SwitchDrive(sh, drive, drive);
  ShowStatusName(sh);
}

}  // namespace pdk
