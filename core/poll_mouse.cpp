/*
 * Turns a queued console mouse event into cell, button, drag and wheel values, and moves a list's
 * view and cursor together. Neither function waits or keeps state between calls.
 */
#include "core/poll_mouse.h"

#include <algorithm>

namespace pdk {

bool PollMouse(Console& con, int& row, int& col, bool& left, bool& right, bool* drag, int* wheel) {
  MouEventInfo ev;
  con.MouReadEventQue(ev, kIoNoWait);
  // No flags and a zero time together mean an empty queue, tested before any output is written.
  if (ev.fs == 0 && ev.time == 0) return false;
  row = ev.row + 1;
  col = ev.col + 1;
  left = (ev.fs & (kMouButton1 | kMouMoveButton1)) != 0;
  right = (ev.fs & (kMouButton2 | kMouMoveButton2)) != 0;
  if (drag != nullptr) {
    *drag = (ev.fs & (kMouMoveButton1 | kMouMoveButton2 | kMouMoveButton3)) != 0;
  }
  if (wheel != nullptr) {
    *wheel = (ev.fs & kMouWheelUp) ? -kWheelEntries : (ev.fs & kMouWheelDown) ? kWheelEntries : 0;
  }
  return true;
}

bool ScrollListView(int count, int rows, int lines, int& top, int& cursor) {
  if (count <= 0 || rows <= 0 || lines == 0) return false;
  const int newTop = std::clamp(top + lines, 1, std::max(1, count - rows + 1));
  // The inner clamp keeps the cursor on the list, the outer one on the rows now shown.
  const int newCursor =
      std::clamp(std::clamp(cursor + lines, 1, count), newTop, std::min(count, newTop + rows - 1));
  if (newTop == top && newCursor == cursor) return false;
  top = newTop;
  cursor = newCursor;
  return true;
}

}  // namespace pdk
