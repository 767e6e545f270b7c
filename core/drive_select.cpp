#include "core/drive_select.h"

#include <algorithm>

#include "core/bar_chooser.h"
#include "core/command_line.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/trim.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kWindowRow = 11;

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

// The index in DriveList of drive `drive`, or -1.
int IndexOf(const AppState& st, int drive) {
  const auto it = std::find(st.DriveList.begin(), st.DriveList.end(), drive);
  return it == st.DriveList.end() ? -1 : static_cast<int>(it - st.DriveList.begin());
}

// Lets the user pick a letter; the chosen drive, or 0 for Esc.
int ChooseDrive(Shell& sh, const DriveWindow& win, int current) {
  const AppState& st = sh.st;
  BarList list{.count = st.DriveCount(),
               .horizontal = true,
               .top = kWindowRow,
               .left = win.LetterColumn(0) - 1,
               .width = 3,
               .step = 4,
               .normalAttr = kBlackOnWhite,
               .highlightAttr = st.HighlightAttr};
  list.hotKey = [&st](const KbdKeyInfo& key) {
    const int drive = DriveNumber(static_cast<char>(key.chChar));
    return drive == 0 ? 0 : IndexOf(st, drive) + 1;
  };
  const int item = ChooseFromList(sh, list, current + 1);
  return item == kChooserCancel ? 0 : st.DriveList[static_cast<size_t>(item - 1)];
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
    const char letter = DriveLetter(st.DriveList[static_cast<size_t>(i)]);
    WriteTextAttr(sh.con, kWindowRow, win.LetterColumn(i), std::string_view(&letter, 1),
                  kBlackOnWhite);
  }
  const int current = IndexOf(st, st.Active().drive);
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
    if (panel.mode == PanelMode::kArchive) {
      if (HasSeparator(panel.path)) panel.path = ParentPath(panel.path);
    }
    panel.mode = PanelMode::kList;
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
        panel.path = DrivePath(current, dir);
      }
    }
  } else {
    panel.drive = newDrive;
    panel.path = DrivePath(newDrive, dir);
  }

  panel.cursorRow = kFirstFileRow;
  panel.cursor = 1;
  panel.topIndex = 1;
  st.ReReadPending = true;
  if (st.ActivePanel != st.HomePanel) DrawPanelFrame(sh);
  panel.mode = PanelMode::kList;
  auto finish = [&] {
    if (panel.entryCount() > 0) ShowCursorBar(sh);
    // The typed line stays whole behind the new prompt; its window scrolls.
    st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
    RedrawCommandLine(sh);
  };
  // A large list may show its first screen while the rest is read, unless
  // the other panel sums it up.
  const bool early =
      st.ActivePanel == st.HomePanel && st.Panel(OtherPanel(st)).mode != PanelMode::kInfo;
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
    const ActivePanelScope scope(st, st.HomePanel);
    EnterActiveDirectory(sh);
  }
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
}

void DriveSelectKey(Shell& sh) {
  AppState& st = sh.st;
  const ActivePanelScope scope(st, st.KeyScan == ScanAltF(1) ? 1 : 2);
  SelectDrive(sh);
}

bool CanEnterDirectory(Shell& sh, int drive, const std::string& dosPath) {
  System& sys = sh.sys;
  uint16_t current = 0;
  uint32_t driveMap = 0;
  sys.DosQCurDisk(current, driveMap);
  if (drive < 1 || drive > 26 || (driveMap & (1u << (drive - 1))) == 0) return false;
  std::string before;
  if (sys.DosQCurDir(static_cast<uint16_t>(drive), before) != kNoError) return false;
  if (sys.DosChDir(dosPath) != kNoError) return false;
  sys.DosChDir(DrivePath(drive, before));
  return true;
}

}  // namespace pdk
