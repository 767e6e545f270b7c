// The panels on screens wider than 80 columns: each panel's frame, column
// lines, name column, cursor bar, status line, selection summary, title
// and quick-search window in its share of the width.

#include <gtest/gtest.h>

#include <string>

#include "core/cursor_moves.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "core/quick_search.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "platform/key_names.h"
#include "testsupport/status_line.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(PanelGeometry, TheLeftPanelHasHalfTheWidthRoundedDown) {
  const struct {
    int cols;
    PanelGeometry left, right;
    int leftName, rightName;
  } cases[] = {
      {80, {1, 40}, {41, 40}, 13, 13},
      {120, {1, 60}, {61, 60}, 33, 33},
      {201, {1, 100}, {101, 101}, 73, 74},
      {320, {1, 160}, {161, 160}, 133, 133},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    AppState st;
    st.ScreenCols = c.cols;
    const PanelGeometry left = PanelGeometryOf(st, 1);
    const PanelGeometry right = PanelGeometryOf(st, 2);
    EXPECT_EQ(left.left, c.left.left);
    EXPECT_EQ(left.width, c.left.width);
    EXPECT_EQ(right.left, c.right.left);
    EXPECT_EQ(right.width, c.right.width);
    EXPECT_EQ(right.Right(), c.cols);
    EXPECT_EQ(left.NameCells(), c.leftName);
    EXPECT_EQ(right.NameCells(), c.rightName);
  }
}

// Panel 1 lists C:\long: "..", "sub", a name exactly as wide as the name
// column ("a..."), one four characters longer ("b...") and f00.txt to
// f29.txt; panel 2 lists C:\ with "long" and a name as wide as its own name
// column. The screen is 30 rows high, both panels drawn with their titles.
struct WidePanels : ::testing::TestWithParam<int> {
  TestShell t{{.rows = 30, .cols = GetParam(), .colours = true, .panels = TestPanels::kOnC}};
  PanelGeometry left = PanelGeometryOf(t.st, 1);
  PanelGeometry right = PanelGeometryOf(t.st, 2);
  std::string exact = Name('a', left.NameCells());
  std::string longer = Name('b', left.NameCells() + 4);
  std::string rightExact = Name('r', right.NameCells());

  // `n` characters that begin with `first` and end in "z.txt".
  static std::string Name(char first, int n) {
    return first + std::string(static_cast<size_t>(n - 6), '-') + "z.txt";
  }

  void SetUp() override {
    t.MakeFile("c/long/" + exact, 7);
    t.MakeFile("c/long/" + longer, 12345);
    t.MakeFile("c/" + rightExact, 3);
    t.OpenLongAndRoot(30);
    RedrawPanels(t.sh);  // both titles, as after a re-layout
  }
  int RowOf(int panel, std::string_view name) {
    const PanelState& p = t.st.Panel(panel);
    for (int i = p.topIndex; i <= p.entryCount(); ++i) {
      if (EntryFileName(p, i) == name) return kFirstFileRow + i - p.topIndex;
    }
    ADD_FAILURE() << name << " not listed";
    return 0;
  }
  // Moves the active panel's cursor bar onto `name`, shown.
  void BarTo(std::string_view name) {
    const PanelState& p = t.st.Active();
    for (int i = 1; i <= p.entryCount(); ++i) {
      if (EntryFileName(p, i) == name) return CursorToVisible(t.sh, i);
    }
    ADD_FAILURE() << name << " not listed";
  }
  uint8_t MainAttr() const { return MakeAttr(t.st.MAINFG, t.st.MAINBG); }
};

INSTANTIATE_TEST_SUITE_P(Widths, WidePanels, ::testing::Values(120, 201));

