/*
 * Draws the key bars and the menu bar into a test console at four widths and reads the cells back,
 * both characters and attributes. The expected columns and labels are written out as literals
 * rather than taken from the program's formula and tables, so a change to either shows up here.
 * The menu bar test also runs one turn of the main loop on the test clock, to see the clock
 * redrawn in place.
 */
#include "core/screen_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/main_loop.h"
#include "core/panel_render.h"
#include "lib/colour_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Where the ten labels begin (1-based) at each width: eight apart at 80,
// the width shared evenly beyond it.
struct Width {
  int cols;
  std::array<int, 10> labelCols;
};
// The width 201 does not divide by ten, so it covers the rounding down: key 10 stands at 1 + 1809
// / 10 = 181.
constexpr Width kWidths[] = {
    {80, {1, 9, 17, 25, 33, 41, 49, 57, 65, 73}},
    {120, {1, 13, 25, 37, 49, 61, 73, 85, 97, 109}},
    {201, {1, 21, 41, 61, 81, 101, 121, 141, 161, 181}},
    {320, {1, 33, 65, 97, 129, 161, 193, 225, 257, 289}},
};

using Labels = std::array<const char*, 10>;
constexpr Labels kNormal = {"1Help",   "2Menu",  "3View",   "4Edit",   "5Copy",
                            "6RenMov", "7MkDir", "8Delete", "9PullDn", "10Quit"};
// A key without a label still shows its number, as 6 and 9 do here.
constexpr Labels kAlt = {"1Left", "2Right", "3View..", "4Edit..", "5CD\\",
                         "6",     "7Find",  "8Histry", "9",       "10Tree"};
constexpr Labels kCtrl = {"1Name",  "2Exten", "3Date", "4Size", "5UnSort",
                          "6Video", "7",      "8",     "9",     "10"};

// The whole bottom row a bar should show at `w`.
std::string ExpectedBar(const Width& w, const Labels& labels) {
  std::string row(static_cast<size_t>(w.cols), ' ');
  for (size_t n = 0; n < 10; ++n) {
    const std::string label = labels[n];
    // Labels count columns from 1 and the string from 0. The replaced piece is as long as the
    // label, so the row keeps its width; at 80 the last label ends in column 78.
    row.replace(static_cast<size_t>(w.labelCols[n] - 1), label.size(), label);
  }
  return row;
}

TEST(KeyBars, TheTenLabelsAreSpreadOverTheWidthEachNumberAtItsLabel) {
  for (const Width& w : kWidths) {
    SCOPED_TRACE(w.cols);
    TestShell t{{.cols = w.cols, .colours = true}};
    AppState& st = t.st;
    DrawKeyBars(t.sh);
    const int row = st.ScreenRows;
    const uint8_t bar = MakeAttr(st.STROFG, st.STROBG);
    const uint8_t number = MakeAttr(15, st.STROBG);
    // Holds references to the bars in `st`, which DrawKeyBars has already filled.
    struct Shown {
      const char* what;
      const ScreenStretch& saved;
      const Labels& labels;
    } bars[] = {{"Ctrl", st.KeyBarCtrl, kCtrl},
                {"Alt", st.KeyBarAlt, kAlt},
                {"normal", st.KeyBarNormal, kNormal}};
    for (const Shown& b : bars) {
      SCOPED_TRACE(b.what);
      // Puts the saved cells back on the bottom row, so the checks below read what was kept for
      // this bar.
      ShowKeyBar(t.sh, b.saved);
      EXPECT_EQ(t.con.Text(row, 1, w.cols), ExpectedBar(w, b.labels));
      for (int n = 1; n <= 10; ++n) {
        const int col = w.labelCols[static_cast<size_t>(n - 1)];
        EXPECT_EQ(KeyBarLabelColumn(st, n), col);
        EXPECT_EQ(t.con.Attr(row, col), number);
        // Only key 10 has a second digit, and it must be white too; for the other keys this looks
        // at the same cell again. The cell after the number must be back in the bar's colour.
        EXPECT_EQ(t.con.Attr(row, col + (n == 10 ? 1 : 0)), number);
        EXPECT_EQ(t.con.Attr(row, col + (n == 10 ? 2 : 1)), bar);
      }
      EXPECT_EQ(t.con.Attr(row, w.cols), bar);
    }
    // The normal bar is what stays on the screen.
    EXPECT_EQ(t.con.Text(row, 1, w.cols), ExpectedBar(w, kNormal));
  }
}

TEST(MenuBar, TheTitlesStayAtTheLeftAndTheClockSitsAtTheRightEnd) {
  for (const Width& w : kWidths) {
    SCOPED_TRACE(w.cols);
    TestShell t{{.cols = w.cols, .colours = true}};
    // An hour below ten, so the leading zero of "09:41" is checked as well.
    t.clock.SetTimeOfDay(9, 41, 10);
    DrawMenuBar(t.sh);
    std::string want(kMenuBarText);
    // Blanks up to the clock's first column, so the comparison also proves that nothing stands
    // between the titles and the clock.
    want.resize(static_cast<size_t>(w.cols - 5), ' ');
    EXPECT_EQ(t.con.Text(1, 1, w.cols - 5), want);
    EXPECT_EQ(t.con.Text(1, w.cols - 4, 5), "09:41");
    const uint8_t bar = MakeAttr(t.st.STROFG, t.st.STROBG);
    // The first cell, the last one before the clock and the clock's last: the clock is written
    // without an attribute and must keep the bar's.
    for (int col : {1, w.cols - 5, w.cols}) EXPECT_EQ(t.con.Attr(1, col), bar);

    // The main loop finds the clock where it stands and moves it on there
    // (its wait runs to the next minute).
    MainLoopTurn(t.sh);
    const DateTime now = t.clock.DosGetDateTime();
    // Stops the test if the turn did not bring the clock to 9:42, since the text expected below
    // would then mean nothing.
    ASSERT_EQ(now.minutes, 42);
    EXPECT_EQ(t.con.Text(1, w.cols - 4, 5), "09:42");
    EXPECT_EQ(t.con.Text(1, 1, w.cols - 5), want);
  }
}

}  // namespace
}  // namespace pdk
