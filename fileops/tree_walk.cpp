#include "fileops/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/file_helpers.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {

std::string Joined(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.ends_with('\\')) out.push_back('\\');
  out += name;
  return out;
}

// `path` split at its last separator into the directory it lies in (as
// the file services take it: "." for a bare name, a root with its
// backslash) and its last part.
std::string ParentAndName(std::string_view path, std::string& name) {
  const size_t sep = path.find_last_of("\\/");
  if (sep == std::string_view::npos) {
    const size_t colon = path.find(':');
    if (colon != std::string_view::npos) {
      name = path.substr(colon + 1);
      return std::string(path.substr(0, colon + 1)) + ".";
    }
    name = path;
    return ".";
  }
  name = path.substr(sep + 1);
  if (sep == 0 || (sep == 2 && path[1] == ':')) return std::string(path.substr(0, sep + 1));
  return std::string(path.substr(0, sep));
}

void ReportMountPoint(Shell& sh, std::string_view path) {
  ShowMessage(sh, "Not deleted: another file system is mounted on " + std::string(path));
}

// What the directory of the search `pattern` ("C:\\a\\*.*") holds, as
// ListDirectory tells it.
int ListIn(Shell& sh, std::string_view pattern, DirectoryList& list) {
  System& sys = sh.sys;
  list = DirectoryList();
  HDir dir = kHdirCreate;
  std::vector<FoundName> names;
  int rc = sys.DosFindNames(pattern, dir, kFindAll, names);
  if (rc == kErrorNoMoreFiles) return kNoError;
  if (rc != kNoError) return rc;
  // Only links and entries of an unknown type need a status call: the
  // directory entry tells the rest.
  std::vector<uint32_t> unknown;
  for (uint32_t i = 0; i < names.size(); ++i) {
    if (!names[i].typeKnown) unknown.push_back(i);
  }
  std::vector<FileFindBuf> bufs;
  std::vector<char> described;
  if (!unknown.empty()) rc = sys.DosFindDescribe(dir, unknown, bufs, described);
  sys.DosFindClose(dir);
  if (rc != kNoError) return rc;
  size_t next = 0;
  for (uint32_t i = 0; i < names.size(); ++i) {
    std::string& name = names[i].name;
    bool isDir = (names[i].attributes & kFileDirectory) != 0;
    bool link = false;
    if (!names[i].typeKnown) {
      const size_t k = next++;
      if (!described[k]) continue;  // gone since the names were read
      link = bufs[k].link;
      isDir = !link && (bufs[k].attrFile & kFileDirectory) != 0;
    }
    if (name == "." || name == "..") continue;
    // Hidden directories (".git") are directories like any other here.
    if (isDir) {
      list.subdirectories.push_back(std::move(name));
    } else {
      list.files.push_back(std::move(name));
      list.fileIsLink.push_back(link ? 1 : 0);
    }
  }
  return kNoError;
}

// The target directory `name` of the held `parent`: made, or entered when
// it is there already. `made` tells which. A name taken by anything but a
// directory (a link to one too) is 80.
int TargetLevel(System& sys, const DirectoryHandle& parent, std::string_view name,
                DirectoryHandle& out, bool& made) {
  made = false;
  int rc = sys.MakeDirectory(parent, name, out);
  if (rc == kNoError) {
    made = true;
    return rc;
  }
  if (rc != kErrorFileExists) return rc;
  rc = sys.EnterDirectory(parent, name, out);
  return rc == kErrorChanged ? kErrorFileExists : rc;
}

// One walk over a tree; its stack is the recursion, each level holding the
// handles of its source and target directories.
class TreeWalk {
 public:
  TreeWalk(Shell& sh, CopyMode mode, const ItemStep& step) : sh_(sh), mode_(mode), step_(step) {}

  // Walks the held directory `src`, putting what it holds in `dst` (none
  // for a delete), which the walk made when `made`. Returns the level's
  // result code.
  int Level(const DirectoryHandle& src, const DirectoryHandle* dst, bool made);

 private:
  Shell& sh_;
  CopyMode mode_;
  const ItemStep& step_;
};

int TreeWalk::Level(const DirectoryHandle& src, const DirectoryHandle* dst, bool made) {
  System& sys = sh_.sys;
  const std::string& here = src.Path();
  DirectoryList list;
  if (int rc = ListIn(sh_, Joined(here, "*.*"), list); rc != kNoError) {
    ReportNotEntered(sh_, here, rc);
    return rc;
  }
  // Any failure of the level or below it makes the result non-zero, so a
  // move never takes a directory for emptied when something stayed.
  int result = kOpDone;
  if (mode_ == CopyMode::kDelete) {
    for (const std::string& f : list.files) {
      if (int rc = DeleteOneFile(sh_, Joined(here, f)); rc != kNoError) result = rc;
    }
  } else {
    const std::string& there = dst->Path();
    ItemFacts facts;
    facts.newDirectory = made;
    bool overwriteAll = false;  // All holds for the rest of this level only
    for (size_t i = 0; i < list.files.size(); ++i) {
      const std::string& f = list.files[i];
      facts.link = list.fileIsLink[i] != 0;
      const int rc = step_(Joined(here, f), Joined(there, f), facts, overwriteAll);
      if (rc == kOpCancelled) return kOpCancelled;
      if (rc != kOpDone) result = rc;
    }
  }
  for (const std::string& sub : list.subdirectories) {
    const std::string child = Joined(here, sub);
    DirectoryHandle in;
    if (int rc = sys.EnterDirectory(src, sub, in); rc != kNoError) {
      ReportNotEntered(sh_, child, rc);
      result = rc;
      continue;
    }
    if (mode_ == CopyMode::kDelete && in.Device() != src.Device()) {
      ReportMountPoint(sh_, child);
      result = kOpSkipped;
      continue;
    }
    DirectoryHandle out;
    bool madeOut = false;
    if (dst != nullptr) {
      if (int rc = TargetLevel(sys, *dst, sub, out, madeOut); rc != kNoError) {
        // Nothing of that level or below could go anywhere.
        ReportNotMade(sh_, Joined(dst->Path(), sub), rc);
        result = rc;
        continue;
      }
    }
    int rc = Level(in, dst != nullptr ? &out : nullptr, madeOut);
    if (rc == kOpCancelled) return kOpCancelled;
    // A directory that still holds a skipped or failed entry stays.
    if (rc == kOpDone && mode_ != CopyMode::kCopy) {
      rc = sys.RemoveDirectory(in);
      if (rc == kErrorChanged) {
        ShowMessage(sh_, "Not removed: " + child + ": " + ErrorTextWithCode(rc));
      }
    }
    if (rc != kOpDone) result = rc;
  }
  // Its contents are all there: the directory gets its source's times.
  if (dst != nullptr) sys.CopyDirectoryTimes(src, *dst);
  return result;
}