TEST_P(WidePanels, FramesColumnLinesAndNamesFillEachPanel) {
  const int rows = t.st.ScreenRows;
  for (const PanelGeometry& g : {left, right}) {
    SCOPED_TRACE(g.left);
    const int line = g.Interior() + g.NameCells();
    // Top, heading, file rows, separator, status line and foot.
    EXPECT_EQ(t.con.Char(2, g.left), 0xC9);
    EXPECT_EQ(t.con.Char(2, g.Right()), 0xBB);
    EXPECT_EQ(t.con.Char(rows - 2, g.left), 0xC8);
    EXPECT_EQ(t.con.Char(rows - 2, g.Right()), 0xBC);
    EXPECT_EQ(t.con.Char(rows - 4, g.left), 0xC7);
    EXPECT_EQ(t.con.Char(rows - 4, g.Right()), 0xB6);
    EXPECT_EQ(t.con.Char(rows - 4, g.Right() - 1), 0xC4);
    for (int offset : {0, 10, 19}) {
      SCOPED_TRACE(offset);
      EXPECT_EQ(t.con.Char(2, line + offset), 0xD1);
      EXPECT_EQ(t.con.Char(rows - 4, line + offset), 0xC1);
      for (int row = 3; row <= LastFileRow(rows); ++row) {
        ASSERT_EQ(t.con.Char(row, line + offset), 0xB3) << "row " << row;
      }
    }
    for (int row = 3; row <= rows - 3; ++row) {
      if (row == rows - 4) continue;
      ASSERT_EQ(t.con.Char(row, g.Right()), 0xBA) << "row " << row;
    }
    EXPECT_EQ(t.con.Text(3, line + 3, 22), "Size   \xB3  Date  \xB3 Time");
    EXPECT_EQ(t.con.Attr(3, line + 3), MakeAttr(t.st.HEADFG, t.st.MAINBG));
    EXPECT_EQ(t.con.Text(3, g.Interior() + (g.NameCells() - 4) / 2, 4), "Name");
  }
  EXPECT_EQ(right.Right(), GetParam());

  // A name as wide as the column shows whole; a longer one is cut there.
  const int exactRow = RowOf(1, exact);
  EXPECT_EQ(t.con.Text(exactRow, left.Interior(), left.NameCells()), exact);
  EXPECT_EQ(t.con.Text(exactRow, left.Interior() + left.NameCells() + 1, 9), FormatSizeColumn(7));
  EXPECT_EQ(t.con.Text(RowOf(1, longer), left.Interior(), left.NameCells() + 1),
            longer.substr(0, exact.size()) + "\xB3");
  EXPECT_EQ(t.con.Text(RowOf(2, rightExact), right.Interior(), right.NameCells()), rightExact);

  // Titles centred in their panels, the home panel's highlighted.
  const std::string title = " C:\\long ";
  const int titleCol = left.width / 2 - static_cast<int>(title.size()) / 2;
  EXPECT_EQ(t.con.Text(2, titleCol, static_cast<int>(title.size())), title);
  EXPECT_EQ(t.con.Attr(2, titleCol), MakeAttr(t.st.STROFG, t.st.STROBG));
  EXPECT_EQ(t.con.Text(2, right.left + right.width / 2 - 3, 5), " C:\\ ");
}

TEST_P(WidePanels, CursorBarAndStatusLineSpanTheInterior) {
  BarTo(longer);
  const int row = t.st.Active().cursorRow;
  const uint8_t bar = MakeAttr(t.st.SCBAFG, t.st.SCBABG);
  EXPECT_EQ(t.con.Attr(row, left.Interior()), bar);
  EXPECT_EQ(t.con.Attr(row, left.Right() - 1), bar);
  EXPECT_EQ(t.con.Attr(row, left.Right()), MainAttr());
  EXPECT_EQ(t.con.Attr(row, right.Interior()), MainAttr());
  // The status line names the whole long name, its permissions, owner and
  // group at the right.
  const std::string status = t.con.Text(t.st.ScreenRows - 3, left.Interior(), left.InteriorWidth());
  EXPECT_EQ(StatusNamePart(status), longer);
  EXPECT_EQ(status.substr(status.size() - StatusFactsPart(status).size()), StatusFactsPart(status));
  EXPECT_TRUE(StatusFactsPart(status).starts_with("-rw")) << status;
  RemoveCursorBar(t.sh);
  EXPECT_EQ(t.con.Attr(row, left.Right() - 1), MainAttr());
}

