// The listing a walk over a directory tree reads (the directory tree's
// scan; find and the copy and delete walks may take it too): names and
// what the directory entry tells about them, without a status call per
// entry. System::DosWalkList fills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdk {

struct WalkEntry {
  std::string name;        // the program's form
  bool directory = false;  // never for a link: no walk goes through one
  bool link = false;
  bool hidden = false;  // by its name; a stored bit is read only for the directory listed
};

struct WalkListing {
  uint64_t device = 0;      // the listed directory's file system device
  bool searchable = false;  // its entries can be entered (search permission)
  bool hidden = false;      // its name or, when asked for, its stored bit
  std::vector<WalkEntry> entries;  // in the order the file system lists them
};

}  // namespace pdk
