/*
 * Makes symbolic and hard links and changes the text of a symbolic link, with the panel dialogs
 * that ask for the names. LinkDialog turns the panel's selection or cursor entry and the edited
 * target into a LinkRequest, MakeLinks works out a link name for each source, and MakeOneLink
 * creates it. AfterLinks then brings the panels up to date from the result code. New entries go in
 * through PutNewEntry and failures go to OpSession::Failed, where an empty answer means another
 * try and a value ends the attempt.
 */
#include "fileops/link_command.h"

#include <optional>
#include <string>
#include <vector>

#include "core/edit_field.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/copy_engine.h"
#include "fileops/file_prompts.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {

// The real path of `name` as the links see it, empty when it cannot be
// told: two names of one entry give the same.
std::string RealPath(System& sys, std::string_view name) {
  // With `name` as both entry and link and the relative form off, the system gives the absolute
  // text. A failure becomes an empty string, which a caller must test for, as two failures would
  // compare equal.
  std::string real;
  return sys.SymbolicLinkText(name, name, false, real) == kNoError ? real : std::string();
}

// Loops until the link is made or an answer ends it; a retry starts again at the facts query, so
// it sees the disk as it is by then. `overwriteAll` belongs to MakeLinks, so what the overwrite
// question stores there carries on to the next source.
int MakeOneLink(const OpContext& cx, OpSession& session, const LinkRequest& request,
                const std::string& source, const std::string& link, bool& overwriteAll) {
  System& sys = cx.sys;
  const bool symbolic = request.kind == LinkKind::kSymbolic;
  const std::string sourceFull = FullName(sys, source);
  const std::string linkFull = FullName(sys, link);
  auto fail = [&](int code, bool canRetry) {
    return session.Failed({.action = OpAction::kLink,
                           .code = code,
                           .path = sourceFull,
                           .target = linkFull,
                           .canRetry = canRetry});
  };
  for (;;) {
    EntryFacts facts;
    int rc = sys.QueryEntryFacts(source, facts);
    // A link put over the entry it is to lead to would lose the entry.
    if (rc == kNoError) {
      // Comparing real paths catches two spellings of one entry: if C:\also leads to C:\src,
      // C:\also\file.txt is C:\src\file.txt. This stands before the overwrite question, since a
      // yes there would replace the entry.
      const std::string real = RealPath(sys, source);
      if (!real.empty() && real == RealPath(sys, link)) rc = kErrorFileExists;
    }
    if (rc != kNoError) {
      if (const std::optional<int> answer = fail(rc, rc != kErrorFileExists)) return *answer;
      continue;
    }
    // Asked only once the source is known to exist. A result other than kDone goes back to
    // MakeLinks unchanged.
    rc = ConfirmOverwrite(cx, session, linkFull, overwriteAll);
    if (rc != kDone) return rc;
    std::string text;
    // The text is worked out for `link`, since a relative way counts from the link's own
    // directory. For a hard link rc still holds kDone here, so the next test relies on kDone and
    // kNoError being equal.
    if (symbolic) rc = sys.SymbolicLinkText(source, link, request.relative, text);
    if (rc == kNoError) {
      // The callback must create the entry under the `name` it is handed, not under `link`:
      // PutNewEntry decides where the new entry is first made.
      rc = PutNewEntry(cx, link, [&](std::string_view name) {
        return symbolic ? sys.MakeLink(text, name) : sys.MakeHardLink(source, name);
      });
    }
    if (rc == kNoError) return kDone;
    // Another file system stays another one.
    if (const std::optional<int> answer = fail(rc, rc != kErrorNotSameDevice)) return *answer;
  }
}

}  // namespace

// A later success does not clear an earlier failure: if the second of three sources is skipped,
// done(0) and done(2) run and kSkipped is returned. Only kCancelAll leaves the remaining sources
// untried.
int MakeLinks(const OpContext& cx, OpSession& session, const LinkRequest& request,
              const std::function<void(size_t)>& done) {
  const std::string target = TrimEnd(request.target);
  if (request.sources.empty() || target.empty()) return kNothingDone;
  uint16_t attributes = 0;
  // Several sources make the target a directory without a look at the disk. For one source a
  // failed query means the target is the link's own name: an existing C:\dst gives
  // C:\dst\file.txt, a new C:\dst\named.lnk stays as it is.
  const bool intoDirectory =
      request.sources.size() > 1 ||
      (cx.sys.DosQFileMode(target, attributes) == kNoError && (attributes & kFileDirectory) != 0);
  bool overwriteAll = false;
  int result = kDone;
  for (size_t k = 0; k < request.sources.size(); ++k) {
    const std::string& source = request.sources[k];
    const std::string link = intoDirectory ? JoinPath(target, LastPart(source)) : target;
    const int rc = MakeOneLink(cx, session, request, source, link, overwriteAll);
    if (rc == kCancelAll) return rc;
    if (rc != kDone) {
      result = rc;
    } else if (done) {
      done(k);
    }
  }
  return result;
}

