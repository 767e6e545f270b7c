#include "app/command_table.h"

#include <string>

#include "app/enter_key.h"
#include "app/startup.h"
#include "archive/archive_panel.h"
#include "core/command_line.h"
#include "core/command_run.h"
#include "core/cursor_moves.h"
#include "core/drive_select.h"
#include "core/external_tool.h"
#include "core/modal_input.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "core/quick_search.h"
#include "fileops/copy_dialog.h"
#include "fileops/delete_command.h"
#include "fileops/dir_size_command.h"
#include "fileops/link_command.h"
#include "fileops/make_directory.h"
#include "fileops/select_group.h"
#include "fileops/trash_panel.h"
#include "lib/program_path.h"
#include "menus/attributes_dialog.h"
#include "menus/owner_dialog.h"
#include "menus/permissions_dialog.h"
#include "menus/pull_down_menus.h"
#include "menus/video_mode.h"
#include "platform/system.h"
#include "tools/descriptions.h"
#include "tools/find_file.h"
#include "tools/help_viewer.h"
#include "tools/history_list.h"
#include "tools/tree_window.h"
#include "tools/user_menu.h"
#include "viewedit/editor.h"
#include "viewedit/viewer.h"

namespace pdk {

namespace {

// ---- Row actions and conditions.

bool InsCondition(Shell& sh) {
  return HasEntries(sh.st.Active()) && !CursorOnDirectory(sh.st.Active());
}
std::optional<PassedKey> InsAction(Shell& sh) {
  ToggleSelection(sh);
  return PassedKey{.ch = kCharNone, .scan = kScanDown, .ctrl = sh.st.CtrlHeld};
}

// The key that ended a search is carried out.
std::optional<PassedKey> QuickSearchRow(Shell& sh) {
  const int result = QuickSearchKey(sh);
  if (result == 0) return std::nullopt;
  return PassedKey{.ch = kCharNone, .scan = result, .ctrl = sh.st.CtrlHeld};
}

// The view and edit keys act on a file under the cursor while a viewer or
// an editor is configured, even when the key is the built-in one's.
bool ToolCondition(Shell& sh, const std::string& command) {
  const PanelState& p = sh.st.Active();
  return !command.empty() && HasEntries(p) && !CursorOnDirectory(p);
}
bool ViewCondition(Shell& sh) {
  return ToolCondition(sh, sh.st.ViewerCommand);
}
bool EditCondition(Shell& sh) {
  return ToolCondition(sh, sh.st.EditorCommand);
}

void ViewAction(Shell& sh) {
  const PanelState& p = sh.st.Active();
  // An archive's members are viewed by the archive panel.
  if (p.mode == PanelMode::kArchive) {
    ArchiveViewKey(sh);
    return;
  }
  const std::string name = EntryFileName(p, p.cursor);
  if (sh.st.KeyScan == sh.st.ViewKeyInternal) {
    ViewFile(sh, name);
  } else {
    RunExternalTool(sh, sh.st.ViewerCommand, name);
  }
}

void EditAction(Shell& sh) {
  const PanelState& p = sh.st.Active();
  const std::string name = EntryFileName(p, p.cursor);
  if (sh.st.KeyScan == sh.st.EditKeyInternal) {
    // A save changed the file's size and date.
    if (EditFile(sh, name)) ReReadActivePanel(sh);
    RestoreKeyboardMode(sh);
    return;
  }
  RunExternalTool(sh, sh.st.EditorCommand, name);
}

// The active panel re-read in the directory a command changed to, with
// the cursor on its first entry.
void ReReadFromTheTop(Shell& sh) {
  PanelState& p = sh.st.Active();
  // From an archive the new directory is a plain directory list again.
  if (p.mode == PanelMode::kArchive) p.mode = PanelMode::kList;
  p.cursor = 1;
  p.topIndex = 1;
  p.cursorRow = kFirstFileRow;
  ReReadActivePanel(sh);
}

void RootAction(Shell& sh) {
  sh.sys.DosChDir("\\");
  ReReadFromTheTop(sh);
}

// Alt+F7: a picked hit has changed the directory already; the bar lands
// on the picked file.
void FindAction(Shell& sh) {
  std::string file;
  if (FindFile(sh, &file) != kDone) return;
  ReReadFromTheTop(sh);
  if (file.empty()) return;
  PutCursorOn(sh.st, file);
  RedrawFromMemory(sh);
  AfterCursorMove(sh);
}

bool PathNotRoot(Shell& sh) {
  const std::string& path = sh.st.Active().path;
  return !path.empty() && !IsRootPath(path);
}

void ParentAction(Shell& sh) {
  ChangeDirectory(sh, "..");
}

void SortAction(Shell& sh) {
  SetSortMode(sh, static_cast<SortMode>(sh.st.KeyScan - kScanCtrlF1 + 1));
}

void ToggleDescending(Shell& sh) {
  sh.st.SortDescending = !sh.st.SortDescending;
}

bool OtherIsNotInfo(Shell& sh) {
  return sh.st.Panel(OtherPanel(sh.st)).mode != PanelMode::kInfo;
}

// Alt+F9: the character cell width of a VGA text mode. A terminal draws its
// own glyphs, so the request succeeds and the screen stays as it is.
void CellWidthAction(Shell& sh) {
  VioModeInfo mode;
  if (sh.con.VioGetMode(mode) != kNoError) return;
  mode.hres = mode.hres == 720 ? 640 : 720;
  sh.con.VioSetMode(mode);
}

void VideoModeAction(Shell& sh) {
  if (SelectVideoMode(sh, 0) == kDone) ReLayout(sh);
}

// An archive panel's members are deleted by its archiver, not here.
bool ActiveIsNotArchive(Shell& sh) {
  return sh.st.Active().mode != PanelMode::kArchive;
}
bool ActiveIsArchive(Shell& sh) {
  return sh.st.Active().mode == PanelMode::kArchive;
}

// F5 and F6 go to the archive panel when either panel shows an archive.
bool ArchiveShown(Shell& sh) {
  return sh.st.Active().mode == PanelMode::kArchive ||
         sh.st.Panel(OtherPanel(sh.st)).mode == PanelMode::kArchive;
}
bool NoArchiveShown(Shell& sh) {
  return !ArchiveShown(sh);
}
void ArchiveCopyKey(Shell& sh) {
  ArchiveCopyMoveKey(sh, CopyMode::kCopy);
}
void ArchiveMoveKey(Shell& sh) {
  ArchiveCopyMoveKey(sh, CopyMode::kMove);
}

// ---- The menus' rows.

std::optional<PassedKey> FilesMenuKey(Shell& sh) {
  return RunMenuBar(sh, BarMenu::kFiles);
}

std::optional<PassedKey> CommandsMenuKey(Shell& sh) {
  return RunMenuBar(sh, BarMenu::kCommands);
}

std::optional<PassedKey> OptionsMenuKey(Shell& sh) {
  return RunMenuBar(sh, BarMenu::kOptions);
}

// F9, and a click on a panel menu's title (which sets MenuPanel).
std::optional<PassedKey> PanelMenuKey(Shell& sh) {
  const int panel = sh.st.MenuPanel != 0 ? sh.st.MenuPanel : sh.st.ActivePanel;
  return RunMenuBar(sh, panel == 1 ? BarMenu::kLeft : BarMenu::kRight);
}

// After the initialisation file was read again: the whole screen in the
// new colours, both panels read again (a changed ShowHidden shows).
void RedrawAfterSettings(Shell& sh) {
  AppState& st = sh.st;
  ReLayout(sh);
  st.ReReadPending = true;
  DrawPanel(sh, true, st.HomePanel);
  RedrawOtherPanel(sh);
  ShowCursorBar(sh);
  RestoreKeyboardMode(sh);
}

// What a panel menu's own results do to the menu's panel.
void ActOnPanelMenu(Shell& sh, int panel, int result) {
  AppState& st = sh.st;
  PanelState& p = st.Panel(panel);
  const bool active = panel == st.ActivePanel;
  if (result == kPanelMenuFull || result == kPanelMenuInfo) {
    // The active panel always shows its list.
    const PanelMode from = result == kPanelMenuFull ? PanelMode::kInfo : PanelMode::kList;
    if (!active && p.mode == from) ToggleInfoPanel(sh);
    return;
  }
  if (result == kPanelMenuReRead) {
    // The menu's own panel, whichever is active.
    if (active) {
      DrawPanel(sh, true, st.HomePanel);
      ShowCursorBar(sh);
      RefreshInfoPanel(sh, false);
    } else {
      st.ReReadPending = true;
      RedrawOtherPanel(sh);
    }
    return;
  }
  if (result < 1 || result > 5) return;
  if (p.mode == PanelMode::kInfo) {
    ToggleInfoPanel(sh);  // the information panel is never the active one
  } else if (active) {
    RedrawFromMemory(sh);
  } else {
    const ActivePanelScope scope(st, panel);
    DrawPanel(sh, false, st.HomePanel);
  }
}

std::optional<PassedKey> ActOnMenuResult(Shell& sh, BarMenu menu, int result) {
  AppState& st = sh.st;
  if (std::optional<PassedKey> key = MenuResultKey(menu, result)) return key;
  if (menu == BarMenu::kOptions) {
    if (result == 1 && !st.ExitRequested) RedrawAfterSettings(sh);
    if (result == 2) VideoModeAction(sh);
  } else if (menu == BarMenu::kLeft || menu == BarMenu::kRight) {
    ActOnPanelMenu(sh, menu == BarMenu::kLeft ? 1 : 2, result);
  }
  return std::nullopt;
}

// Alt+F10: into the directory chosen from the drive's tree.
void TreeAction(Shell& sh) {
  const std::string dir = ChooseDirectory(sh);
  if (dir.empty()) return;
  PanelState& p = sh.st.Active();
  const PanelMode mode = p.mode;
  // From an archive the chosen directory is a plain directory list.
  if (p.mode == PanelMode::kArchive) p.mode = PanelMode::kList;
  ClearCommandLine(sh);
  if (ChangeDirectory(sh, dir) != kNoError) p.mode = mode;
}

void QuitOrClearCommandLine(Shell& sh) {
  AppState& st = sh.st;
  if (st.KeyChar == kCharEsc && !st.CommandLine.empty()) {
    ClearCommandLine(sh);
    return;
  }
  Quit(sh);
}

// Ctrl+X waits for the letter of a two-stroke key (with or without Ctrl
// held for it) and passes the pair on as CtrlXScan(letter); anything else
// ends the prefix, and a key that is not a letter is dropped with it.
std::optional<PassedKey> CtrlXPrefixKey(Shell& sh) {
  for (;;) {
    const ModalEvent ev = ReadModalEvent(sh);
    if (sh.st.ExitRequested) return std::nullopt;
    if (!ev.IsKey() || ev.pasted) return PassedKey{.ch = kCharNone, .scan = kScanCtrlXBase + 0xFF};
    uint8_t c = ev.key.chChar;
    if (c >= 1 && c <= 26) c = static_cast<uint8_t>('a' + c - 1);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return PassedKey{.ch = kCharNone, .scan = CtrlXScan(static_cast<char>(c))};
    }
    // A lone modifier of the kitty protocol comes as a key without a
    // character: wait on for the letter.
    if (c == kCharNone && ev.key.chScan == 0) continue;
    return PassedKey{.ch = kCharNone, .scan = kScanCtrlXBase + 0xFF};
  }
}

// Every row of the panels' keys, in the order they are tried. Rows without
// an action belong to commands still to come; their keys do nothing yet.
constexpr CommandRow kCommandTable[] = {
    {.name = "Alt+letter quick search", .condition = QuickSearchApplies, .passOn = QuickSearchRow},
    {.name = "Ctrl+X and a letter", .scans = {kScanX}, .needsCtrl = true, .passOn = CtrlXPrefixKey},
    {.name = "Ctrl+X D and Shift+F3 directory size",
     .scans = {CtrlXScan('d'), kScanShiftF1 + 2},
     .listOnly = true,
     .action = DirSizeKey},
    {.name = "Ins selects", .scans = {kScanIns}, .condition = InsCondition, .passOn = InsAction},
    {.name = "F11 Files menu", .scans = {kScanF11}, .passOn = FilesMenuKey},
    {.name = "F12 Commands menu", .scans = {kScanF12}, .passOn = CommandsMenuKey},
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
    {.name = "F3 and Alt+F3 view",
     .scans = {kScanF3, ScanAltF(3)},
     .condition = ViewCondition,
     .action = ViewAction},
    {.name = "F4 and Alt+F4 edit",
     .scans = {kScanF4, ScanAltF(4)},
     .listOnly = true,
     .condition = EditCondition,
     .action = EditAction},
    {.name = "Alt+F5 root", .scans = {ScanAltF(5)}, .action = RootAction},
    {.name = "Ctrl+\\ root", .scans = {kScanBackslash}, .needsCtrl = true, .action = RootAction},
    {.name = "Alt+F7 find", .scans = {ScanAltF(7)}, .action = FindAction},
    {.name = "Alt+F8 history list",
     .scans = {ScanAltF(8)},
     .condition = HistoryListKeyApplies,
     .action = HistoryListKey},
    {.name = "Alt+F9 cell width", .scans = {ScanAltF(9)}, .action = CellWidthAction},
    {.name = "Alt+F10 tree", .scans = {ScanAltF(10)}, .action = TreeAction},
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
    {.name = "Ctrl+A open as archive",
     .character = kCharCtrlA,
     .needsCtrl = true,
     .action = OpenAsArchiveKey},
    {.name = "Ctrl+C archive command",
     .character = kCharCtrlC,
     .needsCtrl = true,
     .condition = ActiveIsArchive,
     .action = ClearArchiveCommentKey},
    {.name = "Ctrl+E history recall",
     .character = kCharCtrlE,
     .needsCtrl = true,
     .action = CommandHistoryKey},
    {.name = "Ctrl+Up history recall", .scans = {kScanCtrlUp}, .action = CommandHistoryKey},
    {.name = "Ctrl+X C permissions", .scans = {CtrlXScan('c')}, .action = PermissionsKey},
    {.name = "Ctrl+X O owner and group", .scans = {CtrlXScan('o')}, .action = OwnerKey},
    {.name = "Ctrl+F attributes",
     .character = kCharCtrlF,
     .needsCtrl = true,
     .listOnly = true,
     .condition = AttributesKeyApplies,
     .action = AttributesKey},
    {.name = "Ctrl+X S symbolic link",
     .scans = {CtrlXScan('s')},
     .listOnly = true,
     .action = SymbolicLinkKey},
    {.name = "Ctrl+X L hard link",
     .scans = {CtrlXScan('l')},
     .listOnly = true,
     .action = HardLinkKey},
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
    {.name = "Ctrl+S Options menu",
     .character = kCharCtrlS,
     .needsCtrl = true,
     .passOn = OptionsMenuKey},
    {.name = "Tab switch panels",
     .character = kCharTab,
     .condition = OtherIsNotInfo,
     .action = SwitchPanels},
    {.name = "F1 help", .scans = {kScanF1}, .action = HelpKey},
    {.name = "F2 user menu",
     .scans = {kScanF2},
     .listOnly = true,
     .condition = UserMenuKeyApplies,
     .action = UserMenuKey},
    // Every row that applies runs: the plain rows come first, since an
    // archive operation may leave a panel that shows no archive.
    {.name = "F5 copy", .scans = {kScanF5}, .condition = NoArchiveShown, .action = CopyFilesKey},
    {.name = "F6 rename or move",
     .scans = {kScanF6},
     .condition = NoArchiveShown,
     .action = MoveFilesKey},
    {.name = "F5 copy with an archive",
     .scans = {kScanF5},
     .condition = ArchiveShown,
     .action = ArchiveCopyKey},
    {.name = "F6 move with an archive",
     .scans = {kScanF6},
     .condition = ArchiveShown,
     .action = ArchiveMoveKey},
    {.name = "F7 make directory", .scans = {kScanF7}, .listOnly = true, .action = MakeDirectoryKey},
    {.name = "F8 delete members",
     .scans = {kScanF8},
     .condition = ActiveIsArchive,
     .action = ArchiveDeleteKey},
    {.name = "F8 delete", .scans = {kScanF8}, .condition = ActiveIsNotArchive, .action = DeleteKey},
    {.name = "Shift+F8 delete for good",
     .scans = {kScanShiftF8},
     .condition = ActiveIsNotArchive,
     .action = DeleteForGoodKey},
    {.name = "Ctrl+X T trash", .scans = {CtrlXScan('t')}, .action = TrashPanelKey},
    {.name = "Ctrl+X R restore", .scans = {CtrlXScan('r')}, .listOnly = true, .action = RestoreKey},
    {.name = "F9 Left and Right menus", .scans = {kScanF9}, .passOn = PanelMenuKey},
    {.name = "F10 quit", .scans = {kScanF10}, .action = QuitOrClearCommandLine},
    {.name = "Esc clears the line or quits",
     .character = kCharEsc,
     .action = QuitOrClearCommandLine},
    {.name = "command-line editing", .condition = CommandEditKeyApplies, .action = CommandEditKey},
    {.name = "Ctrl+O user screen", .character = kCharCtrlO, .action = ShowUserScreen},
};

}  // namespace

