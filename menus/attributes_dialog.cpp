#include "menus/attributes_dialog.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/cursor_moves.h"
#include "core/directory_scan.h"
#include "core/modal_input.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kTop = 2;
constexpr int kLeft = 10;
constexpr int kBottom = 12;
constexpr int kRight = 55;
constexpr int kBoxCol = 17;
constexpr int kMarkCol = 18;
constexpr int kButtonRow = 11;
constexpr int kSetCol = 15;
constexpr int kSetWidth = 5;
constexpr int kCancelCol = 23;
constexpr int kCancelWidth = 8;
constexpr int kBoxClickTo = 29;
constexpr int kNameRow = 4;
// The "Files" title of the menu bar, marked while the dialog is open.
constexpr int kFilesTitleCol = 12;
constexpr int kFilesTitleWidth = 7;

// The check boxes in focus order: their label and their bit.
struct CheckBox {
  const char* label;
  uint16_t bit;
};
constexpr std::array<CheckBox, 4> kBoxes = {{
    {"[ ] Hidden", kFileHidden},
    {"[ ] System", kFileSystem},
    {"[ ] Read only", kFileReadOnly},
    {"[ ] Archiv", kFileArchived},
}};

int BoxRow(int focus) {
  return 5 + focus;
}

// The entry's name as one row of the window shows it: whole when it fits
// between the frame edges, else its end after "...", which tells names
// apart; placed left of the middle as the window is laid out, but never
// over the frame.
void WriteName(Console& con, const std::string& name) {
  constexpr int kInside = kRight - kLeft - 1;
  const std::string shown = FitName(name, kInside, DisplayModeOf(con));
  const int len = DisplayCells(shown, DisplayModeOf(con));
  const int col = std::clamp(23 - len / 2, kLeft + 1, kRight - len);
  WriteHostText(con, kNameRow, col, shown, kYellowOnWhite);
}

class Dialog {
 public:
  Dialog(Shell& sh, uint16_t attributes) : sh_(sh), attributes_(attributes) {}

  void Open(const std::string& name) {
    Console& con = sh_.con;
    PaintAttr(con, 1, kFilesTitleCol, kFilesTitleWidth, kWhiteOnBlack);
    OpenBox(sh_, 1, kTop, kLeft, kBottom, kRight, 0, 7, kFrameSingle, "Attributes");
    WriteText(con, 3, 13, "Change attributes of");
    WriteName(con, name);
    for (int focus = kFocusHidden; focus <= kFocusArchive; ++focus) {
      WriteText(con, BoxRow(focus), kBoxCol, kBoxes[static_cast<size_t>(focus - 1)].label);
      DrawMark(focus);
    }
    WriteText(con, kButtonRow, kSetCol, "<Set>   <Cancel>");
    Focus(kFocusHidden);
  }

  // Runs until Esc or Enter; kAttributesNone or the focus of the Enter.
  int Run() {
    for (;;) {
      const ModalEvent e = ReadModalEvent(sh_);
      if (e.IsLeftClick()) {
        if (e.row >= BoxRow(kFocusHidden) && e.row <= BoxRow(kFocusArchive) && e.col >= kBoxCol &&
            e.col <= kBoxClickTo) {
          Focus(e.row - 5);
          Space();
        } else if (e.IsLeftClickIn(kButtonRow, kSetCol, kSetCol + kSetWidth - 1)) {
          Focus(kFocusSet);
          return Enter();
        } else if (e.IsLeftClickIn(kButtonRow, kCancelCol, kCancelCol + kCancelWidth - 1)) {
          Focus(kFocusCancel);
          return Enter();
        }
        continue;
      }
      if (!e.IsKey() || e.pasted) continue;
      if (e.IsChar(kCharEsc)) return kAttributesNone;
      if (e.IsChar(kCharEnter)) return Enter();
      if (e.IsChar(kCharSpace)) {
        if (focus_ >= kFocusSet && !refused_) return Enter();
        if (focus_ >= kFocusSet) {
          refused_ = false;
        } else {
          Space();
        }
      } else if (IsExtendedChar(e.key.chChar) && (e.IsScan(kScanUp) || e.IsScan(kScanDown))) {
        const int step = e.IsScan(kScanDown) ? 1 : kFocusCancel - 1;
        Focus((focus_ - 1 + step) % kFocusCancel + 1);
      }
    }
  }

