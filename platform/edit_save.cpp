// The editor's save: the replacing write checked against the file that was
// loaded, the backup that makes an in-place rewrite safe against a kill, and
// the search for a backup that an interrupted save left behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_attributes.h"
#include "platform/file_service.h"
#include "platform/host_error.h"
#include "platform/host_path.h"
#include "platform/own_files.h"

namespace pdk {

namespace {

constexpr std::string_view kBackupSuffix = ".pdk-backup";
constexpr std::string_view kNewSuffix = ".new";
constexpr size_t kCopyPiece = size_t{1} << 20;

// The path a descriptor is open on, links resolved; empty when unknown.
std::string RealPath(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string real(4096, '\0');
  const ssize_t n = readlink(link.c_str(), real.data(), real.size());
  if (n <= 0 || static_cast<size_t>(n) >= real.size() || real[0] != '/') return {};
  real.resize(static_cast<size_t>(n));
  return real;
}

// "/a/b/c" as "/a/b" and "c".
void SplitHostPath(const std::string& path, std::string& dir, std::string& last) {
  const size_t slash = path.rfind('/');
  dir = slash == 0 ? std::string("/") : path.substr(0, slash);
  last = path.substr(slash + 1);
}

// Makes the directories of `path` up to its last part, private to the user.
void MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

// True for a backup the program may trust: a regular file of the user's
// own with one name, not a link.
bool IsOwnBackup(int dirFd, const std::string& name) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == geteuid() && st.st_nlink == 1;
}

// Copies all of `from` (from its start, its position untouched) to `to`'s
// position; 0 or errno.
int CopyWhole(int from, int to) {
  std::string buffer(kCopyPiece, '\0');
  for (off_t at = 0;;) {
    const ssize_t n = RetryEintr([&] { return pread(from, buffer.data(), buffer.size(), at); });
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = RetryEintr(
          [&] { return write(to, buffer.data() + done, static_cast<size_t>(n - done)); });
      if (w < 0) return errno;
      done += w;
    }
    at += n;
  }
}

// Writes a synced copy of `source` as `name` in `dirFd`, replacing one there
// in one rename, so that `name` holds the old copy or the whole new one at
// every moment. 0 or errno.
int WriteBackup(int dirFd, const std::string& name, int source) {
  const std::string temp = name + std::string(kNewSuffix);
  unlinkat(dirFd, temp.c_str(), 0);
  bool named = false;
  int fd = openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EACCES && errno != EPERM && errno != EROFS) {
    fd = openat(dirFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    named = fd >= 0;
  }
  if (fd < 0) return errno;
  int err = CopyWhole(source, fd);
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (err == 0 && !named) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, procPath.c_str(), dirFd, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      err = errno;
    }
  }
  if (err == 0 && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) err = errno;
  if (err == 0 && fsync(dirFd) != 0) err = errno;
  if (err != 0) unlinkat(dirFd, temp.c_str(), 0);
  close(fd);
  return err;
}

// The places of the backup of the file open as `fd`: the directory beside
// it with the backup's name there, and the path in the user's cache
// directory (empty without one). False when the file's path is unknown.
bool BackupPlaces(int fd, std::string& dir, std::string& name, std::string& cachePath) {
  const std::string real = RealPath(fd);
  if (real.empty()) return false;
  std::string last;
  SplitHostPath(real, dir, last);
  name = "." + last + std::string(kBackupSuffix);
  const std::string cache = UserCacheDirectory();
  cachePath = cache.empty() ? std::string()
                            : cache + "/backups/" + FileNameForHostPath(real, kBackupSuffix);
  return true;
}

int OpenDirectoryFd(const std::string& dir) {
  return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Where the backup of the file `fd` is open on lies, if there is one of
// the user's own: its directory (opened into `dirFd`), name and host path.
bool FindBackupOf(int fd, int& dirFd, std::string& name, std::string& hostPath) {
  std::string dir;
  std::string cachePath;
  if (!BackupPlaces(fd, dir, name, cachePath)) return false;
  dirFd = OpenDirectoryFd(dir);
  if (dirFd >= 0 && IsOwnBackup(dirFd, name)) {
    hostPath = (dir == "/" ? "" : dir) + "/" + name;
    return true;
  }
  if (dirFd >= 0) close(dirFd);
  dirFd = -1;
  if (cachePath.empty()) return false;
  SplitHostPath(cachePath, dir, name);
  dirFd = OpenDirectoryFd(dir);
  if (dirFd >= 0 && IsOwnBackup(dirFd, name)) {
    hostPath = cachePath;
    return true;
  }
  if (dirFd >= 0) close(dirFd);
  dirFd = -1;
  return false;
}

}  // namespace

