#include "app/mouse_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "app/main_loop.h"
#include "core/screen_frame.h"
#include "platform/key_names.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(ScrollListView, TheViewMovesAndTheCursorKeepsItsRowUntilAnEnd) {
  struct Case {
    const char* what;
    int count, rows, lines;
    int top, cursor;          // before
    int wantTop, wantCursor;  // after
    bool moved;
  } cases[] = {
      {"down in a long list", 100, 16, 3, 1, 5, 4, 8, true},
      {"up in a long list", 100, 16, -3, 10, 12, 7, 9, true},
      {"down near the end: the view stops, the bar goes on", 100, 16, 3, 84, 90, 85, 93, true},
      {"down at the end page moves only the bar", 100, 16, 3, 85, 99, 85, 100, true},
      {"down on the last entry does nothing", 100, 16, 3, 85, 100, 85, 100, false},
      {"up at the top moves only the bar", 100, 16, -3, 1, 2, 1, 1, true},
      {"up on the first entry does nothing", 100, 16, -3, 1, 1, 1, 1, false},
      {"a list that fits moves the bar", 10, 16, 3, 1, 9, 1, 10, true},
      {"an empty list", 0, 16, 3, 1, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int top = c.top, cursor = c.cursor;
    EXPECT_EQ(ScrollListView(c.count, c.rows, c.lines, top, cursor), c.moved);
    EXPECT_EQ(top, c.wantTop);
    EXPECT_EQ(cursor, c.wantCursor);
  }
}

// At every width a click on a key-bar label, from its number to the end of
// its word, gives that key of the bar shown; the blanks between give none.
TEST(KeyBarClicks, EachLabelGivesItsKeyWhereItIsDrawn) {
  // The cells each label takes: its number and the normal bar's word.
  constexpr int kCells[] = {5, 5, 5, 5, 5, 7, 6, 7, 7, 6};
  for (int cols : {80, 120, 201, 320}) {
    SCOPED_TRACE(cols);
    TestShell t{{.cols = cols}};
    AppState& st = t.st;
    DrawKeyBars(t.sh);
    auto scanAt = [&](int col) {
      st.KeyScan = kNoKeyScan;
      st.MouseRow = st.ScreenRows;
      st.MouseCol = col;
      HandleLeftClick(t.sh, false);
      return st.KeyScan;
    };
    for (int n = 1; n <= 10; ++n) {
      SCOPED_TRACE(n);
      const int from = KeyBarLabelColumn(st, n);
      const int to = from + kCells[n - 1] - 1;
      // The label is drawn from that column on.
      EXPECT_EQ(t.con.Text(st.ScreenRows, from, 1), std::to_string(n).substr(0, 1));
      EXPECT_NE(t.con.Text(st.ScreenRows, to, 1), " ");
      st.AltBarShown = st.CtrlBarShown = false;
      EXPECT_EQ(scanAt(from), ScanF(n));
      EXPECT_EQ(scanAt(to), ScanF(n));
      EXPECT_EQ(scanAt(to + 1), kNoKeyScan);
      if (n > 1) {
        EXPECT_EQ(scanAt(from - 1), kNoKeyScan);
      }
      st.AltBarShown = true;
      EXPECT_EQ(scanAt(to), ScanAltF(n));
      st.AltBarShown = false;
      st.CtrlBarShown = true;
      EXPECT_EQ(scanAt(from), ScanCtrlF(n));
      st.CtrlBarShown = false;
    }
  }
}

// The whole way from the click to the command: "10Quit" at the right of a
// wide key bar asks to quit, and "7MkDir" opens its dialog.
TEST(KeyBarClicks, AClickOnALabelRunsItsCommand) {
  for (int cols : {120, 201, 320}) {
    SCOPED_TRACE(cols);
    TestShell t{{.home = "c/.pandek", .cols = cols, .panels = TestPanels::kOnC}};
    t.OpenLongAndRoot(3);
    struct Case {
      int key;
      const char* shows;
    } cases[] = {{10, "Do you want to quit the Paneldeck?"}, {7, "Make directory"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.shows);
      bool shown = false;
      t.con.SetIdleHook([&](HeadlessConsole& con) {
        if (con.Dump().find(c.shows) == std::string::npos) return;
        shown = true;
        con.PushKey(kCharEsc, kScanEsc);
        con.SetIdleHook(nullptr);
      });
      // Even with the origin a window left behind, the loop reads the click
      // in the main screen's columns.
      t.con.SetOriginColumn(CentredAreaOrigin(t.st));
      t.con.PushClick(t.st.ScreenRows, KeyBarLabelColumn(t.st, c.key) + 2);
      MainLoopTurn(t.sh);
      MainLoopTurn(t.sh);
      EXPECT_TRUE(shown);
      EXPECT_FALSE(t.st.ExitRequested);
    }
  }
}

// On a wide screen of odd width the clicks find the panels where they are
// drawn: the left one in the first 100 columns, the right one, a column
// wider, in the rest; frame columns are no row.
TEST(PanelClicks, RowsOfBothPanelsAtTheirDrawnColumns) {
  TestShell t{{.rows = 30, .cols = 201, .colours = true, .panels = TestPanels::kOnC}};
  t.MakeFile("c/r1.txt", 1);
  t.MakeFile("c/r2.txt", 2);
  t.OpenLongAndRoot(30);
  const struct {
    int col;
    int panel;  // the active panel after the click, 0 when nothing moves
  } clicks[] = {
      {1, 0}, {2, 1}, {99, 1}, {100, 0}, {101, 0}, {102, 2}, {150, 2}, {200, 2}, {201, 0},
  };
  const int row = kFirstFileRow + 1;  // the second row of each list
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.col);
    RedrawPanels(t.sh);
    for (PanelState& p : t.st.panels) p.cursor = 1;
    t.st.MouseRow = row;
    t.st.MouseCol = c.col;
    const int before = t.st.ActivePanel;
    HandleLeftClick(t.sh, false);
    t.clock.Advance(1000);  // no double click
    if (c.panel == 0) {
      EXPECT_EQ(t.st.ActivePanel, before);
      EXPECT_EQ(t.st.Active().cursor, 1);
      continue;
    }
    EXPECT_EQ(t.st.ActivePanel, c.panel);
    EXPECT_EQ(t.st.Active().cursor, 2);
    // The bar is drawn on the clicked row across the panel's interior.
    const PanelGeometry g = PanelGeometryOf(t.st, c.panel);
    const uint8_t bar = MakeAttr(t.st.SCBAFG, t.st.SCBABG);
    EXPECT_EQ(t.con.Attr(row, g.Interior()), bar);
    EXPECT_EQ(t.con.Attr(row, g.Right() - 1), bar);
  }
  // The wheel scrolls the panel under the pointer: not the long left list
  // from the right panel's frame, but from the left panel's.
  t.st.MouseRow = 10;
  t.st.MouseCol = 101;
  HandleWheel(t.sh, 3);
  EXPECT_EQ(t.st.Panel(1).topIndex, 1);
  t.st.MouseCol = 100;
  HandleWheel(t.sh, 3);
  EXPECT_EQ(t.st.Panel(1).topIndex, 4);
}

}  // namespace
}  // namespace pdk
