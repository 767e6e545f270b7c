#include "core/modal_input.h"

#include <algorithm>

#include "core/poll_mouse.h"

namespace pdk {

ModalEvent MouseEventFrom(const MouEventInfo& ev, int64_t nowMs, int64_t& lastPressMs,
                          int& lastPressRow, int& lastPressCol) {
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
  if (e.IsLeftClick()) {
    e.doubleClick =
        e.row == lastPressRow && e.col == lastPressCol && nowMs - lastPressMs < kDoubleClickMs;
    // A third press starts a new pair.
    lastPressMs = e.doubleClick ? nowMs - 2 * kDoubleClickMs : nowMs;
    lastPressRow = e.row;
    lastPressCol = e.col;
  }
  return e;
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
  if (ev.fs == 0 && ev.time == 0) return e;
  return MouseEventFrom(ev, sh.clock.MonotonicMs(), sh.st.LastClickTimeMs, sh.st.LastClickRow,
                        sh.st.LastClickCol);
}

ModalEvent ReadModalEvent(Shell& sh, int64_t untilMs) {
  for (;;) {
    ModalEvent e = PollModalEvent(sh);
    if (e.kind != ModalKind::kNone) return e;
    int wait = kModalPollWaitMs;
    if (untilMs >= 0) {
      const int64_t left = untilMs - sh.clock.MonotonicMs();
      if (left <= 0) return e;
      wait = static_cast<int>(std::min<int64_t>(left, wait));
    }
    sh.con.WaitInput(wait);
  }
}

}  // namespace pdk