  void Close() {
    AppState& st = sh_.st;
    VioCursorInfo hidden = st.SavedCursor;
    hidden.attr = kCursorHidden;
    sh_.con.VioSetCurType(hidden);
    PaintAttr(sh_.con, 1, kFilesTitleCol, kFilesTitleWidth, MakeAttr(st.STROFG, st.STROBG));
    CloseBox(sh_, 1);
    st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  }

  uint16_t attributes() const { return attributes_; }

 private:
  bool IsDirectory() const { return (attributes_ & kFileDirectory) != 0; }

  void DrawMark(int focus) {
    const bool set = (attributes_ & kBoxes[static_cast<size_t>(focus - 1)].bit) != 0;
    WriteText(sh_.con, BoxRow(focus), kMarkCol, set ? "x" : " ");
  }

  void Focus(int focus) {
    AppState& st = sh_.st;
    focus_ = focus;
    VioCursorInfo cursor = st.SavedCursor;
    if (focus <= kFocusArchive) {
      PlaceCursor(sh_.con, BoxRow(focus), kMarkCol);
    } else {
      cursor.attr = kCursorHidden;
    }
    sh_.con.VioSetCurType(cursor);
    PaintAttr(sh_.con, kButtonRow, kSetCol, kSetWidth,
              focus == kFocusSet ? st.HighlightAttr : kBlackOnWhite);
    PaintAttr(sh_.con, kButtonRow, kCancelCol, kCancelWidth,
              focus == kFocusCancel ? st.HighlightAttr : kBlackOnWhite);
  }

  // Space on a check box: toggles its bit, except System and Archiv of a
  // directory, which the file system does not keep for one; that refusal
  // also swallows the next Space on a button.
  void Space() {
    if (IsDirectory() && (focus_ == kFocusSystem || focus_ == kFocusArchive)) {
      refused_ = true;
      return;
    }
    attributes_ ^= kBoxes[static_cast<size_t>(focus_ - 1)].bit;
    DrawMark(focus_);
  }

  int Enter() const { return focus_ == kFocusCancel ? kAttributesNone : focus_; }

  Shell& sh_;
  uint16_t attributes_;
  int focus_ = kFocusHidden;
  bool refused_ = false;
};

}  // namespace

int AttributesDialog(Shell& sh) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.cursor < 1 || panel.cursor > panel.entryCount()) return kAttributesNone;
  const std::string name = EntryFileName(panel, panel.cursor);
  uint16_t before = panel.CursorEntry().attributes;
  uint16_t read = 0;
  if (sh.sys.DosQFileMode(name, read) == kNoError) before = read;

  Dialog dialog(sh, before);
  dialog.Open(name);
  const int result = dialog.Run();
  dialog.Close();
  if (result == kAttributesNone) return result;

  const uint16_t wanted = dialog.attributes();
  const int rc = sh.sys.DosSetFileMode(name, wanted & ~kFileDirectory);
  st.LastResult = rc;
  // A refusal may still have applied a part (the permission bits on a
  // file system without extended attributes): the entry shows what the
  // file system kept.
  uint16_t now = rc == kNoError ? wanted : before;
  if (sh.sys.DosQFileMode(name, read) == kNoError) now = read;
  if (rc != kNoError) {
    ShowMessage(sh, "Can't set the attributes of " + name + ": " + ErrorTextWithCode(rc));
  }
  FileEntry& entry = panel.CursorEntry();
  if (now != entry.attributes) {
    entry.attributes = now;
    ResortEntries(panel, st.SortDescending);
  }
  return result;
}

bool AttributesKeyApplies(Shell& sh) {
  const PanelState& p = sh.st.Active();
  if (p.cursor < 1 || p.cursor > p.entryCount()) return false;
  const std::string name = EntryFileName(p, p.cursor);
  return !name.empty() && name[0] != '.';
}

void AttributesKey(Shell& sh) {
  // A change may sort the entry elsewhere: the cursor goes with it.
  const std::string name = CursorFileName(sh.st);
  if (AttributesDialog(sh) > 0) FollowEntry(sh, name);
  sh.st.KeyScan = 0;
}

}  // namespace pdk
