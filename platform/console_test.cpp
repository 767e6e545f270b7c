#include "platform/console.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/key_names.h"
#include "testsupport/headless_console.h"

namespace pdk {
namespace {

TEST(Console, ScrollUpShiftsRectangleAndFillsFreedRows) {
  FakeClock clock;
  HeadlessConsole con(clock);
  con.VioWrtCharStrAtt("abc", 0, 0, 0x17);
  con.VioWrtCharStrAtt("def", 1, 0, 0x17);
  con.VioScrollUp(0, 0, 1, 1, 1, Cell{'.', 0x20});
  // Text and Attr count from 1, VioScrollUp from 0: the "c" in column 2 lies outside columns 0 to
  // 1 and stays put.
  EXPECT_EQ(con.Text(1, 1, 3), "dec");
  EXPECT_EQ(con.Text(2, 1, 3), "..f");
  EXPECT_EQ(con.Attr(2, 1), 0x20);
  EXPECT_EQ(con.Attr(2, 3), 0x17);
}

// Each cell of row 1 from column 1 as "[utf8]", "r" (right half) or its
// CP437 code, so a broken pair shows at once.
std::string Cells(const HeadlessConsole& con, int len) {
  std::string out;
  for (int c = 0; c < len; ++c) {
    const Cell& cell = con.Grid().At(0, c);
    if (!cell.IsGrapheme()) {
      out += static_cast<char>(cell.ch);
    } else if (cell.IsRightHalf()) {
      out += "r";
    } else {
      out += "[" + con.Grid().Grapheme(cell).utf8 + "]";
    }
    out += '|';
  }
  return out;
}

TEST(Console, WideGraphemesNeverLeaveABrokenCell) {
  struct Step {
    const char* what;
    std::function<void(HeadlessConsole&)> write;
    const char* cells;  // the first six cells of row 1 after it
  } steps[] = {
      {"CJK, two cells each",
       [](HeadlessConsole& c) {
         c.VioWrtGraphemeAtt("日", 2, 0, 0, 0x1F);
         c.VioWrtGraphemeAtt("本", 2, 0, 2, 0x1F);
       },
       "[日]|r|[本]|r|.|.|"},
      {"CP437 over the right half of the first",
       [](HeadlessConsole& c) { c.VioWrtCharStr("x", 0, 1); }, " |x|[本]|r|.|.|"},
      {"CP437 over the left half of the second",
       [](HeadlessConsole& c) { c.VioWrtCharStrAtt("y", 0, 2, 0x1F); }, " |x|y| |.|.|"},
      {"wide grapheme straddling two others",
       [](HeadlessConsole& c) {
         c.VioWrtGraphemeAtt("日", 2, 0, 0, 0x1F);
         c.VioWrtGraphemeAtt("本", 2, 0, 2, 0x1F);
         c.VioWrtGraphemeAtt("語", 2, 0, 1, 0x1F);
       },
       " |[語]|r| |.|.|"},
      {"combining sequence in one cell",
       [](HeadlessConsole& c) { c.VioWrtGraphemeAtt("e\xCC\x81", 1, 0, 3, 0x1F); },
       " |[語]|r|[e\xCC\x81]|.|.|"},
      {"one-cell grapheme over the left half",
       [](HeadlessConsole& c) { c.VioWrtGraphemeAtt("\xCE\xB1", 1, 0, 1, 0x1F); },
       " |[α]| |[e\xCC\x81]|.|.|"},
      {"runs of characters and cells",
       [](HeadlessConsole& c) {
         c.VioWrtGraphemeAtt("日", 2, 0, 0, 0x1F);
         c.VioWrtGraphemeAtt("本", 2, 0, 2, 0x1F);
         c.VioWrtNChar('-', 1, 0, 1);
         c.VioWrtNCell(Cell{'=', 0x1F}, 1, 0, 2);
       },
       " |-|=| |.|.|"},
  };
  FakeClock clock;
  HeadlessConsole con(clock);
  con.VioWrtNCell(Cell{'.', 0x1F}, 80, 0, 0);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.write(con);
    EXPECT_EQ(Cells(con, 6), step.cells);
  }
}

TEST(Console, WideGraphemeAtTheRightEdgeLeavesABlank) {
  FakeClock clock;
  HeadlessConsole con(clock);
  con.VioWrtCharStrAtt("ab", 0, 78, 0x1F);
  EXPECT_EQ(con.VioWrtGraphemeAtt("日", 2, 0, 79, 0x4E), kNoError);
  EXPECT_EQ(con.Text(1, 79, 2), "a ");
  EXPECT_EQ(con.Attr(1, 80), 0x4E);
  EXPECT_FALSE(con.Grid().At(0, 79).IsGrapheme());
  EXPECT_EQ(con.VioWrtGraphemeAtt("日", 2, 0, 78, 0x4E), kNoError);
  EXPECT_EQ(con.Text(1, 79, 2), "日");
  // A narrower grid cuts the pair: its left half goes blank.
  con.Resize(25, 79);
  EXPECT_EQ(con.Text(1, 79, 1), " ");
  EXPECT_FALSE(con.Grid().At(0, 78).IsGrapheme());
}

TEST(Console, GraphemesThatCouldMisleadTheTerminalAreRefused) {
  const char* refused[] = {
      "",              // nothing
      "ab",            // two graphemes
      "\x1b",          // C0 control
      "\xC2\x9B",      // C1 control (CSI)
      "\x7F",          // DEL
      "\xE2\x80\xAE",  // right-to-left override
      "\xE2\x81\xA6",  // left-to-right isolate
      "\xE2\x80\x8B",  // zero-width space
      "\xE2\x80\xA8",  // line separator
      "\xC3",          // cut short
      "\xC0\xAF",      // overlong '/'
      "\xED\xA0\x80",  // surrogate
      "e\xCC\x81x",    // a grapheme and a letter
  };
  FakeClock clock;
  HeadlessConsole con(clock);
  for (const char* text : refused) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    con.VioWrtCharStrAtt("XY", 0, 0, 0x1F);
    EXPECT_EQ(con.VioWrtGraphemeAtt(text, 2, 0, 0, 0x30), kErrorInvalidParameter);
    EXPECT_EQ(con.Text(1, 1, 2), "  ");
    EXPECT_EQ(con.Attr(1, 1), 0x30);
  }
  EXPECT_EQ(con.VioWrtGraphemeAtt("a", 3, 0, 0, 0x30), kErrorInvalidParameter);
  EXPECT_EQ(con.VioWrtGraphemeAtt("a", 0, 0, 0, 0x30), kErrorInvalidParameter);
  EXPECT_EQ(con.VioWrtGraphemeAtt("a", 1, 25, 0, 0x30), kErrorVioRow);
  // A joiner inside an emoji sequence and a variation selector are drawn.
  EXPECT_EQ(con.VioWrtGraphemeAtt("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 2, 0, 0, 0x30),
            kNoError);
  EXPECT_EQ(con.VioWrtGraphemeAtt("\xE2\x9D\xA4\xEF\xB8\x8F", 2, 0, 2, 0x30), kNoError);
  EXPECT_EQ(con.Text(1, 1, 4),
            "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x9D\xA4\xEF\xB8\x8F");
}

TEST(Console, ReadsOfGraphemeCellsGiveStandInsAndWriteBackWhole) {
  FakeClock clock;
  HeadlessConsole con(clock);
  con.VioWrtCharStrAtt("a", 0, 0, 0x1F);
  con.VioWrtGraphemeAtt("日", 2, 0, 1, 0x1E);
  con.VioWrtGraphemeAtt("\xC3\xA9", 1, 0, 3, 0x1E);  // é, which CP437 has
  con.VioWrtGraphemeAtt("e\xCC\x81", 1, 0, 4, 0x1E);
  std::string chars;
  con.VioReadCharStr(chars, 6, 0, 0);
  EXPECT_EQ(chars, "a? \x82? ");
  EXPECT_EQ(con.Char(1, 4), 0x82);
  Cell saved[6];
  int count = 6;
  con.VioReadCellStr(saved, count, 0, 0);
  ASSERT_EQ(count, 6);
  const std::string before = con.Text(1, 1, 6);
  con.VioWrtNCell(Cell{' ', 0x07}, 80, 0, 0);
  con.VioWrtCellStr(saved, count, 0, 0);
  EXPECT_EQ(con.Text(1, 1, 6), before);
  EXPECT_EQ(before, "a日\xC3\xA9\x65\xCC\x81 ");
  EXPECT_EQ(con.Text(1, 3, 2), "\xC3\xA9");  // a right half gives nothing
  // Written one cell to the right of where it was read, the right half
  // leads and the left trails: both are cut pairs.
  con.VioWrtCellStr(saved + 2, 3, 1, 0);
  EXPECT_EQ(con.Text(2, 1, 3), " \xC3\xA9\x65\xCC\x81");
  // Recolouring either half recolours the pair.
  con.VioWrtNAttr(0x4F, 1, 0, 2);
  EXPECT_EQ(con.Attr(1, 2), 0x4F);
  EXPECT_EQ(con.Attr(1, 3), 0x4F);
  EXPECT_EQ(con.Attr(1, 4), 0x1E);
}

TEST(Console, ScrollsThatCutAWideGraphemeLeaveBlanks) {
  FakeClock clock;
  HeadlessConsole con(clock);
  con.VioWrtGraphemeAtt("日", 2, 0, 4, 0x1F);
  con.VioWrtGraphemeAtt("本", 2, 1, 4, 0x1F);
  // The rectangle starts at the right half: the left half stays outside.
  con.VioScrollRt(0, 5, 0, 20, 2, Cell{'.', 0x07});
  EXPECT_EQ(con.Text(1, 5, 5), " ..  ");
  // Moved whole, the pair keeps together.
  con.VioScrollLf(1, 0, 1, 20, 2, Cell{'.', 0x07});
  EXPECT_EQ(con.Text(2, 1, 4), "  本");
  EXPECT_TRUE(con.Grid().At(1, 3).IsRightHalf());
}

TEST(Console, ShiftEventsApplyInQueueOrderWithKeys) {
  FakeClock clock;
  HeadlessConsole con(clock);
  con.PushShift(kShiftAlt);
  con.PushKey(kCharNone, kScanA, kShiftAlt);
  con.PushShift(0);
  KbdKeyInfo key;
  KbdInfo status;
  ASSERT_EQ(con.KbdCharIn(key, kIoNoWait), kNoError);
  EXPECT_EQ(key.chScan, kScanA);
  con.KbdGetStatus(status);
  EXPECT_TRUE(status.fsState & kShiftAlt);
  // No key is left, yet this failed read still applies the queued release of Alt.
  EXPECT_EQ(con.KbdCharIn(key, kIoNoWait), kErrorKbdNoKey);
  con.KbdGetStatus(status);
  EXPECT_FALSE(status.fsState & kShiftAlt);
}

TEST(Console, StarvedWaitFailsInsteadOfHanging) {
  FakeClock clock;
  HeadlessConsole con(clock);
  KbdKeyInfo key;
  EXPECT_THROW(con.KbdCharIn(key, kIoWait), HeadlessStarved);
}

// With an origin every column of a call is taken from it: writes, reads,
// the cursor, scrolls and mouse events, so a window laid out for 80
// columns lands where the origin puts it.
TEST(Console, TheOriginShiftsEveryColumnOfACall) {
  FakeClock clock;
  HeadlessConsole con(clock, 25, 120);
  con.SetOriginColumn(20);
  con.VioWrtCharStrAtt("abc", 0, 0, 0x17);
  EXPECT_EQ(con.Grid().At(0, 20).ch, 'a');
  EXPECT_EQ(con.Grid().At(0, 0).ch, ' ');
  std::string read;
  con.VioReadCharStr(read, 3, 0, 0);
  EXPECT_EQ(read, "abc");
  con.VioSetCurPos(5, 2);
  EXPECT_EQ(con.Grid().cursorCol, 22);
  int row = 0, col = 0;
  con.VioGetCurPos(row, col);
  EXPECT_EQ(col, 2);
  con.VioScrollRt(0, 0, 0, 5, 1, Cell{'.', 0x07});
  EXPECT_EQ(con.Text(1, 21, 4), ".abc");
  uint16_t handle = 0;
  con.MouOpen(handle);
  con.PushMouse(1, 1, 31);  // screen column 30, 0-based
  con.PushMouse(1, 1, 5);   // left of the origin
  MouEventInfo event;
  con.MouReadEventQue(event, kIoNoWait);
  EXPECT_EQ(event.col, 10);
  con.MouReadEventQue(event, kIoNoWait);
  EXPECT_EQ(event.col, kMouseColumnOutside);
  con.SetOriginColumn(0);
  con.VioWrtCharStrAtt("z", 0, 0, 0x17);
  EXPECT_EQ(con.Grid().At(0, 0).ch, 'z');
}

}  // namespace
}  // namespace pdk
