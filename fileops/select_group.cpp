/*
 * A keypad key opens a dialog whose pattern is run over the active panel's entries in memory,
 * marking or unmarking the files it matches. SelectGroupKeyApplies must have accepted the key
 * before SelectGroupKey runs, since any character but "+" there means unselect. SelectGroup closes
 * its box before returning, and only then is the panel redrawn.
 */
#include "fileops/select_group.h"

#include "core/cursor_moves.h"
#include "core/directory_scan.h"
#include "core/edit_field.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/screen_helpers.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kPatternWidth = 12;
constexpr int kPatternRow = 12;
constexpr int kPatternCol = 34;

}  // namespace

void ApplyGroup(PanelState& panel, const GroupPattern& pattern, bool select) {
  for (int i = 1; i <= panel.entryCount(); ++i) {
    FileEntry& e = panel.Entry(i);
    if (e.attributes & kFileDirectory) continue;
    if (!pattern.Matches(EntryFileName(panel, i))) continue;
    // Only a real change of bit 0 moves the totals, so repeating a pattern counts nothing twice;
    // the other bits of `selected` stay.
    const bool selected = (e.selected & 1) != 0;
    if (select && !selected) {
      e.selected |= 1;
      ++panel.selectedCount;
      panel.selectedBytes += e.size;
    } else if (!select && selected) {
      e.selected &= ~1;
      --panel.selectedCount;
      panel.selectedBytes -= e.size;
    }
  }
}

int SelectGroup(Shell& sh, bool select) {
  AppState& st = sh.st;
  OpenBox(sh, 1, 10, 29, 13, 50, 0, 7, kFrameDouble, select ? "Select" : "UnSelect");
  WriteText(sh.con, 11, select ? 34 : 33, select ? "select files" : "unselect files");
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  std::string pattern = "*.*";
  // The three characters of "*.*" and nine spaces fill the field's 12 columns.
  WriteTextAttr(sh.con, kPatternRow, kPatternCol, pattern + std::string(9, ' '), st.TextAttr);
  PlaceCursor(sh.con, kPatternRow, kPatternCol);
  int exitCode = kFieldEnter;
  bool firstKeyReplaces = true;
  bool insertMode = false;
  EditField(sh, FieldSize::Fixed(kPatternWidth), pattern, exitCode, firstKeyReplaces, insertMode);
  int result = kNothingDone;
  // A pattern that matches no file still gives kDone, so the caller redraws.
  if (exitCode != kFieldEsc && !pattern.empty()) {
    result = kDone;
    ApplyGroup(st.Active(), GroupPattern(pattern), select);
  }
  CloseBox(sh, 1);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  return result;
}

bool SelectGroupKeyApplies(Shell& sh) {
  const AppState& st = sh.st;
  return (st.KeyScan == kScanPadPlus && st.KeyChar == '+') ||
         (st.KeyScan == kScanPadMinus && st.KeyChar == '-');
}

void SelectGroupKey(Shell& sh) {
  AppState& st = sh.st;
  if (SelectGroup(sh, st.KeyChar == '+') != kNothingDone) {
    RedrawFromMemory(sh);
    // With nothing left selected the status line names the entry again.
    if (st.Active().selectedCount > 0) {
      ShowSelectionSummary(sh);
    } else {
      ShowStatusName(sh);
    }
  }
  // Cleared after Esc too, so the sign does not end up on the command line.
  st.KeyChar = kCharNone;
}

}  // namespace pdk
