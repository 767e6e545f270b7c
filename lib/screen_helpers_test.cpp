/*
 * Exercises the screen routines on a headless console and the trimming functions on plain strings.
 * Where cells must survive, a test scribbles a pattern first and compares dumps that include
 * attributes, so a stray colour change fails as well as a lost character. Text, Char and Attr take
 * 1-based positions, while the Vio calls and the rectangle scrolls take 0-based ones.
 */
#include "lib/screen_helpers.h"

#include <gtest/gtest.h>

#include "lib/trim.h"
#include "testsupport/headless_console.h"

namespace pdk {
namespace {

// Fills the screen with a pattern so that moved or lost cells show.
void Scribble(HeadlessConsole& con) {
  for (int r = 0; r < con.Rows(); ++r) {
    for (int c = 0; c < con.Cols(); ++c) {
      // Letters advance by 1 per column and 7 per row, so a cell moved by one row or column shows;
      // the attribute stays below 128.
      con.VioWrtNCell(
          Cell{static_cast<uint8_t>('A' + (r * 7 + c) % 26), static_cast<uint8_t>((r + c) % 128)},
          1, r, c);
    }
  }
}

TEST(DrawFrame, ThreeByThreeIsCornersEdgesAndOneFillCell) {
  FakeClock clock;
  HeadlessConsole con(clock);
  DrawFrame(con, 2, 3, 4, 5, 0, 7, kDoubleFrame, 1);
  EXPECT_EQ(con.Text(2, 3, 3), "\xC9\xCD\xBB");
  EXPECT_EQ(con.Text(3, 3, 3), "\xBA \xBA");
  EXPECT_EQ(con.Text(4, 3, 3), "\xC8\xCD\xBC");
  EXPECT_EQ(con.Attr(3, 4), 0x70);
}

TEST(DrawFrame, TooNarrowOrOffScreenDrawsNothingAndShortCharsGiveSingleLine) {
  FakeClock clock;
  HeadlessConsole con(clock);
  Scribble(con);
  const std::string before = con.DumpWithAttributes();
  DrawFrame(con, 2, 3, 6, 4, 0, 7, kDoubleFrame, 1);      // two cells wide
  DrawFrame(con, 2, 3, 3, 9, 0, 7, kDoubleFrame, 1);      // two rows high
  DrawFrame(con, 20, 70, 26, 79, 0, 7, kDoubleFrame, 1);  // below the screen
  DrawFrame(con, 0, 3, 6, 9, 0, 7, kDoubleFrame, 1);
  EXPECT_EQ(con.DumpWithAttributes(), before);

  const std::string interior = con.Text(3, 4, 4);
  // Two characters are fewer than nine, so the single-line set is used. Fill 0 must leave the
  // interior alone, and 1 on 2 gives 2 * 16 + 1 = 0x21.
  DrawFrame(con, 2, 3, 5, 8, 1, 2, "xy", 0);
  EXPECT_EQ(con.Text(2, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(con.Text(3, 3, 1), "\xB3");
  EXPECT_EQ(con.Text(3, 4, 4), interior);  // interior untouched
  EXPECT_EQ(con.Attr(5, 8), 0x21);
}

TEST(DrawFrame, UsesTheWholeScreenBeyondTheOldModeLimits) {
  FakeClock clock;
  HeadlessConsole con(clock, 70, 140);
  DrawFrame(con, 60, 120, 70, 140, 0, 7, kSingleFrame, 1);
  EXPECT_EQ(con.Char(70, 140), 0xD9);
}

TEST(SaveScreenRect, WholeScreenRoundTrips) {
  FakeClock clock;
  HeadlessConsole con(clock);
  Scribble(con);
  const std::string before = con.DumpWithAttributes();
  ScreenStretch saved;
  SaveScreenRect(con, 1, 1, 25, 80, saved);
  EXPECT_EQ(saved.cells.size(), 2000u);
  // Scrolling by the full 25 rows blanks every cell, so the match below can come only from the
  // restore.
  con.VioScrollUp(0, 0, 24, 79, 25, Cell{' ', 0});
  RestoreScreenRect(con, 1, 1, saved);
  EXPECT_EQ(con.DumpWithAttributes(), before);
}

TEST(SaveScreenRect, StretchRunsInReadingOrderOverFullRows) {
  FakeClock clock;
  HeadlessConsole con(clock);
  Scribble(con);
  ScreenStretch saved;
  SaveScreenRect(con, 10, 18, 14, 64, saved);
  // Row 10 gives 63 cells, rows 11 to 13 give 240 and row 14 gives 64, together 367.
  ASSERT_EQ(saved.cells.size(), 367u);
  EXPECT_EQ(saved.cells.front().ch, con.Char(10, 18));
  EXPECT_EQ(saved.cells[63].ch, con.Char(11, 1));  // row 10 holds columns 18 to 80
  EXPECT_EQ(saved.cells.back().ch, con.Char(14, 64));
  EXPECT_EQ(saved.cells.back().attr, con.Attr(14, 64));

  ScreenStretch untouched = saved;
  SaveScreenRect(con, 0, 1, 3, 80, untouched);
  SaveScreenRect(con, 20, 1, 26, 80, untouched);
  SaveScreenRect(con, 1, 1, 3, 81, untouched);
  EXPECT_EQ(untouched.cells.size(), 367u);
}

TEST(RestoreScreenRect, AfterTheScreenGrewWiderCellsReturnToTheirPlaces) {
  FakeClock clock;
  HeadlessConsole con(clock);
  Scribble(con);
  ScreenStretch saved;
  SaveScreenRect(con, 3, 70, 4, 10, saved);
  const uint8_t c470 = con.Char(3, 70), c41 = con.Char(4, 1), c410 = con.Char(4, 10);
  con.Resize(25, 100);
  con.VioScrollUp(0, 0, 24, 99, 25, Cell{' ', 0});
  // The 21 saved cells are 11 from row 3 and 10 from row 4. With the saved width of 80 the twelfth
  // goes to (4, 1), not to (3, 81) as the new width would place it.
  RestoreScreenRect(con, 3, 70, saved);
  EXPECT_EQ(con.Char(3, 70), c470);
  EXPECT_EQ(con.Char(4, 1), c41);
  EXPECT_EQ(con.Char(4, 10), c410);
  EXPECT_EQ(con.Char(3, 81), ' ');
}

TEST(ScrollRect, FourDirectionsTakeZeroBasedCoordinatesAndFillWithBlanks) {
  FakeClock clock;
  HeadlessConsole con(clock);
  con.VioWrtCharStrAtt("abc", 0, 0, 0x17);
  con.VioWrtCharStrAtt("def", 1, 0, 0x17);
  ScrollRectUp(con, 0, 0, 1, 2, 1, 0x40);
  EXPECT_EQ(con.Text(1, 1, 3), "def");
  EXPECT_EQ(con.Text(2, 1, 3), "   ");
  EXPECT_EQ(con.Attr(2, 1), 0x40);
  ScrollRectDown(con, 0, 0, 1, 2, 1, 0x40);
  EXPECT_EQ(con.Text(2, 1, 3), "def");
  ScrollRectRight(con, 1, 0, 1, 2, 1, 0x50);
  EXPECT_EQ(con.Text(2, 1, 3), " de");
  ScrollRectLeft(con, 1, 0, 1, 2, 2, 0x50);
  EXPECT_EQ(con.Text(2, 1, 3), "e  ");
}

TEST(Trim, BlanksAndNulsGoFromTheEnds) {
  // The explicit length keeps the NULs, which would otherwise end the string early.
  EXPECT_EQ(TrimEnd(std::string("ab c \0 \0", 8)), "ab c");
  EXPECT_EQ(TrimBoth(std::string("\0 ab c  ", 8)), "ab c");
  EXPECT_EQ(TrimBoth(std::string(" \0 \0", 4)), "");
  EXPECT_EQ(TrimEnd(""), "");
}

}  // namespace
}  // namespace pdk
