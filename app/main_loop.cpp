#include "app/main_loop.h"

#include <algorithm>
#include <string>

#include "app/command_table.h"
#include "app/mouse_actions.h"
#include "core/modal_input.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "core/windows.h"
#include "tools/screen_saver.h"

namespace pdk {

namespace {

constexpr int kLinuxConsolePollMs = 50;

void RestartIdleTime(Shell& sh) {
  sh.st.IdleDeadlineMs = sh.clock.MonotonicMs() + int64_t{sh.st.IdleSeconds} * 1000;
}

// The key bar that the held modifiers call for: Ctrl's over Alt's, as the
// Ctrl bar is written last when both are down.
void FollowShiftState(Shell& sh, uint16_t state) {
  AppState& st = sh.st;
  st.AltHeld = (state & kShiftAlt) != 0;
  st.CtrlHeld = (state & kShiftCtrl) != 0;
  // Where the terminal reports no releases, the modifiers are only those of
  // the key last read, and they would hold the saver off until the next key.
  if (sh.con.HasLiveShiftState() && (st.AltHeld || st.CtrlHeld)) RestartIdleTime(sh);
  if (!sh.con.HasLiveShiftState()) return;
  const bool wantCtrl = st.CtrlHeld;
  const bool wantAlt = st.AltHeld && !wantCtrl;
  if (wantCtrl == st.CtrlBarShown && wantAlt == st.AltBarShown) return;
  ShowKeyBar(sh, wantCtrl ? st.KeyBarCtrl : wantAlt ? st.KeyBarAlt : st.KeyBarNormal);
  st.CtrlBarShown = wantCtrl;
  st.AltBarShown = wantAlt;
}

// The clock is written when the minute it shows is no longer the current one.
void UpdateClock(Shell& sh) {
  const DateTime now = sh.clock.DosGetDateTime();
  std::string shown;
  sh.con.VioReadCharStr(shown, 5, 0, sh.st.ScreenCols - 5);
  std::string want(5, ':');
  want[0] = static_cast<char>('0' + now.hours / 10);
  want[1] = static_cast<char>('0' + now.hours % 10);
  want[3] = static_cast<char>('0' + now.minutes / 10);
  want[4] = static_cast<char>('0' + now.minutes % 10);
  if (shown != want) DrawClock(sh);
}

// Also puts the console origin back on the main screen (a resize may have
// moved it): the loop's cursor, clock and clicks are the main screen's,
// whatever a command left the origin at.
void TakeUpSizeAndClock(Shell& sh) {
  if (sh.con.TakeResize()) ReLayout(sh);
  sh.con.SetOriginColumn(MainScreenOrigin(sh.st));
  UpdateClock(sh);
}

// What keeps the saver away once its time has come: the pointer resting on
// the key bar or in the last column, where the user may be about to click,
// or a terminal too small to show anything.
bool SaverHeldOff(Shell& sh) {
  const AppState& st = sh.st;
  return st.MouseRow == st.ScreenRows || st.MouseCol == st.ScreenCols || sh.con.DeviceTooSmall();
}

// Whether the saver starts by itself now: the idle time is over, nothing
// holds it off, no key waits and no modifier is held (where the terminal
// tells).
bool SaverDue(Shell& sh) {
  Console& con = sh.con;
  if (sh.clock.MonotonicMs() < sh.st.IdleDeadlineMs || SaverHeldOff(sh)) return false;
  KbdKeyInfo key;
  con.KbdPeek(key);
  if (key.fbStatus & kKbdFinalChar) return false;
  // After the peek, which applies the modifier changes queued before a key.
  KbdInfo status;
  con.KbdGetStatus(status);
  return !con.HasLiveShiftState() || (status.fsState & (kShiftAlt | kShiftCtrl)) == 0;
}

void RunScreenSaver(Shell& sh) {
  ScreenSaver(sh);
  RestartIdleTime(sh);
  TakeUpSizeAndClock(sh);
}

}  // namespace

int MainLoopWaitMs(Shell& sh) {
  const DateTime now = sh.clock.DosGetDateTime();
  int wait = (59 - now.seconds) * 1000 + (100 - now.hundredths) * 10;
  if (sh.con.Source() == KeySource::kLinuxConsole) wait = std::min(wait, kLinuxConsolePollMs);
  // A deadline that has passed while the saver was held off is kept as
  // soon as nothing holds it off any more (the pointer moved away); until
  // then input ends the wait.
  const int64_t untilSaver = sh.st.IdleDeadlineMs - sh.clock.MonotonicMs();
  if (untilSaver > 0 || !SaverHeldOff(sh)) {
    wait = static_cast<int>(std::clamp<int64_t>(untilSaver, 0, wait));
  }
  return std::clamp(wait, 1, 60000);
}

void MainLoopTurn(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  // A command, a dialog or the user screen may have spanned a minute or a
  // resize: take both up before the screen is shown and the loop sleeps.
  TakeUpSizeAndClock(sh);
  con.VioSetCurPos(st.ScreenRows - 2, std::clamp(st.CommandColumn, 1, st.ScreenCols) - 1);
  con.WaitInput(MainLoopWaitMs(sh));
  TakeUpSizeAndClock(sh);
  if (SaverDue(sh)) RunScreenSaver(sh);

  KbdKeyInfo key;
  const bool gotKey = con.KbdCharIn(key, kIoNoWait) == kNoError;
  st.KeyChar = gotKey ? key.chChar : 0;
  st.KeyScan = gotKey ? key.chScan : kNoKeyScan;
  st.KeyStatus = gotKey ? key.fbStatus : 0;

  KbdInfo status;
  con.KbdGetStatus(status);
  FollowShiftState(sh, status.fsState);

  const ModalEvent mouse = PollMouseEvent(con);
  if (mouse.kind == ModalKind::kMouse) {
    st.MouseRow = mouse.row;
    st.MouseCol = mouse.col;
  }
  st.MouseLeft = (mouse.buttons & kLeftButton) != 0;
  st.MouseRight = (mouse.buttons & kRightButton) != 0;
  const bool drag = mouse.action == MouseAction::kDrag;
  if (mouse.action == MouseAction::kWheelUp) HandleWheel(sh, -kWheelEntries);
  if (mouse.action == MouseAction::kWheelDown) HandleWheel(sh, kWheelEntries);
  // A click on the clock's last cell starts the saver at once; the click
  // does nothing else.
  if (st.MouseLeft && !drag && st.MouseRow == 1 && st.MouseCol == st.ScreenCols) {
    RunScreenSaver(sh);
    st.MouseLeft = false;
  }

  if ((!gotKey || st.KeyChar == kCharCtrlD) && !st.MouseLeft && !st.MouseRight) return;
  if (st.MouseLeft) {
    HandleLeftClick(sh, drag);
    st.MouseLeft = false;
  }
  if (st.MouseRight) {
    HandleRightClick(sh);
    st.MouseRight = false;
  }
  DispatchKey(sh);
  // Whatever ended a command, no window of it outlives it: one left open
  // goes, and the panels under it are drawn whole again.
  if (CloseLeftoverWindows(sh) && !st.ExitRequested) RedrawPanels(sh);
  RestartIdleTime(sh);
  con.VioSetCurType(st.SavedCursor);
}

int MainLoop(Shell& sh) {
  while (!sh.st.ExitRequested) MainLoopTurn(sh);
  return sh.st.ExitCode;
}

}  // namespace pdk
