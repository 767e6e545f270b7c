#include "fileops/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/file_helpers.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "platform/system.h"

namespace pdk {

namespace {

// The current directory of the current drive in full form ("C:\a\b"), and
// the part below the root as DosQCurDir gives it.
int CurrentDirectory(System& sys, std::string& full, std::string& below) {
  uint16_t drive = 0;
  uint32_t map = 0;
  int rc = sys.DosQCurDisk(drive, map);
  if (rc != kNoError) return rc;
  rc = sys.DosQCurDir(drive, below);
  if (rc != kNoError) return rc;
  full = DrivePath(drive, below);
  return kNoError;
}

std::string Joined(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.ends_with('\\')) out.push_back('\\');
  out += name;
  return out;
}

// Enters the subdirectory `name` of the current directory, but only while
// it still is a directory and not a link: the listing may be out of date.
int EnterSubdirectory(System& sys, std::string_view name) {
  HDir dir = kHdirCreate;
  FileFindBuf buf;
  uint16_t count = 1;
  int rc = sys.DosFindFirst(name, dir, kFindAll, buf, count);
  // A name that is gone is a directory that is gone.
  if (rc == kErrorNoMoreFiles || rc == kErrorFileNotFound) return kErrorPathNotFound;
  if (rc != kNoError) return rc;
  sys.DosFindClose(dir);
  if (buf.link || (buf.attrFile & kFileDirectory) == 0) return kErrorPathNotFound;
  return sys.DosChDir(name);
}

// The device of the current directory, 0 when it cannot be told.
uint64_t CurrentDevice(System& sys) {
  FileSystemId here;
  return sys.QueryFileSystem(".", here) == kNoError ? here.device : 0;
}

// True when the directory `name` of the current directory lies on another
// file system than `hereDevice`, the current directory's.
bool IsMountPoint(System& sys, std::string_view name, uint64_t hereDevice) {
  FileSystemId there;
  return hereDevice != 0 && sys.QueryFileSystem(name, there) == kNoError &&
         there.device != hereDevice;
}

// One walk over a tree; its stack is the recursion, each level holding its
// own lists and the full path it returns to.
class TreeWalk {
 public:
  TreeWalk(Shell& sh, OpSession& session, CopyMode mode, const WalkTarget& target,
           const ItemStep& step)
      : sh_(sh), session_(session), mode_(mode), target_(target), step_(step) {}

  // Walks the current directory, whose full path is `here`, and leaves it
  // current again. Returns the level's result code.
  int Level(const std::string& here, const std::string& below);

  // Makes `here` current again; the code of the last attempt when the user
  // gave up (nothing of the walk can go on then).
  int GoBack(const std::string& here);

  // Set when the walk could not get back into a directory it left: nothing
  // more may be done, since names would be taken in the wrong place.
  bool lost = false;
  int lostCode = 0;

 private:
  // The directory the copy or move of this level goes to.
  std::string TargetDirectory(const std::string& below) const;

