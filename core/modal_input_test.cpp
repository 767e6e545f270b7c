/*
 * Feeds a TestShell's console with mouse, key and paste events and checks what ReadModalEvent and
 * PollMouseEvent hand back. The tests queue their input first and then read it in the same order,
 * one event per call. Time comes from the shell's own clock, which the double-click test moves on
 * by hand, so its result does not hang on the speed of the machine.
 */
#include "core/modal_input.h"

#include <gtest/gtest.h>

#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The third record holds no button and comes after a drag on the same cell, so it must be told as
// a release; the fourth, also without a button, is a plain move.
TEST(ModalInput, MouseEventsAreTold1BasedWithWhatHappened) {
  TestShell t;
  t.con.PushMouse(kMouButton1, 5, 7);
  t.con.PushMouse(kMouMoveButton1, 5, 8);
  t.con.PushMouse(0, 5, 8);
  t.con.PushMouse(kMouMoveNoButton, 6, 9);
  t.con.PushMouse(kMouButton2, 7, 1);
  t.con.PushMouse(kMouWheelDown, 3, 3);
  struct Want {
    MouseAction action;
    int button, row, col;
  };
  const Want wants[] = {{MouseAction::kPress, 1, 5, 7},   {MouseAction::kDrag, 1, 5, 8},
                        {MouseAction::kRelease, 0, 5, 8}, {MouseAction::kMove, 0, 6, 9},
                        {MouseAction::kPress, 2, 7, 1},   {MouseAction::kWheelDown, 0, 3, 3}};
  for (const Want& w : wants) {
    const ModalEvent e = ReadModalEvent(t.sh);
    // Names the failing event by its cell: 508 stands for row 5, column 8.
    SCOPED_TRACE(w.row * 100 + w.col);
    ASSERT_EQ(e.kind, ModalKind::kMouse);
    EXPECT_EQ(e.action, w.action);
    EXPECT_EQ(e.button, w.button);
    EXPECT_EQ(e.row, w.row);
    EXPECT_EQ(e.col, w.col);
  }
}

// The main loop's reading: the same decoding, every button held (both at
// once too), and no double click recorded, as the panels apply that rule
// only where a click lands on an entry.
TEST(ModalInput, MousePollTellsTheButtonsHeldAndLeavesDoubleClicksAlone) {
  TestShell t;
  t.con.PushMouse(kMouWheelDown, 7, 12);
  t.con.PushMouse(kMouWheelUp, 7, 12);
  t.con.PushMouse(kMouButton1 | kMouButton2, 7, 12);
  t.con.PushMouse(kMouMoveButton2, 7, 13);
  t.con.PushMouse(kMouButton3, 7, 13);
  t.con.PushClick(4, 4);
  struct Want {
    MouseAction action;
    int button;
    uint8_t buttons;
    int row, col;
  };
  const Want wants[] = {{MouseAction::kWheelDown, 0, 0, 7, 12},
                        {MouseAction::kWheelUp, 0, 0, 7, 12},
                        {MouseAction::kPress, 1, kLeftButton | kRightButton, 7, 12},
                        {MouseAction::kDrag, 2, kRightButton, 7, 13},
                        {MouseAction::kPress, 3, kMiddleButton, 7, 13},
                        {MouseAction::kPress, 1, kLeftButton, 4, 4}};
  for (const Want& w : wants) {
    const ModalEvent e = PollMouseEvent(t.con);
    SCOPED_TRACE(static_cast<int>(w.action) * 10 + w.button);
    ASSERT_EQ(e.kind, ModalKind::kMouse);
    EXPECT_EQ(e.action, w.action);
    EXPECT_EQ(e.button, w.button);
    EXPECT_EQ(e.buttons, w.buttons);
    EXPECT_EQ(e.row, w.row);
    EXPECT_EQ(e.col, w.col);
  }
  // The left press at (4, 4) has just been read, yet the click state is still untouched.
  EXPECT_EQ(t.st.LastClickRow, 0);
  // The loop took only the press of PushClick; its release is still queued, and after it the queue
  // must be empty.
  EXPECT_EQ(PollMouseEvent(t.con).action, MouseAction::kRelease);
  EXPECT_EQ(PollMouseEvent(t.con).kind, ModalKind::kNone);
  // A notch scrolls three entries, in the panels and in the lists.
  EXPECT_EQ(kWheelEntries, 3);
}

TEST(ModalInput, SecondPressOnTheSameCellSoonIsADoubleClickAndAThirdStartsAfresh) {
  TestShell t;
  bool doubles[4] = {};
  // The presses stand 100 ms apart, well within the 300 ms. Only the second and fourth may count
  // as double: if the third were paired with the second, doubles[2] would be true as well.
  for (bool& d : doubles) {
    t.con.PushClick(4, 4);
    d = ReadModalEvent(t.sh).doubleClick;
    ReadModalEvent(t.sh);  // the release
    t.clock.Advance(100);
  }
  EXPECT_FALSE(doubles[0]);
  EXPECT_TRUE(doubles[1]);
  EXPECT_FALSE(doubles[2]);
  EXPECT_TRUE(doubles[3]);

  t.clock.Advance(1000);
  t.con.PushClick(4, 4);
  ReadModalEvent(t.sh);
  ReadModalEvent(t.sh);
  // A gap of the full kDoubleClickMs is already too long, so the limit itself lies outside the
  // double click.
  t.clock.Advance(kDoubleClickMs);
  t.con.PushClick(4, 4);
  EXPECT_FALSE(ReadModalEvent(t.sh).doubleClick);  // too slow
}

TEST(ModalInput, PastedKeysAreMarkedAndNeverMatchAKey) {
  TestShell t;
  // The paste arrives as two key events, both marked; the typed "y" after them shows that the mark
  // does not stick to later keys.
  t.con.PushPaste("y\r");
  t.con.PushText("y");
  ModalEvent e = ReadModalEvent(t.sh);
  EXPECT_TRUE(e.pasted);
  EXPECT_FALSE(e.IsChar('y'));
  e = ReadModalEvent(t.sh);
  EXPECT_TRUE(e.pasted);
  EXPECT_FALSE(e.IsChar(kCharEnter));
  e = ReadModalEvent(t.sh);
  EXPECT_FALSE(e.pasted);
  EXPECT_TRUE(e.IsChar('y'));
}

TEST(ModalInput, KeypadDigitIsNotTheNavigationKey) {
  TestShell t;
  // All three keys carry the same scan code. Only the character tells the digit 8 from the arrow
  // key.
  t.con.PushKey('8', kScanUp);
  t.con.PushKey(kCharNone, kScanUp);
  t.con.PushKey(kCharExtended, kScanUp);
  EXPECT_FALSE(ReadModalEvent(t.sh).IsScan(kScanUp));
  EXPECT_TRUE(ReadModalEvent(t.sh).IsScan(kScanUp));
  EXPECT_TRUE(ReadModalEvent(t.sh).IsScan(kScanUp));
}

TEST(ModalInput, ADeadlineEndsTheWaitWithNoEvent) {
  TestShell t;
  const int64_t start = t.clock.MonotonicMs();
  // 2500 ms is longer than one wait of kModalPollWaitMs, so a reader that gave up after a single
  // wait of 1000 ms would fail the clock check below.
  const ModalEvent e = ReadModalEvent(t.sh, start + 2500);
  EXPECT_EQ(e.kind, ModalKind::kNone);
  EXPECT_GE(t.clock.MonotonicMs(), start + 2500);
}

}  // namespace
}  // namespace pdk
