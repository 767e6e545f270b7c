/*
 * Runs the two-panel screen one turn at a time: each turn waits, reads at most one key, then the
 * shift state, then the mouse, and passes the result to the command table. KeyChar and KeyScan in
 * AppState carry the command between these steps, so a click acts by storing a key there before
 * DispatchKey runs. The cursor functions share three 1-based values per panel and keep cursorRow
 * equal to cursor - topIndex + kFirstFileRow. Whoever changes one of them has to adjust the others
 * before drawing. ActivePanel is also switched for a moment to direct the drawing calls at the
 * other panel, and has to be restored afterwards.
 */
#include "core/main_loop.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "core/command_line.h"
#include "core/command_run.h"
#include "core/directory_scan.h"
#include "core/drive_select.h"
#include "core/panel_render.h"
#include "core/poll_mouse.h"
#include "core/screen_frame.h"
#include "core/startup.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "menus/video_mode.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Two presses on the same cell count as a double click only when they are less than this far
// apart: 299 ms does, 300 ms does not.
constexpr int kDoubleClickMs = 300;
constexpr int kLinuxConsolePollMs = 50;

// Scan codes and characters of the keys the table tests.
constexpr int kScanIns = 0x52;
constexpr int kScanDown = 0x50;
constexpr int kScanUp = 0x48;
constexpr int kScanPgDn = 0x51;
constexpr int kScanPgUp = 0x49;
constexpr int kScanHome = 0x47;
constexpr int kScanEnd = 0x4F;
constexpr int kScanEnter = 0x1C;
constexpr int kScanF1 = 0x3B;
constexpr int kScanF9 = 0x43;
constexpr int kScanF11 = 0x85;
constexpr int kScanF12 = 0x86;
constexpr int kScanAltF1 = 0x68;
constexpr int kScanAltF5 = 0x6C;
constexpr int kScanAltF9 = 0x70;
constexpr int kScanCtrlF1 = 0x5E;
constexpr int kScanBackslash = 0x2B;
constexpr int kScanF10 = 0x44;
constexpr int kScanCtrlPgUp = 0x84;
constexpr int kScanCtrlF6 = 0x63;
constexpr uint8_t kCharEnter = 0x0D;
constexpr uint8_t kCharCtrlD = 4;
constexpr uint8_t kCharCtrlG = 7;
constexpr uint8_t kCharTab = 9;
constexpr uint8_t kCharCtrlL = 12;
constexpr uint8_t kCharCtrlO = 15;
constexpr uint8_t kCharCtrlR = 18;
constexpr uint8_t kCharCtrlS = 19;
constexpr uint8_t kCharCtrlU = 21;
constexpr uint8_t kCharEsc = 27;

PanelState& Active(Shell& sh) {
  return sh.st.Active();
}

bool HasEntries(const PanelState& p) {
  return p.entryCount() > 0;
}

// The test for entries comes first because Entry(cursor) has nothing to return in an empty list.
bool CursorOnDirectory(const PanelState& p) {
  return HasEntries(p) && (p.Entry(p.cursor).attributes & kAttrDirectory) != 0;
}

// What every cursor move ends with: the name under the bar on the status
// line (unless a selection summary stands there) and the picture size in an
// information panel opposite.
void AfterCursorMove(Shell& sh) {
  AppState& st = sh.st;
  if (st.Active().selectedCount == 0) ShowStatusName(sh);
  const int other = OtherPanel(st);
  if (st.ShowGifInfo && st.Panel(other).mode == kPanelInfo) ShowGifSize(sh, other);
}

// Shifts the file rows of the active panel by one line, so that a one-line move needs to paint
// only the row that comes free. The rectangle is 0-based and 38 columns wide (left0 to left0 +
// 37), which leaves the frame untouched.
void ScrollFileRows(Shell& sh, bool up) {
  const AppState& st = sh.st;
  const int top0 = kFirstFileRow - 1;
  const int bottom0 = LastFileRow(st.ScreenRows) - 1;
  const int left0 = PanelColumn(st.ActivePanel);  // first interior column, 0-based
  const int right0 = left0 + 37;
  const uint8_t attr = MakeAttr(st.MAINFG, st.MAINBG);
  if (up) {
    ScrollRectUp(sh.con, top0, left0, bottom0, right0, 1, attr);
  } else {
    ScrollRectDown(sh.con, top0, left0, bottom0, right0, 1, attr);
  }
}

