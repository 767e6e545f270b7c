#include "app/startup.h"

#include "config/ini_file.h"
#include "core/drive_select.h"
#include "core/panel_render.h"
#include "core/program_version.h"
#include "core/screen_frame.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/cp437.h"
#include "platform/cwd_file.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {

// The display here reports colour unless the mode or the configuration says
// the screen is monochrome.
uint8_t HighlightFor(Console& con) {
  VioConfigInfo config;
  VioModeInfo mode;
  if (con.VioGetConfig(config) != kNoError || con.VioGetMode(mode) != kNoError)
    return kWhiteOnBlack;
  if (config.display == 0 || (mode.fbType & 0x01) == 0) return kWhiteOnBlack;
  return kBlackOnCyan;
}

// Draws panel `p` as start-up leaves it: its frame, and for a file list its
// title. The lists themselves are drawn by the panel code.
void DrawStartPanel(Shell& sh, int p) {
  AppState& st = sh.st;
  const ActivePanelScope scope(st, p);
  DrawPanelFrame(sh);
  if (st.Active().mode != PanelMode::kInfo) DrawTitle(sh);
}

void EnterPanelDirectory(Shell& sh, const PanelState& panel) {
  if (panel.drive == 0) return;
  sh.sys.DosSelectDisk(static_cast<uint16_t>(panel.drive));
  sh.sys.DosChDir(QuitDirectory(panel));
}

// Writes the quit batch file; kNoError, or the code of a write that failed
// (the disk full), after which no part of the file is left: a cut "CD"
// line would send the shell to another directory.
int WriteQuitBatchFile(Shell& sh, const std::string& dir) {
  const std::string name = QuitBatchFileName(sh.st.ProgramPath);
  const std::string text = QuitBatchText(dir);
  HFile file = 0;
  uint16_t action = 0;
  if (sh.sys.DosOpen(name, file, action, 0, kFileNormal, kFileCreate | kFileTruncate,
                     kOpenAccessWriteOnly | kOpenShareDenyReadWrite) != kNoError) {
    return kNoError;  // the program ends as usual without it
  }
  size_t written = 0;
  int rc = sh.sys.DosWrite(file, text.data(), text.size(), written);
  if (rc == kNoError && written != text.size()) rc = kErrorDiskFull;
  const int closed = sh.sys.DosClose(file);
  if (rc == kNoError) rc = closed;
  if (rc != kNoError) sh.sys.DosDelete(name);
  return rc;
}

}  // namespace

std::string QuitBatchFileName(std::string_view programPath) {
  const size_t keep = programPath.size() >= 6 ? programPath.size() - 6 : 0;
  return std::string(programPath.substr(0, keep)) + ".CMD";
}

std::string QuitBatchText(std::string_view dir) {
  std::string text = "@echo off\r\npandek.exe\r\n";
  text += dir.substr(0, 2);
  text += "\r\nCD ";
  // As UTF-8 text, the CP437 glyphs at codes 10 and 13 (a name's own
  // characters) never end the line; host line ends in a name are escapes
  // already.
  for (char c : dir) AppendCp437AsUtf8(text, static_cast<uint8_t>(c));
  text += "\r\n";
  return text;
}

