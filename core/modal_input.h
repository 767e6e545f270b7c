// The one input reader of every modal window: waits until a key or a mouse
// event arrives and hands it over as one event with 1-based cells. The
// drive window, the video modes, the questions and messages, the menus and
// every later dialog read their input here and nowhere else; the main loop
// and the screen saver read the mouse through its decoding and wait through
// its deadline.
#pragma once

#include <cstdint>

#include "core/shell.h"
#include "platform/console.h"
#include "platform/key_names.h"

namespace pdk {

// Two left presses on one cell within this time are a double click.
inline constexpr int kDoubleClickMs = 300;

// How long a modal loop waits for input when none is queued. The wait ends
// as soon as input arrives, so the loops stay as quick as a 10 ms tick
// while an idle program wakes at most once a second.
inline constexpr int kModalPollWaitMs = 1000;

// Entries a list scrolls by for one notch of the mouse wheel.
inline constexpr int kWheelEntries = 3;

// ModalEvent::buttons: the buttons held down in a press or a motion.
inline constexpr uint8_t kLeftButton = 1;
inline constexpr uint8_t kRightButton = 2;
inline constexpr uint8_t kMiddleButton = 4;

enum class ModalKind { kNone, kKey, kMouse };
enum class MouseAction { kPress, kRelease, kDrag, kMove, kWheelUp, kWheelDown };

// One event of a modal window. A key carries its record; a key from a paste
// is marked, so that no question is answered by pasted text. A mouse event
// carries what happened, the button (1 left, 2 right, 3 middle, 0 none; the
// left one when several are down), every button held and the 1-based cell.
struct ModalEvent {
  ModalKind kind = ModalKind::kNone;
  KbdKeyInfo key;
  bool pasted = false;
  MouseAction action = MouseAction::kMove;
  int button = 0;
  uint8_t buttons = 0;  // kLeftButton, kRightButton, kMiddleButton
  int row = 0;
  int col = 0;
  bool doubleClick = false;  // a left press on the cell of a press just before

  bool IsKey() const { return kind == ModalKind::kKey; }
  // A typed (not pasted) key that is the key `scan` by the keypad rule.
  bool IsScan(int scan) const { return IsKey() && !pasted && pdk::IsKey(key, scan); }
  // A typed (not pasted) key with character `ch` (not an extended key).
  bool IsChar(uint8_t ch) const { return IsKey() && !pasted && key.chChar == ch; }
  // A press of the left button (not a drag).
  bool IsLeftClick() const {
    return kind == ModalKind::kMouse && action == MouseAction::kPress && button == 1;
  }
  // The left button pressed, or held in a motion.
  bool IsLeftButton() const {
    return IsLeftClick() ||
           (kind == ModalKind::kMouse && action == MouseAction::kDrag && button == 1);
  }
  bool IsRightClick() const {
    return kind == ModalKind::kMouse && action == MouseAction::kPress && button == 2;
  }
  // A left click on row `r` between columns `from` and `to`, inclusive.
  bool IsLeftClickIn(int r, int from, int to) const {
    return IsLeftClick() && row == r && col >= from && col <= to;
  }
};

// Waits for the next key or mouse event. The wait ends as soon as input
// arrives, so a modal window is as quick as a polled one while an idle
// program sleeps. With `untilMs` >= 0 (the clock's monotonic time) an event
// of kind kNone is returned once that moment has passed with no input.
// Keys come before mouse events when both are waiting.
ModalEvent ReadModalEvent(Shell& sh, int64_t untilMs = -1);

// The same reader without waiting: kind kNone when nothing is queued.
ModalEvent PollModalEvent(Shell& sh);

// Reads one mouse event without waiting (kind kNone when the queue is
// empty): the one decoding of the console's mouse records, without the
// double-click rule, which the main loop applies only where its clicks
// count and the screen saver not at all.
ModalEvent PollMouseEvent(Console& con);

// Waits until input arrives, at most kModalPollWaitMs and, with `untilMs`
// >= 0 (the clock's monotonic time), no later than that moment. Returns
// false without waiting once that moment has passed.
bool WaitModalInput(Shell& sh, int64_t untilMs = -1);

// Records a left press at the 1-based (row, col) in LastClickTimeMs,
// LastClickRow and LastClickCol; true when it completes a double click with
// the press before it (a third press then starts a new pair). The main
// loop's clicks and every modal window's follow this one rule.
bool NoteLeftPress(AppState& st, int64_t nowMs, int row, int col);

}  // namespace pdk
