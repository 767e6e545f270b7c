#include "fileops/copy_engine.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "fileops/op_hooks.h"
#include "lib/program_path.h"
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
int AskOverwrite(OpSession& session, std::string_view target, bool& overwriteAll,
                 std::string_view source = {}) {
  const int answer = session.ConfirmOverwrite(target, source);
  if (answer == kOverwriteCancel) return kCancelAll;
  if (answer == kOverwriteSkip) return kSkipped;
  if (answer == kOverwriteAll) overwriteAll = true;
  return kDone;
}

// Clears the read-only bit of a target that shows it, so that it can be
// replaced; `restore` gets the attributes to put back if it is not.
bool ClearReadOnly(const OpContext& cx, std::string_view target, uint16_t& restore) {
  uint16_t attributes = 0;
  if (cx.sys.DosQFileMode(target, attributes) != kNoError || (attributes & kFileReadOnly) == 0) {
    return false;
  }
  restore = attributes;
  return cx.sys.DosSetFileMode(target, attributes & ~kFileReadOnly) == kNoError;
}

// The bytes a rename of `path` carries: its size, none for a link.
uint64_t EntryBytes(System& sys, std::string_view path) {
  FileFindBuf buf;
  return FindEntry(sys, path, buf) && !buf.link ? buf.cbFile : 0;
}

}  // namespace

int ConfirmOverwrite(const OpContext& cx, OpSession& session, std::string_view target,
                     bool& overwriteAll, std::string_view source) {
  if (overwriteAll) return kDone;
  // A link at the name is a target too, whatever it leads to.
  std::string leads;
  if (!FileExists(cx.sys, target) && cx.sys.ReadLink(target, leads) != kNoError) return kDone;
  return AskOverwrite(session, target, overwriteAll, source);
}

int PutNewEntry(const OpContext& cx, std::string_view target,
                const std::function<int(std::string_view name)>& make) {
  System& sys = cx.sys;
  int rc = make(target);
  if (rc != kErrorFileExists) return rc;
  const std::string dir = ParentPath(target);
  std::string temp;
  for (int n = 0; n < 100; ++n) {
    temp = JoinPath(dir, "~PDK" + std::to_string(n) + ".LNK");
    rc = make(temp);
    if (rc != kErrorFileExists) break;
  }
  if (rc != kNoError) return rc;
  rc = sys.DosMoveReplace(temp, target);
  uint16_t restore = 0;
  if (rc == kErrorAccessDenied && ClearReadOnly(cx, target, restore)) {
    rc = sys.DosMoveReplace(temp, target);
    if (rc != kNoError) sys.DosSetFileMode(target, restore);
  }
  if (rc != kNoError) sys.DosDelete(temp);
  return rc;
}

