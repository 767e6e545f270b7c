#include "config/ini_file.h"

#include "core/drive_select.h"
#include "core/file_helpers.h"
#include "core/video_modes.h"
#include "lib/program_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

// The whole file's bytes; false when it cannot be read.
bool ReadWholeFile(System& sys, const std::string& name, std::string& bytes) {
  HFile file = 0;
  uint16_t action = 0;
  if (sys.DosOpen(name, file, action, 0, kFileNormal, kFileOpen,
                  kOpenAccessReadOnly | kOpenShareDenyNone) != kNoError) {
    return false;
  }
  bytes.clear();
  char chunk[16384];
  bool ok = true;
  for (;;) {
    size_t got = 0;
    if (sys.DosRead(file, chunk, sizeof chunk, got) != kNoError) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  sys.DosClose(file);
  return ok;
}

void SwitchNumLockOn(Console& con) {
  KbdInfo info;
  con.KbdGetStatus(info);
  if ((info.fsState & kShiftNumLock) != 0) return;
  info.fsState |= kShiftNumLock;
  info.fsMask |= 0x0010;  // the shift state is to be changed
  con.KbdSetStatus(info);
}

int Fail(AppState& st, std::string message) {
  st.RequestExit(1, std::move(message));
  return 1;
}

}  // namespace

int ReadIniFile(Shell& sh, IniChoices& choices) {
  AppState& st = sh.st;
  ResetIniSettings(st);
  const std::string name = IniFileName(st.ProgramPath);
  std::string bytes;
  // Opening refuses a missing name and a directory alike, so no search
  // comes first.
  if (!ReadWholeFile(sh.sys, name, bytes)) {
    // The user has to find the file on this host, so it is named by its
    // host path.
    std::string host;
    if (sh.sys.DosPathToHost(name, host) != kNoError) host = name;
    // The home is filled only when it is new or empty, so one that lacks
    // the file holds something of the user's.
    return Fail(st, host + std::string(kIniNotFoundSuffix) + "\n" + std::string(kIniDefaultsHint));
  }

  IniActions actions;
  IniHostPathMapper mapHostPath = [&sh](std::string_view hostPath, int& drive,
                                        std::string& dosPath) {
    if (sh.sys.HostPathToDos(hostPath, dosPath) != kNoError || dosPath.size() < 2) return false;
    drive = DriveNumber(dosPath[0]);
    return true;
  };
  IniDirectoryTest canEnter = [&sh](int drive, const std::string& dosPath) {
    return CanEnterDirectory(sh, drive, dosPath);
  };
  ApplyIniText(st, bytes, choices, actions, mapHostPath, canEnter);
  // A temporary directory outside every drive gets a drive of its own, as
  // the program home does.
  if (!st.TempPath.empty() && st.TempPath.front() == '/') {
    std::string dos;
    if (sh.sys.HostDirectoryToDos(st.TempPath, dos) == kNoError) {
      st.TempPath = WithClosingSeparator(dos);
    }
  }

  for (int mode : actions.videoModes) SetNumberedVideoMode(sh, mode);
  if (actions.numLock) SwitchNumLockOn(sh.con);

  if (st.TempPath.empty()) return Fail(st, std::string(kIniNoTempPath));
  std::string temp = st.TempPath;
  if (ClassifyPath(sh, temp) != kPathDirectory) return Fail(st, std::string(kIniTempPathMissing));
  return kDone;
}

}  // namespace pdk
