/*
 * Asks where to copy or move the active panel's files, has the copy engine do it, and brings the
 * panels up to date. A key handler notes the cursor's name, CopyMoveDialog edits a proposed
 * target, and ExecuteCopyMove turns the panel into a request for CopyEntries. Progress comes back
 * through a callback that unmarks entries and, for a move, drops them from the list.
 * AfterCopyOrMove then rereads the panel, choosing the cursor's place from st.CopiedTo, so it must
 * run after the dialog.
 */
#include "fileops/copy_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/edit_field.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/copy_engine.h"
#include "fileops/file_prompts.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "platform/system.h"
#include "tools/tree_window.h"

namespace pdk {

namespace {

constexpr int kFieldRow = 12;
constexpr int kFieldCol = 8;
constexpr int kFieldCells = 65;
constexpr int kFieldWidth = 64;
// Row 11 holds this many cells between the frame edges from column 8.
constexpr int kLineWidth = 66;

// Clears columns 8 to 72, one cell more than the 64 the target is drawn in.
void BlankField(Shell& sh) {
  const AppState& st = sh.st;
  WriteTextAttr(sh.con, kFieldRow, kFieldCol, std::string(kFieldCells, ' '),
                MakeAttr(st.STROFG, st.STROBG));
}

// "Copy 'REPORT.TXT' to:" or "Copy 3 selected files to:", the name cut at
// its front when it would run past the frame as `mode` shows it.
std::string WhatLine(CopyMode mode, const PanelState& panel, const std::string& name,
                     DisplayMode display) {
  const std::string verb = mode == CopyMode::kMove ? "Rename or move" : "Copy";
  if (panel.selectedCount > 0) {
    return verb + " " + std::to_string(panel.selectedCount) + " selected files to:";
  }
  // For "Copy" the name gets 66 - 4 - 6 = 56 cells; with the quotes and " to:" the line ends at
  // most in column 74, just inside the frame edge at 75.
  const int room = kLineWidth - static_cast<int>(verb.size()) - 6;
  return verb + " '" + FitName(name, room, display) + "' to:";
}

// With the other panel at C:\B and the cursor on the file A.TXT, proposes that path joined with
// the name. A selection, a directory under the cursor or an archive on either side gives the path
// alone. An info panel has no directory to offer, so the bare name, or nothing, is proposed.
std::string ProposedTarget(const AppState& st, const PanelState& panel, const std::string& name) {
  const PanelState& other = st.Panel(OtherPanel(st));
  const bool nothingSelected = panel.selectedCount == 0;
  if (other.mode == PanelMode::kInfo) {
    return nothingSelected && panel.mode != PanelMode::kArchive ? name : std::string();
  }
  std::string target = other.path;
  const bool onFile =
      panel.entryCount() > 0 && (panel.CursorEntry().attributes & kFileDirectory) == 0;
  if (nothingSelected && onFile && panel.mode != PanelMode::kArchive &&
      other.mode != PanelMode::kArchive) {
    // A panel that has listed nothing yet proposes the root.
    target = JoinPath(target.empty() ? "\\" : target, name);
  }
  return target;
}

// The entries that have left the panel go from its list, and the cursor
// stays at the end of the list instead of going back to its top.
void DropEntries(PanelState& panel, const std::vector<int>& gone) {
  // `gone` holds ascending 1-based indexes. Erasing from the back keeps the remaining ones valid:
  // for 2 and 5, removing 2 first would shift 5 to 4.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    panel.entries.erase(panel.entries.begin() + (*it - 1));
  }
  const int n = static_cast<int>(gone.size());
  panel.visibleLines = std::max(0, panel.visibleLines - n);
  if (panel.cursor > panel.entryCount()) {
    // The row moves up as far as the cursor does: with 10 entries, the cursor on 10 and 3 gone,
    // both drop by 3. An emptied list leaves the cursor at 1, so callers check entryCount() before
    // using it.
    panel.cursorRow -= panel.cursor - std::max(panel.entryCount(), 1);
    panel.cursor = std::max(panel.entryCount(), 1);
  }
}

CopyEntry EntryOf(const PanelState& panel, int index) {
  const FileEntry& e = panel.Entry(index);
  return {.name = EntryFileName(panel, index),
          .directory = (e.attributes & kFileDirectory) != 0,
          .link = e.link};
}

}  // namespace

int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target) {
  return ExecuteCopyMove(sh, mode, target, ScreenHooks(sh, mode), true);
}

