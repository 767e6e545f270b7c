/*
 * Runs a boxed one-line dialog for a directory name and creates the directory, asking through an
 * operation session after each failure. The box stays open under that question and is closed on
 * every way out. The key handler re-reads the panel only after a success.
 */
#include "fileops/make_directory.h"

#include <string>

#include "core/app_state.h"
#include "core/command_run.h"
#include "core/directory_scan.h"
#include "core/edit_field.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "lib/screen_helpers.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kFieldRow = 12;
constexpr int kFieldCol = 8;
constexpr int kFieldWidth = 64;

}  // namespace

int MakeDirectoryDialog(Shell& sh, std::string& newName) {
  AppState& st = sh.st;
  OpenBox(sh, 1, 10, 5, 13, 75, 0, 7, kFrameDouble, "Make directory");
  WriteText(sh.con, 11, 8, "Create the directory");
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  WriteTextAttr(sh.con, kFieldRow, kFieldCol, std::string(kFieldWidth + 1, ' '), st.TextAttr);
  PlaceCursor(sh.con, kFieldRow, kFieldCol);
  std::string text;
  int exitCode = kFieldEsc;
  bool firstKeyReplaces = false;
  bool insertMode = false;
  EditField(sh, FieldSize::HostPath(kFieldWidth), text, exitCode, firstKeyReplaces, insertMode);
  // Stays 1 after Esc or an empty name, so the key handler cannot take it for success.
  int result = 1;
  // F10 ends the field as Enter does.
  if (!text.empty() && exitCode != kFieldEsc) {
    // Kept as typed: the panel's cursor looks for the exact name first.
    newName = text;
    OpSession session(ScreenHooks(sh, CopyMode::kCopy));
    while ((result = sh.sys.DosMkDir(text)) != kNoError) {
      // One name, nothing to skip to: Retry or Cancel.
      if (session.Failed({.action = OpAction::kMakeDirectory,
                          .code = result,
                          .path = FullName(sh.sys, text),
                          .canSkip = false})) {
        // An answer from Failed, kCancelAll included, only ends the loop: `result` still holds the
        // DosMkDir code, and that is what the caller gets.
        break;
      }
    }
  }
  CloseBox(sh, 1);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  return result;
}

void MakeDirectoryKey(Shell& sh) {
  AppState& st = sh.st;
  std::string name;
  if (MakeDirectoryDialog(sh, name) == kDone) {
    ReReadPanelOn(sh, NameInActiveDirectory(sh, name));
  }
  // Runs after a cancelled dialog too.
  sh.con.MouFlushQue(st.MouseHandle);
}

}  // namespace pdk