int StartUp(Shell& sh, std::string_view startDirectory) {
  AppState& st = sh.st;
  Console& con = sh.con;
  System& sys = sh.sys;

  st = AppState{};
  st.ProgramPath = sys.ProgramPath();
  con.DosSetCp(437);

  VioModeInfo mode;
  con.VioGetMode(mode);
  st.ScreenRows = mode.row;
  TakeScreenWidth(st, mode.col);
  // A terminal window is the windowed session; only the Linux console is
  // the full-screen one.
  st.CompatKeyboard = con.Source() != KeySource::kLinuxConsole;

  SaveScreenRect(con, 1, 1, con.Rows(), con.Cols(), st.UserScreen);
  ProbeDrives(sh);

  SetStartColours(st);
  if (std::string failure; sys.FirstRunSetUp(failure) != kNoError) {
    st.RequestExit(1, failure);
    return 1;
  }
  IniChoices choices;  // archivers empty, RWLIST off, LWLIST on, INTDEV on
  if (ReadIniFile(sh, choices) != kDone) return 1;
  st.Archivers = choices.archivers;
  st.RWLIST = choices.rwList;
  st.LWLIST = choices.lwList;
  st.SessionOptions = choices.sessionStart;
  st.InternalOnPlainKeys = choices.intDev;
  // VIMODE may have changed the height; CLASSIC80 keeps 80 columns.
  st.ScreenRows = con.Rows();
  TakeScreenWidth(st, con.Cols());
  if (st.ScreenLeft > 0) ClearScreen(con, MakeAttr(st.STROFG, st.STROBG));
  // The main screen is drawn from its own left edge; a window moves the
  // origin for as long as it is open.
  con.SetOriginColumn(MainScreenOrigin(st));

  if (!st.LWLIST && !st.RWLIST) st.LWLIST = true;
  st.Panel(1).mode = st.LWLIST ? PanelMode::kList : PanelMode::kInfo;
  st.Panel(2).mode = st.RWLIST ? PanelMode::kList : PanelMode::kInfo;
  st.ActivePanel = st.HomePanel = st.LWLIST ? 1 : 2;

  if (!startDirectory.empty()) {
    // The directory named on the command line is the active panel's,
    // whatever the file says.
    std::string dos;
    const char* problem = nullptr;
    if (sys.HostDirectoryToDos(startDirectory, dos) != kNoError) {
      problem = ": no such directory";
    } else if (!CanEnterDirectory(sh, DriveNumber(dos[0]), dos)) {
      problem = ": the directory cannot be entered";
    }
    if (problem != nullptr) {
      st.RequestExit(1, "pandek: " + std::string(startDirectory) + problem);
      return 1;
    }
    st.Active().drive = DriveNumber(dos[0]);
    st.Active().path = dos;
  }

  st.ViewKeyInternal = st.InternalOnPlainKeys ? 0x3D : 0x6A;
  st.EditKeyInternal = st.InternalOnPlainKeys ? 0x3E : 0x6B;
  st.HighlightAttr = HighlightFor(con);
  con.VioGetCurType(st.SavedCursor);

  st.ReReadPending = true;
  // The state was made afresh above, so cursors, command line and history
  // already stand at their start; only a sort the file left open is set.
  for (PanelState& p : st.panels) {
    if (p.sortMode == SortMode::kNone) p.sortMode = SortMode::kName;
  }

  uint16_t curDrive = 0;
  uint32_t driveMap = 0;
  sys.DosQCurDisk(curDrive, driveMap);
  std::string curDir;
  sys.DosQCurDir(curDrive, curDir);
  for (int p : {1, 2}) {
    PanelState& panel = st.Panel(p);
    if (panel.drive == 0) {
      panel.drive = curDrive;
      panel.path = DrivePath(curDrive, curDir);
    } else if (p == 1) {
      // A directory that cannot be entered leaves the process where it is;
      // the panel lists that directory when it is first read.
      EnterPanelDirectory(sh, panel);
    }
  }
  // The panel whose directory is current is the active one.
  if (st.ActivePanel == 2) EnterPanelDirectory(sh, st.Panel(2));

  DrawMenuBar(sh);
  DrawStartPanel(sh, 1);
  DrawStartPanel(sh, 2);
  DrawPromptLine(sh);
  DrawKeyBars(sh);
  DrawStartPanels(sh);

  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  con.MouOpen(st.MouseHandle);

  st.IdleSeconds = st.SaverMinutes == 0 ? 20000 : 60 * st.SaverMinutes;
  con.KbdOpen();
  con.DosDevIOCtlKbdRate(30, 250);
  con.KbdClose();
  con.KbdGetStatus(st.KbdState);

  st.IdleDeadlineMs = sh.clock.MonotonicMs() + static_cast<int64_t>(st.IdleSeconds) * 1000;
  con.VioSetCurType(st.SavedCursor);
  PlaceCursor(con, st.ScreenRows - 1, st.CommandColumn);
  return kDone;
}

bool Quit(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  // A terminal too small to show the question takes the quit key as the
  // answer: it only passes quit keys, so the question could not be answered.
  if (!con.DeviceTooSmall()) {
    const int choice =
        AskYesNo(sh, {.top = 10, .left = 18, .bottom = 13, .right = 62, .title = "The Paneldeck"},
                 {{.row = 11, .col = 21, .text = "Do you want to quit the Paneldeck?"}}, 12, 35,
                 kBlackOnWhite, st.HighlightAttr);
    if (choice != kChoiceYes) return false;
  }

  con.MouClose(st.MouseHandle);
  // A file list shows the process's current directory, which is what the
  // shell is to continue in.
  std::string dir = QuitDirectory(st.Active());
  if (st.Active().mode == PanelMode::kList) {
    uint16_t drive = 0;
    uint32_t driveMap = 0;
    std::string cur;
    if (sh.sys.DosQCurDisk(drive, driveMap) == kNoError && drive >= 1 && drive <= 26 &&
        sh.sys.DosQCurDir(drive, cur) == kNoError) {
      dir = DrivePath(drive, cur);
    }
  }
  std::string message = "\n" + std::string(kFarewellLine) + "\n\n";
  const int rc = WriteQuitBatchFile(sh, dir);
  if (rc != kNoError) {
    message += "pandek: " + QuitBatchFileName(st.ProgramPath) +
               " could not be written: " + ErrorTextWithCode(rc) + "\n";
  }
  std::string host;
  if (sh.sys.DosPathToHost(dir, host) == kNoError && !WriteCwdFile(host)) {
    message += "pandek: the directory could not be left in PANDEK_CWD_FILE\n";
  }

  st.TextAttr = kWhiteOnBlack;
  con.SetOriginColumn(0);
  ClearScreen(con, kWhiteOnBlack);
  st.RequestExit(0, message);
  return true;
}

}  // namespace pdk
