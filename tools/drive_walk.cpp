#include "tools/drive_walk.h"

#include <cstdint>

#include "lib/program_path.h"
#include "platform/system.h"

namespace pdk {

bool ListDriveRoot(System& sys, bool storedHidden, std::string& root, WalkListing& listing) {
  uint16_t drive = 0;
  uint32_t map = 0;
  if (sys.DosQCurDisk(drive, map) != kNoError || drive < 1 || drive > 26) return false;
  root = DriveRoot(static_cast<char>('A' + drive - 1));
  FileSystemId fs;
  return sys.QueryFileSystem(root, fs) == kNoError && !fs.virtualFs &&
         sys.DosWalkList(root, storedHidden, listing) == kNoError && listing.searchable;
}

bool WalkSubdirectories(System& sys, const std::string& path, const WalkListing& listing, int level,
                        bool storedHidden, const DriveWalkVisitor& visitor) {
  for (const WalkEntry& e : listing.entries) {
    if (!e.directory || (visitor.wanted && !visitor.wanted(e))) continue;
    const std::string child = JoinPath(path, e.name);
    WalkListing sub;
    // A directory that cannot be listed is left out of the walk, never
    // entered by some other way.
    const bool listed = sys.DosWalkList(child, storedHidden, sub) == kNoError;
    bool enterable = listed && sub.searchable;
    // Only a change of device can reach a virtual file system, so only there
    // is the file system asked for.
    if (enterable && sub.device != listing.device) {
      FileSystemId fs;
      enterable = sys.QueryFileSystem(child, fs) == kNoError && !fs.virtualFs;
    }
    const bool descend = visitor.reached(child, e, listed, sub, enterable, level) && enterable;
    if (descend && WalkSubdirectories(sys, child, sub, level + 1, storedHidden, visitor)) {
      return true;
    }
    if (visitor.stop && visitor.stop()) return true;
  }
  return false;
}

}  // namespace pdk
