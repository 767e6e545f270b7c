/*
 * Walks a directory tree by recursion, one call per level, and reports to a visitor whose answers
 * steer it. Each level is opened first, and the outcome, good or bad, is stored in the directory
 * record before the visitor sees it. Children point back at their parent's record and listing,
 * which stay on the stack until the subtree is done. A stop answer travels up as true through
 * every level.
 */
#include "core/directory_walk.h"

#include <cstdint>

#include "lib/program_path.h"

namespace pdk {

namespace {

class Walker {
 public:
  Walker(System& sys, const WalkOptions& options, WalkVisitor& visitor)
      : sys_(sys), options_(options), visitor_(visitor) {}

  // Walks `dir`; true when the visitor stopped the walk.
  bool Walk(WalkDirectory& dir);

 private:
  // Holds (in a held walk) and lists `dir`, leaving a failure in it.
  void Open(WalkDirectory& dir);

  System& sys_;
  const WalkOptions& options_;
  WalkVisitor& visitor_;
};

// Resets the outcome fields first because a retry calls this again on the same record.
void Walker::Open(WalkDirectory& dir) {
  dir.failed = kNoError;
  dir.step = WalkStep::kNone;
  dir.virtualFs = false;
  const WalkDirectory* parent = dir.parent;
  auto fail = [&](WalkStep step, int code) {
    dir.step = step;
    dir.failed = code;
  };
  if (options_.heldLevels && parent != nullptr) {
    if (int rc = sys_.EnterDirectory(parent->handle, dir.entry->name, dir.handle); rc != kNoError) {
      return fail(WalkStep::kEnter, rc);
    }
    // Compared before listing, so a directory on another device is never read.
    if (options_.oneFileSystem && dir.handle.Device() != parent->handle.Device()) {
      return fail(WalkStep::kOtherDevice, kErrorNotSameDevice);
    }
  }
  // The listing of a held level goes through the held directory.
  const int listed = options_.heldLevels && dir.handle.IsOpen()
                         ? sys_.DosWalkListHeld(dir.handle, !options_.hidden, dir.listing)
                         : sys_.DosWalkList(dir.path, !options_.hidden, dir.listing);
  if (int rc = listed; rc != kNoError) {
    return fail(WalkStep::kList, rc);
  }
  // Only a change of device can reach a virtual file system, so only there
  // is the file system asked for.
  if (options_.tellVirtual && (parent == nullptr || dir.listing.device != parent->listing.device)) {
    FileSystemId fs;
    // A failed query counts as virtual.
    dir.virtualFs = sys_.QueryFileSystem(dir.path, fs) != kNoError || fs.virtualFs;
  }
}

bool Walker::Walk(WalkDirectory& dir) {
  // Repeats only when the visitor answers kContinue to a failure; a success leaves the loop.
  for (;;) {
    Open(dir);
    // The listing's own hidden mark is known only after opening. The start is exempt, and a failed
    // directory still reaches the visitor.
    if (!options_.hidden && dir.parent != nullptr && dir.failed == kNoError && dir.listing.hidden) {
      return false;
    }
    const WalkAnswer answer = visitor_.EnterDirectory(dir);
    if (answer == WalkAnswer::kStop) return true;
    if (answer == WalkAnswer::kSkip) return false;
    if (dir.failed == kNoError) break;
  }
  // A skip from File also drops the subdirectories, yet LeaveDirectory is still called.
  bool rest = true;
  for (const WalkEntry& e : dir.listing.entries) {
    if (e.directory) continue;
    const WalkAnswer answer = visitor_.File(dir, e);
    if (answer == WalkAnswer::kStop) return true;
    if (answer == WalkAnswer::kSkip) {
      rest = false;
      break;
    }
  }
  for (size_t i = 0; rest && i < dir.listing.entries.size(); ++i) {
    const WalkEntry& e = dir.listing.entries[i];
    if (!e.directory || (!options_.hidden && e.hidden)) continue;
    WalkDirectory child;
    child.path = JoinPath(dir.path, e.name);
    child.depth = dir.depth + 1;
    // Points into the parent's entries, so that vector must not change while children are walked.
    child.entry = &e;
    child.parent = &dir;
    if (Walk(child)) return true;
  }
  return visitor_.LeaveDirectory(dir) == WalkAnswer::kStop;
}

}  // namespace

bool WalkTree(System& sys, WalkDirectory& start, const WalkOptions& options, WalkVisitor& visitor) {
  return Walker(sys, options, visitor).Walk(start);
}

bool StartAtDriveRoot(System& sys, WalkDirectory& start) {
  uint16_t drive = 0;
  uint32_t map = 0;
  if (sys.DosQCurDisk(drive, map) != kNoError || drive < 1 || drive > 26) return false;
  start = WalkDirectory();
  // Drive 3 gives 'A' + 2, which is 'C'.
  start.path = DriveRoot(static_cast<char>('A' + drive - 1));
  return true;
}

}  // namespace pdk
