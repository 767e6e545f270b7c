#include "core/drive_select.h"

#include <algorithm>

#include "core/command_line.h"
#include "core/panel_render.h"
#include "core/poll_mouse.h"
#include "core/windows.h"
#include "lib/trim.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kWindowRow = 11;
constexpr uint8_t kWindowAttr = 0x70;

struct DriveWindow {
  int left = 0;
  int right = 0;
  // Column (1-based) of letter i (0-based).
  int LetterColumn(int i) const { return left + 4 * (i + 1) - 1; }
};

DriveWindow PlaceWindow(const AppState& st) {
  const int w = 4 * st.DriveCount() + 3;
  DriveWindow win;
  win.left = std::max((st.ActivePanel - 1) * 40 + 20 - w / 2, 2);
  win.right = win.left + w - 1;
  if (win.right > 78) {
    win.left -= win.right - 78;
    win.right = 78;
  }
  return win;
}

void Highlight(Shell& sh, const DriveWindow& win, int index, uint8_t attr) {
  if (index < 0 || index >= sh.st.DriveCount()) return;
  sh.con.VioWrtNAttr(attr, 3, kWindowRow - 1, win.LetterColumn(index) - 2);
}

// The index in DriveList of drive `drive`, or -1.
int IndexOf(const AppState& st, int drive) {
  const auto it = std::find(st.DriveList.begin(), st.DriveList.end(), drive);
  return it == st.DriveList.end() ? -1 : static_cast<int>(it - st.DriveList.begin());
}

// Runs the window's loop; the chosen drive, or 0 for Esc.
int ChooseDrive(Shell& sh, const DriveWindow& win, int current) {
  AppState& st = sh.st;
  Console& con = sh.con;
  const int count = st.DriveCount();
  for (;;) {
    KbdKeyInfo key;
    const bool gotKey = con.KbdCharIn(key, kIoNoWait) == kNoError;
    if (gotKey) {
      const uint8_t ch = key.chChar;
      if (ch == 27) return 0;
      if (ch == '\r') {
        if (current >= 0) return st.DriveList[static_cast<size_t>(current)];
      } else if ((ch == 0 || ch == 0xE0) && (key.chScan == 0x4B || key.chScan == 0x4D)) {
        Highlight(sh, win, current, kWindowAttr);
        if (key.chScan == 0x4D) {
          current = current < 0 ? 0 : (current + 1) % count;
        } else {
          current = current <= 0 ? count - 1 : current - 1;
        }
        Highlight(sh, win, current, st.HighlightAttr);
      } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
        const int drive = (ch & ~0x20) - 'A' + 1;
        if (IndexOf(st, drive) >= 0) return drive;
      }
    }
    int row = 0, col = 0;
    bool left = false, right = false;
    const bool gotMouse = PollMouse(con, row, col, left, right);
    if (left && row == kWindowRow) {
      for (int i = 0; i < count; ++i) {
        if (col >= win.LetterColumn(i) - 1 && col <= win.LetterColumn(i) + 1) {
          return st.DriveList[static_cast<size_t>(i)];
        }
      }
    }
    if (!gotKey && !gotMouse) con.WaitInput(kModalPollWaitMs);
  }
}

}  // namespace

void ProbeDrives(Shell& sh) {
  AppState& st = sh.st;
  uint16_t current = 0;
  uint32_t map = 0;
  sh.sys.DosQCurDisk(current, map);
  // Every drive is asked the same way: A and B are listed when they are
  // mapped, whatever the count of diskette drives says about the other.
  st.DriveList.clear();
  for (uint16_t d = 1; d <= 26 && st.DriveCount() < kMaxListedDrives; ++d) {
    if (sh.sys.DosSelectDisk(d) == kNoError) st.DriveList.push_back(d);
  }
  if (current >= 1) sh.sys.DosSelectDisk(current);
}

