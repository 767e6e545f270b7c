#include "core/windows.h"

#include <algorithm>
#include <string>

#include "core/modal_input.h"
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
  auto paint = [&](int choice, uint8_t attr) {
    HidePointer(sh);
    if (choice == kChoiceYes) {
      PaintAttr(sh.con, row, col, 5, attr);
    } else {
      PaintAttr(sh.con, row, col + 6, 4, attr);
    }
    ShowPointer(sh);
  };
  int choice = kChoiceYes;
  paint(choice, highlightAttr);
  for (;;) {
    const ModalEvent e = ReadModalEvent(sh);
    if (e.IsLeftClickIn(row, col + 1, col + 3)) return kChoiceYes;
    if (e.IsLeftClickIn(row, col + 7, col + 8)) return kChoiceNo;
    if (e.IsRightClick()) return kChoiceYes;
    if (!e.IsKey() || e.pasted) continue;
    const uint8_t ch = e.key.chChar;
    if (ch == kCharEsc || ch == 'N' || ch == 'n') return kChoiceCancel;
    if (ch == 'Y' || ch == 'y') return kChoiceYes;
    if (ch == kCharEnter) return choice;
    if (e.IsScan(kScanLeft) || e.IsScan(kScanRight)) {
      if (!IsExtendedChar(ch)) continue;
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
    const ModalEvent e = ReadModalEvent(sh);
    if (e.IsKey() || e.IsLeftClick() ||
        (e.kind == ModalKind::kMouse && e.action == MouseAction::kDrag && e.button == 1))
      return;
  }
}

namespace {

void OpenWithLines(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines) {
  HidePointer(sh);
  OpenBox(sh, box.slot, box.top, box.left, box.bottom, box.right, box.fg, box.bg, box.style,
          box.title);
  for (const MessageLine& line : lines) {
    int col = line.col;
    if (col == 0) {
      const int inside = box.right - box.left - 1;
      col = box.left + 1 + std::max(0, (inside - static_cast<int>(line.text.size())) / 2);
    }
    WriteText(sh.con, line.row, col, line.text);
  }
  ShowPointer(sh);
}

void CloseAndRestoreColour(Shell& sh, const WindowBox& box) {
  CloseBox(sh, box.slot);
  sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
}

}  // namespace

void ShowMessage(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines) {
  OpenWithLines(sh, box, lines);
  WaitKeyOrClick(sh, 0);
  CloseAndRestoreColour(sh, box);
}

int AskYesNo(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines, int row,
             int col, uint8_t normalAttr, uint8_t highlightAttr) {
  OpenWithLines(sh, box, lines);
  WriteText(sh.con, row, col + 1, "Yes   No");
  const int choice = YesNoChoice(sh, normalAttr, highlightAttr, row, col);
  CloseAndRestoreColour(sh, box);
  return choice;
}

void ShowDriveNotReady(Shell& sh) {
  ShowMessage(sh,
              {.top = 11,
               .left = 20,
               .bottom = 13,
               .right = 60,
               .fg = 15,
               .bg = 4,
               .style = kFrameSingle,
               .title = "Error"},
              {{.row = 12, .col = 33, .text = "Drive not ready"}});
}

void ShowNotAnArchive(Shell& sh) {
  ShowMessage(sh, {.top = 10, .left = 18, .bottom = 13, .right = 62, .title = "Archiv-Viewer"},
              {{.row = 11, .col = 21, .text = "Oops... this seems to be not an archive"},
               {.row = 12, .col = 29, .text = "at least I can't read it"}});
}

}  // namespace pdk