namespace {

// A link is copied as a link: a new one with the same text, put in the
// target's place in one rename when a target exists.
int CopyLink(const OpContext& cx, std::string_view text, std::string_view target) {
  return PutNewEntry(cx, target,
                     [&](std::string_view name) { return cx.sys.MakeLink(text, name); });
}

// Copies `source` to `target`, asking first about a target that exists.
// With `facts` from a walk the listing tells links apart; and in a
// directory the walk made, a file's target is taken to be missing until the
// file system says otherwise: only a name that turns out to be there after
// all (made meanwhile, or the same name as an earlier one where case does
// not count) is copied again the asking way, before anything is replaced.
int CopyFileWith(const OpContext& cx, OpSession& session, std::string_view sourceIn,
                 std::string_view targetIn, CopyMode mode, bool& overwriteAll,
                 const ItemFacts* facts = nullptr) {
  System& sys = cx.sys;
  const std::string source = TrimEnd(sourceIn);
  std::string target = TrimEnd(targetIn);
  std::string linkText;
  // A plain file put in a listed link's place is still copied as a file.
  const bool link = (facts == nullptr || facts->link) && sys.ReadLink(source, linkText) == kNoError;
  const bool assumeMissing = facts != nullptr && facts->newDirectory && !link;
  // The asking way, once the assumption failed.
  auto again = [&] {
    return CopyFileWith(cx, session, source, target, mode, overwriteAll, nullptr);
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
                                                      .path = FullName(cx.sys, source),
                                                      .target = FullName(cx.sys, target),
                                                      .stage = stage,
                                                      .targetExisted = existed});
    if (!answer) return CopyFileWith(cx, session, sourceIn, targetIn, mode, overwriteAll, facts);
    return *answer;
  };
  int rc = kDone;
  if (link) {
    // A link takes the place of whatever has the name, a link to a
    // directory too: that is asked about as well.
    std::string probe = target;
    if (!overwriteAll && ClassifyPath(cx.sys, probe) != kPathMissing) {
      rc = AskOverwrite(session, target, overwriteAll, source);
    }
  } else if (!assumeMissing) {
    rc = ConfirmOverwrite(cx, session, target, overwriteAll, source);
  }
  if (rc != kDone) return rc;

  show(0, 0);
  if (link) {
    rc = CopyLink(cx, linkText, target);
    hide();
    if (rc == kNoError) session.FileDone(0);
    return rc == kNoError ? kDone : fail(OpAction::kCopy, rc);
  }

  HFile in = 0;
  uint16_t action = 0;
  rc = sys.DosOpen(source, in, action, 0, kFileArchived, kFileOpen,
                   kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc != kNoError) {
    hide();
    // The result names the side that failed; the question says why.
    const int answer = fail(OpAction::kOpenSource, rc);
    return answer == rc ? kSourceOpenFailed : answer;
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
    rc = ConfirmOverwrite(cx, session, target, overwriteAll, source);
    if (rc != kDone) {
      sys.DosClose(in);
      return rc;
    }
    show(0, size);
    rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
  }
  uint16_t restore = 0;
  bool cleared = false;
  if (rc == kErrorAccessDenied && ClearReadOnly(cx, target, restore)) {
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
    const int64_t started = cx.clock.MonotonicMs();
    rc = sys.DosCopyBlock(in, out, asked, got, writeFailed);
    if (rc != kNoError) {
      failed = writeFailed ? OpStage::kWrite : OpStage::kRead;
      break;
    }
    copied += got;
    show(copied, size);
    if (cx.clock.MonotonicMs() - started > kSlowBlockMs && block > kMinBlock) block /= 2;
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
    session.FileDone(copied);
    return kDone;
  }
  if (cleared) sys.DosSetFileMode(target, restore);
  if (cancelled) return kCancelAll;
  return fail(OpAction::kCopy, rc, failed, existed);
}

