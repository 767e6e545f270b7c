#include "fileops/file_prompts.h"

#include <array>
#include <string>

#include "core/directory_scan.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/screen_helpers.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr uint8_t kButtonAttr = 0x4F;
constexpr uint8_t kChosenAttr = 0x3F;
constexpr int kWhite = 15;
constexpr int kRed = 4;
constexpr int kButtonRow = 14;

struct Button {
  int from, to;            // highlighted cells
  int clickFrom, clickTo;  // the word itself
  char key;
};
constexpr std::array<Button, 4> kButtons = {{
    {26, 30, 27, 29, 'Y'},
    {32, 36, 33, 35, 'A'},
    {38, 43, 39, 42, 'S'},
    {45, 52, 46, 51, 'C'},
}};

int CentredCol(std::string_view text) {
  return 40 - static_cast<int>(text.size() / 2);
}

void Paint(Shell& sh, int choice, uint8_t attr) {
  const Button& b = kButtons[static_cast<size_t>(choice - 1)];
  PaintAttr(sh.con, kButtonRow, b.from, b.to - b.from + 1, attr);
}

// The words of a window 59 cells wide between its frame edges.
constexpr size_t kInnerWidth = 59;
constexpr std::string_view kReadOnlyTail = " is marked 'read only'";
constexpr int kReadOnlyCol = 25;

}  // namespace

std::string FitName(std::string_view name, size_t width) {
  if (name.size() <= width) return std::string(name);
  return "..." + std::string(name.substr(name.size() - (width - 3)));
}

namespace {

int AskOverwrite(Shell& sh, std::string_view target, const std::string* leadsTo) {
  OpenBox(sh, 1, 9, 10, 15, 70, kWhite, kRed, kFrameDouble, "Attention");
  const std::string shown = FitName(target, kInnerWidth);
  WriteText(sh.con, 10, CentredCol(shown), shown);
  if (leadsTo == nullptr) {
    WriteText(sh.con, 11, 33, "already exists.");
    WriteText(sh.con, 12, 23, "Do you want to overwrite the file?");
  } else {
    const std::string where = FitName(*leadsTo, kInnerWidth);
    constexpr std::string_view kIsLink = "is a link to";
    constexpr std::string_view kReplace = "Do you want to replace the link (not its file)?";
    WriteText(sh.con, 11, CentredCol(kIsLink), kIsLink);
    WriteText(sh.con, 12, CentredCol(where), where);
    WriteText(sh.con, 13, CentredCol(kReplace), kReplace);
  }
  WriteText(sh.con, kButtonRow, 27, "Yes   All   Skip   Cancel");
  int choice = kOverwriteYes;
  Paint(sh, choice, kChosenAttr);
  int answer = 0;
  while (answer == 0) {
    const ModalEvent e = ReadModalEvent(sh);
    if (e.IsLeftClick()) {
      for (size_t i = 0; i < kButtons.size(); ++i) {
        if (e.IsLeftClickIn(kButtonRow, kButtons[i].clickFrom, kButtons[i].clickTo)) {
          answer = static_cast<int>(i) + 1;
        }
      }
      continue;
    }
    if (!e.IsKey() || e.pasted) continue;
    if (e.IsChar(kCharEsc)) {
      answer = kOverwriteCancel;
    } else if (e.IsChar(kCharEnter)) {
      answer = choice;
    } else if (e.IsScan(kScanLeft) || e.IsScan(kScanRight)) {
      Paint(sh, choice, kButtonAttr);
      const int step = e.IsScan(kScanRight) ? 1 : 3;
      choice = (choice - 1 + step) % 4 + 1;
      Paint(sh, choice, kChosenAttr);
    } else if (!IsExtendedChar(e.key.chChar)) {
      const char key = AsciiUpper(std::string(1, static_cast<char>(e.key.chChar)))[0];
      for (size_t i = 0; i < kButtons.size(); ++i) {
        if (key == kButtons[i].key) answer = static_cast<int>(i) + 1;
      }
    }
  }
  CloseBox(sh, 1);
  return answer;
}

}  // namespace

int OverwritePrompt(Shell& sh, std::string_view target) {
  return AskOverwrite(sh, target, nullptr);
}

int OverwritePrompt(Shell& sh, std::string_view target, std::string_view leadsTo) {
  const std::string text(leadsTo);
  return AskOverwrite(sh, target, &text);
}

int DeleteOneFile(Shell& sh, std::string_view name) {
  System& sys = sh.sys;
  const int rc = sys.DosDelete(name);
  if (rc == kNoError) return rc;
  uint16_t attributes = 0;
  // Only a file marked read-only is asked about: a directory the user may
  // not write refuses the same way, and clearing bits would not help.
  if (rc == kErrorAccessDenied && sys.DosQFileMode(name, attributes) == kNoError &&
      (attributes & kFileReadOnly) != 0) {
    const WindowBox box{2, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Warning"};
    const std::string shown =
        FitName(name, kInnerWidth - kReadOnlyTail.size() - (kReadOnlyCol - 11)) +
        std::string(kReadOnlyTail);
    const int answer = AskYesNo(
        sh, box, {{11, kReadOnlyCol, shown}, {12, kReadOnlyCol, "Do you want to delete the File?"}},
        13, 35, kButtonAttr, kChosenAttr);
    if (answer != kChoiceYes) return rc;
    sys.DosSetFileMode(name, kFileNormal);
    const int again = sys.DosDelete(name);
    // A file that stays must keep the protection it had.
    if (again != kNoError) sys.DosSetFileMode(name, attributes);
    return again;
  }
  const std::string shown = FitName(name, kInnerWidth);
  MessageLine why{13, 24, "File is in use by another process"};
  if (rc != kErrorSharingViolation) why = {13, 37, "Error " + std::to_string(rc)};
  ShowMessage(sh, {2, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Attention"},
              {{11, 34, "Can't delete"}, {12, CentredCol(shown), shown}, why});
  return rc;
}

}  // namespace pdk
