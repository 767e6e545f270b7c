#include "fileops/copy_engine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "fileops/op_hooks.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Large enough for the host to stream at the disk's own speed; the bar still
// moves once per block.
constexpr size_t kCopyBlock = size_t{1} << 20;
constexpr size_t kMinBlock = size_t{64} << 10;
// A block that takes longer than this halves the next: the user is heard
// between blocks well within a tenth of a second.
constexpr int64_t kSlowBlockMs = 40;
constexpr int kWhite = 15;
constexpr int kRed = 4;
constexpr size_t kShownWidth = 59;

// A name as the window's width shows it.
std::string Shown(std::string_view name) {
  return FitName(name, kShownWidth);
}

// The 8.3 form of the last part of `path` for a drive that refuses long
// names: eight characters of the name and three of the extension, where
// everything after the first "." is the extension.
std::string ShortenedName(std::string_view path) {
  const std::string_view name = LastPart(path);
  const size_t dot = name.find('.');
  std::string shortName;
  if (dot == std::string_view::npos) {
    shortName = name.substr(0, 8);
  } else {
    shortName = std::string(name.substr(0, std::min<size_t>(dot, 8))) + "." +
                std::string(name.substr(dot + 1, 3));
  }
  return std::string(path.substr(0, path.size() - name.size())) + shortName;
}

// The overwrite answer for `target` as a result code; 0 to go on.
int AskOverwrite(OpSession& session, std::string_view target, bool& overwriteAll) {
  const int answer = session.ConfirmOverwrite(target);
  if (answer == kOverwriteCancel) return kOpCancelled;
  if (answer == kOverwriteSkip) return kOpSkipped;
  if (answer == kOverwriteAll) overwriteAll = true;
  return kOpDone;
}

// Asks about an existing target unless All was answered; 0 to go on.
int ConfirmOverwrite(Shell& sh, OpSession& session, std::string_view target, bool& overwriteAll) {
  if (overwriteAll) return kOpDone;
  // A link at the name is a target too, whatever it leads to.
  std::string leads;
  if (!FileExists(sh, target) && sh.sys.ReadLink(target, leads) != kNoError) return kOpDone;
  return AskOverwrite(session, target, overwriteAll);
}

// Clears the read-only bit of a target that shows it, so that it can be
// replaced; `restore` gets the attributes to put back if it is not.
bool ClearReadOnly(Shell& sh, std::string_view target, uint16_t& restore) {
  uint16_t attributes = 0;
  if (sh.sys.DosQFileMode(target, attributes) != kNoError || (attributes & kFileReadOnly) == 0) {
    return false;
  }
  restore = attributes;
  return sh.sys.DosSetFileMode(target, attributes & ~kFileReadOnly) == kNoError;
}

// A link is copied as a link: a new one with the same text, put in the
// target's place in one rename when a target exists.
int CopyLink(Shell& sh, std::string_view text, std::string_view target) {
  System& sys = sh.sys;
  int rc = sys.MakeLink(text, target);
  if (rc != kErrorFileExists) return rc;
  const std::string dir = ParentPath(target);
  std::string temp;
  for (int n = 0; n < 100; ++n) {
    temp = JoinPath(dir, "~PDK" + std::to_string(n) + ".LNK");
    rc = sys.MakeLink(text, temp);
    if (rc != kErrorFileExists) break;
  }
  if (rc != kNoError) return rc;
  rc = sys.DosMoveReplace(temp, target);
  uint16_t restore = 0;
  if (rc == kErrorAccessDenied && ClearReadOnly(sh, target, restore)) {
    rc = sys.DosMoveReplace(temp, target);
    if (rc != kNoError) sys.DosSetFileMode(target, restore);
  }
  if (rc != kNoError) sys.DosDelete(temp);
  return rc;
}

