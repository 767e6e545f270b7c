#include "fileops/delete_command.h"

#include <cstdint>
#include <optional>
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
#include "platform/host_path.h"
#include "platform/system.h"
#include "platform/trash_can.h"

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

// What a run does with each entry.
enum class EntryWork { kDelete, kTrash, kRestore };

// The entries of one run of the command and what is left of the list. In
// a trash's files directory (`inTrash`) an entry deleted takes its
// .trashinfo with it.
class EntryDeleter {
 public:
  EntryDeleter(Shell& sh, OpSession& session, EntryWork work, bool inTrash)
      : sh_(sh),
        cx_{sh.sys, sh.clock},
        session_(session),
        work_(work),
        inTrash_(inTrash),
        remaining_(sh.st.Active().entryCount()) {}

  // Deletes, trashes or restores entry `index` of the active panel.
  // Returns 0 when it is gone,
  // kNothingDone when the user kept it, kCancelAll when the user ended
  // the command, else a failure (already asked about).
  int Step(int index);

 private:
  int DeleteDirectory(const std::string& name);
  int MoveToTrashBin(const std::string& name);
  int Restore(const std::string& name);
  int DeleteFile(const FileEntry& entry, const std::string& name);
  // A file's delete ended with `rc`: the whole command hears of it.
  int Deleted(const std::string& name, const FileEntry& entry, int rc);
  // The entry has left the list: the cursor stays inside what remains.
  void Removed();

  Shell& sh_;
  OpContext cx_;
  OpSession& session_;
  EntryWork work_;
  bool inTrash_;
  int remaining_;
};

int EntryDeleter::Step(int index) {
  const FileEntry& entry = sh_.st.Active().Entry(index);
  const std::string name = EntryFileName(sh_.st.Active(), index);
  // A link is deleted itself, whatever it leads to.
  const bool directory = (entry.attributes & kFileDirectory) != 0 && !entry.link;
  int rc = 0;
  if (work_ == EntryWork::kTrash) {
    rc = MoveToTrashBin(name);
  } else if (work_ == EntryWork::kRestore) {
    rc = Restore(name);
  } else {
    rc = directory ? DeleteDirectory(name) : DeleteFile(entry, name);
    if (rc == kDone && inTrash_) ForgetTrashed(sh_.sys, name);
  }
  if (rc == kDone) Removed();
  return rc;
}

// One rename, never a walk: what cannot go stays where it is, and the
// error question says why.
int EntryDeleter::MoveToTrashBin(const std::string& name) {
  for (;;) {
    const int rc = MoveToTrash(sh_.sys, name);
    if (rc == kNoError) return kDone;
    const std::optional<int> answer =
        session_.Failed({.action = OpAction::kTrash, .code = rc, .path = FullName(sh_.sys, name)});
    if (answer) return *answer;
  }
}

// The entry goes back under its original path. A name there is asked
// about; a directory in the way is deleted (as F8 deletes) once the user
// said to overwrite it.
int EntryDeleter::Restore(const std::string& name) {
  TrashedEntry entry;
  bool replace = false;
  for (;;) {
    int rc = ReadTrashedEntry(sh_.sys, name, entry);
    if (rc == kNoError) rc = RestoreTrashed(entry, replace);
    if (rc == kNoError) return kDone;
    const std::string original = HostTextToProgram(entry.original);
    if (rc == kErrorFileExists && !replace) {
      const int answer = session_.ConfirmOverwrite(original);
      if (answer == kOverwriteCancel) return kCancelAll;
      if (answer == kOverwriteSkip) return kNothingDone;
      bool directory = false;
      std::string dos;
      if (OriginalTaken(entry, directory) && directory) {
        rc = sh_.sys.HostPathToDos(entry.original, dos);
        if (rc == kNoError) rc = DeleteDirectoryTree(cx_, session_, dos);
        if (rc == kCancelAll || rc == kSkipped) return rc;
      } else {
        rc = kNoError;
      }
      replace = true;
      if (rc == kNoError) continue;
    }
    const std::optional<int> answer = session_.Failed({.action = OpAction::kRestore,
                                                       .code = rc,
                                                       .path = FullName(sh_.sys, name),
                                                       .target = original});
    if (answer) return *answer;
  }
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
    return Deleted(name, entry, DeleteOneFile(cx_, session_, name));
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
  return Deleted(name, entry, rc);
}