std::span<const CommandRow> CommandTable() {
  return kCommandTable;
}

bool RowApplies(Shell& sh, const CommandRow& row) {
  const AppState& st = sh.st;
  if (row.action == nullptr && row.passOn == nullptr) return false;
  bool keyed = false;
  bool scanOk = true;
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
  if (!keyed && !row.condition) return false;
  return !row.condition || row.condition(sh);
}

std::optional<PassedKey> MenuResultKey(BarMenu menu, int result) {
  switch (menu) {
    case BarMenu::kFiles:
      if (result >= 1 && result <= 8) return PassedKey{.scan = ScanF(result)};
      if (result == 10) return PassedKey{.ch = kCharCtrlF, .scan = kScanF, .ctrl = true};
      if (result == 12) return PassedKey{.ch = '+', .scan = kScanPadPlus};
      if (result == 13) return PassedKey{.ch = '-', .scan = kScanPadMinus};
      // The two-stroke keys of the Linux file model, in the menu's order.
      if (result >= 14 && result <= 20) {
        return PassedKey{.ch = kCharNone, .scan = CtrlXScan("COSLDTR"[result - 14])};
      }
      if (result == 21) return PassedKey{.scan = kScanF10};
      break;
    case BarMenu::kCommands:
      if (result == 1) return PassedKey{.scan = ScanAltF(10)};
      if (result == 2) return PassedKey{.scan = ScanAltF(7)};
      if (result == 3) return PassedKey{.scan = ScanAltF(8)};
      if (result == 4) return PassedKey{.ch = kCharCtrlO, .scan = kScanO, .ctrl = true};
      break;
    case BarMenu::kLeft:
    case BarMenu::kRight:
      // The drive window of the menu's panel is that panel's drive key.
      if (result == kPanelMenuDrive)
        return PassedKey{.scan = ScanAltF(menu == BarMenu::kLeft ? 1 : 2)};
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<PassedKey> RunMenuBar(Shell& sh, BarMenu menu) {
  AppState& st = sh.st;
  std::optional<PassedKey> key;
  for (;;) {
    int result = 0;
    if (menu == BarMenu::kLeft || menu == BarMenu::kRight) {
      st.MenuPanel = menu == BarMenu::kLeft ? 1 : 2;
      int choice = 0;
      result = PanelMenu(sh, choice, st.MenuPanel);
    } else if (menu == BarMenu::kFiles) {
      result = FilesMenu(sh);
    } else if (menu == BarMenu::kCommands) {
      result = CommandsMenu(sh);
    } else {
      result = OptionsMenu(sh);
    }
    const BarMenu next = MenuOpenedBy(menu, result);
    if (next == BarMenu::kNone) {
      st.MenuPanel = 0;
      key = ActOnMenuResult(sh, menu, result);
      break;
    }
    menu = next;
  }
  // The key that opened the menus is used up.
  st.KeyChar = kCharNone;
  st.KeyScan = 0;
  st.MenuPanel = 0;
  return key;
}

namespace {

// One pass of the current key over the table; a key passed on ends it.
std::optional<PassedKey> DispatchPass(Shell& sh) {
  for (const CommandRow& row : kCommandTable) {
    if (RowApplies(sh, row)) {
      if (row.action) {
        row.action(sh);
      } else if (std::optional<PassedKey> next = row.passOn(sh)) {
        return next;
      }
    }
    if (sh.st.ExitRequested) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void DispatchKey(Shell& sh) {
  AppState& st = sh.st;
  std::optional<bool> ctrlBefore;
  for (std::optional<PassedKey> next = DispatchPass(sh); next && !st.ExitRequested;
       next = DispatchPass(sh)) {
    if (!ctrlBefore) ctrlBefore = st.CtrlHeld;
    st.KeyChar = next->ch;
    st.KeyScan = next->scan;
    st.CtrlHeld = next->ctrl;
  }
  if (!ctrlBefore) return;
  // The passed keys are used up.
  st.KeyChar = kCharNone;
  st.KeyScan = 0;
  st.CtrlHeld = *ctrlBefore;
}

}  // namespace pdk
