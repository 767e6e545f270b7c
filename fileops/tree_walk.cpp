#include "fileops/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/directory_walk.h"
#include "lib/program_path.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "platform/turn_taking.h"

namespace pdk {

namespace {

// Asks about the mount point `path` that a delete leaves alone; kCancelAll
// when the user ended the command, else kSkipped.
int MountPointMet(OpSession& session, std::string_view path) {
  const std::optional<int> answer = session.Failed({.action = OpAction::kMountPoint,
                                                    .code = kErrorNotSameDevice,
                                                    .path = std::string(path),
                                                    .canRetry = false});
  return answer == kCancelAll ? kCancelAll : kSkipped;
}

// The target directory `name` of the held `parent`: made, or entered when
// it is there already. `made` tells which. A name taken by anything but a
// directory (a link to one too) is 80.
int TargetLevel(System& sys, const DirectoryHandle& parent, std::string_view name,
                DirectoryHandle& out, bool& made) {
  made = false;
  int rc = sys.MakeDirectory(parent, name, out);
  if (rc == kNoError) {
    made = true;
    return rc;
  }
  if (rc != kErrorFileExists) return rc;
  rc = sys.EnterDirectory(parent, name, out);
  return rc == kErrorChanged ? kErrorFileExists : rc;
}

// The copy, move and delete work as a visitor of the walk. Its stack holds
// a level for each directory under way: the target directory (none for a
// delete) and the level's result.
class TreeWork : public WalkVisitor {
 public:
  TreeWork(const OpContext& cx, OpSession& session, CopyMode mode, const ItemStep& step)
      : cx_(cx), session_(session), mode_(mode), step_(step) {}

  // The start directory's target level, which the caller made (`made`) or
  // found; none for a delete.
  void Start(DirectoryHandle target, bool made) {
    levels_.push_back({.target = std::move(target), .made = made});
  }
  // The walk's result code.
  int Result() const { return cancelled_ ? kCancelAll : result_; }

  WalkAnswer EnterDirectory(WalkDirectory& dir) override;
  WalkAnswer File(WalkDirectory& dir, const WalkEntry& file) override;
  WalkAnswer LeaveDirectory(WalkDirectory& dir) override;

 private:
  struct Level {
    DirectoryHandle target;
    bool made = false;  // the walk made the target directory
    // Any failure of the level or below it makes it non-zero, so a move
    // never takes a directory for emptied when something stayed.
    int result = kDone;
    bool overwriteAll = false;  // All holds for the rest of this level only
  };

  WalkAnswer Stop() {
    cancelled_ = true;
    return WalkAnswer::kStop;
  }
  // A directory of depth `depth` ended with `rc` without being walked.
  WalkAnswer Left(int depth, int rc) {
    if (rc == kCancelAll) return Stop();
    if (depth == 0) {
      result_ = rc;
    } else if (rc != kDone) {
      levels_.back().result = rc;
    }
    return WalkAnswer::kSkip;
  }