void SelectDrive(Shell& sh) {
  AppState& st = sh.st;
  ProbeDrives(sh);
  if (st.DriveCount() == 0) return;
  const DriveWindow win = PlaceWindow(st);
  OpenBox(sh, 1, 10, win.left, 12, win.right, 0, 7, kFrameSingle, "Drive letter");
  for (int i = 0; i < st.DriveCount(); ++i) {
    const char letter = static_cast<char>('A' + st.DriveList[static_cast<size_t>(i)] - 1);
    sh.con.VioWrtCharStrAtt(std::string_view(&letter, 1), kWindowRow - 1, win.LetterColumn(i) - 1,
                            kWindowAttr);
  }
  const int current = IndexOf(st, st.Active().drive);
  Highlight(sh, win, current, st.HighlightAttr);
  const int chosen = ChooseDrive(sh, win, current);
  CloseBox(sh, 1);
  if (chosen > 0) {
    SwitchDrive(sh, chosen, st.Active().drive);
    ShowStatusName(sh);
  }
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
}

void SwitchDrive(Shell& sh, int newDrive, int oldDrive) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  std::string dir;
  bool ready = false;
  if (newDrive >= 1 && newDrive <= 26 &&
      sh.sys.DosSelectDisk(static_cast<uint16_t>(newDrive)) == kNoError) {
    ready = sh.sys.DosQCurDir(static_cast<uint16_t>(newDrive), dir) == kNoError;
  }
  if (!ready) {
    ShowDriveNotReady(sh);
    if (panel.mode == kPanelArchive) {
      const size_t cut = panel.path.rfind('\\');
      if (cut != std::string::npos) panel.path.resize(cut == 2 ? 3 : cut);
    }
    panel.mode = kPanelList;
    // Back to the panel's own directory: with both panels on one drive the
    // drive's current directory may be the other panel's.
    if (oldDrive >= 1 && oldDrive <= 26) panel.drive = oldDrive;
    if (panel.drive >= 1 && !panel.path.empty()) {
      EnterActiveDirectory(sh);
    } else {
      // A panel that never listed anything takes the current drive's place.
      uint16_t current = 0;
      uint32_t map = 0;
      sh.sys.DosQCurDisk(current, map);
      panel.drive = current;
      if (sh.sys.DosQCurDir(current, dir) == kNoError) {
        panel.path = std::string(1, static_cast<char>('A' + current - 1)) + ":\\" + TrimEnd(dir);
      }
    }
  } else {
    panel.drive = newDrive;
    panel.path = std::string(1, static_cast<char>('A' + newDrive - 1)) + ":\\" + TrimEnd(dir);
  }

  panel.cursorRow = kFirstFileRow;
  panel.cursor = 1;
  panel.topIndex = 1;
  st.ReReadPending = true;
  if (st.ActivePanel != st.HomePanel) DrawPanelFrame(sh);
  panel.mode = kPanelList;
  auto finish = [&] {
    if (panel.entryCount() > 0) ShowCursorBar(sh);
    // Keep as much of the typed line as still fits behind the new prompt.
    const int w = CommandWidth(st);
    if (static_cast<int>(st.CommandLine.size()) >= w) st.CommandLine.resize(static_cast<size_t>(w));
    st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
    RedrawCommandLine(sh);
  };
  // A large list may show its first screen while the rest is read, unless
  // the other panel sums it up.
  const bool early = st.ActivePanel == st.HomePanel && st.Panel(OtherPanel(st)).mode != kPanelInfo;
  DrawPanel(sh, st.ReReadPending, st.HomePanel,
            early ? std::function<void()>([&] {
              DrawTitle(sh);
              finish();
            })
                  : std::function<void()>());
  RefreshInfoPanel(sh, true);
  DrawTitle(sh);

  if (st.ActivePanel == st.HomePanel) {
    finish();
  } else {
    const int active = st.ActivePanel;
    st.ActivePanel = st.HomePanel;
    EnterActiveDirectory(sh);
    st.ActivePanel = active;
  }
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
}

void DriveSelectKey(Shell& sh) {
  AppState& st = sh.st;
  const int panel = st.KeyScan == 0x68 ? 1 : 2;
  const int active = st.ActivePanel;
  st.ActivePanel = panel;
  SelectDrive(sh);
  st.ActivePanel = active;
}

}  // namespace pdk