int EntryDeleter::Deleted(const std::string& name, const FileEntry& entry, int rc) {
  if (rc == kDone && session_.HasWhole()) {
    session_.FileDone(entry.link ? 0 : entry.size);
    session_.Progress({.source = name});
  }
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

int RunOverEntries(Shell& sh, OpSession& session, EntryDeleter& deleter, std::string_view doing);

}  // namespace

int DeleteCommand(Shell& sh, DeleteWay way) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (!HasEntries(p)) return kNothingDone;
  const std::string name = EntryFileName(p, p.cursor);
  const bool selection = p.selectedCount > 0;
  if (!selection && name == "..") return kNothingDone;
  // What is in the trash already is deleted for good.
  const bool inTrash = p.mode == PanelMode::kList && p.trashFiles;
  const bool toTrash = way == DeleteWay::kAsSet && st.TrashOnDelete && !inTrash;

  if (toTrash) {
    OpenBox(sh, 1, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Trash");
    WriteText(sh.con, 11, 34, "Move to trash");
  } else {
    OpenBox(sh, 1, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Delete");
    WriteText(sh.con, 11, 30, "Do you want to delete");
  }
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

  OpSession session(toTrash ? ScreenHooks(sh, CopyMode::kDelete) : DeleteHooks(sh));
  // A delete for good counts its totals first (a move to the trash is a
  // rename an entry): the user may stop there, before anything goes.
  std::optional<TotalsCount> totals;
  if (!toTrash) {
    std::vector<CountItem> items;
    for (int i = 1; i <= p.entryCount(); ++i) {
      const bool counted = selection ? (p.Entry(i).selected & 1) != 0 : i == p.cursor;
      if (!counted) continue;
      const FileEntry& e = p.Entry(i);
      items.push_back({.name = EntryFileName(p, i),
                       .directory = (e.attributes & kFileDirectory) != 0,
                       .link = e.link});
    }
    totals.emplace(OpContext{sh.sys, sh.clock}, session, CopyMode::kDelete, std::move(items));
    if (!totals->Run()) {
      CloseDeleteWindow(sh);
      return kNothingDone;
    }
  }
  EntryDeleter deleter(sh, session, toTrash ? EntryWork::kTrash : EntryWork::kDelete, inTrash);
  return RunOverEntries(sh, session, deleter, toTrash ? "Trashing" : "Deleting");
}

int RestoreCommand(Shell& sh) {
  PanelState& p = sh.st.Active();
  if (p.mode != PanelMode::kList || !p.trashFiles) {
    ShowMessage(sh, "Ctrl+X R restores entries of the trash (Ctrl+X T shows it)");
    return kNothingDone;
  }
  if (!HasEntries(p)) return kNothingDone;
  if (p.selectedCount == 0 && EntryFileName(p, p.cursor) == "..") return kNothingDone;
  OpenBox(sh, 1, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Restore");
  WriteText(sh.con, 11, 25, "Putting back where it came from");
  OpSession session(ScreenHooks(sh, CopyMode::kMove));
  EntryDeleter deleter(sh, session, EntryWork::kRestore, true);
  return RunOverEntries(sh, session, deleter, "Restoring");
}

void RestoreKey(Shell& sh) {
  if (RestoreCommand(sh) != kDone) return;
  DrawPanel(sh, true, sh.st.HomePanel);
  ShowCursorBar(sh);
  RefreshInfoPanel(sh, false);
}

namespace {

// Works through the entry under the cursor, or the selection with each
// name shown after `doing` in the open window, until the user ends it;
// closes the window. Returns as DeleteCommand does.
int RunOverEntries(Shell& sh, OpSession& session, EntryDeleter& deleter, std::string_view doing) {
  PanelState& p = sh.st.Active();
  if (p.selectedCount == 0) {
    const int rc = deleter.Step(p.cursor);
    CloseDeleteWindow(sh);
    return rc > 0 || rc == kSkipped ? rc : kDone;
  }
  WriteTextAttr(sh.con, 13, 30, std::string(doing) + std::string(10, ' '), kBrightWhiteOnRed);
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

}  // namespace

void DeleteKey(Shell& sh) {
  DeleteAndRedraw(sh, DeleteWay::kAsSet);
}

void DeleteForGoodKey(Shell& sh) {
  DeleteAndRedraw(sh, DeleteWay::kForGood);
}

void DeleteAndRedraw(Shell& sh, DeleteWay way) {
  if (DeleteCommand(sh, way) != kDone) return;
  DrawPanel(sh, true, sh.st.HomePanel);
  ShowCursorBar(sh);
  RefreshInfoPanel(sh, false);
}

}  // namespace pdk
