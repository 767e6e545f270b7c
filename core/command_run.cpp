#include "core/command_run.h"

#include <functional>

#include "core/command_line.h"
#include "core/directory_scan.h"
#include "core/drive_select.h"
#include "core/file_helpers.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/ascii_case.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Writes "press any key" below what the command left on the user's screen
// and waits for a key there.
void WaitAfterCommand(Shell& sh) {
  sh.con.ShowUserScreen(true);
  sh.con.WriteUserScreen("\npress any key");
  WaitKeyOrClick(sh, 0);
  sh.con.ShowUserScreen(false);
}

// What every way of running a command shares: the panels saved, `run`
// (which starts or continues the command and sets its exit code), the wait
// for a key when the initialisation file asks for it and `mayWait` allows,
// the panels back, re-read unless a view key led here, and a message over
// them when Ctrl+Z stopped the command. Returns run's result.
int WithPanelsSaved(Shell& sh, bool mayWait, const std::function<int(int&)>& run) {
  AppState& st = sh.st;
  Console& con = sh.con;
  SaveScreenRect(con, 1, 1, con.Rows(), con.Cols(), st.PanelScreen);
  int exitCode = 0;
  const int rc = run(exitCode);
  const bool stopped = rc == kNoError && exitCode == kExitStopped;
  if (rc == kNoError && !stopped && mayWait && st.WaitAfterCommand) WaitAfterCommand(sh);
  RestoreScreenRect(con, 1, 1, st.PanelScreen);
  if (st.KeyScan != kScanF3 && st.KeyScan != ScanAltF(3)) ReReadPanelKeepingCursor(sh);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  if (rc != kNoError) {
    ShowMessage(sh, "Can't run the command in " + st.Active().path + ": " + DirectoryErrorText(rc));
  }
  if (stopped) ShowMessage(sh, "fg on the command line continues it", "Command stopped");
  return rc;
}

void SetChildKeyboard(Shell& sh) {
  KbdInfo child = sh.st.KbdState;
  child.fsMask = 9;  // echo on, ASCII input: what a child expects
  sh.con.KbdSetStatus(child);
}

// True when `target` is a host path ("/" first) of a directory that lies on
// a drive; `dos` gets its DOS form there.
bool HostDirectoryOnDrive(Shell& sh, std::string_view target, std::string& dos) {
  if (target.empty() || target[0] != '/') return false;
  if (sh.sys.HostPathToDos(ProgramTextToHost(target), dos) != kNoError) return false;
  std::string probe = dos;
  return ClassifyPath(sh, probe) == kPathDirectory;
}

// Why the shell's expansion of a "cd" argument names no one directory.
std::string ExpansionFailure(int rc, size_t words) {
  if (rc == kErrorPathNotFound) return "it lies on no drive";
  if (rc != kNoError) return "the shell cannot expand it";
  return words == 0 ? "it expands to nothing" : "it expands to more than one name";
}

// "cd" from the command line; 0, or non-zero when the change was refused
// (and said so).
int CdAction(Shell& sh, const CommandRequest& req) {
  PanelState& panel = sh.st.Active();
  if (req.previous) {
    if (panel.previousPath.empty()) {
      ShowMessage(sh, "No previous directory");
      return kNothingDone;
    }
    return ChangeDriveAndDirectory(sh, panel.previousPath);
  }
  if (req.expand) {
    std::vector<std::string> paths;
    const int rc = sh.sys.ExpandShellWords(req.target, paths);
    // An empty word names no directory (the shell's cd stays where it is).
    std::erase(paths, std::string());
    if (rc != kNoError || paths.size() != 1) {
      ShowMessage(sh, "Can't change to " + req.target + ": " + ExpansionFailure(rc, paths.size()));
      return kNothingDone;
    }
    return ChangeDriveAndDirectory(sh, paths[0]);
  }
  // A host path goes where it says, on the drive that holds it; one that
  // names no directory there is the DOS form, below the current drive's
  // root.
  std::string onDrive;
  if (!req.fromHome && HostDirectoryOnDrive(sh, req.target, onDrive)) {
    return ChangeDriveAndDirectory(sh, onDrive);
  }
  // An empty target (a home on no drive) re-reads where the panel is.
  const std::string to = CdTargetPath(sh, req.target, req.fromHome);
  // The home shows no drive letter, so going there means going to its
  // drive as well.
  return req.fromHome ? ChangeDriveAndDirectory(sh, to) : ChangeDirectory(sh, to);
}

}  // namespace