// Copies `source` to `target`, asking first about a target that exists.
// With `facts` from a walk the listing tells links apart; and in a
// directory the walk made, a file's target is taken to be missing until the
// file system says otherwise: only a name that turns out to be there after
// all (made meanwhile, or the same name as an earlier one where case does
// not count) is copied again the asking way, before anything is replaced.
int CopyFileWith(Shell& sh, OpSession& session, std::string_view sourceIn,
                 std::string_view targetIn, CopyMode mode, bool& overwriteAll,
                 const ItemFacts* facts = nullptr) {
  System& sys = sh.sys;
  const std::string source = TrimEnd(sourceIn);
  std::string target = TrimEnd(targetIn);
  std::string linkText;
  // A plain file put in a listed link's place is still copied as a file.
  const bool link = (facts == nullptr || facts->link) && sys.ReadLink(source, linkText) == kNoError;
  const bool assumeMissing = facts != nullptr && facts->newDirectory && !link;
  // The asking way, once the assumption failed.
  auto again = [&] {
    return CopyFileWith(sh, session, source, target, mode, overwriteAll, nullptr);
  };
  // Where the window stands; `ended` takes it away.
  auto show = [&](uint64_t done, uint64_t total, bool ended = false) {
    session.Progress({.source = source,
                      .target = target,
                      .bytesDone = done,
                      .bytesTotal = total,
                      .filesDone = session.filesDone,
                      .ended = ended});
  };
  auto hide = [&] { show(0, 0, true); };
  // A failure goes to the error question; Retry starts the file afresh
  // from what was given, the overwrite question included.
  auto fail = [&](OpAction action, int code, OpStage stage = OpStage::kBefore,
                  bool existed = false) {
    const std::optional<int> answer = session.Failed({.action = action,
                                                      .code = code,
                                                      .path = FullName(sh, source),
                                                      .target = FullName(sh, target),
                                                      .stage = stage,
                                                      .targetExisted = existed});
    if (!answer) return CopyFileWith(sh, session, sourceIn, targetIn, mode, overwriteAll, facts);
    return *answer;
  };
  int rc = kOpDone;
  if (link) {
    // A link takes the place of whatever has the name, a link to a
    // directory too: that is asked about as well.
    std::string probe = target;
    if (!overwriteAll && ClassifyPath(sh, probe) != kPathMissing) {
      rc = AskOverwrite(session, target, overwriteAll);
    }
  } else if (!assumeMissing) {
    rc = ConfirmOverwrite(sh, session, target, overwriteAll);
  }
  if (rc != kOpDone) return rc;

  show(0, 0);
  if (link) {
    rc = CopyLink(sh, linkText, target);
    hide();
    return rc == kNoError ? kOpDone : fail(OpAction::kCopy, rc);
  }

  HFile in = 0;
  uint16_t action = 0;
  rc = sys.DosOpen(source, in, action, 0, kFileArchived, kFileOpen,
                   kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc != kNoError) {
    hide();
    // The result names the side that failed; the question says why.
    const int answer = fail(OpAction::kOpenSource, rc);
    return answer == rc ? kOpSourceOpenFailed : answer;
  }
  FileStatus status;
  sys.DosQFileInfo(in, 1, status);
  const uint64_t size = status.cbFile;

  HFile out = 0;
  rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
  if (assumeMissing && (rc != kNoError || action != kFileCreated)) {
    // There, or in the way: nothing was asked or done yet.
    if (rc == kNoError) sys.DosClose(out);
    sys.DosClose(in);
    hide();
    return again();
  }
  if (rc == kErrorFilenameExcedRange) {
    // The short form is a name of its own: it may already be taken.
    target = ShortenedName(target);
    hide();
    rc = ConfirmOverwrite(sh, session, target, overwriteAll);
    if (rc != kOpDone) {
      sys.DosClose(in);
      return rc;
    }
    show(0, size);
    rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
  }
  uint16_t restore = 0;
  bool cleared = false;
  if (rc == kErrorAccessDenied && ClearReadOnly(sh, target, restore)) {
    cleared = true;
    rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
    if (rc != kNoError) sys.DosSetFileMode(target, restore);
  }
  if (rc != kNoError) {
    sys.DosClose(in);
    hide();
    return fail(OpAction::kCopy, rc);
  }
  const bool existed = action != kFileCreated;

  // One read more than the size says is what ends a small file's loop; a
  // file whose size says nothing (size 0, bytes behind it) still goes in
  // fair blocks. A block that takes long halves the next, so that the user
  // is heard between blocks however slow the drives are.
  size_t block = static_cast<size_t>(std::clamp<uint64_t>(size + 1, kMinBlock, kCopyBlock));
  uint64_t copied = 0;
  OpStage failed = OpStage::kBefore;
  bool cancelled = false;
  size_t got = 0;
  size_t asked = 0;
  do {
    bool writeFailed = false;
    asked = block;
    const int64_t started = sh.clock.MonotonicMs();
    rc = sys.DosCopyBlock(in, out, asked, got, writeFailed);
    if (rc != kNoError) {
      failed = writeFailed ? OpStage::kWrite : OpStage::kRead;
      break;
    }
    copied += got;
    show(copied, size);
    if (sh.clock.MonotonicMs() - started > kSlowBlockMs && block > kMinBlock) block /= 2;
    // Between blocks the user may end the command; the copy then goes as a
    // failed one does.
    if (got == asked && session.Cancelled()) cancelled = true;
  } while (got == asked && !cancelled);

  // A move deletes its source next: only a copy of exactly the size the
  // source had may let it go.
  if (failed == OpStage::kBefore && !cancelled && copied != size && mode == CopyMode::kMove) {
    failed = OpStage::kChanged;
    rc = kErrorInvalidFunction;
  }
  if (failed == OpStage::kBefore && !cancelled) {
    sys.DosSetFileInfo(out, 1, status);
    rc = sys.DosCommitReplace(out, &status.attrFile);
    if (rc == kErrorFileExists && assumeMissing) {
      // Made meanwhile: the commit of a new name replaces nothing.
      sys.DosClose(in);
      hide();
      return again();
    }
    if (rc != kNoError) failed = OpStage::kWrite;
  } else {
    sys.DosClose(out);
  }
  sys.DosClose(in);
  hide();
  if (failed == OpStage::kBefore && !cancelled) {
    ++session.filesDone;
    return kOpDone;
  }
  if (cleared) sys.DosSetFileMode(target, restore);
  if (cancelled) return kOpCancelled;
  return fail(OpAction::kCopy, rc, failed, existed);
}