  const OpContext& cx_;
  OpSession& session_;
  CopyMode mode_;
  const ItemStep& step_;
  std::vector<Level> levels_;
  int result_ = kDone;
  bool cancelled_ = false;
};

WalkAnswer TreeWork::EnterDirectory(WalkDirectory& dir) {
  if (dir.step == WalkStep::kOtherDevice) return Left(dir.depth, MountPointMet(session_, dir.path));
  if (dir.failed != kNoError) {
    const OpAction action = dir.step == WalkStep::kList ? OpAction::kList : OpAction::kEnter;
    const std::optional<int> answer =
        session_.Failed({.action = action, .code = dir.failed, .path = dir.path});
    return answer ? Left(dir.depth, *answer) : WalkAnswer::kContinue;
  }
  if (dir.depth == 0) {
    if (mode_ == CopyMode::kDelete) levels_.emplace_back();
    return WalkAnswer::kContinue;
  }
  if (session_.Cancelled()) return Stop();
  Level level;
  if (mode_ != CopyMode::kDelete) {
    const DirectoryHandle& parent = levels_.back().target;
    int made = kNoError;
    while ((made = TargetLevel(cx_.sys, parent, dir.entry->name, level.target, level.made)) !=
           kNoError) {
      // Nothing of that level or below could go anywhere: it is not
      // entered.
      if (auto answer = session_.Failed({.action = OpAction::kMakeDirectory,
                                         .code = made,
                                         .path = JoinPath(parent.Path(), dir.entry->name)})) {
        return Left(dir.depth, *answer);
      }
    }
  }
  levels_.push_back(std::move(level));
  return WalkAnswer::kContinue;
}

// The bytes of the entry `name` of the held `dir` for the whole command's
// figures: none for a link (it is carried as its text).
uint64_t HeldEntryBytes(System& sys, const DirectoryHandle& dir, const WalkEntry& entry) {
  EntryUsage usage;
  if (entry.link || sys.QueryEntryUsage(dir, entry.name, usage) != kNoError) return 0;
  return usage.bytes;
}

WalkAnswer TreeWork::File(WalkDirectory& dir, const WalkEntry& file) {
  if (session_.Cancelled()) return Stop();
  Level& level = levels_.back();
  const std::string source = JoinPath(dir.path, file.name);
  int rc = kDone;
  if (mode_ == CopyMode::kDelete) {
    const uint64_t bytes = session_.HasWhole() ? HeldEntryBytes(cx_.sys, dir.handle, file) : 0;
    rc = DeleteOneFile(cx_, session_, source);
    if (rc == kDone && session_.HasWhole()) {
      session_.FileDone(bytes);
      session_.Progress({.source = source});
    }
  } else {
    const ItemFacts facts{.link = file.link, .newDirectory = level.made};
    rc = step_(source, JoinPath(level.target.Path(), file.name), facts, level.overwriteAll);
  }
  if (rc == kCancelAll) return Stop();
  if (rc != kDone) level.result = rc;
  return WalkAnswer::kContinue;
}

WalkAnswer TreeWork::LeaveDirectory(WalkDirectory& dir) {
  Level level = std::move(levels_.back());
  levels_.pop_back();
  // Its contents are all there: the directory gets its source's times.
  if (mode_ != CopyMode::kDelete) cx_.sys.CopyDirectoryTimes(dir.handle, level.target);
  int rc = level.result;
  if (dir.depth == 0) {
    result_ = rc;
    return WalkAnswer::kContinue;
  }
  // A directory that still holds a skipped or failed entry stays.
  if (rc == kDone && mode_ != CopyMode::kCopy) {
    rc = cx_.sys.RemoveDirectory(dir.handle);
    if (rc == kErrorChanged && session_.Failed({.action = OpAction::kRemoveDirectory,
                                                .code = rc,
                                                .path = dir.path,
                                                .canRetry = false}) == kCancelAll) {
      return Stop();
    }
  }
  if (rc != kDone) levels_.back().result = rc;
  return WalkAnswer::kContinue;
}

// Walks the held start directory `start` with `work`.
int WalkHeld(const OpContext& cx, DirectoryHandle& start, CopyMode mode, TreeWork& work) {
  WalkDirectory top;
  top.path = start.Path();
  top.handle = std::move(start);
  const WalkOptions options{
      .heldLevels = true, .hidden = true, .oneFileSystem = mode == CopyMode::kDelete};
  WalkTree(cx.sys, top, options, work);
  start = std::move(top.handle);
  return work.Result();
}

// Holds the start directory `source` of a walk (a link at its end not
// followed) in `start`, and the directory it lies in in `parent`.
int OpenStart(const OpContext& cx, OpSession& session, std::string_view source,
              DirectoryHandle& parent, DirectoryHandle& start) {
  System& sys = cx.sys;
  const std::string up = ParentPath(source);
  const std::string name(LastPart(source));
  for (;;) {
    int rc = sys.OpenDirectory(up, parent);
    if (rc == kNoError) rc = sys.EnterDirectory(parent, name, start);
    if (rc == kNoError) return rc;
    if (auto answer = session.Failed(
            {.action = OpAction::kEnter, .code = rc, .path = FullName(sys, source)})) {
      return *answer == kCancelAll ? kCancelAll : rc;
    }
  }
}

// The directory a copy or move of the start directory `startPath` goes to
// by the target text and the prefix.
std::string TopTarget(const WalkTarget& target, std::string_view startPath) {
  if (!target.directory.empty()) return target.directory;
  // The part below the root, as the current directory gives it.
  std::string below(startPath);
  const size_t root = below.find('\\');
  below = root == std::string::npos ? std::string() : below.substr(root + 1);
  const std::string r = below.substr(std::min(target.prefix, below.size()));
  return RootedPath(JoinPath(target.target, r));
}

}  // namespace

int WalkDirectoryTree(const OpContext& cx, OpSession& session, CopyMode mode,
                      const WalkTarget& target, const ItemStep& step) {
  System& sys = cx.sys;
  DirectoryHandle parent;
  DirectoryHandle start;
  int rc = target.source.empty() ? sys.OpenDirectory(".", start)
                                 : OpenStart(cx, session, target.source, parent, start);
  if (rc != kNoError) return rc;
  TreeWork work(cx, session, mode, step);
  if (mode != CopyMode::kDelete) {
    const std::string dir = TopTarget(target, start.Path());
    const std::string name(LastPart(dir));
    DirectoryHandle upTarget;
    DirectoryHandle top;
    bool made = false;
    for (;;) {
      rc = sys.OpenDirectory(ParentPath(dir), upTarget);
      if (rc == kErrorFileNotFound) rc = kErrorPathNotFound;
      if (rc == kNoError) rc = TargetLevel(sys, upTarget, name, top, made);
      if (rc == kNoError) break;
      if (auto answer = session.Failed(
              {.action = OpAction::kMakeDirectory, .code = rc, .path = FullName(sys, dir)})) {
        return *answer;
      }
    }
    work.Start(std::move(top), made);
  }
  rc = WalkHeld(cx, start, mode, work);
  if (rc == kDone && mode == CopyMode::kMove && parent.IsOpen()) rc = sys.RemoveDirectory(start);
  return rc;
}

int DeleteDirectoryTree(const OpContext& cx, OpSession& session, std::string_view name) {
  DirectoryHandle parent;
  DirectoryHandle top;
  if (int rc = OpenStart(cx, session, name, parent, top); rc != kNoError) {
    return rc == kCancelAll ? kCancelAll : kSkipped;
  }
  if (top.Device() != parent.Device()) return MountPointMet(session, top.Path());
  const ItemStep none;
  TreeWork work(cx, session, CopyMode::kDelete, none);
  if (WalkHeld(cx, top, CopyMode::kDelete, work) == kCancelAll) return kCancelAll;
  return cx.sys.RemoveDirectory(top);
}

int DeleteOneFile(const OpContext& cx, OpSession& session, std::string_view name) {
  System& sys = cx.sys;
  for (;;) {
    const int rc = sys.DosDelete(name);
    if (rc == kNoError) return rc;
    uint16_t attributes = 0;
    // Only a file marked read-only is asked about: a directory the user may
    // not write refuses the same way, and clearing bits would not help.
    if (rc == kErrorAccessDenied && sys.DosQFileMode(name, attributes) == kNoError &&
        (attributes & kFileReadOnly) != 0) {
      if (!session.Confirm(OpQuestion::kDeleteReadOnly, name)) return rc;
      sys.DosSetFileMode(name, kFileNormal);
      const int again = sys.DosDelete(name);
      // A file that stays must keep the protection it had.
      if (again != kNoError) sys.DosSetFileMode(name, attributes);
      return again;
    }
    if (const std::optional<int> result = session.Failed(
            {.action = OpAction::kDelete, .code = rc, .path = FullName(sys, name)})) {
      return *result;
    }
  }
}

// The count takes turns with the work (platform/turn_taking.h), so that
// only one of them uses the system at a time and the count's walk keeps
// its place between its turns.
class TotalsCount::Runner : public WalkVisitor {
 public:
  Runner(const OpContext& cx, OpSession& session, CopyMode mode, std::vector<CountItem> items)
      : cx_(cx),
        whole_(session.Whole()),
        mode_(mode),
        items_(std::move(items)),
        turns_([this](TurnTaking&) { Count(); }) {}