int ChangeDriveAndDirectory(Shell& sh, const std::string& to) {
  const int home = sh.st.Active().drive;
  if (to.size() >= 2 && to[1] == ':') {
    sh.sys.DosSelectDisk(static_cast<uint16_t>(DriveNumber(to[0])));
  }
  const int rc = ChangeDirectory(sh, to);
  if (rc != kNoError && home >= 1 && home <= 26) {
    sh.sys.DosSelectDisk(static_cast<uint16_t>(home));
  }
  return rc;
}

void PutCursorOn(AppState& st, std::string_view name) {
  PanelState& panel = st.Active();
  int found = 0;
  const std::string upper = AsciiUpper(name);
  for (int i = 1; i <= panel.entryCount() && found == 0; ++i) {
    if (EntryFileName(panel, i) == name) found = i;
  }
  for (int i = 1; i <= panel.entryCount() && found == 0; ++i) {
    if (AsciiUpper(EntryFileName(panel, i)) == upper) found = i;
  }
  if (found == 0) return;
  panel.cursor = found;
  panel.cursorRow = found + 3;
  if (panel.cursorRow > LastFileRow(st.ScreenRows)) {
    panel.cursorRow = LastFileRow(st.ScreenRows);
    panel.topIndex = found - FileRows(st.ScreenRows) + 1;
  }
}

std::string CdTargetPath(Shell& sh, std::string_view target, bool fromHome) {
  if (!fromHome) return std::string(target);
  std::string home;
  std::string dos;
  if (sh.sys.DosScanEnv("HOME", home) != kNoError || home.empty()) return {};
  if (sh.sys.HostPathToDos(ProgramTextToHost(home), dos) != kNoError) return {};
  if (target.empty()) return dos;
  return JoinPath(dos, target.substr(1));
}

int ChangeDirectory(Shell& sh, std::string_view target) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  std::string to(target);
  std::string lookFor;
  bool leavesArchive = false;
  if (to == "..") {
    if (HasSeparator(panel.path)) lookFor = LastPart(panel.path);
    // The process never left the directory that holds the archive.
    leavesArchive = panel.mode == PanelMode::kArchive;
    if (leavesArchive) to.clear();
  }
  if (!to.empty()) {
    const int rc = sh.sys.DosChDir(to);
    st.LastResult = rc;
    if (rc != kNoError) {
      // The panel stays as it was, cursor and all.
      ShowMessage(sh, "Can't change to " + to + ": " + DirectoryErrorText(rc));
      return rc;
    }
  }
  if (leavesArchive) panel.mode = PanelMode::kList;
  const std::string before = panel.path;

  panel.selectedCount = 0;
  panel.selectedBytes = 0;
  ScanDirectory(sh, "*.*");
  const int readResult = st.LastResult;
  panel.cursorRow = kFirstFileRow;
  panel.cursor = 1;
  panel.topIndex = 1;
  if (!lookFor.empty()) PutCursorOn(st, lookFor);

  DrawPanel(sh, false, st.HomePanel);
  ReadActivePath(sh);
  RefreshInfoPanel(sh, true);
  RedrawCommandLine(sh);
  ShowCursorBar(sh);
  DrawTitle(sh);
  if (!before.empty() && panel.path != before) panel.previousPath = before;
  if (readResult == kErrorAccessDenied) {
    // Entered (it can be searched) but its names cannot be listed.
    ShowMessage(sh, "Can't read " + panel.path + ": " + DirectoryErrorText(readResult));
  }
  return kNoError;
}

int RunCommand(Shell& sh, std::string_view command, bool viewer) {
  AppState& st = sh.st;
  if (st.AltHeld && !viewer && !st.FromHistory) {
    return WithPanelsSaved(sh, false, [&](int&) {
      // The session gets the command and its title as they are; nothing is
      // parsed again on the way.
      const int rc = sh.sys.StartSession(std::string(command) + "  launched by Paneldeck",
                                         st.SessionOptions, command);
      if (rc != kNoError) sh.con.DosBeep(800, 250);
      return rc;
    });
  }
  return WithPanelsSaved(sh, !viewer, [&](int& exitCode) {
    SetChildKeyboard(sh);
    return sh.sys.RunCommandProcessor(sh.con, command, exitCode);
  });
}

