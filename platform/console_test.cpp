/*
 * Exercises the console services without a terminal: a headless console on a fake clock is fed by
 * hand, and the cells, keys and shift state are read back from it.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pdk
