/*
 * Turns the console's raw key and mouse records into single modal events. PollModalEvent tries a
 * key first and a mouse record only when no key is there; ReadModalEvent repeats it, sleeping in
 * WaitInput between tries. Each left press also passes through NoteLeftPress, which keeps the last
 * press in AppState, so the pairing of presses outlives a single window.
 */
#include "core/modal_input.h"

#include <algorithm>

#include "core/poll_mouse.h"

namespace pdk {

namespace {

// One mouse record of the console as a modal event (1-based cell).
ModalEvent MouseEventFrom(const MouEventInfo& ev, int64_t nowMs, AppState& st) {
  ModalEvent e;
  e.kind = ModalKind::kMouse;
  e.row = ev.row + 1;
  e.col = ev.col + 1;
  const uint16_t fs = ev.fs;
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
  if (e.IsLeftClick()) e.doubleClick = NoteLeftPress(st, nowMs, e.row, e.col);
  return e;
}

}  // namespace

bool NoteLeftPress(AppState& st, int64_t nowMs, int row, int col) {
  const bool isDouble = row == st.LastClickRow && col == st.LastClickCol &&
                        nowMs - st.LastClickTimeMs < kDoubleClickMs;
  // A completed pair is stored 600 ms back: presses at 1000 and 1100 store 500, so one at 1200
  // sees a gap of 700 and counts as single.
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
  MouEventInfo ev;
  sh.con.MouReadEventQue(ev, kIoNoWait);
  // A release also has fs 0, so only a zero time as well means an empty queue.
  if (ev.fs == 0 && ev.time == 0) return e;
  return MouseEventFrom(ev, sh.clock.MonotonicMs(), sh.st);
}

ModalEvent ReadModalEvent(Shell& sh, int64_t untilMs) {
  for (;;) {
    ModalEvent e = PollModalEvent(sh);
    if (e.kind != ModalKind::kNone) return e;
    int wait = kModalPollWaitMs;
    if (untilMs >= 0) {
      const int64_t left = untilMs - sh.clock.MonotonicMs();
      // The poll comes first, so input already queued is returned even after the deadline.
      if (left <= 0) return e;
      wait = static_cast<int>(std::min<int64_t>(left, wait));
    }
    sh.con.WaitInput(wait);
  }
}

}  // namespace pdk