TEST_P(WidePanels, ScrollingMovesWholeRows) {
  // Down from the last file row scrolls the list by one row: the screen is
  // then the one a redraw of the new window gives.
  CursorToVisible(t.sh, FileRows(t.st.ScreenRows));
  CursorLineDown(t.sh);
  ASSERT_EQ(t.st.Active().topIndex, 2);
  const std::string scrolled = t.con.DumpWithAttributes();
  RedrawFromMemory(t.sh);
  EXPECT_EQ(scrolled, t.con.DumpWithAttributes());
}

TEST_P(WidePanels, RightPanelSummaryIsCentredInItsPanel) {
  SwitchPanels(t.sh);
  BarTo(rightExact);
  ToggleSelection(t.sh);
  const int row = t.st.ScreenRows - 3;
  const std::string summary = "3 bytes in 1 selected file";
  const int col = right.left + right.width / 2 - static_cast<int>(summary.size()) / 2;
  EXPECT_EQ(t.con.Text(row, col - 1, static_cast<int>(summary.size()) + 2), " " + summary + " ");
  EXPECT_EQ(t.con.Attr(row, col), MakeAttr(14, t.st.MAINBG));
  EXPECT_EQ(t.con.Char(row, right.left), 0xBA);
  EXPECT_EQ(t.con.Char(row, right.Right()), 0xBA);
  // Unselected, the whole status line is blank again.
  ToggleSelection(t.sh);
  EXPECT_EQ(t.con.Text(row, right.Interior(), right.InteriorWidth()),
            std::string(static_cast<size_t>(right.InteriorWidth()), ' '));
}

TEST_P(WidePanels, PanelsLandInPlaceWhateverTheConsoleOrigin) {
  // A centred window sets the console's origin; the panels drawn meanwhile
  // still land at the main screen's columns.
  auto draw = [&] {
    RedrawPanels(t.sh);
    CursorLineDown(t.sh);
    CursorLineUp(t.sh);
    const ActivePanelScope other(t.st, 2);
    ShowSelectionSummary(t.sh);
  };
  draw();
  const std::string before = t.con.DumpWithAttributes();
  {
    const ScopedOrigin centred(t.con, CentredAreaOrigin(t.st));
    draw();
  }
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

TEST_P(WidePanels, SwapPutsEachPanelInTheOthersPlace) {
  SwapPanels(t.sh);
  EXPECT_EQ(t.st.Panel(1).path, "C:\\");
  EXPECT_EQ(t.st.ActivePanel, 2);
  // The same screen as both panels drawn afresh in their new places.
  const std::string swapped = t.con.DumpWithAttributes();
  RedrawPanels(t.sh);
  EXPECT_EQ(swapped, t.con.DumpWithAttributes());
  EXPECT_EQ(t.con.Text(RowOf(1, rightExact), left.Interior(), left.NameCells() + 1),
            rightExact.substr(0, static_cast<size_t>(left.NameCells())) + "\xB3");
  EXPECT_EQ(
      t.con.Text(RowOf(2, exact), right.Interior(), right.NameCells()).substr(0, exact.size()),
      exact);
}

TEST_P(WidePanels, QuickSearchWindowStandsAtItsPanelsLeft) {
  SwitchPanels(t.sh);
  const int rows = t.st.ScreenRows;
  const int o = right.left - 1;
  bool seen = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (!seen) {
      seen = true;
      EXPECT_EQ(con.Char(rows - 4, o + 5), 0xC9);
      EXPECT_EQ(con.Char(rows - 2, o + 33), 0xBC);
      EXPECT_NE(con.Text(rows - 4, o + 5, 29).find("QuickSearch"), std::string::npos);
      EXPECT_EQ(con.Text(rows - 3, o + 7, 1), "R");
      // The bar went to the match in this panel.
      EXPECT_EQ(CursorName(t), rightExact);
    }
    con.PushKey(kCharEsc, kScanEsc);
  });
  EXPECT_EQ(QuickSearch(t.sh, kScanR), kCharEsc);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace pdk