// Repaints the active panel from the entries already loaded, without reading the disk. The page
// and end moves set cursor, topIndex and cursorRow before they call it.
void RedrawFromMemory(Shell& sh) {
  DrawPanel(sh, false, sh.st.HomePanel);
  ShowCursorBar(sh);
}

// ---- Row actions and conditions.

bool InsCondition(Shell& sh) {
  return HasEntries(Active(sh)) && !CursorOnDirectory(Active(sh));
}
// Rewrites the key as Down after marking the file. The Down row stands later in the table and so
// runs in the same pass, under its own condition: on the last entry the mark changes but the bar
// stays. KeyChar is cleared so that the keypad digit test of that row cannot reject it.
void InsAction(Shell& sh) {
  ToggleSelection(sh);
  sh.st.KeyChar = 0;
  sh.st.KeyScan = kScanDown;
}

// With no entries the count is 0, so this fails for an empty list without a separate test.
bool CursorNotLast(Shell& sh) {
  return Active(sh).cursor < Active(sh).entryCount();
}
bool CursorNotFirst(Shell& sh) {
  return Active(sh).cursor > 1 && HasEntries(Active(sh));
}

void RootAction(Shell& sh) {
  PanelState& p = Active(sh);
  // From an archive the root of its drive is a plain directory list again.
  if (p.mode == kPanelArchive) p.mode = kPanelList;
  sh.sys.DosChDir("\\");
  p.cursor = 1;
  p.topIndex = 1;
  p.cursorRow = kFirstFileRow;
  ReReadActivePanel(sh);
}

// Only a path ending in a backslash counts as a root: "C:\DOS" has a parent to go to, "C:\" has
// not. An empty path is refused before back() is called, which is undefined on an empty string.
bool PathNotRoot(Shell& sh) {
  const std::string& path = Active(sh).path;
  return !path.empty() && path.back() != '\\';
}

void ParentAction(Shell& sh) {
  ChangeDirectory(sh, "..");
}

// Relies on the scan codes of Ctrl+F1 to Ctrl+F5 being consecutive, as the sort modes are: Ctrl+F3
// is 0x60, and 0x60 - 0x5E + 1 gives mode 3.
void SortAction(Shell& sh) {
  SetSortMode(sh, sh.st.KeyScan - kScanCtrlF1 + 1);
}

void ToggleDescending(Shell& sh) {
  sh.st.SortDescending = !sh.st.SortDescending;
}

// Keeps Tab from making an information panel the active one; ActivateByClick refuses the same for
// the mouse.
bool OtherIsNotInfo(Shell& sh) {
  return sh.st.Panel(OtherPanel(sh.st)).mode != kPanelInfo;
}

void UserScreenAction(Shell& sh) {
  ShowUserScreen(sh);
}

// Alt+F9: the character cell width of a VGA text mode. A terminal draws its
// own glyphs, so the request succeeds and the screen stays as it is.
void CellWidthAction(Shell& sh) {
  VioModeInfo mode;
  if (sh.con.VioGetMode(mode) != kNoError) return;
  // Any width other than 720 becomes 720, so repeated presses alternate between the two. On 80
  // columns that is 9 or 8 pixels a cell.
  mode.hres = mode.hres == 720 ? 640 : 720;
  sh.con.VioSetMode(mode);
}

void VideoModeAction(Shell& sh) {
  if (SelectVideoMode(sh, 0) == kDone) ReLayout(sh);
}

// Shared by F10 and Esc. Esc first empties a command line that holds text and quits only when
// there is none; F10 goes straight to Quit whatever has been typed.
void QuitOrClearCommandLine(Shell& sh) {
  AppState& st = sh.st;
  if (st.KeyChar == kCharEsc && !st.CommandLine.empty()) {
    ClearCommandLine(sh);
    return;
  }
  Quit(sh);
}