  Shell& sh_;
  OpSession& session_;
  CopyMode mode_;
  const WalkTarget& target_;
  const ItemStep& step_;
};

std::string TreeWalk::TargetDirectory(const std::string& below) const {
  const std::string r = below.substr(std::min(target_.prefix, below.size()));
  const std::string& t = target_.target;
  std::string d = target_.targetIsDrive || t.ends_with('\\') ? t + r : t + "\\" + r;
  if (!(d.size() >= 2 && d[1] == ':') && !d.starts_with('\\')) d.insert(d.begin(), '\\');
  return d;
}

int TreeWalk::GoBack(const std::string& here) {
  for (;;) {
    const int rc = sh_.sys.DosChDir(here);
    if (rc == kNoError) return rc;
    if (session_.Failed(
            {.action = OpAction::kReturn, .code = rc, .path = here, .canSkip = false})) {
      return rc;
    }
  }
}

int TreeWalk::Level(const std::string& here, const std::string& below) {
  System& sys = sh_.sys;
  DirectoryList list;
  while (int rc = ListDirectory(sh_, list)) {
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
      const int rc = DeleteOneFile(sh_, session_, f);
      if (rc == kOpCancelled) return kOpCancelled;
      if (rc != kNoError) result = rc;
    }
  } else {
    const std::string d = TargetDirectory(below);
    std::string probe = d;
    ItemFacts facts;
    if (ClassifyPath(sh_, probe) == kPathMissing) {
      while (int rc = sys.DosMkDir(d)) {
        // Nothing of this level or below could go anywhere: it is not
        // entered.
        if (auto answer =
                session_.Failed({.action = OpAction::kMakeDirectory, .code = rc, .path = d})) {
          return *answer;
        }
      }
      facts.newDirectory = true;
    }
    bool overwriteAll = false;  // All holds for the rest of this level only
    for (size_t i = 0; i < list.files.size(); ++i) {
      if (session_.Cancelled()) return kOpCancelled;
      const std::string& f = list.files[i];
      facts.link = list.fileIsLink[i] != 0;
      const int rc = step_(f, Joined(d, f), facts, overwriteAll);
      if (rc == kOpCancelled) return kOpCancelled;
      if (rc != kOpDone) result = rc;
    }
  }
  const uint64_t device =
      mode_ == CopyMode::kDelete && !list.subdirectories.empty() ? CurrentDevice(sys) : 0;
  for (const std::string& sub : list.subdirectories) {
    const std::string child = Joined(here, sub);
    if (session_.Cancelled()) return kOpCancelled;
    if (mode_ == CopyMode::kDelete && IsMountPoint(sys, sub, device)) {
      if (session_.Failed({.action = OpAction::kMountPoint,
                           .code = kErrorNotSameDevice,
                           .path = child,
                           .canRetry = false}) == kOpCancelled) {
        return kOpCancelled;
      }
      result = kOpSkipped;
      continue;
    }
    int entered = kNoError;
    while ((entered = EnterSubdirectory(sys, sub)) != kNoError) {
      const std::optional<int> answer =
          session_.Failed({.action = OpAction::kEnter, .code = entered, .path = child});
      if (answer) {
        entered = *answer;
        break;
      }
    }
    if (entered == kOpCancelled) return kOpCancelled;
    if (entered != kNoError) {
      result = entered;
      continue;
    }
    const int rc = Level(child, below.empty() ? sub : below + "\\" + sub);
    if (lost) return lostCode;
    // Back by the path this level was entered by, never by "..", which
    // would follow a link or a move of the directory we stand in.
    if (int back = GoBack(here); back != kNoError) {
      lost = true;
      lostCode = back;
      return back;
    }
    if (rc == kOpCancelled) return kOpCancelled;
    if (rc != kOpDone) result = rc;
    // A directory that still holds a skipped or failed entry stays.
    if (mode_ != CopyMode::kCopy) sys.DosRmDir(sub);
  }
  return result;
}

}  // namespace

int ListDirectory(Shell& sh, DirectoryList& list) {
  System& sys = sh.sys;
  list = DirectoryList();
  HDir dir = kHdirCreate;
  std::vector<FoundName> names;
  int rc = sys.DosFindNames("*.*", dir, kFindAll, names);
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

int WalkDirectoryTree(Shell& sh, OpSession& session, CopyMode mode, const WalkTarget& target,
                      const ItemStep& step) {
  std::string here;
  std::string below;
  if (int rc = CurrentDirectory(sh.sys, here, below); rc != kNoError) return rc;
  TreeWalk walk(sh, session, mode, target, step);
  return walk.Level(here, below);
}

int WalkDirectoryTree(Shell& sh, CopyMode mode, const WalkTarget& target, const ItemStep& step) {
  OpSession session(ScreenHooksWithoutCancel(sh, mode));
  return WalkDirectoryTree(sh, session, mode, target, step);
}

int DeleteDirectoryTree(Shell& sh, OpSession& session, std::string_view name) {
  System& sys = sh.sys;
  std::string here;
  std::string below;
  if (int rc = CurrentDirectory(sys, here, below); rc != kNoError) return rc;
  const std::string path = Joined(here, name);
  if (IsMountPoint(sys, name, CurrentDevice(sys))) {
    if (session.Failed({.action = OpAction::kMountPoint,
                        .code = kErrorNotSameDevice,
                        .path = path,
                        .canRetry = false}) == kOpCancelled) {
      return kOpCancelled;
    }
    return kOpSkipped;
  }
  while (int rc = EnterSubdirectory(sys, name)) {
    const std::optional<int> answer =
        session.Failed({.action = OpAction::kEnter, .code = rc, .path = path});
    if (answer) return *answer == kOpCancelled ? kOpCancelled : kOpSkipped;
  }
  TreeWalk walk(sh, session, CopyMode::kDelete, {}, {});
  const int rc =
      walk.Level(path, below.empty() ? std::string(name) : below + "\\" + std::string(name));
  if (walk.lost) return kOpSkipped;
  if (walk.GoBack(here) != kNoError) return kOpSkipped;
  if (rc == kOpCancelled) return kOpCancelled;
  return sys.DosRmDir(name);
}

int DeleteDirectoryTree(Shell& sh, std::string_view name) {
  OpSession session(ScreenHooksWithoutCancel(sh, CopyMode::kDelete));
  return DeleteDirectoryTree(sh, session, name);
}

}  // namespace pdk
