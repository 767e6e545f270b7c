/*
 * Merges keyboard and mouse input into single ModalEvent values for code that runs its own input
 * loop. ReadModalEvent alternates between PollModalEvent and WaitModalInput until an event comes
 * or the deadline passes. Left presses also go through NoteLeftPress, which keeps the last click
 * in AppState.
 */
#include "core/modal_input.h"

#include <algorithm>

namespace pdk {

namespace {

// One mouse record of the console as a modal event (1-based cell).
ModalEvent MouseEventOf(const MouEventInfo& ev) {
  ModalEvent e;
  e.kind = ModalKind::kMouse;
  e.row = ev.row + 1;
  e.col = ev.col + 1;
  const uint16_t fs = ev.fs;
  if (fs & (kMouButton1 | kMouMoveButton1)) e.buttons |= kLeftButton;
  if (fs & (kMouButton2 | kMouMoveButton2)) e.buttons |= kRightButton;
  if (fs & (kMouButton3 | kMouMoveButton3)) e.buttons |= kMiddleButton;
  // The order of the tests decides: wheel before drag, drag before press. With several buttons the
  // lowest number wins.
  if (fs & kMouWheelUp) {
    e.action = MouseAction::kWheelUp;
  } else if (fs & kMouWheelDown) {
    e.action = MouseAction::kWheelDown;
  } else if (fs & (kMouMoveButton1 | kMouMoveButton2 | kMouMoveButton3)) {
    e.action = MouseAction::kDrag;
    e.button = (fs & kMouMoveButton1) ? 1 : (fs & kMouMoveButton2) ? 2 : 3;
  } else if (fs & (kMouButton1 | kMouButton2 | kMouButton3)) {
    e.action = MouseAction::kPress;
    e.button = (fs & kMouButton1) ? 1 : (fs & kMouButton2) ? 2 : 3;
  } else if (fs & kMouMoveNoButton) {
    e.action = MouseAction::kMove;
  } else {
    e.action = MouseAction::kRelease;
  }
  return e;
}

}  // namespace

ModalEvent PollMouseEvent(Console& con) {
  MouEventInfo ev;
  con.MouReadEventQue(ev, kIoNoWait);
  // Both fields are zero when the queue is empty. A record with a time but no flags goes on and
  // becomes a release.
  if (ev.fs == 0 && ev.time == 0) return {};
  return MouseEventOf(ev);
}

bool NoteLeftPress(AppState& st, int64_t nowMs, int row, int col) {
  const bool isDouble = row == st.LastClickRow && col == st.LastClickCol &&
                        nowMs - st.LastClickTimeMs < kDoubleClickMs;
  // After a double click the stored time lies twice the limit back, so a third quick press starts
  // a new pair.
  st.LastClickTimeMs = isDouble ? nowMs - 2 * kDoubleClickMs : nowMs;
  st.LastClickRow = row;
  st.LastClickCol = col;
  return isDouble;
}

ModalEvent PollModalEvent(Shell& sh) {
  ModalEvent e;
  KbdKeyInfo key;
  if (sh.con.KbdCharIn(key, kIoNoWait) == kNoError) {
    e.kind = ModalKind::kKey;
    e.key = key;
    e.pasted = (key.fbStatus & kKbdPasted) != 0;
    return e;
  }
  e = PollMouseEvent(sh.con);
  if (e.IsLeftClick()) e.doubleClick = NoteLeftPress(sh.st, sh.clock.MonotonicMs(), e.row, e.col);
  return e;
}

bool WaitModalInput(Shell& sh, int64_t untilMs) {
  int wait = kModalPollWaitMs;
  // A negative deadline means waiting without end, in slices of kModalPollWaitMs.
  if (untilMs >= 0) {
    const int64_t left = untilMs - sh.clock.MonotonicMs();
    if (left <= 0) return false;
    wait = static_cast<int>(std::min<int64_t>(left, wait));
  }
  sh.con.WaitInput(wait);
  return true;
}

ModalEvent ReadModalEvent(Shell& sh, int64_t untilMs) {
  for (;;) {
    ModalEvent e = PollModalEvent(sh);
    // Polls before looking at the deadline, so input already queued is returned even when the time
    // is up.
    if (e.kind != ModalKind::kNone || !WaitModalInput(sh, untilMs)) return e;
  }
}

}  // namespace pdk
