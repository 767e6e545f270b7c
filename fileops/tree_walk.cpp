#include "fileops/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/file_helpers.h"
#include "fileops/file_prompts.h"
#include "lib/program_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Asks about the mount point `path` that a delete leaves alone; kOpCancelled
// when the user ended the command, else kOpSkipped.
int MountPointMet(OpSession& session, std::string_view path) {
  const std::optional<int> answer = session.Failed({.action = OpAction::kMountPoint,
                                                    .code = kErrorNotSameDevice,
                                                    .path = std::string(path),
                                                    .canRetry = false});
  return answer == kOpCancelled ? kOpCancelled : kOpSkipped;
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
  TreeWalk(Shell& sh, OpSession& session, CopyMode mode, const ItemStep& step)
      : sh_(sh), session_(session), mode_(mode), step_(step) {}

  // Walks the held directory `src`, putting what it holds in `dst` (none
  // for a delete), which the walk made when `made`. Returns the level's
  // result code.
  int Level(const DirectoryHandle& src, const DirectoryHandle* dst, bool made);

 private:
  Shell& sh_;
  OpSession& session_;
  CopyMode mode_;
  const ItemStep& step_;
};

int TreeWalk::Level(const DirectoryHandle& src, const DirectoryHandle* dst, bool made) {
  System& sys = sh_.sys;
  const std::string& here = src.Path();
  DirectoryList list;
  while (int rc = ListIn(sh_, JoinPath(here, "*.*"), list)) {
    if (auto answer = session_.Failed({.action = OpAction::kList, .code = rc, .path = here})) {
      return *answer;
    }
  }
  // Any failure of the level or below it makes the result non-zero, so a
  // move never takes a directory for emptied when something stayed.
  int result = kOpDone;
  if (mode_ == CopyMode::kDelete) {
    for (const std::string& f : list.files) {
      if (session_.Cancelled()) return kOpCancelled;
      const int rc = DeleteOneFile(sh_, session_, JoinPath(here, f));
      if (rc == kOpCancelled) return kOpCancelled;
      if (rc != kNoError) result = rc;
    }
  } else {
    const std::string& there = dst->Path();
    ItemFacts facts;
    facts.newDirectory = made;
    bool overwriteAll = false;  // All holds for the rest of this level only
    for (size_t i = 0; i < list.files.size(); ++i) {
      if (session_.Cancelled()) return kOpCancelled;
      const std::string& f = list.files[i];
      facts.link = list.fileIsLink[i] != 0;
      const int rc = step_(JoinPath(here, f), JoinPath(there, f), facts, overwriteAll);
      if (rc == kOpCancelled) return kOpCancelled;
      if (rc != kOpDone) result = rc;
    }
  }
  for (const std::string& sub : list.subdirectories) {
    const std::string child = JoinPath(here, sub);
    if (session_.Cancelled()) return kOpCancelled;
    DirectoryHandle in;
    int entered = kNoError;
    while ((entered = sys.EnterDirectory(src, sub, in)) != kNoError) {
      if (auto answer =
              session_.Failed({.action = OpAction::kEnter, .code = entered, .path = child})) {
        entered = *answer;
        break;
      }
    }
    if (entered == kOpCancelled) return kOpCancelled;
    if (entered != kNoError) {
      result = entered;
      continue;
    }
    if (mode_ == CopyMode::kDelete && in.Device() != src.Device()) {
      if (MountPointMet(session_, child) == kOpCancelled) return kOpCancelled;
      result = kOpSkipped;
      continue;
    }
    DirectoryHandle out;
    bool madeOut = false;
    if (dst != nullptr) {
      int made = kNoError;
      while ((made = TargetLevel(sys, *dst, sub, out, madeOut)) != kNoError) {
        // Nothing of that level or below could go anywhere: it is not
        // entered.
        if (auto answer = session_.Failed({.action = OpAction::kMakeDirectory,
                                           .code = made,
                                           .path = JoinPath(dst->Path(), sub)})) {
          made = *answer;
          break;
        }
      }
      if (made == kOpCancelled) return kOpCancelled;
      if (made != kNoError) {
        result = made;
        continue;
      }
    }
    int rc = Level(in, dst != nullptr ? &out : nullptr, madeOut);
    if (rc == kOpCancelled) return kOpCancelled;
    // A directory that still holds a skipped or failed entry stays.
    if (rc == kOpDone && mode_ != CopyMode::kCopy) {
      rc = sys.RemoveDirectory(in);
      if (rc == kErrorChanged) {
        if (session_.Failed({.action = OpAction::kRemoveDirectory,
                             .code = rc,
                             .path = child,
                             .canRetry = false}) == kOpCancelled) {
          return kOpCancelled;
        }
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
int OpenStart(Shell& sh, OpSession& session, std::string_view source, DirectoryHandle& parent,
              DirectoryHandle& start) {
  System& sys = sh.sys;
  const std::string up = ParentPath(source);
  const std::string name(LastPart(source));
  for (;;) {
    int rc = sys.OpenDirectory(up, parent);
    if (rc == kNoError) rc = sys.EnterDirectory(parent, name, start);
    if (rc == kNoError) return rc;
    std::string full;
    if (sys.FullPath(source, full) != kNoError) full = source;
    if (auto answer = session.Failed({.action = OpAction::kEnter, .code = rc, .path = full})) {
      return *answer == kOpCancelled ? kOpCancelled : rc;
    }
  }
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
  return RootedPath(JoinPath(target.target, r));
}

}  // namespace

int ListDirectory(Shell& sh, DirectoryList& list) {
  return ListIn(sh, "*.*", list);
}

int WalkDirectoryTree(Shell& sh, OpSession& session, CopyMode mode, const WalkTarget& target,
                      const ItemStep& step) {
  System& sys = sh.sys;
  DirectoryHandle parent;
  DirectoryHandle start;
  int rc = target.source.empty() ? sys.OpenDirectory(".", start)
                                 : OpenStart(sh, session, target.source, parent, start);
  if (rc != kNoError) return rc;
  DirectoryHandle upTarget;
  DirectoryHandle top;
  bool made = false;
  if (mode != CopyMode::kDelete) {
    const std::string dir = TopTarget(target, start.Path());
    const std::string name(LastPart(dir));
    for (;;) {
      rc = sys.OpenDirectory(ParentPath(dir), upTarget);
      if (rc == kErrorFileNotFound) rc = kErrorPathNotFound;
      if (rc == kNoError) rc = TargetLevel(sys, upTarget, name, top, made);
      if (rc == kNoError) break;
      std::string full;
      if (sys.FullPath(dir, full) != kNoError) full = dir;
      if (auto answer =
              session.Failed({.action = OpAction::kMakeDirectory, .code = rc, .path = full})) {
        return *answer;
      }
    }
  }
  TreeWalk walk(sh, session, mode, step);
  rc = walk.Level(start, mode == CopyMode::kDelete ? nullptr : &top, made);
  if (rc == kOpDone && mode == CopyMode::kMove && parent.IsOpen()) {
    rc = sys.RemoveDirectory(start);
  }
  return rc;
}

int WalkDirectoryTree(Shell& sh, CopyMode mode, const WalkTarget& target, const ItemStep& step) {
  OpSession session(ScreenHooksWithoutCancel(sh, mode));
  return WalkDirectoryTree(sh, session, mode, target, step);
}

int DeleteDirectoryTree(Shell& sh, OpSession& session, std::string_view name) {
  System& sys = sh.sys;
  DirectoryHandle parent;
  DirectoryHandle top;
  if (int rc = OpenStart(sh, session, name, parent, top); rc != kNoError) {
    return rc == kOpCancelled ? kOpCancelled : kOpSkipped;
  }
  if (top.Device() != parent.Device()) return MountPointMet(session, top.Path());
  const ItemStep none;
  TreeWalk walk(sh, session, CopyMode::kDelete, none);
  if (walk.Level(top, nullptr, false) == kOpCancelled) return kOpCancelled;
  return sys.RemoveDirectory(top);
}

int DeleteDirectoryTree(Shell& sh, std::string_view name) {
  OpSession session(ScreenHooksWithoutCancel(sh, CopyMode::kDelete));
  return DeleteDirectoryTree(sh, session, name);
}

}  // namespace pdk
