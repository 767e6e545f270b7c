#include "core/poll_mouse.h"

namespace pdk {

bool PollMouse(Console& con, int& row, int& col, bool& left, bool& right, bool* drag) {
  MouEventInfo ev;
  con.MouReadEventQue(ev, kIoNoWait);
  if (ev.fs == 0 && ev.time == 0) return false;
  row = ev.row + 1;
  col = ev.col + 1;
  left = (ev.fs & (kMouButton1 | kMouMoveButton1)) != 0;
  right = (ev.fs & (kMouButton2 | kMouMoveButton2)) != 0;
  if (drag != nullptr) {
    *drag = (ev.fs & (kMouMoveButton1 | kMouMoveButton2 | kMouMoveButton3)) != 0;
  }
  return true;
}

}  // namespace pdk
