#include "fileops/dir_size.h"

#include <set>
#include <utility>

#include "core/directory_walk.h"
#include "lib/program_path.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace pdk {

// The count of one directory as a visitor of the walk.
class DirSizeCount::Work : public WalkVisitor {
 public:
  Work(DirSizeCount& count, DirSize& size) : count_(count), size_(size) {}

  // Counts the entry `name` of the held `dir` (`dir` itself for an empty
  // name); false when it cannot be asked about.
  bool Add(const DirectoryHandle& dir, std::string_view name, const WalkDirectory& in) {
    EntryUsage u;
    const int rc = count_.cx_.sys.QueryEntryUsage(dir, name, u);
    if (rc == kErrorFileNotFound) return true;  // gone meanwhile
    if (rc != kNoError) {
      Unread(in.path, rc);
      return false;
    }
    if (u.directory) {
      ++size_.directories;
      ++count_.directories_;
    } else {
      // A file of several names is counted at the first of them.
      if (u.links > 1 && !seen_.emplace(u.device, u.inode).second) return true;
      ++size_.files;
      ++count_.files_;
    }
    size_.bytes += u.bytes;
    count_.bytes_ += u.bytes;
    return true;
  }

  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    // Another file system is left out whole, its mount point too.
    if (dir.step == WalkStep::kOtherDevice) return WalkAnswer::kSkip;
    if (dir.step == WalkStep::kEnter) {
      // Its own size is still known from its parent.
      Add(dir.parent->handle, dir.entry->name, *dir.parent);
      Unread(dir.path, dir.failed);
      return WalkAnswer::kSkip;
    }
    Add(dir.handle, "", dir);
    if (dir.failed != kNoError) {
      Unread(dir.path, dir.failed);
      return WalkAnswer::kSkip;
    }
    return count_.Tick(dir.path) ? WalkAnswer::kContinue : WalkAnswer::kStop;
  }
  WalkAnswer File(WalkDirectory& dir, const WalkEntry& file) override {
    // A directory whose names cannot be asked about is unread once.
    if (!Add(dir.handle, file.name, dir)) return WalkAnswer::kSkip;
    if ((size_.files & 0xFF) == 0 && !count_.Tick(dir.path)) return WalkAnswer::kStop;
    return WalkAnswer::kContinue;
  }
  WalkAnswer LeaveDirectory(WalkDirectory&) override { return WalkAnswer::kContinue; }

 private:
  void Unread(const std::string& path, int code) {
    if (size_.unread.empty() || size_.unread.back().path != path) {
      size_.unread.push_back({.path = path, .code = code});
    }
  }

  DirSizeCount& count_;
  DirSize& size_;
  std::set<std::pair<uint64_t, uint64_t>> seen_;
};

DirSizeCount::DirSizeCount(const OpContext& cx, OpSession& session)
    : cx_(cx),
      session_(session),
      startedMs_(cx.clock.MonotonicMs()),
      nextTickMs_(startedMs_ + kShortMomentMs) {}

bool DirSizeCount::Tick(std::string_view path) {
  if (stopped_) return false;
  const int64_t now = cx_.clock.MonotonicMs();
  if (now < nextTickMs_) return true;
  nextTickMs_ = now + kTickMs;
  shown_ = true;
  session_.Progress({.source = path,
                     .bytesDone = bytes_,
                     .filesDone = static_cast<int>(files_),
                     .directoriesDone = directories_});
  if (session_.Cancelled()) stopped_ = true;
  return !stopped_;
}

void DirSizeCount::End() {
  if (!shown_) return;
  session_.Progress({.ended = true, .directoriesDone = directories_});
  shown_ = false;
}

int DirSizeCount::Count(std::string_view name, DirSize& size) {
  size = DirSize();
  if (stopped_) {
    size.stopped = true;
    return kNoError;
  }
  System& sys = cx_.sys;
  DirectoryHandle parent;
  if (int rc = sys.OpenDirectory(ParentPath(name), parent); rc != kNoError) return rc;
  const std::string last(LastPart(name));
  Work work(*this, size);
  WalkDirectory top;
  if (int rc = sys.EnterDirectory(parent, last, top.handle); rc != kNoError) {
    // Known from its parent, never entered.
    WalkDirectory at;
    at.path = parent.Path();
    if (rc == kErrorChanged || rc == kErrorFileNotFound || rc == kErrorPathNotFound) return rc;
    work.Add(parent, last, at);
    size.unread.push_back({.path = JoinPath(parent.Path(), last), .code = rc});
    return kNoError;
  }
  top.path = top.handle.Path();
  const WalkOptions options{.heldLevels = true, .hidden = true, .oneFileSystem = true};
  WalkTree(sys, top, options, work);
  size.stopped = stopped_;
  return kNoError;
}

}  // namespace pdk
