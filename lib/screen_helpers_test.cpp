/*
 * Checks the screen helpers by what they leave on a HeadlessConsole, read back as text,
 * characters, attributes or a full dump, along with the trimming functions of lib/trim.h. The
 * read-back calls and the helpers count from 1, the Vio calls and the scroll helpers from 0, and
 * both kinds meet within one test. Scribble prepares the screen where moved or untouched cells
 * must be told apart. Host names pass through HostNameToProgram first, because the helpers take
 * text in the program's form.
 */
#include "lib/screen_helpers.h"

#include <gtest/gtest.h>

#include "lib/trim.h"
#include "platform/host_path.h"
#include "testsupport/headless_console.h"

namespace pdk {
namespace {

// Fills the screen with a pattern so that moved or lost cells show.
void Scribble(HeadlessConsole& con) {
  // One column to the right is the next letter and one row down is seven letters on, so a shift by
  // a single cell changes what is read; the attribute changes with both as well.
  for (int r = 0; r < con.Rows(); ++r) {
    for (int c = 0; c < con.Cols(); ++c) {
      con.VioWrtNCell(
          Cell{static_cast<uint8_t>('A' + (r * 7 + c) % 26), static_cast<uint8_t>((r + c) % 128)},
          1, r, c);
    }
  }
}

TEST(DrawFrame, ThreeByThreeIsCornersEdgesAndOneFillCell) {
  FakeClock clock;
  HeadlessConsole con(clock);
  // Rows 2 to 4 and columns 3 to 5 are the smallest frame that is drawn; its single inner cell is
  // (3, 4). The attribute 0x70 is 7 * 16 + 0.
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
  // Each of these calls breaks one bound, this one by a single cell: 3 is greater than 4 - 2. The
  // dump is compared once after all four, so a failure does not tell which of them drew.
  DrawFrame(con, 2, 3, 6, 4, 0, 7, kDoubleFrame, 1);      // two cells wide
  DrawFrame(con, 2, 3, 3, 9, 0, 7, kDoubleFrame, 1);      // two rows high
  DrawFrame(con, 20, 70, 26, 79, 0, 7, kDoubleFrame, 1);  // below the screen
  DrawFrame(con, 0, 3, 6, 9, 0, 7, kDoubleFrame, 1);
  EXPECT_EQ(con.DumpWithAttributes(), before);

  const std::string interior = con.Text(3, 4, 4);
  // Two characters are fewer than nine, so the single-line frame is used, and fill 0 leaves
  // columns 4 to 7 of row 3 as Scribble wrote them. The attribute is 2 * 16 + 1 = 0x21.
  DrawFrame(con, 2, 3, 5, 8, 1, 2, "xy", 0);
  EXPECT_EQ(con.Text(2, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(con.Text(3, 3, 1), "\xB3");
  EXPECT_EQ(con.Text(3, 4, 4), interior);  // interior untouched
  EXPECT_EQ(con.Attr(5, 8), 0x21);
}

TEST(DrawFrame, UsesTheWholeScreenBeyondTheOldModeLimits) {
  FakeClock clock;
  HeadlessConsole con(clock, 70, 140);
  // The frame ends on the very last cell, so the limits must come from the console's own size and
  // not from 25 x 80.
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
  // Clears all 25 rows, so that a matching dump can come only from the saved cells.
  con.VioScrollUp(0, 0, 24, 79, 25, Cell{' ', 0});
  RestoreScreenRect(con, 1, 1, saved);
  EXPECT_EQ(con.DumpWithAttributes(), before);
}

TEST(SaveScreenRect, StretchRunsInReadingOrderOverFullRows) {
  FakeClock clock;
  HeadlessConsole con(clock);
  Scribble(con);
  ScreenStretch saved;
  // Four full rows and columns 1 to 64 less the 17 before column 18: 4 * 80 + 47 = 367 cells.
  SaveScreenRect(con, 10, 18, 14, 64, saved);
  ASSERT_EQ(saved.cells.size(), 367u);
  EXPECT_EQ(saved.cells.front().ch, con.Char(10, 18));
  EXPECT_EQ(saved.cells[63].ch, con.Char(11, 1));  // row 10 holds columns 18 to 80
  EXPECT_EQ(saved.cells.back().ch, con.Char(14, 64));
  EXPECT_EQ(saved.cells.back().attr, con.Attr(14, 64));

  // Starts as a filled copy, so a save that went ahead would change its size. The three calls go
  // past the top, the bottom and the right edge in turn.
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
  // The stretch holds 11 cells of row 3 and 10 of row 4. Written straight on at the new width, the
  // twelfth would land in column 81 of row 3, which the last check expects blank.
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
  // Top and bottom are both 1, so only the second screen row moves: "f" is pushed out at the right
  // and does not wrap. The scroll by two to the left then leaves just "e".
  ScrollRectRight(con, 1, 0, 1, 2, 1, 0x50);
  EXPECT_EQ(con.Text(2, 1, 3), " de");
  ScrollRectLeft(con, 1, 0, 1, 2, 2, 0x50);
  EXPECT_EQ(con.Text(2, 1, 3), "e  ");
}

TEST(Trim, BlanksAndNulsGoFromTheEnds) {
  // The length is given because the text holds NULs, at which a string built from the literal
  // alone would end. The blank inside "ab c" must stay.
  EXPECT_EQ(TrimEnd(std::string("ab c \0 \0", 8)), "ab c");
  EXPECT_EQ(TrimBoth(std::string("\0 ab c  ", 8)), "ab c");
  EXPECT_EQ(TrimBoth(std::string(" \0 \0", 4)), "");
  EXPECT_EQ(TrimEnd(""), "");
}

TEST(WriteHostText, DrawsGraphemesAndEscapesAndCountsCells) {
  FakeClock clock;
  HeadlessConsole con(clock);
  // The cell counts follow from the widths: two CJK characters and ".txt" take 2 * 2 + 4 = 8.
  // U+202E is three bytes in UTF-8, each shown as an escape of three cells, so that name takes 4 +
  // 9 + 7 = 20.
  struct Case {
    const char* host;
    bool narrow;
    int cells;
    const char* shown;  // as HeadlessConsole::Text gives it, 20 cells
  } cases[] = {
      {"\u65e5\u672c.txt", false, 8, "\u65e5\u672c.txt            "},
      {"e\u0301cole", false, 5, "e\u0301cole               "},
      {"evil\u202etxt.exe", false, 20,
       "evil\x7f"
       "E2\x7f"
       "80\x7f"
       "AEtxt.exe"},
      {"ab\xe9", false, 5,
       "ab\x7f"
       "E9               "},
      {"plain", false, 5, "plain               "},
      // The Linux console: wide graphemes as their escapes.
      {"\u65e5", true, 9,
       "\x7f"
       "E6\x7f"
       "97\x7f"
       "A5           "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    con.SetNarrowFont(c.narrow);
    // WriteHostText does not pad, so the rest of a longer case would still stand in the 20 cells
    // read for the next one.
    con.VioWrtNChar(' ', 80, 2, 0);
    EXPECT_EQ(WriteHostText(con, 3, 1, HostNameToProgram(c.host), 0x1B), c.cells);
    EXPECT_EQ(con.Text(3, 1, 20), c.shown);
    EXPECT_EQ(con.Attr(3, 1), 0x1B);
  }
  // Without this the wide character below would be drawn as escapes, as in the last case.
  con.SetNarrowFont(false);
  // Clipped at the right edge: a wide grapheme in the last cell leaves a blank.
  EXPECT_EQ(WriteHostText(con, 4, 79, HostNameToProgram("a\u65e5"), 7), 2);
  EXPECT_EQ(con.Text(4, 79, 2), "a ");
}

TEST(WriteHostTextFit, CutsBetweenGraphemesAndPads) {
  FakeClock clock;
  HeadlessConsole con(clock);
  Scribble(con);
  // Seven CJK characters in 13 cells: six and a blank, never half of one;
  // the cell after the field is untouched.
  const std::string name = HostNameToProgram("\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5");
  const uint8_t after = con.Char(5, 14);
  WriteHostTextFit(con, 5, 1, name, 13, 0x1E);
  EXPECT_EQ(con.Text(5, 1, 13), "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e ");
  EXPECT_EQ(con.Char(5, 14), after);
  EXPECT_EQ(con.Attr(5, 13), 0x1E);
  // Plain text is cut and padded as before.
  WriteHostTextFit(con, 6, 1, "f000.txt", 13, 7);
  EXPECT_EQ(con.Text(6, 1, 14).substr(0, 13), "f000.txt     ");
  // A window from column 1 leaves the half it cuts blank.
  WriteHostTextWindow(con, 7, 1, name, 1, 5, 7);
  // Columns 1 to 5 are the second half of the first character and the next two whole: 1 + 2 + 2
  // cells.
  EXPECT_EQ(con.Text(7, 1, 5), " \u672c\u8a9e");
}

TEST(DisplayTailStart, KeepsWholeGraphemesAndEscapes) {
  const std::string name = HostNameToProgram("ab\u65e5\u672c");
  EXPECT_EQ(name.substr(DisplayTailStart(name, 4, DisplayMode::kUnicode)),
            HostNameToProgram("\u65e5\u672c"));
  // A second wide character would need a fourth cell, so only the last one is kept. The two checks
  // after this take the path for plain text, where the start is simply 6 - 4 = 2, or 0 when all of
  // it fits.
  EXPECT_EQ(name.substr(DisplayTailStart(name, 3, DisplayMode::kUnicode)),
            HostNameToProgram("\u672c"));
  EXPECT_EQ(DisplayTailStart("abcdef", 4, DisplayMode::kUnicode), 2u);
  EXPECT_EQ(DisplayTailStart("ab", 4, DisplayMode::kUnicode), 0u);
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// A name that does not fit keeps its end after "...", cut between
// graphemes by the cells the screen shows.
TEST(FitName, KeepsTheTailByCells) {
  const auto p = [](std::string_view host) { return HostNameToProgram(host); };
  // The dots take three cells of each width. In the accent case the name is 2 + 5 = 7 cells, and
  // three accented letters of one cell each fit after them. In the last case 8 cells are left for
  // a character of nine: two of its three escapes fit, and substr(3) drops the first one from the
  // expected text.
  struct Case {
    std::string name;
    int cells;
    DisplayMode mode;
    std::string shown;
  } cases[] = {
      {"short.txt", 59, DisplayMode::kUnicode, "short.txt"},
      {"abcdefghij", 8, DisplayMode::kUnicode, "...fghij"},
      {p("\u65e5\u672c\u8a9e"), 6, DisplayMode::kUnicode, p("\u65e5\u672c\u8a9e")},
      // 16 cells into 10: ".txt" and one wide character fit the 7 after "...".
      {p("\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e.txt"), 10, DisplayMode::kUnicode,
       "..." + p("\u8a9e.txt")},
      {p("abe\u0301e\u0301e\u0301e\u0301e\u0301"), 6, DisplayMode::kUnicode,
       "..." + p("e\u0301e\u0301e\u0301")},
      // The console shows the CJK as nine cells of escapes each.
      {p("\u65e5\u672c\u8a9e"), 12, DisplayMode::kLinuxConsole, "..." + p("\u8a9e")},
      {p("\u65e5\u672c\u8a9e"), 11, DisplayMode::kLinuxConsole, "..." + p("\u8a9e").substr(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.cells));
    EXPECT_EQ(FitName(c.name, c.cells, c.mode), c.shown);
    // Measures the result again in the same mode, so a tail that is cut at the right place but too
    // wide with its dots is caught as well.
    EXPECT_LE(DisplayCells(FitName(c.name, c.cells, c.mode), c.mode), c.cells);
  }
}

}  // namespace
}  // namespace pdk