int RunArchiverCommand(Shell& sh, std::string_view command, int& exitCode) {
  exitCode = 0;
  return WithPanelsSaved(sh, false, [&](int& code) {
    SetChildKeyboard(sh);
    const int rc = sh.sys.RunCommandProcessor(sh.con, command, code);
    exitCode = code;
    return rc;
  });
}

int RunProgram(Shell& sh, const std::vector<std::string>& args) {
  int started = kNoError;
  // The start's own failure is not the directory's, which the shared
  // message would blame.
  WithPanelsSaved(sh, false, [&](int& exitCode) {
    SetChildKeyboard(sh);
    started = sh.sys.DosExecPgm(sh.con, args, exitCode);
    return kNoError;
  });
  if (started != kNoError) {
    const bool missing = started == kErrorFileNotFound || started == kErrorPathNotFound;
    ShowMessage(sh, "Can't start " + (args.empty() ? std::string() : args[0]) + ": " +
                        (missing ? std::string("no such program") : DirectoryErrorText(started)));
  }
  return started;
}

void ResumeCommand(Shell& sh) {
  if (!sh.sys.HasStoppedCommand()) {
    ShowMessage(sh, "There is no stopped command", "Error");
    return;
  }
  WithPanelsSaved(sh, true, [&](int& exitCode) {
    SetChildKeyboard(sh);
    return sh.sys.ResumeStoppedCommand(sh.con, exitCode);
  });
}

int ExecuteCommandText(Shell& sh, std::string_view line) {
  PanelState& panel = sh.st.Active();
  const CommandRequest req = ParseCommandLine(line);
  switch (req.kind) {
    case CommandRequest::Kind::kChangeDirectory:
      ClearCommandLine(sh);
      return CdAction(sh, req);
    case CommandRequest::Kind::kNoChange:
      // Running it would change the directory of a shell that ends at once.
      ClearCommandLine(sh);
      ShowMessage(
          sh, "Can't change to " + req.target + ": the panel does not follow a command's output");
      return kNothingDone;
    case CommandRequest::Kind::kChangeDrive: {
      ClearCommandLine(sh);
      SwitchDrive(sh, req.drive, panel.drive);
      // A drive that is not ready leaves the panel where it was.
      return panel.drive == req.drive ? kNoError : kNothingDone;
    }
    case CommandRequest::Kind::kRun:
      // "fg" brings back the command that Ctrl+Z stopped, as in a shell.
      if (line == "fg") {
        ResumeCommand(sh);
      } else {
        RunCommand(sh, line, false);
      }
      break;
  }
  return kNoError;
}

bool ExecuteCommandLine(Shell& sh) {
  AppState& st = sh.st;
  const std::string line = TrimBoth(st.CommandLine);
  if (line.empty()) return false;
  if (st.Active().mode == PanelMode::kArchive) return true;
  st.HistoryCursor = 0;
  AddToHistory(st, line);
  ExecuteCommandText(sh, line);
  st.FromHistory = false;
  ClearCommandLine(sh);
  return true;
}

void CommandCtrlEnterKey(Shell& sh) {
  AppState& st = sh.st;
  const PanelState& panel = st.Active();
  if (panel.cursor < 1 || panel.cursor > panel.entryCount()) return;
  AppendToCommandLine(sh, sh.sys.QuoteForShell(EntryFileName(panel, panel.cursor)));
}

void CommandHistoryKey(Shell& sh) {
  AppState& st = sh.st;
  if (st.HistoryCount <= 0) return;
  RecallHistory(sh, st.KeyScan == kScanCtrlUp);
}

bool CommandEditKeyApplies(Shell& sh) {
  return IsCommandLineEditKey(sh.st.KeyChar, sh.st.KeyScan);
}

void CommandEditKey(Shell& sh) {
  AppState& st = sh.st;
  // The grey cursor keys come with 0xE0 where the keypad's come with NUL;
  // 0xE0 without a scan code is the character alpha.
  if (st.KeyChar == kCharExtended && st.KeyScan != 0) st.KeyChar = 0;
  EditCommandLine(sh);
}

}  // namespace pdk