// Holds the start directory `source` of a walk (a link at its end not
// followed) in `start`, and the directory it lies in in `parent`.
int OpenStart(Shell& sh, std::string_view source, DirectoryHandle& parent, DirectoryHandle& start) {
  System& sys = sh.sys;
  std::string name;
  const std::string up = ParentAndName(source, name);
  int rc = sys.OpenDirectory(up, parent);
  if (rc == kNoError) rc = sys.EnterDirectory(parent, name, start);
  if (rc != kNoError) {
    std::string full;
    if (sys.FullPath(source, full) != kNoError) full = source;
    ReportNotEntered(sh, full, rc);
  }
  return rc;
}

// The directory a copy or move of the start directory `startPath` goes to
// by the target text and the prefix.
std::string TopTarget(const WalkTarget& target, std::string_view startPath) {
  if (!target.directory.empty()) return target.directory;
  // The part below the root, as the current directory gives it.
  std::string below(startPath);
  const size_t root = below.find('\\');
  below = root == std::string::npos ? std::string() : below.substr(root + 1);
  const std::string r = below.substr(std::min(target.prefix, below.size()));
  const std::string& t = target.target;
  std::string d = target.targetIsDrive || t.ends_with('\\') ? t + r : t + "\\" + r;
  if (!(d.size() >= 2 && d[1] == ':') && !d.starts_with('\\')) d.insert(d.begin(), '\\');
  return d;
}

}  // namespace

void ReportNotEntered(Shell& sh, std::string_view path, int code) {
  std::string why = DirectoryErrorText(code);
  if (why.starts_with("error ")) why = ErrorTextWithCode(code);
  if (why.find(std::to_string(code)) == std::string::npos) {
    why += " (error " + std::to_string(code) + ")";
  }
  ShowMessage(sh, "Can't enter " + std::string(path) + ": " + why);
}

void ReportNotMade(Shell& sh, std::string_view path, int code) {
  ShowMessage(sh,
              "Can't create the directory " + std::string(path) + ": " + ErrorTextWithCode(code));
}

int ListDirectory(Shell& sh, DirectoryList& list) {
  return ListIn(sh, "*.*", list);
}

int WalkDirectoryTree(Shell& sh, CopyMode mode, const WalkTarget& target, const ItemStep& step) {
  System& sys = sh.sys;
  DirectoryHandle parent;
  DirectoryHandle start;
  int rc = target.source.empty() ? sys.OpenDirectory(".", start)
                                 : OpenStart(sh, target.source, parent, start);
  if (rc != kNoError) return rc;
  DirectoryHandle upTarget;
  DirectoryHandle top;
  bool made = false;
  if (mode != CopyMode::kDelete) {
    const std::string dir = TopTarget(target, start.Path());
    std::string name;
    rc = sys.OpenDirectory(ParentAndName(dir, name), upTarget);
    if (rc == kErrorFileNotFound) rc = kErrorPathNotFound;
    if (rc == kNoError) rc = TargetLevel(sys, upTarget, name, top, made);
    if (rc != kNoError) {
      std::string full;
      if (sys.FullPath(dir, full) != kNoError) full = dir;
      ReportNotMade(sh, full, rc);
      return rc;
    }
  }
  TreeWalk walk(sh, mode, step);
  rc = walk.Level(start, mode == CopyMode::kDelete ? nullptr : &top, made);
  if (rc == kOpDone && mode == CopyMode::kMove && parent.IsOpen()) {
    rc = sys.RemoveDirectory(start);
  }
  return rc;
}

int DeleteDirectoryTree(Shell& sh, std::string_view name) {
  System& sys = sh.sys;
  DirectoryHandle parent;
  DirectoryHandle top;
  if (OpenStart(sh, name, parent, top) != kNoError) return kOpSkipped;
  if (top.Device() != parent.Device()) {
    ReportMountPoint(sh, top.Path());
    return kOpSkipped;
  }
  const ItemStep none;
  TreeWalk walk(sh, CopyMode::kDelete, none);
  walk.Level(top, nullptr, false);
  return sys.RemoveDirectory(top);
}

}  // namespace pdk
