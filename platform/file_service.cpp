#include "platform/file_service.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/file_attributes.h"
#include "platform/host_error.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

bool Denies(uint16_t share, uint16_t access) {
  bool reads = access == kOpenAccessReadOnly || access == kOpenAccessReadWrite;
  bool writes = access == kOpenAccessWriteOnly || access == kOpenAccessReadWrite;
  switch (share) {
    case kOpenShareDenyReadWrite:
      return true;
    case kOpenShareDenyWrite:
      return writes;
    case kOpenShareDenyRead:
      return reads;
    default:
      return false;
  }
}

int OpenFlagsFor(uint16_t access) {
  switch (access) {
    case kOpenAccessWriteOnly:
      return O_WRONLY;
    case kOpenAccessReadWrite:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

std::string LastHostName(const ResolvedPath& r) {
  return r.hostParts.empty() ? std::string() : r.hostParts.back();
}

int StatError(const ResolvedPath& r, int err) {
  return err == ENOENT ? NotFoundCode(r.base, r.rel) : MapHostError(err);
}

// Enough room for `size` bytes on the descriptor's file system, counting
// `freed` bytes that replacing the file gives back.
bool HasRoom(int fd, uint64_t size, uint64_t freed) {
  struct statvfs vfs;
  if (fstatvfs(fd, &vfs) != 0) return true;  // cannot tell: let the writes decide
  uint64_t avail = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return avail + freed >= size;
}

// Reserves `size` bytes for fd; 112 when the room is not there.
int Reserve(int fd, uint64_t size) {
  if (size == 0) return kNoError;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return kNoError;
  int err = errno;
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return kErrorDiskFull;
  // No fallocate on this file system: the free space has to do.
  return HasRoom(fd, size, 0) ? kNoError : kErrorDiskFull;
}

bool IsVirtualType(uint32_t type) {
  switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x19800202:  // mqueue
    case HUGETLBFS_MAGIC:
    case BINFMTFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// devtmpfs shares tmpfs's magic number; only the mount table tells them apart.
bool IsDevtmpfs(uint64_t dev) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  std::string want = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno;
    fields >> id >> parent >> devno;
    if (devno != want) continue;
    size_t sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream tail(line.substr(sep + 3));
    std::string type;
    tail >> type;
    return type == "devtmpfs";
  }
  return false;
}

}  // namespace

FileService::~FileService() {
  for (auto& [handle, f] : open_) close(f.fd);
}

FileService::OpenFile* FileService::Find(HFile file) {
  auto it = open_.find(file);
  return it == open_.end() ? nullptr : &it->second;
}

int FileService::CheckSharing(uint64_t dev, uint64_t ino, uint16_t access, uint16_t share) const {
  for (const auto& [handle, f] : open_) {
    if (f.dev != dev || f.ino != ino) continue;
    if (Denies(f.share, access) || Denies(share, f.access)) return kErrorSharingViolation;
  }
  return kNoError;
}

bool FileService::IsOpen(uint64_t dev, uint64_t ino) const {
  for (const auto& [handle, f] : open_) {
    if (f.dev == dev && f.ino == ino) return true;
  }
  return false;
}