// Renames as RenameOneFile does. With `quietAcrossDevices` a rename that
// the system refuses because it would cross file systems (a directory
// reached through a link to another mount) is returned unreported, for the
// caller to copy instead.
int RenameWith(Shell& sh, OpSession& session, std::string_view source, std::string_view target,
               bool& overwriteAll, bool quietAcrossDevices) {
  System& sys = sh.sys;
  for (;;) {
    int rc = kNoError;
    if (FileExists(sh, target)) {
      if (!overwriteAll && (rc = AskOverwrite(session, target, overwriteAll)) != kOpDone) {
        return rc;
      }
      // The old target goes only in the one rename that puts the source in
      // its place.
      rc = sys.DosMoveReplace(source, target);
      uint16_t restore = 0;
      if (rc == kErrorAccessDenied && ClearReadOnly(sh, target, restore)) {
        rc = sys.DosMoveReplace(source, target);
        if (rc != kNoError) sys.DosSetFileMode(target, restore);
      }
    } else {
      rc = sys.DosMove(source, target);
    }
    if (rc == kNoError) {
      ++session.filesDone;
      return kOpDone;
    }
    if (quietAcrossDevices && rc == kErrorNotSameDevice) return rc;
    if (const std::optional<int> answer = session.Failed({.action = OpAction::kRename,
                                                          .code = rc,
                                                          .path = FullName(sh, source),
                                                          .target = FullName(sh, target)})) {
      return *answer;
    }
  }
}

