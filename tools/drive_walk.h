// The walk over a drive's directory tree that the directory tree's scan and
// find file share: depth first from the root, each directory read once
// through the walk listing (no change of directory), never through a link
// and never into a virtual file system.
#pragma once

#include <functional>
#include <string>

#include "platform/walk_listing.h"

namespace pdk {

class System;

// What the walk asks and tells its user.
struct DriveWalkVisitor {
  // Whether the subdirectory `entry` (never a link) is listed at all; every
  // one is when this is empty.
  std::function<bool(const WalkEntry& entry)> wanted;
  // A wanted subdirectory: its full path (DOS form), its entry, whether it
  // could be listed and, when so, its listing, whether it can be entered
  // (listed, searchable and on no virtual file system), and its level (0 in
  // the root). Returns whether its subtree is walked, which is done only
  // when it can be entered.
  std::function<bool(const std::string& path, const WalkEntry& entry, bool listed,
                     const WalkListing& sub, bool enterable, int level)>
      reached;
  // Called after each reached subdirectory's subtree; true ends the walk.
  std::function<bool()> stop;
};

// Lists the root ("C:\") of the current drive into `listing`; false when
// there is no current drive, or its root is a virtual file system or cannot
// be listed or entered. `root` gets the root's path.
bool ListDriveRoot(System& sys, bool storedHidden, std::string& root, WalkListing& listing);

// Walks the subdirectories of the directory `path` (full DOS form) whose
// listing is `listing`, at `level`, in the order the file system lists
// them; each is listed (its stored hidden bit read with `storedHidden`)
// before the visitor sees it. Returns true when `stop` ended the walk.
bool WalkSubdirectories(System& sys, const std::string& path, const WalkListing& listing, int level,
                        bool storedHidden, const DriveWalkVisitor& visitor);

}  // namespace pdk