int FileService::OpenExisting(const ResolvedPath& r, int& fd, uint16_t access, uint16_t share,
                              bool replace, uint64_t initialSize) {
  bool writing = access != kOpenAccessReadOnly || replace;
  // Replacing writes the file even when only reading was asked for.
  uint16_t hostAccess = replace && access == kOpenAccessReadOnly ? kOpenAccessReadWrite : access;
  int flags = OpenFlagsFor(hostAccess);
  // O_NONBLOCK: a FIFO put in the file's place after the check must not hang us.
  fd = RetryEintr(
      [&] { return openat(r.base, r.rel.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return StatError(r, errno);
  struct stat st;
  int code = kNoError;
  if (fstat(fd, &st) != 0) {
    code = MapHostError(errno);
  } else if (!S_ISREG(st.st_mode)) {
    code = kErrorAccessDenied;
  } else if (writing && IsReadOnlyMode(st.st_mode)) {
    code = kErrorAccessDenied;
  } else {
    code = CheckSharing(st.st_dev, st.st_ino, hostAccess, share);
  }
  if (code == kNoError && replace) {
    uint64_t freed = static_cast<uint64_t>(st.st_blocks) * 512;
    if (initialSize > 0 && !HasRoom(fd, initialSize, freed)) {
      code = kErrorDiskFull;  // checked before the old contents are given up
    } else if (ftruncate(fd, 0) != 0) {
      code = MapHostError(errno);
    } else {
      code = Reserve(fd, initialSize);
    }
  }
  if (code == kNoError) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (code == kNoError && writing) MarkArchived(fd);
  if (code != kNoError) {
    close(fd);
    fd = -1;
  }
  return code;
}

int FileService::Create(const ResolvedPath& r, int& fd, uint64_t initialSize, uint16_t attribute) {
  std::string name = LastHostName(r);
  if (r.fat && !IsShortName(name)) return kErrorFilenameExcedRange;
  fd = RetryEintr([&] {
    return openat(r.base, r.rel.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  });
  if (fd < 0) return StatError(r, errno);
  int code = Reserve(fd, initialSize);
  if (code != kNoError) {
    close(fd);
    fd = -1;
    unlinkat(r.base, r.rel.c_str(), 0);  // nothing is left behind
    return code;
  }
  struct stat st;
  if (fstat(fd, &st) == 0) {
    StoredAttributes stored;
    stored.bits = (attribute & (kFileHidden | kFileSystem)) | kFileArchived;
    if (!name.empty() && name[0] == '.') stored.bits &= ~kFileHidden;
    if (attribute & kFileReadOnly) {
      stored.rememberedWrite = st.st_mode & 0222;
      fchmod(fd, st.st_mode & 07555);
    }
    // A file system without extended attributes still gets the file.
    WriteStoredAttributesFd(fd, st, stored);
  }
  return kNoError;
}

int FileService::Open(std::string_view name, HFile& file, uint16_t& action, uint64_t initialSize,
                      uint16_t attribute, uint16_t openFlag, uint16_t openMode) {
  file = 0;
  action = 0;
  uint16_t access = openMode & 0x0007;
  uint16_t share = openMode & 0x0070;
  if (access > kOpenAccessReadWrite) return kErrorInvalidParameter;
  if (share == 0) share = kOpenShareDenyNone;
  uint16_t ifExists = openFlag & 0x000F;
  uint16_t ifNew = openFlag & 0x00F0;
  if (ifExists > kFileTruncate || (ifNew != 0 && ifNew != kFileCreate))
    return kErrorInvalidParameter;
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;

  int fd = -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st;
    if (fstatat(r.base, r.rel.c_str(), &st, 0) == 0) {
      if (ifExists == kFileFail) return kErrorFileExists;
      // Directories, devices, FIFOs and sockets.
      if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
      bool replace = ifExists == kFileTruncate;
      code = OpenExisting(r, fd, access, share, replace, initialSize);
      action = replace ? kFileTruncated : kFileExisted;
      break;
    }
    int err = errno;
    if (err != ENOENT) return MapHostError(err);
    code = NotFoundCode(r.base, r.rel);
    if (code == kErrorPathNotFound) return code;
    if (ifNew != kFileCreate) {
      // A dangling link is a name that leads nowhere: not found.
      return kErrorFileNotFound;
    }
    code = Create(r, fd, initialSize, attribute);
    action = kFileCreated;
    // Someone made the file between the check and the create: open it as existing.
    if (code == kErrorFileExists && attempt == 0) {
      struct stat lst;
      if (fstatat(r.base, r.rel.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(lst.st_mode)) {
        continue;
      }
    }
    break;
  }
  if (code != kNoError) {
    action = 0;
    return code;
  }
  struct stat st;
  fstat(fd, &st);
  OpenFile f;
  f.fd = fd;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.access = access;
  f.share = share;
  f.name = LastHostName(r);
  while (open_.count(next_) != 0 || next_ == 0) ++next_;
  file = next_++;
  open_[file] = f;
  return kNoError;
}

int FileService::Read(HFile file, void* buffer, size_t length, size_t& bytesRead) {
  bytesRead = 0;
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  char* p = static_cast<char*>(buffer);
  while (bytesRead < length) {
    ssize_t n = RetryEintr([&] { return read(f->fd, p + bytesRead, length - bytesRead); });
    if (n < 0) return MapHostError(errno);
    if (n == 0) break;
    bytesRead += static_cast<size_t>(n);
  }
  return kNoError;
}

int FileService::Write(HFile file, const void* buffer, size_t length, size_t& bytesWritten) {
  bytesWritten = 0;
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  if (f->access == kOpenAccessReadOnly) return kErrorAccessDenied;
  return WriteFully(f->fd, buffer, length, bytesWritten);
}

int FileService::Seek(HFile file, int64_t distance, uint16_t method, uint64_t& newPointer) {
  newPointer = 0;
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  int whence = method == kFileBegin     ? SEEK_SET
               : method == kFileCurrent ? SEEK_CUR
               : method == kFileEnd     ? SEEK_END
                                        : -1;
  if (whence < 0) return kErrorInvalidFunction;
  off_t pos = lseek(f->fd, static_cast<off_t>(distance), whence);
  if (pos < 0) return errno == EINVAL ? kErrorNegativeSeek : MapHostError(errno);
  newPointer = static_cast<uint64_t>(pos);
  return kNoError;
}

int FileService::SetSize(HFile file, uint64_t size) {
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  if (f->access == kOpenAccessReadOnly) return kErrorAccessDenied;
  if (RetryEintr([&] { return ftruncate(f->fd, static_cast<off_t>(size)); }) != 0) {
    return MapHostError(errno);
  }
  return kNoError;
}

int FileService::Close(HFile file) {
  auto it = open_.find(file);
  if (it == open_.end()) return kErrorInvalidHandle;
  int rc = close(it->second.fd);
  open_.erase(it);
  // A close that reports a lost write (NFS, a full disk) must not look like success.
  return rc != 0 && errno != EINTR ? MapHostError(errno) : kNoError;
}

int FileService::Delete(std::string_view name) {
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return StatError(r, errno);
  if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
  if (!S_ISLNK(st.st_mode)) {
    if (IsReadOnlyMode(st.st_mode)) return kErrorAccessDenied;
    if (IsOpen(st.st_dev, st.st_ino)) return kErrorSharingViolation;
  }
  if (unlinkat(r.base, r.rel.c_str(), 0) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::Move(std::string_view oldName, std::string_view newName) {
  ResolvedPath from, to;
  int code = drives_.Resolve(oldName, from);
  if (code != kNoError) return code;
  code = drives_.Resolve(newName, to);
  if (code != kNoError) return code;
  if (from.IsRoot() || to.IsRoot()) return kErrorAccessDenied;
  if (to.fat && !IsShortName(LastHostName(to))) return kErrorFilenameExcedRange;
  struct stat st;
  if (fstatat(from.base, from.rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return StatError(from, errno);
  if (renameat2(from.base, from.rel.c_str(), to.base, to.rel.c_str(), RENAME_NOREPLACE) == 0) {
    return kNoError;
  }
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without no-replace renames: check, then rename.
    struct stat target;
    if (fstatat(to.base, to.rel.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0)
      return kErrorFileExists;
    if (renameat(from.base, from.rel.c_str(), to.base, to.rel.c_str()) == 0) return kNoError;
    err = errno;
  }
  return err == ENOENT ? NotFoundCode(to.base, to.rel) : MapHostError(err);
}

int FileService::MkDir(std::string_view name) {
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;
  if (r.fat && !IsShortName(LastHostName(r))) return kErrorFilenameExcedRange;
  if (mkdirat(r.base, r.rel.c_str(), 0777) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::RmDir(std::string_view name) {
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorCurrentDirectory;
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return StatError(r, errno);
  if (!S_ISDIR(st.st_mode)) return kErrorPathNotFound;
  if (drives_.IsCurrentDirectory(st.st_dev, st.st_ino)) return kErrorCurrentDirectory;
  if (unlinkat(r.base, r.rel.c_str(), AT_REMOVEDIR) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::QueryInfo(HFile file, uint16_t level, FileStatus& status) {
  status = FileStatus();
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  if (level != 1) return kErrorInvalidLevel;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return MapHostError(errno);
  PackDateTime(st.st_mtim.tv_sec, status.fdateCreation, status.ftimeCreation);
  PackDateTime(st.st_atim.tv_sec, status.fdateLastAccess, status.ftimeLastAccess);
  PackDateTime(st.st_mtim.tv_sec, status.fdateLastWrite, status.ftimeLastWrite);
  status.cbFile = static_cast<uint64_t>(st.st_size);
  status.cbFileAlloc = static_cast<uint64_t>(st.st_blocks) * 512;
  StoredAttributes stored = ReadStoredAttributesFd(f->fd);
  status.attrFile = ComputeAttributes(st, f->name, stored);
  status.hostValid = true;
  status.hostMode = st.st_mode & 07777;
  status.hostRememberedWrite = stored.rememberedWrite;
  status.hostAccessSec = st.st_atim.tv_sec;
  status.hostAccessNsec = st.st_atim.tv_nsec;
  status.hostWriteSec = st.st_mtim.tv_sec;
  status.hostWriteNsec = st.st_mtim.tv_nsec;
  return kNoError;
}

int FileService::SetInfo(HFile file, uint16_t level, const FileStatus& status) {
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  if (level != 1) return kErrorInvalidLevel;
  auto pick = [&](FDate date, FTime time, int64_t sec, int64_t nsec, struct timespec& out) {
    if (date.packed == 0 && time.packed == 0) {
      out.tv_sec = 0;
      out.tv_nsec = UTIME_OMIT;
      return;
    }
    if (status.hostValid) {
      FDate d;
      FTime t;
      PackDateTime(sec, d, t);
      if (d.packed == date.packed && t.packed == time.packed) {
        out.tv_sec = static_cast<time_t>(sec);
        out.tv_nsec = static_cast<long>(nsec);
        return;
      }
    }
    out.tv_sec = static_cast<time_t>(UnpackDateTime(date, time));
    out.tv_nsec = 0;
  };
  struct timespec times[2];
  pick(status.fdateLastAccess, status.ftimeLastAccess, status.hostAccessSec, status.hostAccessNsec,
       times[0]);
  pick(status.fdateLastWrite, status.ftimeLastWrite, status.hostWriteSec, status.hostWriteNsec,
       times[1]);
  if (futimens(f->fd, times) != 0) return MapHostError(errno);
  if (!status.hostValid) return kNoError;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return MapHostError(errno);
  // Set-user and set-group bits are not carried: a copy made by root of
  // someone's set-user-ID program must not become a root one.
  mode_t mode = static_cast<mode_t>(status.hostMode) & 01777;
  if ((st.st_mode & 07777) != mode && fchmod(f->fd, mode) != 0) return MapHostError(errno);
  StoredAttributes stored = ReadStoredAttributesFd(f->fd);
  if (stored.rememberedWrite != status.hostRememberedWrite) {
    if (!stored.present) stored.bits = S_ISREG(st.st_mode) ? kFileArchived : 0;
    stored.rememberedWrite = status.hostRememberedWrite & 0222;
    fstat(f->fd, &st);
    return WriteStoredAttributesFd(f->fd, st, stored);
  }
  return kNoError;
}

int FileService::QueryMode(std::string_view name, uint16_t& attribute) {
  attribute = 0;
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  return QueryFileMode(r.base, r.rel, LastHostName(r), attribute);
}

int FileService::SetMode(std::string_view name, uint16_t attribute) {
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  return SetFileMode(r.base, r.rel, LastHostName(r), attribute);
}

int FileService::ReadLink(std::string_view name, std::string& target) {
  target.clear();
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlinkat(r.base, r.rel.c_str(), buf.data(), buf.size());
    if (n < 0) return errno == EINVAL ? kErrorAccessDenied : StatError(r, errno);
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  target = HostTextToProgram(buf);
  return kNoError;
}

int FileService::MakeLink(std::string_view target, std::string_view name) {
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;
  std::string host = ProgramTextToHost(target);
  if (host.empty()) return kErrorInvalidName;
  if (symlinkat(host.c_str(), r.base, r.rel.c_str()) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::QueryFileSystem(std::string_view path, FileSystemId& id) {
  id = FileSystemId();
  ResolvedPath r;
  int code = drives_.Resolve(path, r);
  if (code != kNoError) return code;
  int fd = openat(r.base, r.rel.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return StatError(r, errno);
  struct stat st;
  struct statfs fs;
  code = kNoError;
  if (fstat(fd, &st) != 0 || fstatfs(fd, &fs) != 0) {
    code = MapHostError(errno);
  } else {
    id.device = st.st_dev;
    id.type = static_cast<uint32_t>(fs.f_type);
    id.virtualFs = IsVirtualType(id.type) || (id.type == TMPFS_MAGIC && IsDevtmpfs(st.st_dev));
  }
  close(fd);
  return code;
}

bool FileService::AcceptsLongNames(std::string_view directory) {
  ResolvedPath r;
  if (drives_.Resolve(directory, r) != kNoError || r.fat) return false;
  int fd = openat(r.base, r.rel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  struct statfs fs;
  bool longNames = fstatfs(fd, &fs) != 0 || fs.f_namelen >= 22;
  close(fd);
  return longNames;
}

}  // namespace pdk