// What the target text names, worked out once per command.
struct CopyCommand {
  explicit CopyCommand(OpSession& s) : session(s) {}
  CopyMode mode = CopyMode::kCopy;
  std::string target;
  bool targetIsDirectory = false;
  bool targetIsRoot = false;
  bool targetIsDrive = false;
  bool wildBase = false;
  bool wildExt = false;
  std::string basePattern;
  std::string extPattern;
  bool sameDriveLetter = false;
  OpSession& session;

  std::string TargetFor(std::string_view name) const {
    if (targetIsDirectory || targetIsRoot || targetIsDrive) return JoinPath(target, name);
    if (wildBase || wildExt) return WildcardTarget(name, target, basePattern, extPattern);
    return target;
  }

  // A rename is possible only within one file system: a drive letter may
  // span several mounts.
  bool SameFileSystem(Shell& sh, std::string_view source, std::string_view dest) const {
    if (!sameDriveLetter) return false;
    FileSystemId from;
    FileSystemId to;
    return sh.sys.QueryFileSystem(source, from) == kNoError &&
           sh.sys.QueryFileSystem(ParentPath(dest), to) == kNoError && from.device == to.device;
  }

  int Step(Shell& sh, std::string_view source, std::string_view dest, bool& overwriteAll,
           const ItemFacts* facts = nullptr) {
    bool answered = true;
    bool* ask = &overwriteAll;
    if (mode == CopyMode::kMove && SameFileSystem(sh, source, dest)) {
      const int rc = RenameWith(sh, session, source, dest, overwriteAll, true);
      if (rc != kErrorNotSameDevice) return rc;
      // The overwrite question is answered already.
      ask = &answered;
    }
    const int rc = CopyFileWith(sh, session, source, dest, mode, *ask, facts);
    if (rc != kOpDone || mode != CopyMode::kMove) return rc;
    return DeleteOneFile(sh, session, source);
  }
};

// True (after saying so) when the directory `source` would be copied or
// moved to `dest`, itself or a place below it.
bool RefuseIntoItself(Shell& sh, CopyMode mode, std::string_view source, std::string_view dest) {
  std::string from;
  std::string to;
  if (sh.sys.FullPath(source, from) != kNoError || sh.sys.FullPath(dest, to) != kNoError) {
    return false;
  }
  const bool below = to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
                     (IsSeparator(to[from.size()]) || IsSeparator(from.back()));
  // A link on the way can lead below the source whatever the names say.
  if (to != from && !below && !sh.sys.LeadsInto(dest, source)) return false;
  ShowMessage(
      sh, {1, 9, 10, 14, 70, kWhite, kRed, kFrameDouble, "Attention"},
      {{11, 0, mode == CopyMode::kMove ? "Can't move the directory" : "Can't copy the directory"},
       {12, 0, Shown(source)},
       {13, 0, "into itself"}});
  return true;
}

// The entries that have left the panel go from its list, and the cursor
// stays at the end of the list instead of going back to its top.
void DropEntries(PanelState& panel, const std::vector<int>& gone) {
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    panel.entries.erase(panel.entries.begin() + (*it - 1));
  }
  const int n = static_cast<int>(gone.size());
  panel.visibleLines = std::max(0, panel.visibleLines - n);
  if (panel.cursor > panel.entryCount()) {
    panel.cursorRow -= panel.cursor - std::max(panel.entryCount(), 1);
    panel.cursor = std::max(panel.entryCount(), 1);
  }
}

