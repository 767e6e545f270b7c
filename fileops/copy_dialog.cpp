#include "fileops/copy_dialog.h"

#include <string>

#include "core/edit_field.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/copy_engine.h"
#include "lib/screen_helpers.h"
#include "platform/system.h"
#include "tools/tree_window.h"

namespace pdk {

namespace {

constexpr int kFieldRow = 12;
constexpr int kFieldCol = 8;
constexpr int kFieldCells = 65;
constexpr int kFieldWidth = 64;
// Row 11 holds this much between the frame edges from column 8.
constexpr size_t kLineWidth = 66;

void BlankField(Shell& sh) {
  const AppState& st = sh.st;
  WriteTextAttr(sh.con, kFieldRow, kFieldCol, std::string(kFieldCells, ' '),
                MakeAttr(st.STROFG, st.STROBG));
}

// "Copy 'REPORT.TXT' to:" or "Copy 3 selected files to:", cut at its front
// when a long name would run past the frame.
std::string WhatLine(CopyMode mode, const PanelState& panel, const std::string& name) {
  const std::string verb = mode == CopyMode::kMove ? "Rename or move" : "Copy";
  if (panel.selectedCount > 0) {
    return verb + " " + std::to_string(panel.selectedCount) + " selected files to:";
  }
  std::string shown = name;
  const size_t room = kLineWidth - verb.size() - 6;
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  return verb + " '" + shown + "' to:";
}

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
    if (target.empty() || target.back() != '\\') target += '\\';
    target += name;
  }
  return target;
}

}  // namespace

void AfterCopyOrMove(Shell& sh, CopyMode mode, int result, std::string_view source) {
  AppState& st = sh.st;
  if (result != kOpNothingDone) {
    PanelState& panel = st.Active();
    std::string landOn(source);
    if (mode == CopyMode::kMove && result == kOpDone && !st.CopiedTo.empty()) {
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
  if (panel.entryCount() == 0) return kOpNothingDone;
  const std::string name = EntryFileName(panel, panel.cursor);
  if (panel.selectedCount == 0 && name.starts_with("..")) return kOpNothingDone;
  st.CopiedTo.clear();

  const bool move = mode == CopyMode::kMove;
  OpenBox(sh, 1, 10, 5, 13, 75, 0, 7, kFrameDouble, move ? "Rename/Move" : "Copy file");
  WriteText(sh.con, 11, kFieldCol, WhatLine(mode, panel, name));
  WriteText(sh.con, 13, 60, " F10 - Tree ");
  BlankField(sh);
  std::string target = ProposedTarget(st, panel, name);
  bool firstKeyReplaces = true;
  bool insertMode = true;
  int exitCode = kFieldEnter;
  for (;;) {
    WriteText(sh.con, kFieldRow, kFieldCol, target.substr(0, kFieldWidth));
    PlaceCursor(sh.con, kFieldRow, kFieldCol);
    EditField(sh, FieldSize::HostPath(kFieldWidth), target, exitCode, firstKeyReplaces, insertMode);
    if (exitCode != kFieldF10) break;
    const std::string chosen = ChooseDirectory(sh);
    if (!chosen.empty()) {
      target = chosen;
      BlankField(sh);
    }
  }
  CloseBox(sh, 1);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  st.CopyTarget = target;

  const PanelState& other = st.Panel(OtherPanel(st));
  // Archive members are extracted or added by the archive panel, not here.
  if (panel.mode == PanelMode::kArchive ||
      (other.mode == PanelMode::kArchive && target == other.path)) {
    return exitCode;
  }
  if (exitCode == kFieldEsc) return kOpNothingDone;
  return ExecuteCopyMove(sh, mode, target);
}

void CopyFilesKey(Shell& sh) {
  const std::string source = CursorFileName(sh.st);
  AfterCopyOrMove(sh, CopyMode::kCopy, CopyMoveDialog(sh, CopyMode::kCopy), source);
}

void MoveFilesKey(Shell& sh) {
  const std::string source = CursorFileName(sh.st);
  AfterCopyOrMove(sh, CopyMode::kMove, CopyMoveDialog(sh, CopyMode::kMove), source);
}

}  // namespace pdk