int FileService::QueryIdentity(HFile file, std::string_view name, FileIdentity& identity) {
  identity = {};
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return MapHostError(errno);
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  ResolvedPath r;
  if (drives_.ResolveName(name, r) == kNoError) {
    struct stat lst;
    identity.link =
        fstatat(r.base, r.rel.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode);
  }
  identity.known = true;
  return kNoError;
}

int FileService::OpenEditSave(std::string_view name, const FileIdentity& loaded, EditSaveMode mode,
                              HFile& file, uint64_t initialSize) {
  file = 0;
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;
  if (mode == EditSaveMode::kAsNewFile) {
    // A new file in the name's own directory, renamed over whatever the
    // name holds at the commit: a link there is replaced, not followed.
    std::string dir;
    std::string last;
    const size_t slash = r.rel.rfind('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : r.rel.substr(0, slash);
    last = slash == std::string::npos ? r.rel : r.rel.substr(slash + 1);
    OpenFile f;
    f.replacing = true;
    f.existed = true;
    f.access = kOpenAccessReadWrite;
    f.share = kOpenShareDenyReadWrite;
    f.name = last;
    f.dirFd = openat(r.base, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (f.dirFd < 0) return DirOpenError(errno);
    f.fd = openat(f.dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (f.fd < 0) {
      f.tempName = "." + last + std::string(kNewSuffix);
      unlinkat(f.dirFd, f.tempName.c_str(), 0);
      f.fd = openat(f.dirFd, f.tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
      if (f.fd < 0) f.tempName.clear();
    }
    if (f.fd < 0) {
      code = MapHostError(errno);
      Abandon(f);
      return code;
    }
    MarkArchived(f.fd);
    struct stat st;
    if (fstat(f.fd, &st) == 0) {
      f.dev = st.st_dev;
      f.ino = st.st_ino;
    }
    file = Register(f);
    return kNoError;
  }
  // The name must still lead to the file that was loaded, by the same way.
  struct stat lst;
  if (fstatat(r.base, r.rel.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? kErrorFileChanged : StatError(r, errno);
  }
  if (S_ISLNK(lst.st_mode) && !loaded.link) return kErrorFileChanged;
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, 0) != 0 || st.st_dev != loaded.device ||
      st.st_ino != loaded.inode) {
    return kErrorFileChanged;
  }
  uint16_t action = 0;
  code = OpenReplace(name, file, action, initialSize, kFileArchived, kReplaceKeepHardLinks);
  if (code != kNoError) return code;
  // Checked again on what was opened, so a swap after the check above is
  // caught before a byte is written.
  OpenFile& f = open_.at(file);
  struct stat now;
  const bool same =
      f.inPlace
          ? fstat(f.fd, &now) == 0 && now.st_dev == loaded.device && now.st_ino == loaded.inode
          : f.existed && f.targetDev == loaded.device && f.targetIno == loaded.inode;
  if (!same) {
    Close(file);
    file = 0;
    return kErrorFileChanged;
  }
  if (f.inPlace) {
    code = MakeEditBackup(file, f.fd, mode == EditSaveMode::kOverLoadedKeepBackup);
    if (code != kNoError) {
      Close(file);
      file = 0;
      return code;
    }
  }
  return kNoError;
}

int FileService::MakeEditBackup(HFile file, int fd, bool keepExisting) {
  if (keepExisting) {
    EditBackup kept;
    std::string hostPath;
    if (FindBackupOf(fd, kept.dirFd, kept.name, hostPath)) {
      editBackups_[file] = kept;
      return kNoError;
    }
  }
  std::string dir;
  std::string name;
  std::string cachePath;
  if (!BackupPlaces(fd, dir, name, cachePath)) return kErrorAccessDenied;
  int dirFd = OpenDirectoryFd(dir);
  int err = dirFd >= 0 ? WriteBackup(dirFd, name, fd) : errno;
  if (err == EACCES || err == EPERM || err == EROFS) {
    // The file's directory cannot take it: the user's cache directory does.
    if (dirFd >= 0) close(dirFd);
    dirFd = -1;
    if (cachePath.empty()) return MapHostError(err);
    MakeParents(cachePath);
    SplitHostPath(cachePath, dir, name);
    dirFd = OpenDirectoryFd(dir);
    err = dirFd >= 0 ? WriteBackup(dirFd, name, fd) : errno;
  }
  if (err != 0) {
    if (dirFd >= 0) close(dirFd);
    return MapHostError(err);
  }
  editBackups_[file] = {dirFd, name};
  return kNoError;
}

int FileService::CommitEditSave(HFile file, FileIdentity& saved) {
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  int code = kNoError;
  if (f->inPlace) {
    const off_t end = lseek(f->fd, 0, SEEK_CUR);
    if (end < 0 || ftruncate(f->fd, end) != 0) code = MapHostError(errno);
  }
  // Rewritten in place, the new contents are on the disk before the backup
  // of the old ones goes; a new file renamed over the old one needs no sync
  // for a kill to leave one or the other whole.
  if (code == kNoError && f->inPlace && fsync(f->fd) != 0 && errno != EINVAL) {
    code = MapHostError(errno);
  }
  if (code != kNoError) {
    AbandonEditSave(file);
    return code;
  }
  saved.device = f->dev;
  saved.inode = f->ino;
  saved.known = true;
  code = CommitReplace(file, nullptr);
  auto b = editBackups_.find(file);
  if (b != editBackups_.end()) {
    // A commit that failed after the sync may still have left the new
    // text; the backup stays for the next opening to offer.
    if (code == kNoError && unlinkat(b->second.dirFd, b->second.name.c_str(), 0) == 0) {
      fsync(b->second.dirFd);
    }
    close(b->second.dirFd);
    editBackups_.erase(b);
  }
  return code;
}

int FileService::AbandonEditSave(HFile file) {
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  auto b = editBackups_.find(file);
  if (b != editBackups_.end()) {
    // The file was rewritten in place in part: its old contents come back.
    const int backup =
        openat(b->second.dirFd, b->second.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool restored = false;
    if (backup >= 0 && lseek(f->fd, 0, SEEK_SET) == 0 && CopyWhole(backup, f->fd) == 0) {
      const off_t end = lseek(f->fd, 0, SEEK_CUR);
      restored = end >= 0 && ftruncate(f->fd, end) == 0 && fsync(f->fd) == 0;
    }
    if (backup >= 0) close(backup);
    if (restored && unlinkat(b->second.dirFd, b->second.name.c_str(), 0) == 0) {
      fsync(b->second.dirFd);
    }
    close(b->second.dirFd);
    editBackups_.erase(b);
  }
  return Close(file);
}

int FileService::LocateEditBackup(std::string_view name, EditBackup& backup, std::string& hostPath,
                                  bool& found) {
  found = false;
  ResolvedPath r;
  if (int code = drives_.ResolveName(name, r); code != kNoError) return code;
  const int fd = openat(r.base, r.rel.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return StatError(r, errno);
  found = FindBackupOf(fd, backup.dirFd, backup.name, hostPath);
  close(fd);
  return kNoError;
}

int FileService::FindEditBackup(std::string_view name, std::string& where) {
  where.clear();
  EditBackup backup;
  std::string hostPath;
  bool found = false;
  if (int code = LocateEditBackup(name, backup, hostPath, found); code != kNoError) return code;
  if (!found) return kErrorFileNotFound;
  close(backup.dirFd);
  where = HostTextToProgram(hostPath);
  return kNoError;
}

int FileService::ReadEditBackup(std::string_view name, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  EditBackup backup;
  std::string hostPath;
  bool found = false;
  if (int code = LocateEditBackup(name, backup, hostPath, found); code != kNoError) return code;
  if (!found) return kErrorFileNotFound;
  const int in =
      openat(backup.dirFd, backup.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  close(backup.dirFd);
  if (in < 0) return MapHostError(errno);
  struct stat st;
  int code = kNoError;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    code = kErrorAccessDenied;
  } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    code = kErrorNotEnoughMemory;
  } else {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    while (have < bytes.size()) {
      const ssize_t n =
          RetryEintr([&] { return read(in, bytes.data() + have, bytes.size() - have); });
      if (n < 0) {
        code = MapHostError(errno);
        break;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    bytes.resize(have);
  }
  close(in);
  return code;
}

int FileService::DeleteEditBackup(std::string_view name) {
  EditBackup backup;
  std::string hostPath;
  bool found = false;
  if (int code = LocateEditBackup(name, backup, hostPath, found); code != kNoError) return code;
  if (!found) return kNoError;
  const int dirFd = backup.dirFd;
  int code = kNoError;
  if (unlinkat(dirFd, backup.name.c_str(), 0) != 0) {
    code = MapHostError(errno);
  } else {
    fsync(dirFd);
  }
  close(dirFd);
  return code;
}

}  // namespace pdk
