#include "fileops/delete_command.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/cursor_moves.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "fileops/tree_walk.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kWhite = 15;
constexpr int kRed = 4;
constexpr int kInnerWidth = 59;  // between the frame edges of columns 10 and 70
constexpr int kCentre = 40;
constexpr int kNameCol = 39;  // the name on the "Deleting" line
constexpr int kNameWidth = 70 - kNameCol;
constexpr std::string_view kReadOnlyTail = " is marked 'read only'";

// True when the directory `name` still holds entries, so that a refusal
// with 5 is told as what it is.
bool HoldsEntries(System& sys, std::string_view name) {
  HDir dir = kHdirCreate;
  std::vector<FoundName> names;
  if (sys.DosFindNames(JoinPath(name, "*.*"), dir, kFindAll, names) != kNoError) return false;
  sys.DosFindClose(dir);
  for (const FoundName& n : names) {
    if (n.name != "." && n.name != "..") return true;
  }
  return false;
}

// The entries of one run of the command and what is left of the list.
class EntryDeleter {
 public:
  EntryDeleter(Shell& sh, OpSession& session)
      : sh_(sh),
        cx_{sh.sys, sh.clock},
        session_(session),
        remaining_(sh.st.Active().entryCount()) {}

  // Deletes entry `index` of the active panel. Returns 0 when it is gone,
  // kNothingDone when the user kept it, kCancelAll when the user ended
  // the command, else a failure (already asked about).
  int Step(int index);

 private:
  int DeleteDirectory(const std::string& name);
  int DeleteFile(const FileEntry& entry, const std::string& name);
  // The entry has left the list: the cursor stays inside what remains.
  void Removed();

  Shell& sh_;
  OpContext cx_;
  OpSession& session_;
  int remaining_;
};

int EntryDeleter::Step(int index) {
  const FileEntry& entry = sh_.st.Active().Entry(index);
  const std::string name = EntryFileName(sh_.st.Active(), index);
  // A link is deleted itself, whatever it leads to.
  const bool directory = (entry.attributes & kFileDirectory) != 0 && !entry.link;
  const int rc = directory ? DeleteDirectory(name) : DeleteFile(entry, name);
  if (rc == kDone) Removed();
  return rc;
}

int EntryDeleter::DeleteDirectory(const std::string& name) {
  for (;;) {
    const int rc = DeleteDirectoryTree(cx_, session_, name);
    if (rc <= kDone) return rc;
    const std::optional<int> answer = session_.Failed(
        {.action = OpAction::kRemoveDirectory,
         .code = rc,
         .path = FullName(sh_.sys, name),
         .stillHoldsEntries = rc == kErrorAccessDenied && HoldsEntries(sh_.sys, name)});
    if (answer) return *answer;
  }
}

int EntryDeleter::DeleteFile(const FileEntry& entry, const std::string& name) {
  System& sys = sh_.sys;
  uint16_t attributes = 0;
  // The panel's word may be out of date: only a file that is read-only now
  // is asked about here (DeleteOneFile asks for one that became so).
  if ((entry.attributes & kFileReadOnly) == 0 || entry.link ||
      sys.DosQFileMode(name, attributes) != kNoError || (attributes & kFileReadOnly) == 0) {
    return DeleteOneFile(cx_, session_, name);
  }
  constexpr int kCol = 25;
  constexpr int kRoom = kInnerWidth - static_cast<int>(kReadOnlyTail.size()) - (kCol - 11);
  const std::string shown =
      FitName(name, kRoom, DisplayModeOf(sh_.con)) + std::string(kReadOnlyTail);
  const int answer = AskYesNo(sh_, {2, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Attention"},
                              {{11, kCol, shown}, {12, kCol, "Do you want to delete the File?"}},
                              13, 35, kBrightWhiteOnRed, kBrightWhiteOnCyan);
  if (answer != kChoiceYes) return kNothingDone;
  sys.DosSetFileMode(name, static_cast<uint16_t>(attributes & ~kFileReadOnly));
  const int rc = DeleteOneFile(cx_, session_, name);
  // A file that stays keeps the protection it had.
  if (rc != kNoError) sys.DosSetFileMode(name, attributes);
  return rc;
}

void EntryDeleter::Removed() {
  PanelState& p = sh_.st.Active();
  --remaining_;
  if (p.cursor > remaining_ && remaining_ >= 1) {
    p.cursor = remaining_;
    --p.cursorRow;
  }
}

void CloseDeleteWindow(Shell& sh) {
  CloseBox(sh, 1);
  sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
}

}  // namespace

int DeleteCommand(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (!HasEntries(p)) return kNothingDone;
  const std::string name = EntryFileName(p, p.cursor);
  const bool selection = p.selectedCount > 0;
  if (!selection && name == "..") return kNothingDone;

  OpenBox(sh, 1, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Delete");
  WriteText(sh.con, 11, 30, "Do you want to delete");
  if (selection) {
    WriteText(sh.con, 12, 31, " " + std::to_string(p.selectedCount) + " selected files?");
  } else {
    const std::string shown = FitName(name, kInnerWidth - 1, DisplayModeOf(sh.con)) + "?";
    WriteHostText(sh.con, 12, CentredColumn(sh.con, kCentre, shown), shown, MakeAttr(kWhite, kRed));
  }
  WriteText(sh.con, 13, 36, "Yes   No");
  if (YesNoChoice(sh, kBrightWhiteOnRed, kBlackOnCyan, 13, 35) != kChoiceYes) {
    CloseDeleteWindow(sh);
    return kNothingDone;
  }

  OpSession session(ScreenHooks(sh, CopyMode::kDelete));
  EntryDeleter deleter(sh, session);
  if (!selection) {
    const int rc = deleter.Step(p.cursor);
    CloseDeleteWindow(sh);
    return rc > 0 || rc == kSkipped ? rc : kDone;
  }
  WriteTextAttr(sh.con, 13, 30, "Deleting" + std::string(10, ' '), kBrightWhiteOnRed);
  const int count = p.entryCount();
  for (int i = 1; i <= count; ++i) {
    if (session.Cancelled()) break;
    if ((p.Entry(i).selected & 1) == 0) continue;
    WriteHostTextFit(sh.con, 13, kNameCol,
                     FitName(EntryFileName(p, i), kNameWidth, DisplayModeOf(sh.con)), kNameWidth,
                     MakeAttr(kWhite, kRed));
    sh.con.Flush();
    if (deleter.Step(i) == kCancelAll) break;
  }
  CloseDeleteWindow(sh);
  return kDone;
}

void DeleteKey(Shell& sh) {
  if (DeleteCommand(sh) != kDone) return;
  DrawPanel(sh, true, sh.st.HomePanel);
  ShowCursorBar(sh);
  RefreshInfoPanel(sh, false);
}

}  // namespace pdk
