/*
 * Turns the flat entry list of an archive into a tree addressed by cleaned paths, then answers
 * panel and extraction requests from that tree alone. BuildArchiveTree runs first; the other tree
 * functions take its result as const and join its tables by one member index, which is not the
 * entry's index in the archive. Cleaning drops ".." and a leading "/", so a key no longer shows
 * them and the unsafe flag has to carry that fact to PlanTreeExtraction.
 */
#include "archive/archive_tree.h"

#include "core/directory_scan.h"
#include "platform/file_attributes.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

// The parts of a stored path with "", "." and ".." dropped, and whether it
// was absolute or held "..".
std::vector<std::string> CleanParts(std::string_view stored, bool& unsafe) {
  std::vector<std::string> parts;
  unsafe = !stored.empty() && stored.front() == '/';
  size_t start = 0;
  // The bound includes the size itself, so "a/b/" gives one last empty part, which is dropped, and
  // an empty path ends after one round.
  while (start <= stored.size()) {
    size_t slash = stored.find('/', start);
    if (slash == std::string_view::npos) slash = stored.size();
    const std::string_view part = stored.substr(start, slash - start);
    if (part == "..") {
      unsafe = true;
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// The parts are filled in even when the answer is false. A path such as "." is refused too, since
// no part of it is left to name a file.
bool SafeMemberParts(std::string_view stored, std::vector<std::string>& parts) {
  bool unsafe = false;
  parts = CleanParts(stored, unsafe);
  return !unsafe && !parts.empty();
}

std::shared_ptr<ArchiveTree> BuildArchiveTree(LibArchiveListing read) {
  auto t = std::make_shared<ArchiveTree>();
  t->read = std::move(read);
  const size_t count = t->read.entries.size();
  t->listing.members.reserve(count);
  t->tree.reserve(count);
  t->byKey.reserve(count);

  // Adds (or, for a directory listed after its members, completes) the
  // member `key`; returns its index.
  auto add = [&](const std::string& key, const std::string& parent, const std::string& part,
                 int source, bool unsafe) -> int {
    const bool directory = source < 0 || t->read.entries[static_cast<size_t>(source)].type ==
                                             LibMemberType::kDirectory;
    // One key keeps one index for good: a repeated path changes the member in place and is not
    // added to its directory's children again. If a.txt is entry 3 and again entry 7, its source
    // becomes 7.
    if (const auto found = t->byKey.find(key); found != t->byKey.end()) {
      const int at = found->second;
      TreeMember& old = t->tree[static_cast<size_t>(at)];
      // A later member of the same path stands for it, as extraction
      // leaves it; an implied directory takes the listed one's facts.
      if (source >= 0 && (old.source < 0 || !directory)) {
        old.source = source;
        old.unsafe = unsafe;
      } else if (source < 0) {
        // A directory that is only implied brings no facts of its own, so a member already known
        // stays as it is.
        return at;
      }
      ArchiveMember& m = t->listing.members[static_cast<size_t>(at)];
      const LibArchiveEntry& e = t->read.entries[static_cast<size_t>(source)];
      m.size = directory ? 0 : e.size;
      m.attributes = directory ? kFileDirectory : 0;
      if (e.hasTime) {
        FDate d;
        FTime tm;
        PackDateTime(e.mtime, d, tm);
        m.date = d.packed;
        m.time = tm.packed;
      }
      return at;
    }
    // The index is the size before the push. Both vectors must grow together here, or the indexes
    // kept in byKey and children would point at the wrong rows.
    const int at = static_cast<int>(t->listing.members.size());
    ArchiveMember m;
    m.stored = key;
    m.name = HostNameToProgram(part);
    m.attributes = directory ? kFileDirectory : 0;
    if (source >= 0) {
      const LibArchiveEntry& e = t->read.entries[static_cast<size_t>(source)];
      m.size = directory ? 0 : e.size;
      if (e.hasTime) {
        FDate d;
        FTime tm;
        PackDateTime(e.mtime, d, tm);
        m.date = d.packed;
        m.time = tm.packed;
      }
    }
    t->listing.members.push_back(std::move(m));
    // For the key "a/b/c.txt" the part has 5 of 9 characters, so it begins at 4, and the parent is
    // the 3 characters before the slash.
    t->tree.push_back({source, unsafe, static_cast<uint32_t>(key.size() - part.size())});
    t->byKey.emplace(key, at);
    t->children[parent].push_back(at);
    return at;
  };

  // Members come directory by directory: the directories of the member
  // before are known already.
  std::string lastParent;
  bool haveLast = false;
  for (size_t i = 0; i < count; ++i) {
    bool unsafe = false;
    const std::vector<std::string> parts = CleanParts(t->read.entries[i].path, unsafe);
    if (parts.empty()) continue;
    std::string parent;
    for (size_t k = 0; k + 1 < parts.size(); ++k) parent += (k == 0 ? "" : "/") + parts[k];
    if (!haveLast || parent != lastParent) {
      std::string key;
      std::string above;
      // Goes from the top down: "a/b/c.txt" first adds "a" under "", then "a/b" under "a". The
      // file itself follows after the loop.
      for (size_t k = 0; k + 1 < parts.size(); ++k) {
        key += (k == 0 ? "" : "/") + parts[k];
        add(key, above, parts[k], -1, unsafe);
        above = key;
      }
      lastParent = parent;
      haveLast = true;
    }
    std::string key = parent.empty() ? parts.back() : parent + "/" + parts.back();
    add(key, parent, parts.back(), static_cast<int>(i), unsafe);
  }
  // Summed only when all entries are in, because a later entry of the same path may have changed a
  // member's size.
  for (size_t i = 0; i < t->listing.members.size(); ++i) {
    const ArchiveMember& m = t->listing.members[i];
    if ((m.attributes & kFileDirectory) == 0) t->listing.totalBytes += m.size;
  }
  return t;
}

std::vector<FileEntry> TreeDirectoryEntries(
    const ArchiveTree& t, const std::string& key, SortMode sortMode, bool descending,
    std::vector<std::pair<std::string, std::string>>& storedNames, int64_t& totalBytes) {
  std::vector<FileEntry> entries;
  storedNames.clear();
  totalBytes = 0;
  const auto found = t.children.find(key);
  if (found != t.children.end()) {
    entries.reserve(found->second.size() + 1);
    storedNames.reserve(found->second.size());
    for (int at : found->second) {
      const ArchiveMember& m = t.listing.members[static_cast<size_t>(at)];
      const TreeMember& tm = t.tree[static_cast<size_t>(at)];
      FileEntry e;
      e.fileName = m.name;
      e.size = m.size;
      e.date = m.date;
      e.time = m.time;
      e.attributes = m.attributes;
      e.undated = m.date == 0;
      e.link = tm.source >= 0 &&
               t.read.entries[static_cast<size_t>(tm.source)].type == LibMemberType::kSymlink;
      if ((m.attributes & kFileDirectory) == 0) totalBytes += m.size;
      // Filled before BuildEntries gets the list, so these pairs keep the order of the children
      // whatever the sort mode; match them by name, not by position.
      storedNames.emplace_back(m.name, m.stored);
      entries.push_back(std::move(e));
    }
  }
  EntryOptions options;
  options.keepNameCase = true;
  options.showHidden = true;
  options.sortMode = sortMode;
  options.descending = descending;
  BuildEntries(entries, options);
  return entries;
}

void MembersBelow(const ArchiveTree& t, const std::string& key, std::vector<int>& out) {
  const auto self = t.byKey.find(key);
  // The top's key "" is never in byKey, so it adds nothing, just as an unknown key does. The list
  // is appended to, not cleared.
  if (self == t.byKey.end()) return;
  std::vector<int> pending{self->second};
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    out.push_back(at);
    const auto kids = t.children.find(t.Key(at));
    if (kids == t.children.end()) continue;
    // Pushed in reverse so that the first child is popped first, and a directory comes before what
    // it holds. With d holding a and b, and a holding x, the order is d, a, x, b.
    for (auto it = kids->second.rbegin(); it != kids->second.rend(); ++it) pending.push_back(*it);
  }
}

void PlanTreeExtraction(const ArchiveTree& t, const std::vector<int>& members, size_t skipParts,
                        std::vector<LibExtractItem>& items, std::vector<std::string>& refused) {
  for (int at : members) {
    const TreeMember& m = t.tree[static_cast<size_t>(at)];
    if (m.source < 0) continue;
    const LibArchiveEntry& e = t.read.entries[static_cast<size_t>(m.source)];
    std::vector<std::string> parts;
    // The flag must be tested besides the key: "../x" has the harmless key "x". A path with no
    // more than skipParts parts would leave no name to write to.
    if (m.unsafe || !SafeMemberParts(t.Key(at), parts) || parts.size() <= skipParts) {
      refused.push_back(HostTextToProgram(e.path) + " (its path leads out of the target)");
      continue;
    }
    if (e.type == LibMemberType::kSpecial) {
      refused.push_back(HostTextToProgram(e.path) + " (a device, FIFO or socket is never made)");
      continue;
    }
    // With skipParts 2, "linux/fs/ext4/inode.c" is extracted as "ext4/inode.c".
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(skipParts));
    items.push_back({.index = static_cast<size_t>(m.source), .parts = std::move(parts)});
  }
}

}  // namespace pdk
