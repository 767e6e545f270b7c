#include "core/main_loop.h"

#include <algorithm>
#include <array>

#include "core/command_line.h"
#include "core/panel_render.h"
#include "core/poll_mouse.h"
#include "core/startup.h"
#include "menus/video_mode.h"

namespace pdk {

namespace {

constexpr uint8_t kEsc = 27;

void QuitOrClearCommandLine(Shell& sh) {
  AppState& st = sh.st;
  if (st.KeyChar == kEsc && !st.CommandLine.empty()) {
    ClearCommandLine(sh);
    return;
  }
  Quit(sh);
}

void VideoModeDialog(Shell& sh) {
  if (SelectVideoMode(sh, 0) == kDone) ReLayout(sh);
}

constexpr std::array<KeyCommand, 3> kCommands = {{
    {0x63, 0, &VideoModeDialog},          // Ctrl+F6
    {0x44, 0, &QuitOrClearCommandLine},   // F10
    {-1, kEsc, &QuitOrClearCommandLine},  // Esc
}};

void Dispatch(Shell& sh) {
  for (const KeyCommand& c : kCommands) {
    if (sh.st.ExitRequested) return;
    if (c.scan >= 0 && c.scan != sh.st.KeyScan) continue;
    if (c.ch >= 0 && c.ch != sh.st.KeyChar) continue;
    c.run(sh);
  }
}

// A click on the key bar acts as its function key.
void LeftClick(Shell& sh, bool drag) {
  AppState& st = sh.st;
  if (drag || st.MouseRow != st.ScreenRows) return;
  static constexpr std::array<std::pair<int, int>, 10> kKeyBar = {{{1, 5},
                                                                   {9, 13},
                                                                   {17, 21},
                                                                   {25, 29},
                                                                   {33, 37},
                                                                   {41, 47},
                                                                   {49, 54},
                                                                   {57, 63},
                                                                   {65, 71},
                                                                   {73, 78}}};
  for (size_t i = 0; i < kKeyBar.size(); ++i) {
    if (st.MouseCol >= kKeyBar[i].first && st.MouseCol <= kKeyBar[i].second) {
      st.KeyChar = 0;
      st.KeyScan = 0x3B + static_cast<int>(i);
    }
  }
}

// Milliseconds until the clock next shows a new minute.
int MsToNextMinute(Clock& clock) {
  const DateTime now = clock.DosGetDateTime();
  return std::max(1, (60 - now.seconds) * 1000 - now.hundredths * 10);
}

}  // namespace

void ReLayout(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  st.ScreenRows = con.Rows();
  con.MouRemovePtr(st.MouseHandle);
  // The old picture does not fit the new height: start from a blank screen.
  con.VioScrollUp(0, 0, con.Rows() - 1, con.Cols() - 1, con.Rows(), Cell{' ', 0x07});
  DrawMenuBar(sh);
  DrawClock(sh);
  DrawPanelFrame(sh);
  PanelState& active = st.Active();
  const int lastRow = LastFileRow(st.ScreenRows);
  if (active.cursorRow > lastRow || (active.topIndex > 1 && active.cursorRow < lastRow)) {
    active.cursorRow = lastRow;
    active.topIndex = active.cursor - FileRows(st.ScreenRows) + 1;
    if (active.topIndex < 1) {
      active.cursorRow -= 1 - active.topIndex;
      active.topIndex = 1;
    }
  }
  if (active.mode == kPanelInfo) {
    st.ActivePanel = OtherPanel(st);
    RefreshInfoPanel(sh, true);
    st.ActivePanel = OtherPanel(st);
  } else {
    DrawPanel(sh, false, st.HomePanel);
    DrawTitle(sh);
    ShowCursorBar(sh);
  }
  st.ActivePanel = OtherPanel(st);
  if (st.Active().mode == kPanelInfo) {
    st.ActivePanel = OtherPanel(st);
    RefreshInfoPanel(sh, true);
  } else {
    DrawPanelFrame(sh);
    DrawPanel(sh, false, st.HomePanel);
    DrawTitle(sh);
    st.ActivePanel = OtherPanel(st);
  }
  DrawKeyBars(sh);
  RedrawCommandLine(sh);
  con.MouDrawPtr(st.MouseHandle);
}

int MainLoop(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  int lastMinute = -1;
  while (!st.ExitRequested) {
    if (con.TakeResize()) ReLayout(sh);
    const DateTime now = sh.clock.DosGetDateTime();
    if (now.minutes != lastMinute) {
      lastMinute = now.minutes;
      DrawClock(sh);
    }
    con.VioSetCurPos(st.ScreenRows - 2, std::clamp(st.CommandColumn, 1, 80) - 1);

    KbdKeyInfo key;
    const bool gotKey = con.KbdCharIn(key, kIoNoWait) == kNoError;
    st.KeyChar = gotKey ? key.chChar : 0;
    st.KeyScan = gotKey ? key.chScan : -1;
    KbdInfo status;
    con.KbdGetStatus(status);
    st.AltHeld = (status.fsState & kShiftAlt) != 0;
    st.CtrlHeld = (status.fsState & kShiftCtrl) != 0;

    bool drag = false;
    PollMouse(con, st.MouseRow, st.MouseCol, st.MouseLeft, st.MouseRight, &drag);
    if (!gotKey && !st.MouseLeft && !st.MouseRight) {
      con.WaitInput(MsToNextMinute(sh.clock));
      continue;
    }
    if (st.MouseLeft) {
      LeftClick(sh, drag);
      st.MouseLeft = false;
    }
    st.MouseRight = false;
    Dispatch(sh);
    st.IdleDeadlineMs = sh.clock.MonotonicMs() + static_cast<int64_t>(st.IdleSeconds) * 1000;
    con.VioSetCurType(st.SavedCursor);
  }
  return st.ExitCode;
}

}  // namespace pdk