// Replaces without the overwrite question, as the caller means the old link to go. `text` is
// passed on as given, with no check that it leads anywhere.
int ChangeLinkText(const OpContext& cx, OpSession& session, std::string_view link,
                   std::string_view text) {
  for (;;) {
    const int rc =
        PutNewEntry(cx, link, [&](std::string_view name) { return cx.sys.MakeLink(text, name); });
    if (rc == kNoError) return kDone;
    if (const std::optional<int> answer = session.Failed({.action = OpAction::kLink,
                                                          .code = rc,
                                                          .path = std::string(text),
                                                          .target = FullName(cx.sys, link),
                                                          .canSkip = false})) {
      return *answer;
    }
  }
}

namespace {

constexpr int kFieldRow = 12;
constexpr int kFieldCol = 8;
constexpr int kFieldWidth = 64;
// Rows 11 and 13 hold this many cells between the frame edges from column 8.
constexpr int kLineWidth = 66;

uint8_t FieldAttr(const AppState& st) {
  return MakeAttr(st.STROFG, st.STROBG);
}

// Edits `text` in the dialog's field; returns the field's exit code.
int EditLinkField(Shell& sh, std::string& text, bool& firstKeyReplaces, bool& insertMode) {
  // Clears one cell more than the field, columns 8 to 72, so a longer text from an earlier round
  // leaves nothing behind. The two flags are references, so the editing state outlives a round
  // ended by F10.
  WriteTextAttr(sh.con, kFieldRow, kFieldCol, std::string(kFieldWidth + 1, ' '), FieldAttr(sh.st));
  WriteHostTextFit(sh.con, kFieldRow, kFieldCol, text, kFieldWidth, FieldAttr(sh.st));
  PlaceCursor(sh.con, kFieldRow, kFieldCol);
  int exitCode = kFieldEnter;
  EditField(sh, FieldSize::HostPath(kFieldWidth), text, exitCode, firstKeyReplaces, insertMode);
  return exitCode;
}

// On a symbolic link: its text offered for change.
int EditLinkDialog(Shell& sh, const std::string& name) {
  AppState& st = sh.st;
  std::string text;
  const int read = sh.sys.ReadLink(name, text);
  if (read != kNoError) {
    ShowMessage(sh, "Can't read the link " + name + ": " + ErrorTextWithCode(read));
    return read;
  }
  const std::string old = text;
  OpenBox(sh, 1, 10, 5, 13, 75, 0, 7, kFrameDouble, "Edit symbolic link");
  const int room = kLineWidth - 14;
  WriteHostText(
      sh.con, 11, kFieldCol,
      "The link '" + FitName(name, room, DisplayModeOf(sh.con)) + "' leads to:", MakeAttr(0, 7));
  bool firstKeyReplaces = false;
  bool insertMode = true;
  const int exitCode = EditLinkField(sh, text, firstKeyReplaces, insertMode);
  CloseBox(sh, 1);
  st.TextAttr = FieldAttr(st);
  // An unchanged text counts as nothing done, so the link is not replaced and AfterLinks leaves
  // the panels alone.
  if (exitCode == kFieldEsc || text.empty() || text == old) return kNothingDone;
  OpSession session(ScreenHooks(sh, CopyMode::kCopy));
  return ChangeLinkText({sh.sys, sh.clock}, session, name, text);
}

// "Link 'REPORT.TXT' as:" or "Link 3 selected files into:".
std::string WhatLine(const PanelState& panel, const std::string& name, DisplayMode display) {
  if (panel.selectedCount > 0) {
    return "Link " + std::to_string(panel.selectedCount) + " selected files into:";
  }
  // The fixed words take 6 and 5 cells, which leaves 55 of the 66 for the name.
  return "Link '" + FitName(name, kLineWidth - 11, display) + "' as:";
}

int LinkDialog(Shell& sh, LinkKind kind) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.mode != PanelMode::kList || panel.entryCount() == 0) return kNothingDone;
  const std::string name = EntryFileName(panel, panel.cursor);
  if (panel.selectedCount == 0 && name == "..") return kNothingDone;
  const bool symbolic = kind == LinkKind::kSymbolic;
  if (symbolic && panel.selectedCount == 0 && panel.CursorEntry().link) {
    return EditLinkDialog(sh, name);
  }

  // The other panel's directory, or this one's beside an information panel.
  const PanelState& other = st.Panel(OtherPanel(st));
  std::string target =
      other.mode == PanelMode::kList && !other.path.empty() ? other.path : panel.path;
  // One entry is offered a full link name, such as C:\dst\file.txt; a selection is offered the
  // directory alone.
  if (panel.selectedCount == 0) target = JoinPath(target, name);

  // The symbolic box is a row taller: row 13 tells what the link holds, and the F10 hint sits on
  // the bottom edge in row 14.
  const int bottom = symbolic ? 14 : 13;
  OpenBox(sh, 1, 10, 5, bottom, 75, 0, 7, kFrameDouble, symbolic ? "Symbolic link" : "Hard link");
  const uint8_t boxAttr = MakeAttr(0, 7);
  WriteHostText(sh.con, 11, kFieldCol, WhatLine(panel, name, DisplayModeOf(sh.con)), boxAttr);
  bool relative = true;
  bool firstKeyReplaces = true;
  bool insertMode = true;
  int exitCode = kFieldEnter;
  for (;;) {
    if (symbolic) {
      // F10 switches what the link holds.
      std::string holds = relative ? "The link holds the way from its directory"
                                   : "The link holds the absolute path";
      // Padded to the full line, or switching from the 41-character wording to the 32-character
      // one would leave 9 old characters standing.
      holds.resize(kLineWidth, ' ');
      WriteTextAttr(sh.con, 13, kFieldCol, holds, boxAttr);
      WriteTextAttr(sh.con, 14, 56, relative ? " F10 - Absolute " : " F10 - Relative ", boxAttr);
    }
    exitCode = EditLinkField(sh, target, firstKeyReplaces, insertMode);
    if (exitCode != kFieldF10 || !symbolic) break;
    relative = !relative;
  }
  CloseBox(sh, 1);
  st.TextAttr = FieldAttr(st);
  if (exitCode == kFieldEsc || target.empty()) return kNothingDone;

  LinkRequest request{.kind = kind, .relative = relative, .sources = {}, .target = target};
  // Runs parallel to request.sources: indexes[k] is the panel entry behind source k. It stays
  // empty when the cursor's entry is used.
  std::vector<int> indexes;
  for (int i = 1; panel.selectedCount > 0 && i <= panel.entryCount(); ++i) {
    if ((panel.Entry(i).selected & 1) == 0) continue;
    indexes.push_back(i);
    request.sources.push_back(EntryFileName(panel, i));
  }
  if (request.sources.empty()) request.sources.push_back(name);
  // Only links that were made leave the selection, so skipped and failed entries stay selected for
  // another try. The count and the byte total must change together with the selection bit.
  auto done = [&](size_t k) {
    if (indexes.empty()) return;
    FileEntry& entry = panel.Entry(indexes[k]);
    entry.selected &= ~1;
    --panel.selectedCount;
    panel.selectedBytes -= entry.size;
  };
  OpSession session(ScreenHooks(sh, CopyMode::kCopy));
  return MakeLinks({sh.sys, sh.clock}, session, request, done);
}

// Failures and a cancel refresh the panels too, since some links may have been made before them.
void AfterLinks(Shell& sh, int result) {
  AppState& st = sh.st;
  if (result != kNothingDone) {
    // What is left selected stays so: the panel is drawn from memory when
    // something is, else read again (a link may have been made beside it).
    if (st.Active().selectedCount > 0) {
      DrawPanel(sh, false, st.HomePanel);
      ShowCursorBar(sh);
      ShowSelectionSummary(sh);
    } else {
      ReReadPanelKeepingCursor(sh);
    }
    if (st.Panel(OtherPanel(st)).mode == PanelMode::kList) RedrawOtherPanel(sh);
  }
  sh.con.MouFlushQue(st.MouseHandle);
}

}  // namespace

void SymbolicLinkKey(Shell& sh) {
  AfterLinks(sh, LinkDialog(sh, LinkKind::kSymbolic));
}

void HardLinkKey(Shell& sh) {
  AfterLinks(sh, LinkDialog(sh, LinkKind::kHard));
}

}  // namespace pdk