// The command table in test order. Every row is tried in turn, so a command
// may change KeyChar/KeyScan for a later row (Ins turns the key into Down).
const CommandRow kCommandTable[] = {
    {.scans = {kScanIns}, .keypadDigit = '0', .condition = InsCondition, .action = InsAction},
    {.scans = {kScanEnter, 0xE0, 0xA6}, .action = CommandEnterKey},
    {.scans = {kScanPgDn},
     .keypadDigit = '3',
     .condition = CursorNotLast,
     .action = CursorPageDown},
    {.scans = {kScanPgUp}, .keypadDigit = '9', .condition = CursorNotFirst, .action = CursorPageUp},
    {.scans = {kScanDown},
     .keypadDigit = '2',
     .condition = CursorNotLast,
     .action = CursorLineDown},
    {.scans = {kScanUp}, .keypadDigit = '8', .condition = CursorNotFirst, .action = CursorLineUp},
    {.scans = {kScanHome}, .keypadDigit = '7', .condition = CursorNotFirst, .action = CursorFirst},
    {.scans = {kScanEnd}, .keypadDigit = '1', .condition = CursorNotLast, .action = CursorLast},
    {.scans = {kScanAltF1, kScanAltF1 + 1}, .action = DriveSelectKey},
    {.scans = {kScanAltF5}, .action = RootAction},
    {.scans = {kScanBackslash}, .needsCtrl = true, .action = RootAction},
    {.scans = {kScanAltF9}, .action = CellWidthAction},
    {.scans = {kScanCtrlPgUp}, .condition = PathNotRoot, .action = ParentAction},
    {.scans = {kScanEnter}, .character = 10, .action = CommandCtrlEnterKey},
    {.scans = {kScanCtrlF6}, .action = VideoModeAction},
    {.scans = {kScanCtrlF1, kScanCtrlF1 + 1, kScanCtrlF1 + 2}, .action = SortAction},
    {.scans = {kScanCtrlF1 + 3, kScanCtrlF1 + 4}, .action = SortAction},
    {.character = 5, .needsCtrl = true, .action = CommandHistoryKey},
    {.scans = {0x8D}, .action = CommandHistoryKey},
    {.character = kCharCtrlG, .needsCtrl = true, .action = ToggleDescending},
    {.character = kCharCtrlL, .needsCtrl = true, .action = ToggleInfoPanel},
    {.character = kCharCtrlR, .listOnly = true, .action = ReReadPanel},
    {.character = kCharCtrlU, .needsCtrl = true, .action = SwapPanels},
    {.character = kCharTab, .condition = OtherIsNotInfo, .action = SwitchPanels},
    {.scans = {kScanF10}, .action = QuitOrClearCommandLine},
    {.character = kCharEsc, .action = QuitOrClearCommandLine},
    {.condition = CommandEditKeyApplies, .action = CommandEditKey},
    {.character = kCharCtrlO, .action = UserScreenAction},
};

// Checks the row's fields against the state as it is now, including changes made by earlier rows
// in the same pass. The condition is called last, only when every other test has passed.
bool RowApplies(Shell& sh, const CommandRow& row) {
  const AppState& st = sh.st;
  bool keyed = false;
  bool scanOk = true;
  for (int scan : row.scans) {
    if (scan == 0) continue;
    // The first real scan code turns the default "matches" into "must match"; a later hit sets it
    // back for good. For 0x5F against {0x5E, 0x5F, 0x60} scanOk goes false, true, and stays true.
    // Zero slots are skipped, so a row without scan codes keeps the default.
    if (!keyed) scanOk = false;
    keyed = true;
    if (st.KeyScan == scan) scanOk = true;
  }
  if (!scanOk) return false;
  if (row.character >= 0) {
    keyed = true;
    if (st.KeyChar != row.character) return false;
  }
  // With NumLock on, a keypad key sends the same scan code with its digit as the character. Such a
  // key is text, not a cursor command, so the row leaves it alone.
  if (row.keypadDigit != 0 && st.KeyChar == static_cast<uint8_t>(row.keypadDigit)) return false;
  if (row.needsCtrl && !st.CtrlHeld) return false;
  if (row.listOnly && st.Active().mode != kPanelList) return false;
  // A row with no scan code, no character and no condition would otherwise apply to every key.
  if (!keyed && !row.condition) return false;
  return !row.condition || row.condition(sh);
}

