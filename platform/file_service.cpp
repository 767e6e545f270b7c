#include "platform/file_service.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_attributes.h"
#include "platform/host_error.h"
#include "platform/host_path.h"
#include "platform/user_database.h"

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

// The piece of a buffered CopyBlock.
constexpr size_t kTransferPiece = size_t{1} << 20;

// Reads until `length` bytes or the end of the file.
int ReadFully(int fd, void* buffer, size_t length, size_t& bytesRead) {
  bytesRead = 0;
  char* p = static_cast<char*>(buffer);
  while (bytesRead < length) {
    ssize_t n = RetryEintr([&] { return read(fd, p + bytesRead, length - bytesRead); });
    if (n < 0) return MapHostError(errno);
    if (n == 0) break;
    bytesRead += static_cast<size_t>(n);
  }
  return kNoError;
}

// Enough room for `size` bytes on the descriptor's file system, counting
// `freed` bytes that replacing the file gives back.
bool HasRoom(int fd, uint64_t size, uint64_t freed) {
  struct statvfs vfs;
  // Cannot tell (a file system without block counts, such as ramfs): let
  // the writes decide.
  if (fstatvfs(fd, &vfs) != 0 || vfs.f_blocks == 0) return true;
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

// Up to this size a replacing write checks the free space instead of
// reserving it: the reservation of a few blocks costs more than the copy.
constexpr uint64_t kCheckedRoom = 64 << 10;

// Room for a replacing write's `size` bytes, `held` of which the file
// already has. tmpfs reserves by filling every page with zeros, which costs
// about as much as the copy itself, and its free count is exact: there the
// check stands in for the reservation.
int MakeRoom(int fd, bool tmpfs, uint64_t size, uint64_t held) {
  if (size == 0) return kNoError;
  if (tmpfs || size <= kCheckedRoom) return HasRoom(fd, size, held) ? kNoError : kErrorDiskFull;
  return Reserve(fd, size);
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

bool FileService::OnTmpfs(int fd, uint64_t dev) {
  auto it = tmpfs_.find(dev);
  if (it != tmpfs_.end()) return it->second;
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const bool tmpfs = fs.f_type == TMPFS_MAGIC;
  tmpfs_[dev] = tmpfs;
  return tmpfs;
}

int FileService::StatError(const ResolvedPath& r, int err) {
  return err == ENOENT ? drives_.NotFound(r) : MapHostError(err);
}

FileService::~FileService() {
  for (auto& [handle, f] : open_) {
    if (f.replacing) {
      Abandon(f);
    } else {
      close(f.fd);
    }
  }
}

FileService::OpenFile* FileService::Find(HFile file) {
  auto it = open_.find(file);
  if (it == open_.end()) return nullptr;
  it->second.openedFresh = false;
  return &it->second;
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
    if (f.replacing && f.targetDev == dev && f.targetIno == ino) return true;
  }
  return false;
}

int FileService::OpenExisting(const ResolvedPath& r, int& fd, struct stat& st, uint16_t access,
                              uint16_t share, bool replace, uint64_t initialSize) {
  bool writing = access != kOpenAccessReadOnly || replace;
  // Replacing writes the file even when only reading was asked for.
  uint16_t hostAccess = replace && access == kOpenAccessReadOnly ? kOpenAccessReadWrite : access;
  int flags = OpenFlagsFor(hostAccess);
  // O_NONBLOCK: a FIFO put in the file's place after the check must not hang us.
  if (r.hold) flags |= O_NOFOLLOW;
  fd = RetryEintr(
      [&] { return openat(r.base, r.rel.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return errno == ELOOP ? kErrorAccessDenied : StatError(r, errno);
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
  // O_NONBLOCK stays: it changes nothing for a regular file.
  if (code == kNoError && writing) MarkArchived(fd);
  if (code != kNoError) {
    close(fd);
    fd = -1;
  }
  return code;
}

int FileService::Create(const ResolvedPath& r, int& fd, struct stat& st, uint64_t initialSize,
                        uint16_t attribute) {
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
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;

  int fd = -1;
  struct stat opened {};
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st;
    // In a held directory a link is never opened through: it is no file.
    if (fstatat(r.base, r.rel.c_str(), &st, r.hold ? AT_SYMLINK_NOFOLLOW : 0) == 0) {
      if (ifExists == kFileFail) return kErrorFileExists;
      // Directories, devices, FIFOs and sockets.
      if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
      bool replace = ifExists == kFileTruncate;
      code = OpenExisting(r, fd, opened, access, share, replace, initialSize);
      action = replace ? kFileTruncated : kFileExisted;
      break;
    }
    int err = errno;
    if (err != ENOENT) return MapHostError(err);
    code = drives_.NotFound(r);
    if (code != kErrorFileNotFound) return code;
    if (ifNew != kFileCreate) {
      // A dangling link is a name that leads nowhere: not found.
      return kErrorFileNotFound;
    }
    code = Create(r, fd, opened, initialSize, attribute);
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
  OpenFile f;
  f.fd = fd;
  f.dev = opened.st_dev;
  f.ino = opened.st_ino;
  // Only an open that changed nothing leaves the status as it was taken.
  f.openedFresh = action == kFileExisted && access == kOpenAccessReadOnly;
  f.opened = opened;
  f.sparse = static_cast<uint64_t>(opened.st_blocks) * 512 < static_cast<uint64_t>(opened.st_size);
  f.access = access;
  f.share = share;
  f.name = LastHostName(r);
  file = Register(f);
  return kNoError;
}

HFile FileService::Register(const OpenFile& f) {
  while (open_.count(next_) != 0 || next_ == 0) ++next_;
  HFile file = next_++;
  open_[file] = f;
  return file;
}

int FileService::Read(HFile file, void* buffer, size_t length, size_t& bytesRead) {
  bytesRead = 0;
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  return ReadFully(f->fd, buffer, length, bytesRead);
}

int FileService::Write(HFile file, const void* buffer, size_t length, size_t& bytesWritten) {
  bytesWritten = 0;
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  if (f->access == kOpenAccessReadOnly) return kErrorAccessDenied;
  return WriteFully(f->fd, buffer, length, bytesWritten);
}

int FileService::CopyBlock(HFile source, HFile target, size_t length, size_t& bytesCopied,
                           bool& writeFailed) {
  bytesCopied = 0;
  writeFailed = false;
  OpenFile* from = Find(source);
  if (from == nullptr) return kErrorInvalidHandle;
  writeFailed = true;
  OpenFile* to = Find(target);
  if (to == nullptr) return kErrorInvalidHandle;
  if (to->access == kOpenAccessReadOnly) return kErrorAccessDenied;
  writeFailed = false;
  if (from->sparse) return CopySparse(source, target, *from, *to, length, bytesCopied, writeFailed);
  // A short count from the kernel is most often the end of the file: one
  // plain read below says whether it was, as it would after a write.
  bool kernelSawEnd = false;
  while (bytesCopied < length && from->kernelCopy) {
    const size_t want = length - bytesCopied;
    ssize_t n =
        RetryEintr([&] { return copy_file_range(from->fd, nullptr, to->fd, nullptr, want, 0); });
    if (n < 0) {
      // Not between these two files (another file system, say), or an
      // error that only a plain read and write can pin on one side.
      from->kernelCopy = false;
      break;
    }
    bytesCopied += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < want) {
      kernelSawEnd = n == 0;
      break;
    }
  }
  while (bytesCopied < length) {
    const size_t want = std::min(length - bytesCopied, kTransferPiece);
    if (transfer_.size() < want) transfer_.resize(want);
    size_t got = 0;
    if (int code = ReadFully(from->fd, transfer_.data(), want, got); code != kNoError) return code;
    if (got == 0) break;
    // The kernel saw an end where a read finds bytes (a file made up as it
    // is read): the rest of it goes this way.
    if (kernelSawEnd) from->kernelCopy = false;
    size_t put = 0;
    const int code = WriteFully(to->fd, transfer_.data(), got, put);
    bytesCopied += put;
    if (code != kNoError) {
      writeFailed = true;
      return code;
    }
    if (got < want) break;
  }
  return kNoError;
}

int FileService::CopySparse(HFile source, HFile target, OpenFile& from, OpenFile& to, size_t length,
                            size_t& bytesCopied, bool& writeFailed) {
  off_t pos = lseek(from.fd, 0, SEEK_CUR);
  const off_t end = pos < 0 ? -1 : lseek(from.fd, 0, SEEK_END);
  // A hole is skipped on both sides and given back on the target, where a
  // reservation may have filled it (the target grows to cover it); the
  // data between holes goes the plain way. A file system that cannot tell
  // holes copies it all.
  bool plain = end < 0;
  while (!plain && bytesCopied < length && pos < end) {
    off_t data = lseek(from.fd, pos, SEEK_DATA);
    if (data < 0 && errno != ENXIO) {
      plain = true;
      break;
    }
    if (data < 0) data = end;  // a hole up to the end
    const off_t hole = std::min<off_t>(data - pos, static_cast<off_t>(length - bytesCopied));
    if (hole > 0) {
      const off_t out = lseek(to.fd, 0, SEEK_CUR);
      if (out < 0 || lseek(to.fd, out + hole, SEEK_SET) < 0) {
        writeFailed = true;
        return MapHostError(errno);
      }
      // The size first: some file systems punch only below it.
      struct stat now;
      if (fstat(to.fd, &now) != 0 ||
          (now.st_size < out + hole && ftruncate(to.fd, out + hole) != 0)) {
        writeFailed = true;
        return MapHostError(errno);
      }
      fallocate(to.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, out, hole);
      pos += hole;
      bytesCopied += static_cast<size_t>(hole);
      continue;
    }
    off_t next = lseek(from.fd, pos, SEEK_HOLE);
    if (next <= pos) next = end;
    const size_t want = std::min(static_cast<size_t>(next - pos), length - bytesCopied);
    if (lseek(from.fd, pos, SEEK_SET) < 0) return MapHostError(errno);
    size_t got = 0;
    from.sparse = false;
    const int code = CopyBlock(source, target, want, got, writeFailed);
    from.sparse = true;
    bytesCopied += got;
    pos += static_cast<off_t>(got);
    if (code != kNoError) return code;
    if (got < want) return kNoError;  // ended sooner than its size said
  }
  if (pos >= 0) lseek(from.fd, pos, SEEK_SET);
  if (!plain) return kNoError;
  from.sparse = false;
  size_t more = 0;
  const int code = CopyBlock(source, target, length - bytesCopied, more, writeFailed);
  bytesCopied += more;
  return code;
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

int FileService::Sync(HFile file) {
  OpenFile* f = Find(file);
  if (f == nullptr) return kErrorInvalidHandle;
  if (RetryEintr([&] { return fsync(f->fd); }) != 0) return MapHostError(errno);
  return kNoError;
}

int FileService::Close(HFile file) {
  auto it = open_.find(file);
  if (it == open_.end()) return kErrorInvalidHandle;
  if (it->second.replacing) {
    // Closed without a commit: the target keeps what it held.
    Abandon(it->second);
    open_.erase(it);
    return kNoError;
  }
  int rc = close(it->second.fd);
  open_.erase(it);
  // A close that reports a lost write (NFS, a full disk) must not look like success.
  return rc != 0 && errno != EINTR ? MapHostError(errno) : kNoError;
}

int FileService::Delete(std::string_view name) {
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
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
  int code = drives_.ResolveName(oldName, from);
  if (code != kNoError) return code;
  code = drives_.ResolveName(newName, to);
  if (code != kNoError) return code;
  return MoveResolved(from, to);
}

int FileService::MoveResolved(const ResolvedPath& from, const ResolvedPath& to) {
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
  return err == ENOENT ? drives_.NotFound(to) : MapHostError(err);
}

int FileService::MkDir(std::string_view name) {
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;
  if (r.fat && !IsShortName(LastHostName(r))) return kErrorFilenameExcedRange;
  if (mkdirat(r.base, r.rel.c_str(), 0777) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::RmDir(std::string_view name) {
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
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
  auto it = open_.find(file);
  if (it == open_.end()) return kErrorInvalidHandle;
  OpenFile* f = &it->second;
  if (level != 1) return kErrorInvalidLevel;
  struct stat st;
  if (f->openedFresh) {
    st = f->opened;
    f->openedFresh = false;
  } else if (fstat(f->fd, &st) != 0) {
    return MapHostError(errno);
  }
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
  struct stat st = {};
  if (f->known) {
    st.st_mode = f->knownMode.mode;
  } else if (fstat(f->fd, &st) != 0) {
    return MapHostError(errno);
  }
  // Set-user and set-group bits are not carried: a copy made by root of
  // someone's set-user-ID program must not become a root one.
  mode_t mode = static_cast<mode_t>(status.hostMode) & 01777;
  if ((st.st_mode & 07777) != mode) {
    if (fchmod(f->fd, mode) != 0) return MapHostError(errno);
    f->knownMode.mode = (st.st_mode & ~07777) | mode;
  }
  StoredAttributes stored = f->known ? f->knownMode.stored : ReadStoredAttributesFd(f->fd);
  if (stored.rememberedWrite != status.hostRememberedWrite) {
    f->known = false;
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
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  code = QueryFileMode(r.base, r.rel, LastHostName(r), attribute, r.hold != nullptr);
  return code == kErrorFileNotFound || code == kErrorPathNotFound ? drives_.NotFound(r) : code;
}

int FileService::SetMode(std::string_view name, uint16_t attribute) {
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  code = SetFileMode(r.base, r.rel, LastHostName(r), attribute, r.hold != nullptr);
  return code == kErrorFileNotFound || code == kErrorPathNotFound ? drives_.NotFound(r) : code;
}

int FileService::ReadLink(std::string_view name, std::string& target) {
  target.clear();
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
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
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;
  std::string host = ProgramTextToHost(target);
  if (host.empty()) return kErrorInvalidName;
  if (symlinkat(host.c_str(), r.base, r.rel.c_str()) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::MakeHardLink(std::string_view existing, std::string_view name) {
  ResolvedPath from;
  ResolvedPath to;
  int code = drives_.ResolveName(existing, from);
  if (code != kNoError) return code;
  code = drives_.ResolveName(name, to);
  if (code != kNoError) return code;
  if (from.IsRoot() || to.IsRoot()) return kErrorAccessDenied;
  if (linkat(from.base, from.rel.c_str(), to.base, to.rel.c_str(), 0) == 0) return kNoError;
  const int err = errno;
  // Which side is missing decides the code.
  struct stat st;
  if (err == ENOENT && fstatat(from.base, from.rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return StatError(from, ENOENT);
  }
  return StatError(to, err);
}

namespace {

// The directory part of an absolute host path ("/" for a name at the top).
std::string HostParent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The absolute host path as it really lies: the parent with every link on
// the way seen through, then the last part as it is.
bool RealHostPath(const std::string& path, std::string& real) {
  char buf[PATH_MAX];
  const std::string parent = HostParent(path);
  if (realpath(parent.c_str(), buf) == nullptr) return false;
  real = buf;
  const size_t slash = path.rfind('/');
  const std::string last = path.substr(slash + 1);
  if (!last.empty()) real += (real == "/" ? "" : "/") + last;
  return true;
}

std::vector<std::string> HostParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

int FileService::SymbolicLinkText(std::string_view target, std::string_view linkName, bool relative,
                                  std::string& text) {
  text.clear();
  ResolvedPath t;
  ResolvedPath l;
  int code = drives_.ResolveName(target, t);
  if (code != kNoError) return code;
  code = drives_.ResolveName(linkName, l);
  if (code != kNoError) return code;
  std::string targetHost;
  std::string linkHost;
  if (!RealHostPath(t.Host(drives_.At(t.drive).root), targetHost) ||
      !RealHostPath(l.Host(drives_.At(l.drive).root), linkHost)) {
    return MapHostError(errno);
  }
  if (!relative) {
    text = HostTextToProgram(targetHost);
    return kNoError;
  }
  const std::vector<std::string> to = HostParts(targetHost);
  const std::vector<std::string> from = HostParts(HostParent(linkHost));
  size_t common = 0;
  while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
  std::string way;
  for (size_t i = common; i < from.size(); ++i) way += "../";
  for (size_t i = common; i < to.size(); ++i) way += to[i] + "/";
  if (!way.empty()) way.pop_back();
  if (way.empty()) way = ".";
  text = HostTextToProgram(way);
  return kNoError;
}

int FileService::QueryEntryFacts(std::string_view name, EntryFacts& facts) {
  facts = EntryFacts();
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  const char* at = r.rel.empty() ? "." : r.rel.c_str();
  struct stat st;
  if (fstatat(r.base, at, &st, AT_SYMLINK_NOFOLLOW) != 0) return StatError(r, errno);
  facts.mode = st.st_mode;
  facts.uid = st.st_uid;
  facts.gid = st.st_gid;
  facts.link = S_ISLNK(st.st_mode);
  if (facts.link) {
    struct stat target;
    facts.dangling = fstatat(r.base, at, &target, 0) != 0;
    ReadLink(name, facts.linkText);
  }
  // Names are looked up once a number: a panel shows the same few owners.
  auto known = [](std::unordered_map<uint32_t, std::string>& names, uint32_t id,
                  std::string (*lookUp)(uint32_t)) {
    auto it = names.find(id);
    if (it == names.end()) it = names.emplace(id, lookUp(id)).first;
    return it->second;
  };
  facts.owner = known(userNames_, st.st_uid, UserName);
  facts.group = known(groupNames_, st.st_gid, GroupName);
  return kNoError;
}

std::string PermissionText(uint32_t mode) {
  char type = '-';
  switch (mode & S_IFMT) {
    case S_IFDIR:
      type = 'd';
      break;
    case S_IFLNK:
      type = 'l';
      break;
    case S_IFCHR:
      type = 'c';
      break;
    case S_IFBLK:
      type = 'b';
      break;
    case S_IFIFO:
      type = 'p';
      break;
    case S_IFSOCK:
      type = 's';
      break;
    default:
      break;
  }
  std::string text(1, type);
  // Each triple: read, write, and execute or the special bit over it.
  auto triple = [&](uint32_t r, uint32_t w, uint32_t x, uint32_t special, char set) {
    text += (mode & r) ? 'r' : '-';
    text += (mode & w) ? 'w' : '-';
    if (mode & special) {
      text += (mode & x) ? set : static_cast<char>(set - 'a' + 'A');
    } else {
      text += (mode & x) ? 'x' : '-';
    }
  };
  triple(S_IRUSR, S_IWUSR, S_IXUSR, S_ISUID, 's');
  triple(S_IRGRP, S_IWGRP, S_IXGRP, S_ISGID, 's');
  triple(S_IROTH, S_IWOTH, S_IXOTH, S_ISVTX, 't');
  return text;
}

int FileService::QueryFileSystem(std::string_view path, FileSystemId& id) {
  id = FileSystemId();
  ResolvedPath r;
  int code = drives_.ResolveName(path, r);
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

bool FileService::LeadsInto(std::string_view path, std::string_view directory) {
  ResolvedPath d;
  ResolvedPath p;
  if (drives_.ResolveName(directory, d) != kNoError || drives_.ResolveName(path, p) != kNoError) {
    return false;
  }
  struct stat want;
  if (fstatat(d.base, d.rel.empty() ? "." : d.rel.c_str(), &want, 0) != 0 ||
      !S_ISDIR(want.st_mode)) {
    return false;
  }
  // The nearest directory on the way that is there.
  std::string rel = p.rel;
  int fd = -1;
  for (;;) {
    fd = openat(p.base, rel.empty() ? "." : rel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || rel.empty() || rel == "/") break;
    const size_t slash = rel.rfind('/');
    rel = slash == std::string::npos ? std::string() : slash == 0 ? "/" : rel.substr(0, slash);
  }
  if (fd < 0) return false;
  // Up by the real parents until the directory or the top.
  bool inside = false;
  for (;;) {
    struct stat here;
    if (fstat(fd, &here) != 0) break;
    if (here.st_dev == want.st_dev && here.st_ino == want.st_ino) {
      inside = true;
      break;
    }
    const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (up < 0) break;
    struct stat parent;
    const bool top =
        fstat(up, &parent) != 0 || (parent.st_dev == here.st_dev && parent.st_ino == here.st_ino);
    close(fd);
    fd = up;
    if (top) break;
  }
  close(fd);
  return inside;
}

bool FileService::AcceptsLongNames(std::string_view directory) {
  ResolvedPath r;
  if (drives_.ResolveName(directory, r) != kNoError || r.fat) return false;
  int fd = openat(r.base, r.rel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  struct statfs fs;
  bool longNames = fstatfs(fd, &fs) != 0 || fs.f_namelen >= 22;
  close(fd);
  return longNames;
}

// ---- Held directories.

namespace {

// The code for a directory that could not be entered where the walk
// expected one: a link or anything else in its place is a change.
int EnterError(int err) {
  if (err == ELOOP || err == ENOTDIR) return kErrorChanged;
  if (err == ENOENT) return kErrorPathNotFound;
  return MapHostError(err);
}

// Keeps the times a held directory had when it was entered.
void KeepTimes(DriveMap& drives, uint32_t id, const struct stat& st) {
  if (HeldDirectory* h = drives.Held(id)) {
    h->accessSec = st.st_atim.tv_sec;
    h->accessNsec = st.st_atim.tv_nsec;
    h->writeSec = st.st_mtim.tv_sec;
    h->writeNsec = st.st_mtim.tv_nsec;
  }
}

}  // namespace

int FileService::OpenDirectory(std::string_view name, uint32_t& id, uint64_t& dev) {
  id = 0;
  dev = 0;
  ResolvedPath r;
  int code = drives_.Resolve(name, r);
  if (code != kNoError) return code;
  const int fd = RetryEintr([&] {
    return openat(r.base, r.rel.empty() ? "." : r.rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (fd < 0) return errno == ENOENT ? drives_.NotFound(r) : DirOpenError(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    code = MapHostError(errno);
    close(fd);
    return code;
  }
  dev = st.st_dev;
  id = drives_.Hold(r.drive, r.logical, fd, st.st_dev, st.st_ino);
  KeepTimes(drives_, id, st);
  return kNoError;
}

int FileService::HoldChild(const HeldDirectory& parent, std::string_view name,
                           const std::string& host, uint32_t& id, uint64_t& dev, uint64_t& ino) {
  const int fd = RetryEintr([&] {
    return openat(parent.dir->fd, host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (fd < 0) return EnterError(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int code = MapHostError(errno);
    close(fd);
    return code;
  }
  std::vector<std::string> logical = parent.logical;
  logical.emplace_back(name);
  dev = st.st_dev;
  ino = st.st_ino;
  id = drives_.Hold(parent.drive, std::move(logical), fd, st.st_dev, st.st_ino);
  KeepTimes(drives_, id, st);
  return kNoError;
}

int FileService::EnterDirectory(uint32_t parent, std::string_view name, uint32_t& id,
                                uint64_t& dev) {
  id = 0;
  dev = 0;
  const HeldDirectory* p = drives_.Held(parent);
  if (p == nullptr) return kErrorInvalidHandle;
  std::string host;
  if (!ProgramNameToHost(name, host)) return kErrorInvalidName;
  uint64_t ino = 0;
  return HoldChild(*p, name, host, id, dev, ino);
}

int FileService::MakeDirectoryIn(uint32_t parent, std::string_view name, uint64_t& dev,
                                 uint64_t& ino) {
  dev = 0;
  ino = 0;
  const HeldDirectory* p = drives_.Held(parent);
  if (p == nullptr) return kErrorInvalidHandle;
  std::string host;
  if (!ProgramNameToHost(name, host)) return kErrorInvalidName;
  if (p->drive >= 1 && drives_.At(p->drive).fat && !IsShortName(host)) {
    return kErrorFilenameExcedRange;
  }
  if (mkdirat(p->dir->fd, host.c_str(), 0777) != 0) {
    return errno == EEXIST ? kErrorFileExists : MapHostError(errno);
  }
  struct stat st;
  if (fstatat(p->dir->fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
    return kErrorChanged;
  }
  dev = st.st_dev;
  ino = st.st_ino;
  return kNoError;
}

int FileService::EnterMade(uint32_t parent, std::string_view name, uint64_t madeDev,
                           uint64_t madeIno, uint32_t& id) {
  id = 0;
  const HeldDirectory* p = drives_.Held(parent);
  if (p == nullptr) return kErrorInvalidHandle;
  std::string host;
  if (!ProgramNameToHost(name, host)) return kErrorInvalidName;
  uint64_t dev = 0;
  uint64_t ino = 0;
  int code = HoldChild(*p, name, host, id, dev, ino);
  if (code == kNoError && (dev != madeDev || ino != madeIno)) {
    // Not the directory made a moment ago: someone put another one there.
    drives_.Release(id);
    id = 0;
    code = kErrorChanged;
  }
  return code;
}

int FileService::RemoveHeld(uint32_t id) {
  const HeldDirectory* h = drives_.Held(id);
  if (h == nullptr) return kErrorInvalidHandle;
  const uint64_t dev = h->dev;
  const uint64_t ino = h->ino;
  const std::string path = DosForm(h->drive, h->logical);
  drives_.Release(id);
  ResolvedPath r;
  int code = drives_.ResolveName(path, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorCurrentDirectory;
  if (!r.hold) return kErrorInvalidHandle;  // only from a held parent
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return StatError(r, errno);
  if (st.st_dev != dev || st.st_ino != ino) return kErrorChanged;
  if (drives_.IsCurrentDirectory(st.st_dev, st.st_ino)) return kErrorCurrentDirectory;
  if (unlinkat(r.base, r.rel.c_str(), AT_REMOVEDIR) != 0) return StatError(r, errno);
  return kNoError;
}

int FileService::CopyDirectoryTimes(uint32_t from, uint32_t to) {
  const HeldDirectory* a = drives_.Held(from);
  const HeldDirectory* b = drives_.Held(to);
  if (a == nullptr || b == nullptr) return kErrorInvalidHandle;
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(a->accessSec);
  times[0].tv_nsec = static_cast<long>(a->accessNsec);
  times[1].tv_sec = static_cast<time_t>(a->writeSec);
  times[1].tv_nsec = static_cast<long>(a->writeNsec);
  if (futimens(b->dir->fd, times) != 0) return MapHostError(errno);
  return kNoError;
}

int FileService::UsageInHeld(uint32_t dir, std::string_view name, EntryUsage& usage) {
  const HeldDirectory* h = drives_.Held(dir);
  if (h == nullptr) return kErrorInvalidHandle;
  struct stat st;
  if (name.empty()) {
    if (fstat(h->dir->fd, &st) != 0) return MapHostError(errno);
  } else {
    std::string host;
    if (!ProgramNameToHost(name, host)) return kErrorInvalidName;
    if (fstatat(h->dir->fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? kErrorFileNotFound : MapHostError(errno);
    }
  }
  usage.bytes = static_cast<uint64_t>(st.st_size);
  usage.device = st.st_dev;
  usage.inode = st.st_ino;
  usage.links = st.st_nlink;
  usage.directory = S_ISDIR(st.st_mode);
  return kNoError;
}

std::string FileService::HeldPath(uint32_t id) const {
  const HeldDirectory* h = drives_.Held(id);
  return h == nullptr ? std::string() : DosForm(h->drive, h->logical);
}

}  // namespace pdk

// ---- The replacing write.

namespace pdk {

namespace {

// The directory part of `rel` as openat takes it; `last` gets the last
// component.
std::string SplitParent(const std::string& rel, std::string& last) {
  const size_t slash = rel.rfind('/');
  if (slash == std::string::npos) {
    last = rel;
    return ".";
  }
  last.assign(rel, slash + 1, std::string::npos);
  return slash == 0 ? std::string("/") : rel.substr(0, slash);
}

// Splits `rel` below `base` into a descriptor of its directory and its last
// component; -1 with errno set when the directory cannot be opened.
int OpenParent(int base, const std::string& rel, std::string& last) {
  const std::string dir = SplitParent(rel, last);
  return openat(base, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The directory descriptor and name of the file a path finally leads to
// (links followed), for a target that exists.
int OpenRealParent(int fd, std::string& last) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string real(4096, '\0');
  ssize_t n = readlink(link.c_str(), real.data(), real.size());
  if (n <= 0 || static_cast<size_t>(n) >= real.size() || real[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  real.resize(static_cast<size_t>(n));
  return OpenParent(AT_FDCWD, real, last);
}

// A temporary name of 8.3 form, different on each call.
std::string NextTempName() {
  static uint32_t counter = 0;
  uint32_t n = (static_cast<uint32_t>(getpid()) * 2654435761u + ++counter) & 0xFFFFFF;
  char name[16];
  std::snprintf(name, sizeof name, "PD%06X.TMP", n);
  return name;
}

// Creates a file under a temporary name that no file of `dirFd` has.
int CreateNamedTemp(int dirFd, mode_t mode, std::string& tempName) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = NextTempName();
    int fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) {
      tempName = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Permission bits, owner, group and extended attributes of the file being
// replaced carry over to its new contents. Failures leave what the new file
// has: the caller owns it either way.
void CarryOver(int fromFd, int toFd, const struct stat& old) {
  if (fchown(toFd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] int ignored = fchown(toFd, static_cast<uid_t>(-1), old.st_gid);
  }
  fchmod(toFd, old.st_mode & 07777);
  std::string names(1024, '\0');
  ssize_t n;
  for (;;) {
    n = flistxattr(fromFd, names.data(), names.size());
    if (n >= 0 || errno != ERANGE) break;
    names.resize(names.size() * 4);
  }
  for (ssize_t at = 0; n > 0 && at < n;) {
    const char* key = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(key)) + 1;
    std::string value(256, '\0');
    ssize_t len;
    for (;;) {
      len = fgetxattr(fromFd, key, value.data(), value.size());
      if (len >= 0 || errno != ERANGE) break;
      value.resize(value.size() * 4);
    }
    if (len >= 0) fsetxattr(toFd, key, value.data(), static_cast<size_t>(len), 0);
  }
}

// Gives the unnamed file open as `fd` the name `name` in `dirFd`; -1 with
// errno set on failure. Linking the descriptor itself saves a walk through
// /proc, but needs a capability the process may lack: then the /proc path
// does it, from then on.
int LinkUnnamed(int fd, int dirFd, const char* name) {
  static std::atomic<bool> byProc{false};
  if (!byProc.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
  }
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  const int rc = linkat(AT_FDCWD, procPath.c_str(), dirFd, name, AT_SYMLINK_FOLLOW);
  if (rc == 0) byProc.store(true, std::memory_order_relaxed);
  return rc;
}

// Gives the unnamed file open as `fd` a temporary 8.3 name in `dirFd`.
bool LinkUnderTempName(int fd, int dirFd, std::string& tempName) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = NextTempName();
    if (LinkUnnamed(fd, dirFd, name.c_str()) == 0) {
      tempName = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

void FileService::HoldTargetDirectories(bool on) {
  holding_ = on;
  heldPath_.clear();
  held_.reset();
}

int FileService::ParentFor(const ResolvedPath& r, std::string& last,
                           std::shared_ptr<DirectoryFd>& hold) {
  const std::string dir = SplitParent(r.rel, last);
  // A name right in a held directory: that directory, already open.
  if (r.hold && dir == ".") {
    hold = r.hold;
    return r.base;
  }
  // Only an absolute path names the same directory each time it is given.
  const bool holdable = holding_ && r.base == AT_FDCWD;
  if (holdable && held_ && heldPath_ == dir) {
    hold = held_;
    return hold->fd;
  }
  const int fd = openat(r.base, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  hold = std::make_shared<DirectoryFd>(fd);
  if (holdable) {
    heldPath_ = dir;
    held_ = hold;
  }
  return fd;
}

void FileService::Abandon(OpenFile& f) {
  if (f.fd >= 0) close(f.fd);
  if (!f.tempName.empty()) unlinkat(f.dirFd, f.tempName.c_str(), 0);
  if (f.dirHold) {
    f.dirHold.reset();
  } else if (f.dirFd >= 0) {
    close(f.dirFd);
  }
  f.fd = -1;
  f.dirFd = -1;
}

int FileService::OpenReplace(std::string_view name, HFile& file, uint16_t& action,
                             uint64_t initialSize, uint16_t attribute, uint16_t flags) {
  file = 0;
  action = 0;
  ResolvedPath r;
  int code = drives_.ResolveName(name, r);
  if (code != kNoError) return code;
  if (r.IsRoot()) return kErrorAccessDenied;

  OpenFile f;
  f.replacing = true;
  f.access = kOpenAccessReadWrite;
  f.share = kOpenShareDenyReadWrite;
  // The common case, a new name in a directory that is there, takes one
  // lookup in the opened directory; anything else is sorted out below.
  // A new name: the file is made in f.dirFd under f.name.
  auto createNew = [&] {
    const int made = CreateReplacing(f, r.fat, initialSize, attribute);
    if (made == kNoError) {
      action = kFileCreated;
      file = Register(f);
    }
    return made;
  };
  std::string last;
  std::shared_ptr<DirectoryFd> hold;
  int dirFd = ParentFor(r, last, hold);
  if (dirFd >= 0) {
    struct stat there;
    if (fstatat(dirFd, last.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
        (r.base == AT_FDCWD || r.hold || drives_.NotFound(r) == kErrorFileNotFound)) {
      f.dirFd = dirFd;
      f.dirHold = std::move(hold);
      f.name = last;
      return createNew();
    }
  }
  // A link at the name is replaced itself where asked, and always in a held
  // directory: what it leads to is never opened.
  const bool linkItself = (flags & kReplaceLinkItself) != 0 || r.hold != nullptr;
  const int noFollow = linkItself ? O_NOFOLLOW : 0;
  struct stat old;
  if (linkItself && dirFd >= 0 && fstatat(r.base, r.rel.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(old.st_mode)) {
    f.existed = true;
    f.dirFd = dirFd;
    f.dirHold = std::move(hold);
    f.name = last;
    code = CreateReplacing(f, r.fat, initialSize, attribute);
    if (code != kNoError) return code;
    action = kFileTruncated;
    file = Register(f);
    return kNoError;
  }
  if (fstatat(r.base, r.rel.c_str(), &old, linkItself ? AT_SYMLINK_NOFOLLOW : 0) == 0) {
    if (!S_ISREG(old.st_mode) || IsReadOnlyMode(old.st_mode)) return kErrorAccessDenied;
    if (IsOpen(old.st_dev, old.st_ino)) return kErrorSharingViolation;
    // O_NONBLOCK: a FIFO put in the file's place after the check must not hang us.
    int oldFd = RetryEintr([&] {
      return openat(r.base, r.rel.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    });
    bool inPlace = (flags & kReplaceKeepHardLinks) && old.st_nlink > 1;
    if (oldFd < 0 && errno == EACCES && !inPlace) {
      // Writable but not readable: nothing to carry over that we may read.
      oldFd = openat(r.base, r.rel.c_str(), O_PATH | O_CLOEXEC | noFollow);
    }
    if (oldFd < 0) return StatError(r, errno);
    struct stat now;
    if (fstat(oldFd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
      close(oldFd);
      return kErrorAccessDenied;  // the name changed under us
    }
    f.existed = true;
    f.targetDev = old.st_dev;
    f.targetIno = old.st_ino;
    if (inPlace) {
      close(oldFd);
      int fd = RetryEintr([&] {
        return openat(r.base, r.rel.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
      });
      if (fd < 0) return StatError(r, errno);
      // Room for the new contents while the old ones are still there.
      code = MakeRoom(fd, OnTmpfs(fd, old.st_dev), initialSize,
                      static_cast<uint64_t>(old.st_blocks) * 512);
      if (code != kNoError) {
        close(fd);
        return code;
      }
      MarkArchived(fd);
      f.inPlace = true;
      f.fd = fd;
      f.dev = old.st_dev;
      f.ino = old.st_ino;
      f.name = LastHostName(r);
      action = kFileTruncated;
      file = Register(f);
      return kNoError;
    }
    if (linkItself && dirFd >= 0) {
      // No link at the name: the file lies in the name's own directory.
      f.dirFd = dirFd;
      f.dirHold = std::move(hold);
    } else {
      f.dirFd = OpenRealParent(oldFd, last);
      if (f.dirFd < 0) {
        close(oldFd);
        return MapHostError(errno);
      }
    }
    f.name = last;
    int fd = openat(f.dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = CreateNamedTemp(f.dirFd, 0600, f.tempName);
    if (fd < 0) {
      code = MapHostError(errno);
      close(oldFd);
      Abandon(f);
      return code;
    }
    f.fd = fd;
    CarryOver(oldFd, fd, old);
    close(oldFd);
    MarkArchived(fd);
    action = kFileTruncated;
  } else {
    int err = errno;
    if (err != ENOENT) return MapHostError(err);
    code = drives_.NotFound(r);
    if (code != kErrorFileNotFound) return code;
    struct stat link;
    if (fstatat(r.base, r.rel.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0) {
      return kErrorFileExists;  // a dangling link: a name that is taken
    }
    f.dirFd = OpenParent(r.base, r.rel, last);
    if (f.dirFd < 0) return DirOpenError(errno);
    f.name = last;
    return createNew();
  }
  struct stat st;
  if (fstat(f.fd, &st) != 0) st = {};
  code = MakeRoom(f.fd, OnTmpfs(f.fd, st.st_dev), initialSize, 0);
  if (code != kNoError) {
    Abandon(f);
    action = 0;
    return code;
  }
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  file = Register(f);
  return kNoError;
}

int FileService::CreateReplacing(OpenFile& f, bool fat, uint64_t initialSize, uint16_t attribute) {
  if (fat && !IsShortName(f.name)) {
    Abandon(f);
    return kErrorFilenameExcedRange;
  }
  int fd = openat(f.dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) fd = CreateNamedTemp(f.dirFd, 0666, f.tempName);
  if (fd < 0) {
    const int code = MapHostError(errno);
    Abandon(f);
    return code;
  }
  f.fd = fd;
  struct stat st;
  if (fstat(fd, &st) != 0) st = {};
  StoredAttributes stored;
  stored.bits = (attribute & (kFileHidden | kFileSystem)) | kFileArchived;
  if (HiddenByName(f.name)) stored.bits &= ~kFileHidden;
  // A new file has nothing stored: only other bits than the default need
  // writing.
  bool storedOk = true;
  if (stored.bits != kFileArchived) {
    storedOk = WriteStoredAttributesFd(fd, st, stored) == kNoError;
    stored.present = true;
  }
  f.known = storedOk && st.st_mode != 0 && f.tempName.empty();
  f.knownMode.mode = st.st_mode;
  f.knownMode.stored = stored;
  const int code = MakeRoom(fd, OnTmpfs(fd, st.st_dev), initialSize, 0);
  if (code != kNoError) {
    Abandon(f);
    return code;
  }
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  return kNoError;
}

int FileService::CommitReplace(HFile file, const uint16_t* attribute) {
  auto it = open_.find(file);
  if (it == open_.end()) return kErrorInvalidHandle;
  OpenFile& f = it->second;
  if (!f.replacing) return kErrorInvalidFunction;
  int code = kNoError;
  if (f.inPlace) {
    off_t end = lseek(f.fd, 0, SEEK_CUR);
    if (end < 0 || ftruncate(f.fd, end) != 0) code = MapHostError(errno);
  }
  if (code == kNoError && attribute != nullptr) {
    code = SetFileModeFd(f.fd, f.name, *attribute, f.known ? &f.knownMode : nullptr);
  }
  if (code == kNoError && !f.inPlace) {
    if (f.tempName.empty()) {
      // An unnamed file: a new target gets its name directly (which fails
      // rather than replace a file that appeared meanwhile); an existing
      // one is replaced from a temporary name by the rename below.
      if (!f.existed) {
        if (LinkUnnamed(f.fd, f.dirFd, f.name.c_str()) != 0) code = MapHostError(errno);
      } else if (!LinkUnderTempName(f.fd, f.dirFd, f.tempName)) {
        code = MapHostError(errno);
      }
    }
    if (code == kNoError && !f.tempName.empty()) {
      bool renamed;
      if (f.existed) {
        renamed = renameat(f.dirFd, f.tempName.c_str(), f.dirFd, f.name.c_str()) == 0;
      } else {
        renamed =
            renameat2(f.dirFd, f.tempName.c_str(), f.dirFd, f.name.c_str(), RENAME_NOREPLACE) == 0;
        if (!renamed && (errno == EINVAL || errno == ENOSYS)) {
          struct stat there;
          if (fstatat(f.dirFd, f.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
          } else {
            renamed = renameat(f.dirFd, f.tempName.c_str(), f.dirFd, f.name.c_str()) == 0;
          }
        }
      }
      if (renamed) {
        f.tempName.clear();
      } else {
        code = MapHostError(errno);
      }
    }
  }
  if (code == kNoError) {
    // A close that reports a lost write must not look like success; the
    // contents are in place by now, so only the code tells.
    if (close(f.fd) != 0 && errno != EINTR) code = MapHostError(errno);
    f.fd = -1;
  }
  Abandon(f);
  open_.erase(it);
  return code;
}

int FileService::MoveReplace(std::string_view oldName, std::string_view newName) {
  ResolvedPath from, to;
  int code = drives_.ResolveName(oldName, from);
  if (code != kNoError) return code;
  code = drives_.ResolveName(newName, to);
  if (code != kNoError) return code;
  if (from.IsRoot() || to.IsRoot()) return kErrorAccessDenied;
  struct stat target;
  if (fstatat(to.base, to.rel.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
    return MoveResolved(from, to);
  }
  struct stat source;
  if (fstatat(from.base, from.rel.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
    return StatError(from, errno);
  if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
    // Two names of one file (a case-only change on a folding file system,
    // or a hard link): a rename would only drop one name.
    return MoveResolved(from, to);
  }
  if (S_ISDIR(target.st_mode)) return kErrorAccessDenied;
  if (S_ISREG(target.st_mode)) {
    if (IsReadOnlyMode(target.st_mode)) return kErrorAccessDenied;
    if (IsOpen(target.st_dev, target.st_ino)) return kErrorSharingViolation;
  }
  if (renameat(from.base, from.rel.c_str(), to.base, to.rel.c_str()) != 0) {
    return StatError(to, errno);
  }
  return kNoError;
}

}  // namespace pdk