// The tree of the directory `name` of the current directory, copied or
// moved to be the directory `top` (made when missing).
int CopyTree(Shell& sh, CopyCommand& cmd, std::string_view name, std::string_view top) {
  WalkTarget where{.target = cmd.target,
                   .targetIsDrive = cmd.targetIsDrive,
                   .source = std::string(name),
                   .directory = std::string(top)};
  const ItemStep step = [&](std::string_view source, std::string_view dest, const ItemFacts& facts,
                            bool& all) { return cmd.Step(sh, source, dest, all, &facts); };
  return WalkDirectoryTree(sh, cmd.session, cmd.mode, where, step);
}

// The directory that the directory `name` becomes under the target: inside
// a directory that exists, else the target itself as its new name. False
// when something else has the target's name.
bool DirectoryTarget(Shell& sh, const CopyCommand& cmd, std::string_view name, std::string& top) {
  const std::string& t = cmd.target;
  const bool separated = t.find(':') != std::string::npos || HasSeparator(t);
  std::string probe = t;
  const int kind = cmd.targetIsRoot || cmd.targetIsDrive ? kPathDirectory : ClassifyPath(sh, probe);
  if (kind == kPathMissing) {
    top = t;
    while (WithoutClosingSeparator(top).size() < top.size()) top.pop_back();
    return true;
  }
  if (!separated) {
    if (!cmd.targetIsDirectory) return false;
    top = cmd.TargetFor(name);
    return true;
  }
  top = RootedPath(JoinPath(t, name));
  return true;
}

}  // namespace

std::string WildcardTarget(std::string_view name, std::string_view target,
                           std::string_view basePattern, std::string_view extPattern) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::string result(target);
  if (basePattern.find('*') != std::string_view::npos) {
    result = std::string(target.substr(0, target.find('*'))) + std::string(base) + "." +
             std::string(extPattern);
  }
  if (extPattern.find('*') != std::string_view::npos) {
    result = result.substr(0, result.find('*')) + std::string(ext);
  }
  return result;
}

int CopyOneFile(Shell& sh, std::string_view source, std::string_view target, CopyMode mode,
                bool& overwriteAll) {
  OpSession session(ScreenHooks(sh, mode));
  return CopyFileWith(sh, session, source, target, mode, overwriteAll);
}

int RenameOneFile(Shell& sh, std::string_view source, std::string_view target, bool& overwriteAll) {
  OpSession session(ScreenHooks(sh, CopyMode::kMove));
  return RenameWith(sh, session, source, target, overwriteAll, false);
}

int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target) {
  return ExecuteCopyMove(sh, mode, target, ScreenHooks(sh, mode));
}