// The key bar that the held modifiers call for: Ctrl's over Alt's, as the
// Ctrl bar is written last when both are down.
void FollowShiftState(Shell& sh, uint16_t state) {
  AppState& st = sh.st;
  st.AltHeld = (state & kShiftAlt) != 0;
  st.CtrlHeld = (state & kShiftCtrl) != 0;
  // A held modifier counts as activity and moves the idle deadline on, even though no key is
  // dispatched. The product is formed in 64 bits.
  if (st.AltHeld || st.CtrlHeld) {
    st.IdleDeadlineMs = sh.clock.MonotonicMs() + int64_t{st.IdleSeconds} * 1000;
  }
  // Without a live shift state a released modifier would go unnoticed and its bar would stay up,
  // so the bar is left unchanged. AltHeld and CtrlHeld have been set by then, as the table rows
  // need them.
  if (!sh.con.HasLiveShiftState()) return;
  const bool wantCtrl = st.CtrlHeld;
  const bool wantAlt = st.AltHeld && !wantCtrl;
  // This runs every turn, so the bar is drawn only when it differs from the one shown.
  if (wantCtrl == st.CtrlBarShown && wantAlt == st.AltBarShown) return;
  ShowKeyBar(sh, wantCtrl ? st.KeyBarCtrl : wantAlt ? st.KeyBarAlt : st.KeyBarNormal);
  st.CtrlBarShown = wantCtrl;
  st.AltBarShown = wantAlt;
}

// The clock is written when the minute it shows is no longer the current one.
void UpdateClock(Shell& sh) {
  const DateTime now = sh.clock.DosGetDateTime();
  std::string shown;
  // The five characters are read back from the screen instead of being remembered, so a clock that
  // something else has painted over is drawn again too.
  sh.con.VioReadCharStr(shown, 5, 0, 75);
  // Starts as five colons, of which the digits replace all but the middle one: 9 hours and 5
  // minutes give "09:05".
  std::string want(5, ':');
  want[0] = static_cast<char>('0' + now.hours / 10);
  want[1] = static_cast<char>('0' + now.hours % 10);
  want[3] = static_cast<char>('0' + now.minutes / 10);
  want[4] = static_cast<char>('0' + now.minutes % 10);
  if (shown != want) DrawClock(sh);
}

void TakeUpSizeAndClock(Shell& sh) {
  if (sh.con.TakeResize()) ReLayout(sh);
  UpdateClock(sh);
}

// The panel whose interior holds column `col`, or 0.
int PanelAtColumn(int col) {
  // Columns are 1-based. The frame columns 1, 40, 41 and 80 belong to neither panel, so clicks on
  // them yield 0.
  if (col >= 2 && col <= 39) return 1;
  if (col >= 42 && col <= 79) return 2;
  return 0;
}

// Makes `panel` the active one by a click; false when it cannot be (an
// information panel).
bool ActivateByClick(Shell& sh, int panel) {
  if (panel == sh.st.ActivePanel) return true;
  if (sh.st.Panel(panel).mode == kPanelInfo) return false;
  SwitchPanels(sh);
  return true;
}

// The function key a click on the bottom row stands for, by the bar shown.
int KeyBarScan(const AppState& st, int col) {
  static constexpr std::pair<int, int> kLabels[] = {{1, 5},   {9, 13},  {17, 21}, {25, 29},
                                                    {33, 37}, {41, 47}, {49, 54}, {57, 63},
                                                    {65, 71}, {73, 78}};
  for (int n = 1; n <= 10; ++n) {
    const auto [from, to] = kLabels[n - 1];
    if (col < from || col > to) continue;
    if (st.CtrlBarShown) return kScanCtrlF1 + n - 1;
    if (st.AltBarShown) return kScanAltF1 + n - 1;
    return kScanF1 + n - 1;
  }
  return 0;
}

}  // namespace

// Does not stop at the first row that applies, because an action may rewrite the key for a row
// further down. A new row must therefore be placed with regard to all rows around it. Only a
// request to exit ends the pass early.
void DispatchKey(Shell& sh) {
  for (const CommandRow& row : kCommandTable) {
    if (RowApplies(sh, row)) row.action(sh);
    if (sh.st.ExitRequested) return;
  }
}