// Renames as RenameOneFile does. With `quietAcrossDevices` a rename that
// the system refuses because it would cross file systems (a directory
// reached through a link to another mount) is returned unreported, for the
// caller to copy instead.
int RenameWith(const OpContext& cx, OpSession& session, std::string_view source,
               std::string_view target, bool& overwriteAll, bool quietAcrossDevices) {
  System& sys = cx.sys;
  // What the rename carries, for the whole command's bytes.
  uint64_t bytes = 0;
  if (session.HasWhole()) bytes = EntryBytes(cx.sys, source);
  for (;;) {
    int rc = kNoError;
    if (FileExists(cx.sys, target)) {
      if (!overwriteAll && (rc = AskOverwrite(session, target, overwriteAll, source)) != kDone) {
        return rc;
      }
      // The old target goes only in the one rename that puts the source in
      // its place.
      rc = sys.DosMoveReplace(source, target);
      uint16_t restore = 0;
      if (rc == kErrorAccessDenied && ClearReadOnly(cx, target, restore)) {
        rc = sys.DosMoveReplace(source, target);
        if (rc != kNoError) sys.DosSetFileMode(target, restore);
      }
    } else {
      rc = sys.DosMove(source, target);
    }
    if (rc == kNoError) {
      session.FileDone(bytes);
      return kDone;
    }
    if (quietAcrossDevices && rc == kErrorNotSameDevice) return rc;
    if (const std::optional<int> answer = session.Failed({.action = OpAction::kRename,
                                                          .code = rc,
                                                          .path = FullName(cx.sys, source),
                                                          .target = FullName(cx.sys, target)})) {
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
  bool SameFileSystem(const OpContext& cx, std::string_view source, std::string_view dest) const {
    if (!sameDriveLetter) return false;
    FileSystemId from;
    FileSystemId to;
    return cx.sys.QueryFileSystem(source, from) == kNoError &&
           cx.sys.QueryFileSystem(ParentPath(dest), to) == kNoError && from.device == to.device;
  }

  int Step(const OpContext& cx, std::string_view source, std::string_view dest, bool& overwriteAll,
           const ItemFacts* facts = nullptr) {
    bool answered = true;
    bool* ask = &overwriteAll;
    if (mode == CopyMode::kMove && SameFileSystem(cx, source, dest)) {
      const int rc = RenameWith(cx, session, source, dest, overwriteAll, true);
      if (rc != kErrorNotSameDevice) return rc;
      // The overwrite question is answered already.
      ask = &answered;
    }
    const int rc = CopyFileWith(cx, session, source, dest, mode, *ask, facts);
    if (rc != kDone || mode != CopyMode::kMove) return rc;
    return DeleteOneFile(cx, session, source);
  }
};

// True (after telling the session) when the directory `source` would be copied or
// moved to `dest`, itself or a place below it.
bool RefuseIntoItself(const OpContext& cx, OpSession& session, CopyMode mode,
                      std::string_view source, std::string_view dest) {
  std::string from;
  std::string to;
  if (cx.sys.FullPath(source, from) != kNoError || cx.sys.FullPath(dest, to) != kNoError) {
    return false;
  }
  const bool below = to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
                     (IsSeparator(to[from.size()]) || IsSeparator(from.back()));
  // A link on the way can lead below the source whatever the names say.
  if (to != from && !below && !cx.sys.LeadsInto(dest, source)) return false;
  session.Notice({.action = OpAction::kIntoItself,
                  .path = std::string(source),
                  .target = std::string(dest),
                  .canRetry = false,
                  .move = mode == CopyMode::kMove});
  return true;
}

// The tree of the directory `name` of the current directory, copied or
// moved to be the directory `top` (made when missing).
int CopyTree(const OpContext& cx, CopyCommand& cmd, std::string_view name, std::string_view top) {
  WalkTarget where{.target = cmd.target,
                   .targetIsDrive = cmd.targetIsDrive,
                   .source = std::string(name),
                   .directory = std::string(top)};
  const ItemStep step = [&](std::string_view source, std::string_view dest, const ItemFacts& facts,
                            bool& all) { return cmd.Step(cx, source, dest, all, &facts); };
  return WalkDirectoryTree(cx, cmd.session, cmd.mode, where, step);
}

// The directory that the directory `name` becomes under the target: inside
// a directory that exists, else the target itself as its new name. False
// when something else has the target's name.
bool DirectoryTarget(const OpContext& cx, const CopyCommand& cmd, std::string_view name,
                     std::string& top) {
  const std::string& t = cmd.target;
  const bool separated = t.find(':') != std::string::npos || HasSeparator(t);
  std::string probe = t;
  const int kind =
      cmd.targetIsRoot || cmd.targetIsDrive ? kPathDirectory : ClassifyPath(cx.sys, probe);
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

int CopyOneFile(const OpContext& cx, OpSession& session, std::string_view source,
                std::string_view target, CopyMode mode, bool& overwriteAll) {
  return CopyFileWith(cx, session, source, target, mode, overwriteAll);
}

int RenameOneFile(const OpContext& cx, OpSession& session, std::string_view source,
                  std::string_view target, bool& overwriteAll) {
  return RenameWith(cx, session, source, target, overwriteAll, false);
}

int CopyEntries(const OpContext& cx, OpSession& session, const CopyRequest& request,
                const std::function<void(size_t)>& done, std::string& copiedTo) {
  const CopyMode mode = request.mode;
  const std::string& name = request.cursor.name;
  const std::string& t = request.target;
  if (t.empty() || t == name) return kNothingDone;

  // The new files of one target directory share its descriptor for the
  // length of the command.
  struct Hold {
    System& sys;
    explicit Hold(System& s) : sys(s) { sys.HoldTargetDirectories(true); }
    ~Hold() { sys.HoldTargetDirectories(false); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(cx.sys);
  CopyCommand cmd(session);
  cmd.mode = mode;
  cmd.target = t;
  const bool hasColon = t.find(':') != std::string::npos;
  if (!HasSeparator(t) && !hasColon) {
    cmd.targetIsDirectory = request.targetIsListedDirectory;
  } else {
    cmd.targetIsRoot = IsRootPath(t);
    cmd.targetIsDrive = !t.empty() && DrivePart(t) == t;
  }
  if (!cmd.targetIsDirectory && !cmd.targetIsRoot && !cmd.targetIsDrive) {
    if (t.find('*') == std::string::npos) {
      std::string probe = t;
      cmd.targetIsDirectory = ClassifyPath(cx.sys, probe) == kPathDirectory;
    } else {
      const size_t dot = t.find('.');
      cmd.basePattern = t.substr(0, dot);
      cmd.extPattern = dot == std::string::npos ? std::string() : t.substr(dot + 1);
      cmd.wildBase = cmd.basePattern.find('*') != std::string::npos;
      cmd.wildExt = cmd.extPattern.find('*') != std::string::npos;
    }
  }
  const CopyEntry& cursor = request.cursor;
  if (cursor.directory) {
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
    cmd.sameDriveLetter = letter[0] == request.drive;
  } else {
    cmd.sameDriveLetter = true;
  }

  // The totals first: the user may stop here, before anything is done. A
  // directory that a move renames whole is one entry, its tree not walked.
  std::optional<TotalsCount> totals;
  if (session.countTotals) {
    std::vector<CountItem> items;
    auto add = [&](const CopyEntry& e, bool renamedWhole) {
      items.push_back({.name = e.name,
                       .directory = e.directory && !renamedWhole,
                       .link = e.link || (e.directory && renamedWhole)});
    };
    if (request.selected.empty()) {
      std::string whole;
      add(cursor, cursor.directory && !cursor.link && mode == CopyMode::kMove && !hasColon &&
                      !HasSeparator(t) && DirectoryTarget(cx, cmd, name, whole) &&
                      cmd.SameFileSystem(cx, name, whole));
    } else {
      for (const CopyEntry& e : request.selected) {
        add(e, e.directory && !e.link && mode == CopyMode::kMove &&
                   cmd.SameFileSystem(cx, e.name, cmd.TargetFor(e.name)));
      }
    }
    totals.emplace(cx, session, mode, std::move(items));
    if (!totals->Run()) return kCancelAll;
  }

  // A directory (not a link to one) goes into its target whole: never into
  // itself.
  auto refused = [&](const CopyEntry& e, std::string_view x, std::string_view y) {
    return e.directory && !e.link && RefuseIntoItself(cx, session, mode, x, y);
  };
  bool overwriteAll = false;

  // A directory (not a link) goes whole. A move within a file system to a
  // plain name is one rename.
  std::string top;
  if (request.selected.empty() && cursor.directory && !cursor.link &&
      DirectoryTarget(cx, cmd, name, top)) {
    if (RefuseIntoItself(cx, session, mode, name, top)) return kNothingDone;
    const bool rename = mode == CopyMode::kMove && !hasColon && !HasSeparator(t) &&
                        cmd.SameFileSystem(cx, name, top);
    const int rc = rename ? cmd.Step(cx, name, top, overwriteAll) : CopyTree(cx, cmd, name, top);
    if (rc == kDone && done) done(0);
    return rc;
  }

  if (!request.selected.empty()) {
    int result = kDone;
    for (size_t i = 0; i < request.selected.size(); ++i) {
      if (session.Cancelled()) {
        result = kCancelAll;
        break;
      }
      const CopyEntry& entry = request.selected[i];
      const std::string& x = entry.name;
      const std::string y = cmd.TargetFor(x);
      // A directory that a rename cannot take goes as a tree.
      const bool tree = entry.directory && !entry.link &&
                        (mode == CopyMode::kCopy || !cmd.SameFileSystem(cx, x, y));
      if (refused(entry, x, y)) {
        result = kNothingDone;
      } else {
        result = tree ? CopyTree(cx, cmd, x, y) : cmd.Step(cx, x, y, overwriteAll);
      }
      if (result == kCancelAll) break;
      if (result != kDone) continue;
      if (done) done(i);
    }
    return result;
  }

  const std::string y = cmd.TargetFor(name);
  copiedTo = y;
  if (refused(cursor, name, y)) return kNothingDone;
  const int rc = cmd.Step(cx, name, y, overwriteAll);
  if (rc == kDone && done) done(0);
  return rc;
}

}  // namespace pdk