int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target, OpHooks hooks) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (target.empty() || panel.entryCount() == 0) return kOpNothingDone;
  const std::string name = EntryFileName(panel, panel.cursor);
  if (target == name) return kOpNothingDone;

  // The new files of one target directory share its descriptor for the
  // length of the command.
  struct Hold {
    System& sys;
    explicit Hold(System& s) : sys(s) { sys.HoldTargetDirectories(true); }
    ~Hold() { sys.HoldTargetDirectories(false); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(sh.sys);
  OpSession session(std::move(hooks));
  CopyCommand cmd(session);
  cmd.mode = mode;
  cmd.target = std::string(target);
  const std::string& t = cmd.target;
  const bool hasColon = t.find(':') != std::string::npos;
  if (!HasSeparator(t) && !hasColon) {
    for (int i = 1; i <= panel.entryCount(); ++i) {
      if ((panel.Entry(i).attributes & kFileDirectory) != 0 && EntryFileName(panel, i) == t) {
        cmd.targetIsDirectory = true;
        break;
      }
    }
  } else {
    cmd.targetIsRoot = IsRootPath(t);
    cmd.targetIsDrive = !t.empty() && DrivePart(t) == t;
  }
  if (!cmd.targetIsDirectory && !cmd.targetIsRoot && !cmd.targetIsDrive) {
    if (t.find('*') == std::string::npos) {
      std::string probe = t;
      cmd.targetIsDirectory = ClassifyPath(sh, probe) == kPathDirectory;
    } else {
      const size_t dot = t.find('.');
      cmd.basePattern = t.substr(0, dot);
      cmd.extPattern = dot == std::string::npos ? std::string() : t.substr(dot + 1);
      cmd.wildBase = cmd.basePattern.find('*') != std::string::npos;
      cmd.wildExt = cmd.extPattern.find('*') != std::string::npos;
    }
  }
  const FileEntry& cursorEntry = panel.CursorEntry();
  const bool cursorIsDirectory = (cursorEntry.attributes & kFileDirectory) != 0;
  if (cursorIsDirectory) {
    std::string upperName = name;
    std::string upperTarget = t;
    UpperCaseNational(upperName);
    UpperCaseNational(upperTarget);
    // Only the case of the directory's own name changes.
    if (upperName == upperTarget) cmd.targetIsDirectory = false;
  }
  if (hasColon) {
    std::string letter(1, t[0]);
    UpperCaseNational(letter);
    cmd.sameDriveLetter = letter[0] == DriveLetter(panel.drive);
  } else {
    cmd.sameDriveLetter = true;
  }

  // A directory (not a link to one) goes into its target whole: never into
  // itself.
  auto refused = [&](const FileEntry& e, std::string_view x, std::string_view y) {
    return (e.attributes & kFileDirectory) != 0 && !e.link && RefuseIntoItself(sh, mode, x, y);
  };
  bool overwriteAll = false;

  // A directory (not a link) goes whole. A move within a file system to a
  // plain name is one rename.
  std::string top;
  if (panel.selectedCount == 0 && cursorIsDirectory && !cursorEntry.link &&
      DirectoryTarget(sh, cmd, name, top)) {
    if (RefuseIntoItself(sh, mode, name, top)) return kOpNothingDone;
    const bool rename = mode == CopyMode::kMove && !hasColon && !HasSeparator(t) &&
                        cmd.SameFileSystem(sh, name, top);
    const int rc = rename ? cmd.Step(sh, name, top, overwriteAll) : CopyTree(sh, cmd, name, top);
    if (rc == kOpDone && mode == CopyMode::kMove) DropEntries(panel, {panel.cursor});
    return rc;
  }

  if (panel.selectedCount > 0) {
    int result = kOpDone;
    std::vector<int> gone;
    const int count = panel.entryCount();
    for (int i = 1; i <= count; ++i) {
      if (session.Cancelled()) {
        result = kOpCancelled;
        break;
      }
      FileEntry& entry = panel.Entry(i);
      if ((entry.selected & 1) == 0) continue;
      const std::string x = EntryFileName(panel, i);
      const std::string y = cmd.TargetFor(x);
      // A directory that a rename cannot take goes as a tree.
      const bool tree = (entry.attributes & kFileDirectory) != 0 && !entry.link &&
                        (mode == CopyMode::kCopy || !cmd.SameFileSystem(sh, x, y));
      if (refused(entry, x, y)) {
        result = kOpNothingDone;
      } else {
        result = tree ? CopyTree(sh, cmd, x, y) : cmd.Step(sh, x, y, overwriteAll);
      }
      if (result == kOpCancelled) break;
      if (result != kOpDone) continue;
      entry.selected &= ~1;
      --panel.selectedCount;
      panel.selectedBytes -= entry.size;
      if (mode == CopyMode::kMove) gone.push_back(i);
    }
    DropEntries(panel, gone);
    return result;
  }

  const std::string y = cmd.TargetFor(name);
  st.CopiedTo = y;
  if (refused(cursorEntry, name, y)) return kOpNothingDone;
  const int rc = cmd.Step(sh, name, y, overwriteAll);
  if (rc == kOpDone && mode == CopyMode::kMove) DropEntries(panel, {panel.cursor});
  return rc;
}

}  // namespace pdk
