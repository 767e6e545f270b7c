// The one walk over a directory tree, shared by the copy, move and delete
// work, the directory tree's scan and find file: depth first, a
// directory's files before its subdirectories, each directory listed once
// through the walk listing. Links are items, never followed; nothing
// changes the process's or a drive's current directory. A visitor is told
// of each directory entered, each file and each directory left, and
// answers continue, skip or stop.
#pragma once

#include <string>

#include "platform/system.h"
#include "platform/walk_listing.h"

namespace pdk {

enum class WalkAnswer { kContinue, kSkip, kStop };

// What could not be done with a directory of the walk.
enum class WalkStep {
  kNone,
  kEnter,        // holding it (a held walk)
  kList,         // reading its names
  kOtherDevice,  // it lies on another file system, which the walk stays off
};

// One directory of the walk.
struct WalkDirectory {
  std::string path;                       // the full DOS form ("C:\src\tree")
  int depth = 0;                          // 0 for the start directory
  const WalkEntry* entry = nullptr;       // its entry in the parent's listing; none for the start
  const WalkDirectory* parent = nullptr;  // none for the start
  DirectoryHandle handle;                 // held, in a walk of held levels
  WalkListing listing;                    // what it holds, once listed
  int failed = kNoError;                  // the code of `step`, which failed
  WalkStep step = WalkStep::kNone;
  bool virtualFs = false;  // a proc, sysfs or kin (told only when the options ask)
};

struct WalkOptions {
  // Each level is held and entered from its parent's, never through a
  // link and never again by its path from the root (the file work); else
  // each is listed by its full path (the tree and find, which change
  // nothing).
  bool heldLevels = true;
  // False: a directory hidden by its name or its stored bit is left out
  // without the visitor hearing of it.
  bool hidden = true;
  // A subdirectory on another file system is not listed and comes to the
  // visitor with kOtherDevice (a delete stays on its file system).
  bool oneFileSystem = false;
  // The start directory and any directory on another device are asked
  // whether they hold a virtual file system.
  bool tellVirtual = false;
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // `dir` was entered and listed (dir.failed is 0), or `dir.step` failed
  // with dir.failed. kContinue walks what it holds, or for a failure tries
  // again; kSkip leaves it (LeaveDirectory is not called); kStop ends the
  // walk.
  virtual WalkAnswer EnterDirectory(WalkDirectory& dir) = 0;
  // An entry of `dir` that is not a directory: a file, or a link whatever
  // it leads to. kSkip leaves the rest of `dir`; kStop ends the walk.
  virtual WalkAnswer File(WalkDirectory& dir, const WalkEntry& file) = 0;
  // Everything in `dir` was walked (or skipped). kStop ends the walk.
  virtual WalkAnswer LeaveDirectory(WalkDirectory& dir) = 0;
};

// Walks the tree of `start`, whose path (and, in a walk of held levels,
// handle) the caller gives: the start goes to the visitor like any
// directory, at depth 0. Returns true when the visitor stopped the walk.
bool WalkTree(System& sys, WalkDirectory& start, const WalkOptions& options, WalkVisitor& visitor);

// Sets `start` to the root of the current drive ("C:\"); false when there
// is no current drive.
bool StartAtDriveRoot(System& sys, WalkDirectory& start);

}  // namespace pdk
