/*
 * Drives SelectVideoMode against a headless console, both through the list (mode 0) and by number.
 * Keys and clicks are either queued before the call or pushed from an idle hook, which also
 * inspects the list while it is still on the screen. The results are then read back from the
 * return code, ScreenRows and the console itself.
 */
#include "menus/video_mode.h"

#include <gtest/gtest.h>

#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(SelectVideoMode, ListOpensOnTheCurrentHeightAndEscChangesNothing) {
  TestShell t;
  // The text covers columns 30 to 39 and the box starts at column 34, so the final comparison also
  // proves that closing the box restores what it covered.
  t.con.VioWrtCharStrAtt("panel text", 9, 30, 0x1E);
  const std::string before = t.con.DumpWithAttributes();
  t.con.SetIdleHook([](HeadlessConsole& c) {
    // The first entry stands on row 9, just under the frame's top on row 8, so the fifth, 43, is
    // on row 13 and the seventh, 60, on row 15.
    EXPECT_EQ(c.Text(9, 37, 7), "80 x 25");
    EXPECT_EQ(c.Text(13, 37, 7), "80 x 43");
    EXPECT_EQ(c.Text(15, 37, 7), "80 x 60");
    EXPECT_EQ(c.Attr(9, 37), 0x30);
    EXPECT_EQ(c.Attr(9, 43), 0x30);
    EXPECT_EQ(c.Attr(10, 37), 0x70);
    EXPECT_EQ(c.Text(8, 34, 2), "\xDA\xC4");
    c.PushKey(kCharEsc, kScanEsc);
  });
  EXPECT_EQ(SelectVideoMode(t.sh, 0), kNothingDone);
  EXPECT_EQ(t.st.ScreenRows, 25);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

TEST(SelectVideoMode, AHeightOfNoModeIsListedInItsPlaceAndHighlighted) {
  struct Case {
    int rows;
    int listRow;  // where the current height stands
  } cases[] = {{24, 9}, {40, 13}, {72, 16}};
  // 24 goes before 25 (row 9), 40 after the four heights 25, 28, 30 and 34 (row 13), and 72 after
  // the seven modes (row 16).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    TestShell t({.rows = c.rows});
    const std::string before = t.con.DumpWithAttributes();
    bool seen = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      seen = true;
      EXPECT_EQ(con.Text(c.listRow, 37, 7), "80 x " + std::to_string(c.rows));
      EXPECT_EQ(con.Attr(c.listRow, 37), 0x30);
      EXPECT_EQ(con.Attr(c.listRow == 9 ? 10 : 9, 37), 0x70);
      // Eight entries: the frame ends one row lower, inside 24 rows.
      EXPECT_EQ(con.Text(16, 37, 7), c.rows == 72 ? "80 x 72" : "80 x 60");
      EXPECT_EQ(con.Char(17, 34), 0xC0);
      con.PushKey(kCharNone, kScanDown);  // Down moves off it, Up comes back: a real entry
      con.PushKey(kCharNone, kScanUp);
      con.PushKey(kCharEnter, kScanEnter);
    });
    // Choosing the height the screen already has counts as done, because VioSetMode accepts an
    // unchanged row count.
    EXPECT_EQ(SelectVideoMode(t.sh, 0), kDone);
    EXPECT_TRUE(seen);
    EXPECT_EQ(t.st.ScreenRows, c.rows);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

TEST(SelectVideoMode, MovingTheBarWrapsAndEnterSetsTheHeight) {
  TestShell t;
  t.con.PushKey(kCharNone, kScanUp);  // Up from 25 wraps to 60
  t.con.PushKey('8', kScanUp);        // keypad 8 with NumLock does not move
  t.con.PushKey(kCharNone, kScanUp);  // 50
  t.con.PushKey(kCharNone, kScanUp);  // 43
  t.con.PushKey(kCharEnter, kScanEnter);
  EXPECT_EQ(SelectVideoMode(t.sh, 0), kDone);
  EXPECT_EQ(t.st.ScreenRows, 43);
  EXPECT_EQ(t.con.Rows(), 43);

  t.con.SetIdleHook([](HeadlessConsole& c) {
    EXPECT_EQ(c.Attr(13, 37), 0x30);  // the bar starts on the current 43
    c.PushClick(11, 40);              // 30
  });
  EXPECT_EQ(SelectVideoMode(t.sh, 0), kDone);
  EXPECT_EQ(t.st.ScreenRows, 30);
}

TEST(SelectVideoMode, NumberSetsAtOnceAndAHeightThatDoesNotFitIsRefused) {
  TestShell t;
  t.con.maxRows = 40;
  EXPECT_EQ(SelectVideoMode(t.sh, 3), kDone);
  EXPECT_EQ(t.st.ScreenRows, 30);
  EXPECT_EQ(SelectVideoMode(t.sh, 6), kNothingDone);
  EXPECT_EQ(t.st.ScreenRows, 30);
  EXPECT_EQ(t.con.Rows(), 30);
  EXPECT_EQ(t.con.beeps, 1);
  // 8 is past the last mode, so the call returns before it asks the console for anything.
  EXPECT_EQ(SelectVideoMode(t.sh, 8), kNothingDone);
  EXPECT_EQ(t.con.Rows(), 30);
}

}  // namespace
}  // namespace pdk