int MainLoopWaitMs(Shell& sh) {
  const DateTime now = sh.clock.DosGetDateTime();
  // The time left until the minute changes, from seconds and hundredths: at 58.50 s it is 1 * 1000
  // + 50 * 10 = 1500 ms.
  int wait = (59 - now.seconds) * 1000 + (100 - now.hundredths) * 10;
  // On this key source the shift state is asked for again at least about every 50 ms, so the key
  // bar can follow Ctrl or Alt without a key arriving.
  if (sh.con.Source() == KeySource::kLinuxConsole) wait = std::min(wait, kLinuxConsolePollMs);
  // The lower bound keeps the wait positive even if the clock reports second 60, where the sum
  // above can reach 0.
  return std::clamp(wait, 1, 60000);
}

void MainLoopTurn(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  // A command, a dialog or the user screen may have spanned a minute or a
  // resize: take both up before the screen is shown and the loop sleeps.
  TakeUpSizeAndClock(sh);
  // The console counts rows and columns from 0, ScreenRows and CommandColumn from 1; the cursor
  // thus lands on the line above the key bar.
  con.VioSetCurPos(st.ScreenRows - 2, std::clamp(st.CommandColumn, 1, 80) - 1);
  con.WaitInput(MainLoopWaitMs(sh));
  TakeUpSizeAndClock(sh);

  KbdKeyInfo key;
  const bool gotKey = con.KbdCharIn(key, kIoNoWait) == kNoError;
  // Without a key both fields get neutral values, so the key of the previous turn cannot be
  // dispatched again when only a click arrives.
  st.KeyChar = gotKey ? key.chChar : 0;
  st.KeyScan = gotKey ? key.chScan : kNoKeyScan;

  KbdInfo status;
  con.KbdGetStatus(status);
  // Must come before the mouse is handled: a click on the menu bar may set CtrlHeld for its key,
  // and this call would overwrite it.
  FollowShiftState(sh, status.fsState);

  st.MouseLeft = false;
  st.MouseRight = false;
  bool drag = false;
  PollMouse(con, st.MouseRow, st.MouseCol, st.MouseLeft, st.MouseRight, &drag);

  // A turn without a key or click ends here and leaves the idle deadline as it was. Ctrl+D is
  // dropped in the same way unless a click came with it.
  if ((!gotKey || st.KeyChar == kCharCtrlD) && !st.MouseLeft && !st.MouseRight) return;
  if (st.MouseLeft) {
    HandleLeftClick(sh, drag);
    st.MouseLeft = false;
  }
  if (st.MouseRight) {
    HandleRightClick(sh);
    st.MouseRight = false;
  }
  // Runs after a click as well, since that may have left a key to carry out. A click that set none
  // leaves kNoKeyScan, which no scan row accepts.
  DispatchKey(sh);
  st.IdleDeadlineMs = sh.clock.MonotonicMs() + int64_t{st.IdleSeconds} * 1000;
  con.VioSetCurType(st.SavedCursor);
}

int MainLoop(Shell& sh) {
  while (!sh.st.ExitRequested) MainLoopTurn(sh);
  return sh.st.ExitCode;
}

// ---- Cursor movement.

void CursorLineDown(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.cursor >= p.entryCount()) return;
  RemoveCursorBar(sh);
  ++p.cursor;
  ++p.cursorRow;
  if (p.cursorRow > LastFileRow(st.ScreenRows)) {
    ScrollFileRows(sh, true);
    ++p.topIndex;
    --p.cursorRow;
    DrawCursorLineText(sh);
  } else {
    ShowCursorBar(sh);
  }
  AfterCursorMove(sh);
}

// The mirror image of CursorLineDown: above the first file row the list scrolls down by one, and
// only the line that appears is painted.
void CursorLineUp(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.cursor <= 1) return;
  RemoveCursorBar(sh);
  --p.cursor;
  --p.cursorRow;
  if (p.cursorRow < kFirstFileRow) {
    ScrollFileRows(sh, false);
    --p.topIndex;
    p.cursorRow = kFirstFileRow;
    DrawCursorLineText(sh);
  } else {
    ShowCursorBar(sh);
  }
  AfterCursorMove(sh);
}

