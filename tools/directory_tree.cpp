#include "tools/directory_tree.h"

#include <cstdint>

#include "platform/host_path.h"
#include "platform/system.h"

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

// The names of the subdirectories `pattern` lists, in the listing's order:
// "." and ".." never, links never (no walk goes through one), hidden ones
// only with `showHidden`. The directory entry tells the kind of most names
// at no cost; the status is read only where it cannot, and for the
// directories when a stored hidden bit could leave them out.
bool ListSubdirectories(System& sys, std::string_view pattern, bool showHidden,
                        std::vector<std::string>& dirs) {
  dirs.clear();
  HDir dir = kHdirCreate;
  std::vector<FoundName> names;
  if (sys.DosFindNames(pattern, dir, kFindAll, names) != kNoError) return false;
  std::vector<char> isDir(names.size(), 0);
  std::vector<uint32_t> ask;
  for (uint32_t i = 0; i < names.size(); ++i) {
    const FoundName& n = names[i];
    if (n.name == "." || n.name == "..") continue;
    if (!showHidden && (n.attributes & kFileHidden) != 0) continue;
    const bool dirEntry = (n.attributes & kFileDirectory) != 0;
    if (!n.typeKnown || (!showHidden && dirEntry)) {
      ask.push_back(i);
    } else {
      isDir[i] = dirEntry;
    }
  }
  if (!ask.empty()) {
    std::vector<FileFindBuf> bufs;
    std::vector<char> found;
    sys.DosFindDescribe(dir, ask, bufs, found);
    for (size_t k = 0; k < ask.size() && k < found.size(); ++k) {
      const uint16_t attr = bufs[k].attrFile;
      isDir[ask[k]] = found[k] && !bufs[k].link && (attr & kFileDirectory) != 0 &&
                      (showHidden || (attr & kFileHidden) == 0);
    }
  }
  sys.DosFindClose(dir);
  for (size_t i = 0; i < names.size(); ++i) {
    if (isDir[i]) dirs.push_back(std::move(names[i].name));
  }
  return true;
}

struct TreeScan {
  System& sys;
  bool showHidden;
  const std::function<void(std::string_view)>& shown;
  std::vector<TreeLine>& lines;

  // Walks the directory `path` (full DOS form, ending without "\" except at
  // the root), which is current, then makes it current again for the caller.
  void Walk(const std::string& path, int level) {
    std::vector<std::string> dirs;
    if (!ListSubdirectories(sys, "*.*", showHidden, dirs)) return;
    const std::string prefix = path.ends_with('\\') ? path : path + '\\';
    for (const std::string& name : dirs) {
      lines.push_back({name, level});
      if (shown) shown(name);
      const std::string child = prefix + name;
      if (sys.DosChDir(child) != kNoError) continue;
      FileSystemId fs;
      if (sys.QueryFileSystem(child, fs) == kNoError && !fs.virtualFs) Walk(child, level + 1);
      if (sys.DosChDir(path) != kNoError) return;
    }
  }
};

}  // namespace

std::vector<TreeLine> ScanDirectoryTree(System& sys, bool showHidden,
                                        const std::function<void(std::string_view)>& shown) {
  std::vector<TreeLine> lines;
  uint16_t drive = 0;
  uint32_t map = 0;
  if (sys.DosQCurDisk(drive, map) != kNoError || drive < 1 || drive > 26) return lines;
  const std::string letter(1, static_cast<char>('A' + drive - 1));
  std::string saved;
  if (sys.DosQCurDir(drive, saved) != kNoError) return lines;
  const std::string root = letter + ":\\";
  FileSystemId fs;
  if (sys.DosChDir(root) == kNoError && sys.QueryFileSystem(root, fs) == kNoError &&
      !fs.virtualFs) {
    TreeScan{sys, showHidden, shown, lines}.Walk(root, 0);
  }
  sys.DosChDir(root + saved);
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
  std::string path = "\\" + lines[index].name;
  int level = lines[index].level;
  // Walking back, each line of a smaller level than the last one taken is the
  // next ancestor; the walk ends at the list's start whatever the levels.
  for (size_t i = index; i-- > 0 && level > 0;) {
    if (lines[i].level < level) {
      path.insert(0, "\\" + lines[i].name);
      level = lines[i].level;
    }
  }
  return path;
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

std::string ResolveTreeLinePath(System& sys, const std::vector<TreeLine>& lines, size_t index,
                                bool showHidden) {
  std::vector<size_t> chain = {index};
  for (size_t i = index; i-- > 0 && lines[chain.back()].level > 0;) {
    if (lines[i].level < lines[chain.back()].level) chain.push_back(i);
  }
  std::string path;
  std::vector<std::string> listed;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::string name = lines[*it].name;
    // Only a name as long as the record holds may have been cut short.
    if (name.size() == kTreeNameBytes &&
        ListSubdirectories(sys, path + "\\*.*", showHidden, listed)) {
      if (auto real = ResolveTreeName(listed, name, TreeNameOrdinal(lines, *it))) name = *real;
    }
    path += "\\" + name;
  }
  return path;
}

}  // namespace pdk