int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target, OpHooks hooks,
                    bool countTotals) {
  PanelState& panel = sh.st.Active();
  if (target.empty() || panel.entryCount() == 0) return kNothingDone;
  CopyRequest request{.mode = mode,
                      .target = std::string(target),
                      .cursor = EntryOf(panel, panel.cursor),
                      .drive = DriveLetter(panel.drive)};
  // Runs parallel to request.selected, so position k in one is the same entry in the other.
  std::vector<int> indexes;  // of the selected entries in the list
  for (int i = 1; panel.selectedCount > 0 && i <= panel.entryCount(); ++i) {
    if ((panel.Entry(i).selected & 1) == 0) continue;
    indexes.push_back(i);
    request.selected.push_back(EntryOf(panel, i));
  }
  // Only a bare name can mean a directory listed in this panel; a separator or a colon makes it a
  // path.
  if (!HasSeparator(target) && target.find(':') == std::string_view::npos) {
    for (int i = 1; i <= panel.entryCount(); ++i) {
      if ((panel.Entry(i).attributes & kFileDirectory) != 0 && EntryFileName(panel, i) == target) {
        request.targetIsListedDirectory = true;
        break;
      }
    }
  }
  std::vector<int> gone;
  // Takes the position k of an entry in the request, or stands for the cursor's entry when nothing
  // is selected. Entries not reported here keep their mark. Moved ones are only noted, because
  // erasing them now would shift the indexes still to come.
  auto done = [&](size_t k) {
    if (indexes.empty()) {
      if (mode == CopyMode::kMove) gone.push_back(panel.cursor);
      return;
    }
    FileEntry& entry = panel.Entry(indexes[k]);
    entry.selected &= ~1;
    --panel.selectedCount;
    panel.selectedBytes -= entry.size;
    if (mode == CopyMode::kMove) gone.push_back(indexes[k]);
  };
  OpSession session(std::move(hooks));
  session.countTotals = countTotals;
  const int rc = CopyEntries({sh.sys, sh.clock}, session, request, done, sh.st.CopiedTo);
  // Runs whatever `rc` is, so entries moved before a failure or a stop leave the list too.
  DropEntries(panel, gone);
  return rc;
}

void AfterCopyOrMove(Shell& sh, CopyMode mode, int result, std::string_view source) {
  AppState& st = sh.st;
  if (result != kNothingDone) {
    PanelState& panel = st.Active();
    std::string landOn(source);
    // After a finished move the old name is gone, so the cursor goes to the new one if it lies in
    // the active directory. Otherwise `source` is looked for, or the cursor keeps its place when
    // the name is empty.
    if (mode == CopyMode::kMove && result == kDone && !st.CopiedTo.empty()) {
      landOn = NameInActiveDirectory(sh, st.CopiedTo);
    }
    if (landOn.empty()) {
      ReReadPanelKeepingCursor(sh);
    } else {
      ReReadPanelOn(sh, landOn);
    }
    ShowSelectionSummary(sh);
    if (panel.selectedCount == 0) ShowStatusName(sh);
    if (st.Panel(OtherPanel(st)).mode == PanelMode::kList) RedrawOtherPanel(sh);
  }
  sh.con.MouFlushQue(st.MouseHandle);
}

int CopyMoveDialog(Shell& sh, CopyMode mode) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.entryCount() == 0) return kNothingDone;
  const std::string name = EntryFileName(panel, panel.cursor);
  // Without a selection the cursor's entry would be the source, and the parent directory can't be
  // one. With a selection the cursor's name doesn't matter.
  if (panel.selectedCount == 0 && name.starts_with("..")) return kNothingDone;
  // A path left from an earlier run would send the cursor to the wrong name in AfterCopyOrMove.
  st.CopiedTo.clear();

  const bool move = mode == CopyMode::kMove;
  OpenBox(sh, 1, 10, 5, 13, 75, 0, 7, kFrameDouble, move ? "Rename/Move" : "Copy file");
  const uint8_t boxAttr = MakeAttr(0, 7);
  WriteHostText(sh.con, 11, kFieldCol, WhatLine(mode, panel, name, DisplayModeOf(sh.con)), boxAttr);
  WriteText(sh.con, 13, 60, " F10 - Tree ");
  BlankField(sh);
  std::string target = ProposedTarget(st, panel, name);
  // Declared outside the loop, so a trip to the tree and back doesn't set these to true again.
  bool firstKeyReplaces = true;
  bool insertMode = true;
  int exitCode = kFieldEnter;
  for (;;) {
    WriteHostTextFit(sh.con, kFieldRow, kFieldCol, target, kFieldWidth,
                     MakeAttr(st.STROFG, st.STROBG));
    PlaceCursor(sh.con, kFieldRow, kFieldCol);
    EditField(sh, FieldSize::HostPath(kFieldWidth), target, exitCode, firstKeyReplaces, insertMode);
    if (exitCode != kFieldF10) break;
    const std::string chosen = ChooseDirectory(sh);
    // Leaving the tree without a choice keeps the text typed so far. A chosen path may be shorter
    // than the old text, hence the blanking.
    if (!chosen.empty()) {
      target = chosen;
      BlankField(sh);
    }
  }
  CloseBox(sh, 1);
  // CloseBox puts back the cells but not the text colour, which OpenBox had set to the frame's.
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  st.CopyTarget = target;

  const PanelState& other = st.Panel(OtherPanel(st));
  // Archive members are extracted or added by the archive panel, not here.
  if (panel.mode == PanelMode::kArchive ||
      (other.mode == PanelMode::kArchive && target == other.path)) {
    return exitCode;
  }
  if (exitCode == kFieldEsc) return kNothingDone;
  return ExecuteCopyMove(sh, mode, target);
}

void CopyFilesKey(Shell& sh) {
  // Read before the dialog runs, since a move can take the entry off the list and leave the cursor
  // on another one.
  const std::string source = CursorFileName(sh.st);
  AfterCopyOrMove(sh, CopyMode::kCopy, CopyMoveDialog(sh, CopyMode::kCopy), source);
}

void MoveFilesKey(Shell& sh) {
  const std::string source = CursorFileName(sh.st);
  AfterCopyOrMove(sh, CopyMode::kMove, CopyMoveDialog(sh, CopyMode::kMove), source);
}

}  // namespace pdk