// If the last entry is already visible, the bar just goes to it. Otherwise the window moves on by
// a full page, but never past the point where the last entry fills the bottom row. With 20 rows
// and 50 entries, topIndex goes from 1 to 21 to 31, and the next press puts the bar on entry 50.
void CursorPageDown(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  const int n = FileRows(st.ScreenRows);
  const int count = p.entryCount();
  if (count == 0) return;
  if (count < n || p.topIndex + n - 1 >= count) {
    CursorToVisible(sh, count);
    return;
  }
  p.topIndex = std::min(p.topIndex + n, count - n + 1);
  p.cursor = p.topIndex;
  p.cursorRow = kFirstFileRow;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

// Moves the window back a page, stopping at 1: with 20 rows, topIndex 31 becomes 11 and then 1.
// Each time the bar lands on the top row, and once the first entry is visible no repaint of the
// list is needed.
void CursorPageUp(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.entryCount() == 0) return;
  if (p.topIndex == 1) {
    CursorToVisible(sh, 1);
    return;
  }
  p.topIndex = std::max(p.topIndex - FileRows(st.ScreenRows), 1);
  p.cursor = p.topIndex;
  p.cursorRow = kFirstFileRow;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

void CursorFirst(Shell& sh) {
  PanelState& p = Active(sh);
  if (p.entryCount() == 0) return;
  if (p.topIndex == 1) {
    CursorToVisible(sh, 1);
    return;
  }
  p.cursor = 1;
  p.topIndex = 1;
  p.cursorRow = kFirstFileRow;
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

void CursorLast(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  const int n = FileRows(st.ScreenRows);
  const int count = p.entryCount();
  if (count == 0) return;
  if (p.topIndex + n - 1 >= count) {
    CursorToVisible(sh, count);
    return;
  }
  // Places the last entry on the bottom row: 50 entries in 20 rows give topIndex 31. The test
  // above has ruled out lists that fit the window, so the result is above 1.
  p.topIndex = count - n + 1;
  p.cursor = count;
  p.cursorRow = LastFileRow(st.ScreenRows);
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

// Never scrolls. An index outside the list is ignored, but the caller has to make sure that the
// entry lies in the window, as otherwise cursorRow would point outside the file rows. With
// topIndex 31, entry 35 is on the fifth file row.
void CursorToVisible(Shell& sh, int index) {
  PanelState& p = Active(sh);
  if (index < 1 || index > p.entryCount()) return;
  RemoveCursorBar(sh);
  p.cursor = index;
  p.cursorRow = index - p.topIndex + kFirstFileRow;
  ShowCursorBar(sh);
  AfterCursorMove(sh);
}

// ---- Panel commands.

void SwitchPanels(Shell& sh) {
  AppState& st = sh.st;
  const int next = OtherPanel(st);
  RemoveCursorBar(sh);
  // HomePanel changes first while ActivePanel still names the old panel, so this DrawTitle
  // repaints the title being left. The second call, after the switch, does the new one.
  st.HomePanel = next;
  DrawTitle(sh);
  st.ActivePanel = next;
  EnterActiveDirectory(sh);
  st.CommandLine = TrimBoth(st.CommandLine);
  // The new prompt may be longer: the text is cut to the room left.
  const size_t room = static_cast<size_t>(std::max(0, CommandWidth(st)));
  if (st.CommandLine.size() > room) st.CommandLine.resize(room);
  // The position is 1-based and stands just behind the text: 5 characters give 6.
  st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
  UpdateCommandColumn(st);
  DrawTitle(sh);
  ShowCursorBar(sh);
  DrawPrompt(sh);
}

void SwapPanels(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  // Exchange the two halves of every panel row; the menu bar, command line
  // and key bar stay.
  std::vector<Cell> row(80);
  for (int r = 2; r <= st.ScreenRows - 2; ++r) {
    int count = 80;
    con.VioReadCellStr(row.data(), count, r - 1, 0);
    // A row that was not read in full is left as it is, because the buffer may still hold cells of
    // the row before.
    if (count < 80) continue;
    std::rotate(row.begin(), row.begin() + 40, row.end());
    con.VioWrtCellStr(row.data(), 80, r - 1, 0);
  }
  std::swap(st.Panel(1), st.Panel(2));
  // The states have changed places, so the active number has to change too. The same directory
  // stays active, now on the other side of the screen.
  st.ActivePanel = OtherPanel(st);
  st.HomePanel = st.ActivePanel;
}

void ToggleInfoPanel(Shell& sh) {
  AppState& st = sh.st;
  const int other = OtherPanel(st);
  PanelState& p = st.Panel(other);
  if (p.mode == kPanelList || p.mode == kPanelArchive) {
    // An archive panel takes the path that QuitDirectory returns before its mode is overwritten.
    if (p.mode == kPanelArchive) p.path = QuitDirectory(p);
    p.mode = kPanelInfo;
    RefreshInfoPanel(sh, true);
    return;
  }
  const int home = st.ActivePanel;
  // The frame and title calls draw the active panel, so the other one is made active just for
  // them. HomePanel is left alone, and ActivePanel is restored before the refill.
  st.ActivePanel = other;
  p.mode = kPanelList;
  DrawPanelFrame(sh);
  DrawTitle(sh);
  st.ActivePanel = home;
  st.ReReadPending = true;
  RedrawOtherPanel(sh);
}

void SetSortMode(Shell& sh, int mode) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (mode < kSortName || mode > kSortUnsorted) return;
  p.sortMode = mode;
  // Only a directory list can get its unsorted order back by a scan of the disk; an archive panel
  // goes through ResortEntries in this mode as well.
  if (mode != kSortUnsorted || p.mode != kPanelList) {
    ResortEntries(p, st.SortDescending);
  } else {
    // The directory's own order is gone once sorted: read it again, keeping
    // the selection.
    std::set<std::string> selected;
    for (const FileEntry& e : p.entries) {
      if (e.selected & 1) selected.insert(e.fileName);
    }
    // The marked names have been copied out before this point because the scan renews the entries.
    // Count and bytes are then built up from zero, so a marked file that has vanished drops out
    // and a changed size is counted as it is now.
    ScanDirectory(sh, "*.*");
    p.selectedCount = 0;
    p.selectedBytes = 0;
    for (FileEntry& e : p.entries) {
      if (!selected.count(e.fileName)) continue;
      e.selected = 1;
      ++p.selectedCount;
      p.selectedBytes += e.size;
    }
  }
  RedrawFromMemory(sh);
  if (p.selectedCount > 0) ShowSelectionSummary(sh);
}

void ReLayout(Shell& sh) {
  AppState& st = sh.st;
  // A terminal below 25 rows shows only a note until it grows; the layout
  // keeps its smallest height meanwhile.
  st.ScreenRows = std::max(25, sh.con.Rows());
  const int lastRow = LastFileRow(st.ScreenRows);
  const int n = FileRows(st.ScreenRows);
  for (PanelState& p : st.panels) {
    // Acts when the bar has fallen below the window, or when a scrolled list could use more rows.
    // In both cases the bar goes to the last row and topIndex follows from it.
    if (p.cursorRow > lastRow || (p.topIndex > 1 && p.cursorRow < lastRow)) {
      p.cursorRow = lastRow;
      p.topIndex = p.cursor - n + 1;
      // There may be too few entries above the cursor to fill the window. Entry 18 in 25 rows
      // gives topIndex -6, so the bar moves up by 7 rows to the 18th and the list starts at 1.
      if (p.topIndex < 1) {
        p.cursorRow -= 1 - p.topIndex;
        p.topIndex = 1;
      }
    }
  }
  sh.con.VioScrollUp(0, 0, sh.con.Rows() - 1, sh.con.Cols() - 1, sh.con.Rows(),
                     Cell{' ', MakeAttr(st.STROFG, st.STROBG)});
  DrawMenuBar(sh);
  DrawClock(sh);
  const int home = st.ActivePanel;
  for (int panel : {OtherPanel(st), home}) {
    st.ActivePanel = panel;
    if (st.Active().mode == kPanelInfo) {
      // RefreshInfoPanel is called with the file panel active, just as ToggleInfoPanel does it.
      st.ActivePanel = home;
      RefreshInfoPanel(sh, true);
      continue;
    }
    DrawPanelFrame(sh);
    DrawPanel(sh, false, st.HomePanel);
    DrawTitle(sh);
    if (st.Active().selectedCount > 0) ShowSelectionSummary(sh);
  }
  st.ActivePanel = home;
  ShowCursorBar(sh);
  DrawPrompt(sh);
  DrawKeyBars(sh);
}

void ShowUserScreen(Shell& sh) {
  Console& con = sh.con;
  con.ShowUserScreen(true);
  // Any key or a left press brings the panels back; motion and releases
  // do not.
  for (;;) {
    con.WaitInput(60000);
    KbdKeyInfo key;
    // The key is read into a local and so used up here; it does not reach the command table.
    if (con.KbdCharIn(key, kIoNoWait) == kNoError) break;
    MouEventInfo ev;
    con.MouReadEventQue(ev, kIoNoWait);
    if (ev.fs & kMouButton1) break;
  }
  con.ShowUserScreen(false);
}

void ReReadPanel(Shell& sh) {
  const int drive = Active(sh).drive;
  SwitchDrive(sh, drive, drive);
  ShowStatusName(sh);
}

// ---- Mouse.

void HandleLeftClick(Shell& sh, bool drag) {
  AppState& st = sh.st;
  const int row = st.MouseRow;
  const int col = st.MouseCol;
  const int rows = st.ScreenRows;
  if (row == rows) {
    // Motion with the button held is ignored on the key bar and the menu bar, so one press does
    // not fire its command repeatedly.
    if (drag) return;
    const int scan = KeyBarScan(st, col);
    if (scan != 0) {
      st.KeyChar = 0;
      st.KeyScan = scan;
    }
    return;
  }
  if (row == 1) {
    if (drag) return;
    if (col >= 5 && col <= 8) {
      st.MenuPanel = 1;
      st.KeyChar = 0;
      st.KeyScan = kScanF9;
    } else if (col >= 13 && col <= 17) {
      st.KeyChar = 0;
      st.KeyScan = kScanF11;
    } else if (col >= 22 && col <= 29) {
      st.KeyChar = 0;
      st.KeyScan = kScanF12;
    } else if (col >= 34 && col <= 40) {
      st.KeyChar = kCharCtrlS;
      st.KeyScan = 0x1F;
      // The click stands for a Ctrl key, so the modifier is set along with the character for rows
      // that ask for it.
      st.CtrlHeld = true;
    } else if (col >= 45 && col <= 49) {
      st.MenuPanel = 2;
      st.KeyChar = 0;
      st.KeyScan = kScanF9;
    }
    return;
  }
  const int panel = PanelAtColumn(col);
  if (panel == 0) return;
  // The rows above and below the file list move the bar by one entry, in the active panel only.
  // Drags are let through here, unlike on the two bars.
  if (row == 2 || row == 3 || (row >= rows - 4 && row <= rows - 2)) {
    if (panel != st.ActivePanel) return;
    if (row >= rows - 4) {
      if (CursorNotLast(sh)) CursorLineDown(sh);
    } else if (CursorNotFirst(sh)) {
      CursorLineUp(sh);
    }
    return;
  }
  if (row < kFirstFileRow || row > LastFileRow(rows)) return;
  const int index = st.Panel(panel).topIndex + row - kFirstFileRow;
  // Checked before the panel is activated, so a click on the empty space below a short list
  // changes nothing.
  if (index > st.Panel(panel).entryCount()) return;
  if (!ActivateByClick(sh, panel)) return;
  CursorToVisible(sh, index);
  // Dragging moves the bar along but neither starts nor completes a double click.
  if (drag) return;
  const int64_t now = sh.clock.MonotonicMs();
  if (row == st.LastClickRow && col == st.LastClickCol &&
      now - st.LastClickTimeMs < kDoubleClickMs) {
    // The bar is already on the entry, so the Enter stored here acts on it when the table runs
    // later in this turn.
    st.KeyChar = kCharEnter;
    st.KeyScan = kScanEnter;
    st.LastClickTimeMs = -1000000;  // a third press starts a new pair
    return;
  }
  st.LastClickTimeMs = now;
  st.LastClickRow = row;
  st.LastClickCol = col;
}

void HandleRightClick(Shell& sh) {
  AppState& st = sh.st;
  const int row = st.MouseRow;
  const int panel = PanelAtColumn(st.MouseCol);
  if (panel == 0 || row < kFirstFileRow || row > LastFileRow(st.ScreenRows)) return;
  const int index = st.Panel(panel).topIndex + row - kFirstFileRow;
  if (index > st.Panel(panel).entryCount()) return;
  if (!ActivateByClick(sh, panel)) return;
  CursorToVisible(sh, index);
  // Directories are not marked by a click, which matches the condition on the Ins key.
  if (!CursorOnDirectory(st.Active())) ToggleSelection(sh);
  ShowCursorBar(sh);
}

}  // namespace pdk
