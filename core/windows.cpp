#include "core/windows.h"

#include <algorithm>
#include <string>

#include "core/poll_mouse.h"
#include "lib/screen_helpers.h"

namespace pdk {

namespace {

constexpr uint8_t kShadowAttr = 0x07;

void HidePointer(Shell& sh) {
  sh.con.MouRemovePtr(sh.st.MouseHandle);
}
void ShowPointer(Shell& sh) {
  sh.con.MouDrawPtr(sh.st.MouseHandle);
}

bool IsExtended(const KbdKeyInfo& key) {
  return key.chChar == 0 || key.chChar == 0xE0;
}

}  // namespace

void OpenBox(Shell& sh, int slot, int top, int left, int bottom, int right, int fg, int bg,
             int style, std::string_view title) {
  if (slot < 1 || slot > kBoxSlots) return;
  BoxSlot& box = sh.st.Slot(slot);
  box.top = top;
  box.left = left;
  box.saved = ScreenStretch{};
  // The shadow may hang over the screen's last row or column; what lies on
  // the screen is still saved, so closing always puts the panels back.
  SaveScreenRect(sh.con, top, left, std::min(bottom + 1, sh.con.Rows()),
                 std::min(right + 2, sh.con.Cols()), box.saved);

  style = std::clamp(style, 0, 5);
  DrawFrame(sh.con, top, left, bottom, right, fg, bg, kFrameStyles[static_cast<size_t>(style)], 1);
  sh.st.TextAttr = MakeAttr(fg, bg);

  for (int row = top + 1; row <= bottom; ++row) {
    sh.con.VioWrtNAttr(kShadowAttr, 2, row - 1, right);
  }
  sh.con.VioWrtNAttr(kShadowAttr, right - left + 1, bottom, left + 1);

  const int len = static_cast<int>(title.size());
  if (len > 0 && len + 2 < right - left) {
    const std::string text = " " + std::string(title) + " ";
    sh.con.VioWrtCharStr(text, top - 1, left + (right - left - len) / 2 - 1);
  }
}

void CloseBox(Shell& sh, int slot) {
  if (slot < 1 || slot > kBoxSlots) return;
  BoxSlot& box = sh.st.Slot(slot);
  if (box.saved.empty()) return;
  HidePointer(sh);
  RestoreScreenRect(sh.con, box.top, box.left, box.saved);
  ShowPointer(sh);
  box.saved = ScreenStretch{};
}

int YesNoChoice(Shell& sh, uint8_t normalAttr, uint8_t highlightAttr, int row, int col) {
  Console& con = sh.con;
  auto paint = [&](int choice, uint8_t attr) {
    HidePointer(sh);
    if (choice == kChoiceYes) {
      con.VioWrtNAttr(attr, 5, row - 1, col - 1);
    } else {
      con.VioWrtNAttr(attr, 4, row - 1, col + 5);
    }
    ShowPointer(sh);
  };
  int choice = kChoiceYes;
  paint(choice, highlightAttr);
  for (;;) {
    KbdKeyInfo key;
    const bool gotKey = con.KbdCharIn(key, kIoNoWait) == kNoError;
    int mouseRow = 0, mouseCol = 0;
    bool left = false, right = false;
    const bool gotMouse = PollMouse(con, mouseRow, mouseCol, left, right);
    if (!gotKey && !gotMouse) {
      con.WaitInput(kModalPollWaitMs);
      continue;
    }
    if (left && mouseRow == row) {
      if (mouseCol > col && mouseCol < col + 4) return kChoiceYes;
      if (mouseCol > col + 6 && mouseCol < col + 9) return kChoiceNo;
    }
    if (right) return kChoiceYes;
    if (!gotKey) continue;
    const char ch = static_cast<char>(key.chChar);
    if (ch == 27 || ch == 'N' || ch == 'n') return kChoiceCancel;
    if (ch == 'Y' || ch == 'y') return kChoiceYes;
    if (ch == '\r') return choice;
    if (IsExtended(key) && (key.chScan == 0x4B || key.chScan == 0x4D)) {
      paint(choice, normalAttr);
      choice = choice == kChoiceYes ? kChoiceNo : kChoiceYes;
      paint(choice, highlightAttr);
    }
  }
}

void WaitKeyOrClick(Shell& sh, int n) {
  if (n != 0) {
    sh.con.DosSleep(n);
    return;
  }
  for (;;) {
    KbdKeyInfo key;
    if (sh.con.KbdCharIn(key, kIoNoWait) == kNoError) return;
    int row = 0, col = 0;
    bool left = false, right = false;
    const bool gotMouse = PollMouse(sh.con, row, col, left, right);
    if (left) return;
    if (!gotMouse) sh.con.WaitInput(kModalPollWaitMs);
  }
}

void ShowMessage(Shell& sh, std::string_view title, std::string_view text, int fg, int bg) {
  constexpr int kLeft = 20, kRight = 60;
  constexpr int kInterior = kRight - kLeft - 1;
  HidePointer(sh);
  OpenBox(sh, 1, 11, kLeft, 13, kRight, fg, bg, kFrameSingle, title);
  const std::string_view shown = text.substr(0, kInterior);
  const int col = kLeft + 1 + (kInterior - static_cast<int>(shown.size())) / 2;
  sh.con.VioWrtCharStr(shown, 11, col - 1);
  ShowPointer(sh);
  WaitKeyOrClick(sh, 0);
  CloseBox(sh, 1);
  sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
}

void ShowDriveNotReady(Shell& sh) {
  ShowMessage(sh, "Error", "Drive not ready", 15, 4);
}

void ShowNotAnArchive(Shell& sh) {
  HidePointer(sh);
  OpenBox(sh, 1, 10, 18, 13, 62, 0, 7, kFrameDouble, "Archiv-Viewer");
  sh.con.VioWrtCharStr("Oops... this seems to be not an archive", 10, 20);
  sh.con.VioWrtCharStr("at least I can't read it", 11, 28);
  ShowPointer(sh);
  WaitKeyOrClick(sh, 0);
  CloseBox(sh, 1);
  sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
}

}  // namespace pdk
