#include "tools/directory_tree.h"

#include <algorithm>
#include <cstdint>

#include "core/directory_walk.h"
#include "lib/program_path.h"
#include "platform/host_path.h"
#include "platform/system.h"
#include "platform/walk_listing.h"

namespace pdk {
namespace {

constexpr int kNoParent = -1;  // the parent's number does not fit a record

int16_t ReadInt16(std::string_view bytes, size_t at) {
  const auto lo = static_cast<uint8_t>(bytes[at]);
  const auto hi = static_cast<uint8_t>(bytes[at + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

void AppendInt16(std::string& out, int value) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(value));
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

// The record number (from 1) of each level's latest line while walking the
// lines in order; 0 stands for the root.
class ParentTracker {
 public:
  // The parent's record number for a line at `level` that is record `number`.
  size_t Enter(int level, size_t number) {
    latest_.resize(static_cast<size_t>(level));
    const size_t parent = latest_.empty() ? 0 : latest_.back();
    latest_.push_back(number);
    return parent;
  }

 private:
  std::vector<size_t> latest_;
};

int StoredParent(size_t parent) {
  return parent <= INT16_MAX ? static_cast<int>(parent) : kNoParent;
}

bool IsStorableName(std::string_view name) {
  std::string host;
  return ProgramNameToHost(name, host);
}

// Whether a directory found in a listing gets a line of the tree.
bool Shows(const WalkEntry& e, bool showHidden) {
  return e.directory && (showHidden || !e.hidden);
}

}  // namespace

namespace {

// The scan's visitor: a line for each directory reached, the subtree only
// of one that could be entered.
class TreeScan : public WalkVisitor {
 public:
  TreeScan(std::vector<TreeLine>& lines, const std::function<void(std::string_view)>& shown)
      : lines_(lines), shown_(shown) {}

  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    // One that cannot be listed or searched, or that holds a virtual file
    // system, keeps its line but not its subtree; the root keeps nothing.
    const bool enterable = dir.failed == kNoError && dir.listing.searchable && !dir.virtualFs;
    if (dir.depth > 0) {
      lines_.push_back({dir.entry->name, dir.depth - 1});
      if (shown_) shown_(dir.entry->name);
    }
    return enterable ? WalkAnswer::kContinue : WalkAnswer::kSkip;
  }
  WalkAnswer File(WalkDirectory&, const WalkEntry&) override { return WalkAnswer::kContinue; }
  WalkAnswer LeaveDirectory(WalkDirectory&) override { return WalkAnswer::kContinue; }

 private:
  std::vector<TreeLine>& lines_;
  const std::function<void(std::string_view)>& shown_;
};

}  // namespace

std::vector<TreeLine> ScanDirectoryTree(System& sys, bool showHidden,
                                        const std::function<void(std::string_view)>& shown) {
  std::vector<TreeLine> lines;
  WalkDirectory root;
  if (!StartAtDriveRoot(sys, root)) return lines;
  // Each subdirectory is listed before its line is added: its stored hidden
  // bit may leave it out.
  TreeScan scan(lines, shown);
  WalkTree(sys, root, {.heldLevels = false, .hidden = showHidden, .tellVirtual = true}, scan);
  return lines;
}

std::optional<std::string> WriteTreeCache(const std::vector<TreeLine>& lines) {
  std::string out;
  out.reserve(lines.size() * kTreeRecordSize);
  ParentTracker tracker;
  int previous = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TreeLine& line = lines[i];
    if (line.level < 0 || line.level > previous + 1 || line.level > INT16_MAX) return std::nullopt;
    previous = line.level;
    AppendInt16(out, StoredParent(tracker.Enter(line.level, i + 1)));
    AppendInt16(out, line.level);
    std::string name = line.name.substr(0, kTreeNameBytes);
    name.resize(kTreeNameBytes, ' ');
    out += name;
  }
  return out;
}

std::optional<std::vector<TreeLine>> ReadTreeCache(std::string_view bytes) {
  if (bytes.size() % kTreeRecordSize != 0) return std::nullopt;
  std::vector<TreeLine> lines;
  lines.reserve(bytes.size() / kTreeRecordSize);
  ParentTracker tracker;
  int previous = -1;
  for (size_t at = 0; at < bytes.size(); at += kTreeRecordSize) {
    const int parent = ReadInt16(bytes, at);
    const int level = ReadInt16(bytes, at + 2);
    if (level < 0 || level > previous + 1) return std::nullopt;
    previous = level;
    if (parent != StoredParent(tracker.Enter(level, lines.size() + 1))) return std::nullopt;
    std::string_view name = bytes.substr(at + 4, kTreeNameBytes);
    const size_t end = name.find_last_not_of(' ');
    name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
    if (!IsStorableName(name)) return std::nullopt;
    lines.push_back({std::string(name), level});
  }
  return lines;
}

std::optional<size_t> TreeParent(const std::vector<TreeLine>& lines, size_t index) {
  const int level = lines[index].level;
  for (size_t i = index; i-- > 0;) {
    if (lines[i].level < level) return i;
  }
  return std::nullopt;
}

std::string TreeLinePath(const std::vector<TreeLine>& lines, size_t index) {
  std::string path = lines[index].name;
  int level = lines[index].level;
  // Walking back, each line of a smaller level than the last one taken is the
  // next ancestor; the walk ends at the list's start whatever the levels.
  for (size_t i = index; i-- > 0 && level > 0;) {
    if (lines[i].level < level) {
      path = JoinPath(lines[i].name, path);
      level = lines[i].level;
    }
  }
  return JoinPath("\\", path);
}

size_t TreeNameOrdinal(const std::vector<TreeLine>& lines, size_t index) {
  const std::optional<size_t> parent = TreeParent(lines, index);
  const size_t first = parent ? *parent + 1 : 0;
  const int level = lines[index].level;
  size_t ordinal = 0;
  for (size_t i = first; i < index; ++i) {
    if (lines[i].level == level && lines[i].name == lines[index].name) ++ordinal;
  }
  return ordinal;
}

std::optional<std::string> ResolveTreeName(const std::vector<std::string>& listed,
                                           std::string_view stored, size_t ordinal) {
  // The siblings the records hold as the same text are, in the same order,
  // the listed names that the record would hold as that text.
  for (const std::string& name : listed) {
    const bool holds = name == stored || (name.size() > kTreeNameBytes && name.starts_with(stored));
    if (holds && ordinal-- == 0) return name;
  }
  return std::nullopt;
}

std::optional<std::string> ResolveTreeLinePath(System& sys, const std::vector<TreeLine>& lines,
                                               size_t index, bool showHidden) {
  std::vector<size_t> chain = {index};
  for (size_t i = index; i-- > 0 && lines[chain.back()].level > 0;) {
    if (lines[i].level < lines[chain.back()].level) chain.push_back(i);
  }
  std::string path = "\\";
  bool gone = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::string name = lines[*it].name;
    WalkListing listing;
    const int rc = gone ? kErrorPathNotFound : sys.DosWalkList(path, false, listing);
    // A directory removed since the scan leaves the rest as the records
    // hold it, for the caller to report; one that cannot be listed could
    // not have been scanned into.
    gone = rc == kErrorFileNotFound || rc == kErrorPathNotFound;
    if (rc != kNoError && !gone) return std::nullopt;
    if (!gone && name.size() == kTreeNameBytes) {
      // Only a name as long as the record holds may have been cut short;
      // the siblings are listed as the scan saw them.
      std::vector<std::string> listed;
      for (const WalkEntry& e : listing.entries) {
        if (!Shows(e, showHidden) || !e.name.starts_with(name)) continue;
        WalkListing sub;
        const bool open = sys.DosWalkList(JoinPath(path, e.name), !showHidden, sub) == kNoError;
        if (!open || showHidden || !sub.hidden) listed.push_back(e.name);
      }
      if (auto real = ResolveTreeName(listed, name, TreeNameOrdinal(lines, *it))) name = *real;
    }
    if (!gone) {
      // The scan never made a line of a link or a file.
      const auto entry = std::find_if(listing.entries.begin(), listing.entries.end(),
                                      [&](const WalkEntry& e) { return e.name == name; });
      if (entry != listing.entries.end() && !entry->directory) return std::nullopt;
      gone = entry == listing.entries.end();
    }
    path = JoinPath(path, name);
  }
  return path;
}

}  // namespace pdk
