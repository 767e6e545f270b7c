// The archives read through libarchive (platform/lib_archive) as the
// program's member model: every member under its cleaned path, the
// directories the paths imply, and the children of each directory, so
// that the panel goes into a directory without reading the archive again.
// Also the paths members are extracted to, which never lead out of the
// target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/archive_readers.h"
#include "core/app_state.h"
#include "platform/lib_archive.h"

namespace pdk {

// What the archive layer knows of one member beyond ArchiveMember (whose
// `stored` is the member's cleaned path, its key: parts joined by "/").
struct TreeMember {
  int source = -1;      // the entry's index in the archive; -1 for an implied directory
  bool unsafe = false;  // its stored path is absolute or holds ".."
  uint32_t partAt = 0;  // where its last part begins in its key
};

struct ArchiveTree {
  LibArchiveListing read;        // the entries as the archive holds them
  ArchiveListing listing;        // members, implied directories included
  std::vector<TreeMember> tree;  // beside listing.members
  // The members of each directory, by the directory's key ("" the top).
  std::unordered_map<std::string, std::vector<int>> children;
  std::unordered_map<std::string, int> byKey;

  const std::string& Key(int at) const { return listing.members[static_cast<size_t>(at)].stored; }
  // The member's last part, host bytes.
  std::string_view Part(int at) const {
    return std::string_view(Key(at)).substr(tree[static_cast<size_t>(at)].partAt);
  }
  // The key of its directory.
  std::string_view Parent(int at) const {
    const uint32_t p = tree[static_cast<size_t>(at)].partAt;
    return std::string_view(Key(at)).substr(0, p > 0 ? p - 1 : 0);
  }
};

// Builds the tree of a listing read through libarchive.
std::shared_ptr<ArchiveTree> BuildArchiveTree(LibArchiveListing read);

// The host parts of a stored path with "" and "." parts dropped; false when
// it is absolute or holds a ".." part (such a member is never written).
bool SafeMemberParts(std::string_view stored, std::vector<std::string>& parts);

// The panel entries of the directory `key`: ".." first (always: at the top
// it leaves the archive), the members by their program-form names, sorted
// as `sortMode` says. `storedNames` gets each shown name with its key.
std::vector<FileEntry> TreeDirectoryEntries(
    const ArchiveTree& t, const std::string& key, SortMode sortMode, bool descending,
    std::vector<std::pair<std::string, std::string>>& storedNames, int64_t& totalBytes);

// The members at or below `key` (a file's own key gives itself), in the
// archive's order of their directories.
void MembersBelow(const ArchiveTree& t, const std::string& key, std::vector<int>& out);

// The items that extract `members` (indexes into the tree) below a target,
// each by its path less its first `skipParts` parts (those of the panel's
// directory). A member whose path is absolute or holds "..", or that is a
// device node, FIFO or socket, is never an item: it goes to `refused` with
// the reason. Implied directories are made as the members below need them.
void PlanTreeExtraction(const ArchiveTree& t, const std::vector<int>& members, size_t skipParts,
                        std::vector<LibExtractItem>& items, std::vector<std::string>& refused);

}  // namespace pdk