  // Gives the count a turn of kSliceEntries entries; true once the count
  // is finished.
  bool Slice() {
    if (turns_.Ended()) return true;
    left_ = kSliceEntries;
    return turns_.Give();
  }
  bool Finished() const { return turns_.Ended(); }

  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    if (dir.failed != kNoError || dir.step == WalkStep::kOtherDevice) return WalkAnswer::kSkip;
    return Counted() ? WalkAnswer::kContinue : WalkAnswer::kStop;
  }
  WalkAnswer File(WalkDirectory& dir, const WalkEntry& file) override {
    ++whole_.filesTotal;
    whole_.bytesTotal += HeldEntryBytes(cx_.sys, dir.handle, file);
    return Counted() ? WalkAnswer::kContinue : WalkAnswer::kStop;
  }
  WalkAnswer LeaveDirectory(WalkDirectory&) override { return WalkAnswer::kContinue; }

 private:
  // One entry counted: at the end of a turn waits for the next; false when
  // the count is abandoned.
  bool Counted() { return --left_ > 0 || turns_.Yield(); }

  void Count() {
    System& sys = cx_.sys;
    DirectoryHandle here;
    const bool open = sys.OpenDirectory(".", here) == kNoError;
    for (const CountItem& item : items_) {
      if (!item.directory || item.link) {
        ++whole_.filesTotal;
        EntryUsage usage;
        if (open && !item.link && sys.QueryEntryUsage(here, item.name, usage) == kNoError) {
          whole_.bytesTotal += usage.bytes;
        }
        if (!Counted()) return;
        continue;
      }
      DirectoryHandle parent;
      WalkDirectory top;
      if (sys.OpenDirectory(ParentPath(item.name), parent) != kNoError ||
          sys.EnterDirectory(parent, LastPart(item.name), top.handle) != kNoError) {
        continue;
      }
      top.path = top.handle.Path();
      const WalkOptions options{
          .heldLevels = true, .hidden = true, .oneFileSystem = mode_ == CopyMode::kDelete};
      if (WalkTree(sys, top, options, *this)) return;
    }
    whole_.counting = false;
  }

  const OpContext cx_;
  OpWhole& whole_;
  CopyMode mode_;
  std::vector<CountItem> items_;
  int left_ = 0;
  // Last: the count ends before what it uses goes.
  TurnTaking turns_;
};

TotalsCount::TotalsCount(const OpContext& cx, OpSession& session, CopyMode mode,
                         std::vector<CountItem> items)
    : cx_(cx), session_(session) {
  session_.StartWhole(cx.clock);
  session_.Whole().counting = true;
  runner_ = std::make_unique<Runner>(cx, session, mode, std::move(items));
}

TotalsCount::~TotalsCount() {
  session_.countMore = nullptr;
  runner_.reset();
  session_.EndWhole();
}

bool TotalsCount::Finished() const {
  return runner_->Finished();
}

bool TotalsCount::Run() {
  const int64_t started = cx_.clock.MonotonicMs();
  for (;;) {
    if (runner_->Slice()) return true;
    if (session_.Cancelled()) return false;
    if (cx_.clock.MonotonicMs() - started >= kForegroundMs) break;
  }
  // The work starts; the count goes on between its steps.
  Runner* runner = runner_.get();
  session_.countMore = [runner] { runner->Slice(); };
  return true;
}

}  // namespace pdk
