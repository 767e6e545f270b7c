/*
 * Turns the current key into a command by walking a fixed table of rows from top to bottom.
 * DispatchKey asks RowApplies about each row and runs the action of those that match; the key
 * itself lies in KeyChar and KeyScan of the shared state. The walk does not stop at the first
 * match, so an action can rewrite the key and leave the rest to a row further down. The order of
 * the rows is therefore part of the behaviour. Only a request to exit ends the walk early.
 */
#include "core/command_table.h"

#include <string>

#include "core/command_line.h"
#include "core/command_run.h"
#include "core/cursor_moves.h"
#include "core/drive_select.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "core/quick_search.h"
#include "core/startup.h"
#include "fileops/copy_dialog.h"
#include "fileops/delete_command.h"
#include "fileops/make_directory.h"
#include "fileops/select_group.h"
#include "menus/attributes_dialog.h"
#include "menus/video_mode.h"
#include "platform/system.h"
#include "tools/descriptions.h"

namespace pdk {

namespace {

// ---- Row actions and conditions.

bool InsCondition(Shell& sh) {
  // With no entries there is nothing under the cursor to select, and directories are left out of
  // selection by this key.
  return HasEntries(sh.st.Active()) && !CursorOnDirectory(sh.st.Active());
}
void InsAction(Shell& sh) {
  ToggleSelection(sh);
  // The key is turned into a plain Down, which the "Down" row further below then handles in the
  // same walk, so the bar moves on after selecting. That row has to stay below this one. On the
  // last entry its condition fails and the bar stays. The character is cleared so that the key
  // does not count as a digit typed on the keypad.
  sh.st.KeyChar = kCharNone;
  sh.st.KeyScan = kScanDown;
}

void RootAction(Shell& sh) {
  PanelState& p = sh.st.Active();
  // From an archive the root of its drive is a plain directory list again.
  if (p.mode == PanelMode::kArchive) p.mode = PanelMode::kList;
  sh.sys.DosChDir("\\");
  // These three belong together: the row on the screen is cursor - topIndex + kFirstFileRow. They
  // are set back before reading, since the old position could lie beyond the end of the root's
  // list.
  p.cursor = 1;
  p.topIndex = 1;
  p.cursorRow = kFirstFileRow;
  ReReadActivePanel(sh);
}

bool PathNotRoot(Shell& sh) {
  const std::string& path = sh.st.Active().path;
  // Only a root path ends in a backslash: "C:\" does, "C:\a" does not. An empty path counts as
  // having no parent.
  return !path.empty() && path.back() != '\\';
}

void ParentAction(Shell& sh) {
  ChangeDirectory(sh, "..");
}

void SortAction(Shell& sh) {
  // Needs the scan codes of Ctrl+F1 to Ctrl+F5 to be consecutive and the sort modes to be numbered
  // from 1 in the same order: Ctrl+F3 is two above Ctrl+F1, which gives mode 3. The keys fill two
  // table rows because a row has room for three scan codes.
  SetSortMode(sh, static_cast<SortMode>(sh.st.KeyScan - kScanCtrlF1 + 1));
}

void ToggleDescending(Shell& sh) {
  sh.st.SortDescending = !sh.st.SortDescending;
}

bool OtherIsNotInfo(Shell& sh) {
  // Tab is refused while the other panel shows information, so the active panel stays the one with
  // entries to work on.
  return sh.st.Panel(OtherPanel(sh.st)).mode != PanelMode::kInfo;
}

// Alt+F9: the character cell width of a VGA text mode. A terminal draws its
// own glyphs, so the request succeeds and the screen stays as it is.
void CellWidthAction(Shell& sh) {
  VioModeInfo mode;
  if (sh.con.VioGetMode(mode) != kNoError) return;
  // Switches between 720 and 640 dots, which at 80 columns is 9 or 8 dots per character. Any width
  // other than 720 becomes 720.
  mode.hres = mode.hres == 720 ? 640 : 720;
  sh.con.VioSetMode(mode);
}

void VideoModeAction(Shell& sh) {
  // The screen is laid out again only after a mode was really chosen; with any other result it
  // stays as it is.
  if (SelectVideoMode(sh, 0) == kDone) ReLayout(sh);
}

// An archive panel's members are deleted by its archiver, not here.
bool ActiveIsNotArchive(Shell& sh) {
  return sh.st.Active().mode != PanelMode::kArchive;
}

void QuitOrClearCommandLine(Shell& sh) {
  AppState& st = sh.st;
  // F10 and Esc share this function, but only Esc spares the program while text is on the line:
  // the first Esc clears it, the next one quits. F10 quits even with a half-typed command.
  if (st.KeyChar == kCharEsc && !st.CommandLine.empty()) {
    ClearCommandLine(sh);
    return;
  }
  Quit(sh);
}

// Every row of the panels' keys, in the order they are tried. Rows without
// an action belong to commands still to come; their keys do nothing yet.
constexpr CommandRow kCommandTable[] = {
    {.name = "Alt+letter quick search", .condition = QuickSearchApplies, .action = QuickSearchKey},
    {.name = "Ins selects", .scans = {kScanIns}, .condition = InsCondition, .action = InsAction},
    {.name = "F11 Files menu", .scans = {kScanF11}},
    {.name = "F12 Commands menu", .scans = {kScanF12}},
    {.name = "keypad + and - select a group",
     .scans = {kScanPadPlus, kScanPadMinus},
     .condition = SelectGroupKeyApplies,
     .action = SelectGroupKey},
    {.name = "Enter",
     .scans = {kScanEnter, kScanPadEnter, kScanAltPadEnter},
     .action = CommandEnterKey},
    {.name = "PgDn", .scans = {kScanPgDn}, .condition = CursorNotLast, .action = CursorPageDown},
    {.name = "PgUp", .scans = {kScanPgUp}, .condition = CursorNotFirst, .action = CursorPageUp},
    {.name = "Down", .scans = {kScanDown}, .condition = CursorNotLast, .action = CursorLineDown},
    {.name = "Up", .scans = {kScanUp}, .condition = CursorNotFirst, .action = CursorLineUp},
    {.name = "Home", .scans = {kScanHome}, .condition = CursorNotFirst, .action = CursorFirst},
    {.name = "End", .scans = {kScanEnd}, .condition = CursorNotLast, .action = CursorLast},
    {.name = "Alt+F1 and Alt+F2 drives",
     .scans = {ScanAltF(1), ScanAltF(2)},
     .action = DriveSelectKey},
    {.name = "F3 and Alt+F3 view", .scans = {kScanF3, ScanAltF(3)}},
    {.name = "F4 and Alt+F4 edit", .scans = {kScanF4, ScanAltF(4)}},
    {.name = "Alt+F5 root", .scans = {ScanAltF(5)}, .action = RootAction},
    {.name = "Ctrl+\\ root", .scans = {kScanBackslash}, .needsCtrl = true, .action = RootAction},
    {.name = "Alt+F7 find", .scans = {ScanAltF(7)}},
    {.name = "Alt+F8 history list", .scans = {ScanAltF(8)}},
    {.name = "Alt+F9 cell width", .scans = {ScanAltF(9)}, .action = CellWidthAction},
    {.name = "Alt+F10 tree", .scans = {ScanAltF(10)}},
    {.name = "Ctrl+PgUp parent",
     .scans = {kScanCtrlPgUp},
     .condition = PathNotRoot,
     .action = ParentAction},
    {.name = "Ctrl+Enter name to the command line",
     .scans = {kScanEnter},
     .character = kCharCtrlEnter,
     .action = CommandCtrlEnterKey},
    {.name = "Ctrl+F6 video modes", .scans = {ScanCtrlF(6)}, .action = VideoModeAction},
    {.name = "Ctrl+F1 to Ctrl+F3 sort",
     .scans = {ScanCtrlF(1), ScanCtrlF(2), ScanCtrlF(3)},
     .action = SortAction},
    {.name = "Ctrl+F4 and Ctrl+F5 sort",
     .scans = {ScanCtrlF(4), ScanCtrlF(5)},
     .action = SortAction},
    {.name = "Ctrl+A open as archive", .character = kCharCtrlA, .needsCtrl = true},
    {.name = "Ctrl+C archive command", .character = kCharCtrlC, .needsCtrl = true},
    {.name = "Ctrl+E history recall",
     .character = kCharCtrlE,
     .needsCtrl = true,
     .action = CommandHistoryKey},
    {.name = "Ctrl+Up history recall", .scans = {kScanCtrlUp}, .action = CommandHistoryKey},
    {.name = "Ctrl+F attributes",
     .character = kCharCtrlF,
     .needsCtrl = true,
     .listOnly = true,
     .condition = AttributesKeyApplies,
     .action = AttributesKey},
    {.name = "Ctrl+G descending",
     .character = kCharCtrlG,
     .needsCtrl = true,
     .action = ToggleDescending},
    {.name = "Ctrl+I descriptions",
     .character = kCharTab,
     .needsCtrl = true,
     .action = ToggleDescriptions},
    {.name = "Ctrl+L information panel",
     .character = kCharCtrlL,
     .needsCtrl = true,
     .action = ToggleInfoPanel},
    {.name = "Ctrl+R re-read", .character = kCharCtrlR, .listOnly = true, .action = ReReadPanel},
    {.name = "Ctrl+U swap", .character = kCharCtrlU, .needsCtrl = true, .action = SwapPanels},
    {.name = "Ctrl+S Options menu", .character = kCharCtrlS, .needsCtrl = true},
    {.name = "Tab switch panels",
     .character = kCharTab,
     .condition = OtherIsNotInfo,
     .action = SwitchPanels},
    {.name = "F1 help", .scans = {kScanF1}},
    {.name = "F2 user menu", .scans = {kScanF2}, .listOnly = true},
    {.name = "F5 copy", .scans = {kScanF5}, .action = CopyFilesKey},
    {.name = "F6 rename or move", .scans = {kScanF6}, .action = MoveFilesKey},
    {.name = "F7 make directory", .scans = {kScanF7}, .listOnly = true, .action = MakeDirectoryKey},
    {.name = "F8 delete", .scans = {kScanF8}, .condition = ActiveIsNotArchive, .action = DeleteKey},
    {.name = "F9 Left and Right menus", .scans = {kScanF9}},
    {.name = "F10 quit", .scans = {kScanF10}, .action = QuitOrClearCommandLine},
    {.name = "Esc clears the line or quits",
     .character = kCharEsc,
     .action = QuitOrClearCommandLine},
    {.name = "command-line editing", .condition = CommandEditKeyApplies, .action = CommandEditKey},
    {.name = "Ctrl+O user screen", .character = kCharCtrlO, .action = ShowUserScreen},
};

}  // namespace

// The span points into a table with static lifetime, so callers may keep it without copying.
std::span<const CommandRow> CommandTable() {
  return kCommandTable;
}

bool RowApplies(Shell& sh, const CommandRow& row) {
  const AppState& st = sh.st;
  if (row.action == nullptr) return false;
  bool keyed = false;
  bool scanOk = true;
  // A zero is an unused slot. The first real scan code turns scanOk to false, and any match turns
  // it back: for Alt+F2 in the drives row the first code fails and the second matches. A row
  // without scan codes keeps scanOk true and is decided by the tests below.
  for (int scan : row.scans) {
    if (scan == 0) continue;
    if (!keyed) scanOk = false;
    keyed = true;
    if (IsKey(st.KeyChar, st.KeyScan, scan)) scanOk = true;
  }
  if (!scanOk) return false;
  if (row.character >= 0) {
    keyed = true;
    if (st.KeyChar != row.character) return false;
  }
  if (row.needsCtrl && !st.CtrlHeld) return false;
  if (row.listOnly && st.Active().mode != PanelMode::kList) return false;
  // A row with neither key nor condition would otherwise match every key.
  if (!keyed && !row.condition) return false;
  // The condition is asked last, so it runs only when key, Ctrl and panel mode already fit.
  return !row.condition || row.condition(sh);
}

void DispatchKey(Shell& sh) {
  for (const CommandRow& row : kCommandTable) {
    // There is no break here: the following rows are tested against the key as the action left it,
    // which the Ins row depends on.
    if (RowApplies(sh, row)) row.action(sh);
    // Once an exit is requested, no further row may act on the key.
    if (sh.st.ExitRequested) return;
  }
}

}  // namespace pdk
