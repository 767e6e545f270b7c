// The permission bits and owners of a file by its name: the file service's
// part of the permissions and owner windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/file_attributes.h"
#include "platform/file_service.h"
#include "platform/host_error.h"

namespace pdk {

namespace {

// The system call number of fchmodat2 (Linux 6.6), the same on every
// architecture: the only way to set a mode by name that never goes
// through a link put in the file's place.
constexpr long kFchmodat2Call = 452;

// chmod of `rel` below `base`; with `noFollow` a link is refused (5)
// rather than followed.
int ChangeMode(int base, const std::string& rel, mode_t mode, bool noFollow) {
  if (!noFollow) {
    return fchmodat(base, rel.c_str(), mode, 0) == 0 ? kNoError : -errno;
  }
  static std::atomic<bool> noFchmodat2{false};
  if (!noFchmodat2.load(std::memory_order_relaxed)) {
    if (syscall(kFchmodat2Call, base, rel.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return kNoError;
    if (errno != ENOSYS) return errno == EOPNOTSUPP ? -EPERM : -errno;
    noFchmodat2.store(true, std::memory_order_relaxed);
  }
  // Older kernels: the file held first, so what is changed is what was
  // looked at.
  const int fd = openat(base, rel.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat st;
  int rc = fstat(fd, &st) != 0 ? -errno : 0;
  if (rc == 0 && S_ISLNK(st.st_mode)) rc = -EPERM;
  if (rc == 0 && chmod(AtPath(fd, ".").c_str(), mode) != 0) rc = -errno;
  close(fd);
  return rc;
}

}  // namespace

namespace {

int Stat(const ResolvedPath& r, FilePermissions& perms) {
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, r.hold != nullptr ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return errno;
  }
  perms.mode = st.st_mode;
  perms.uid = st.st_uid;
  perms.gid = st.st_gid;
  return 0;
}

// Sets the bits of the resolved `r` whose status was `before`.
int SetResolved(const ResolvedPath& r, uint32_t mode, const FilePermissions& before) {
  const bool noFollow = r.hold != nullptr;
  if (int rc = ChangeMode(r.base, r.rel, static_cast<mode_t>(mode & 07777), noFollow); rc != 0) {
    return rc;
  }
  // Remembered write bits exist only while a file is read-only.
  if (!IsReadOnlyMode(static_cast<mode_t>(before.mode))) return 0;
  const int fd = openat(r.base, r.rel.c_str(), O_PATH | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return -errno;
  const int code = DropRememberedWrite(fd);
  close(fd);
  return code;  // a program code, positive
}

}  // namespace

int FileService::QueryPermissions(std::string_view name, FilePermissions& perms) {
  perms = FilePermissions();
  ResolvedPath r;
  if (int code = drives_.ResolveName(name, r); code != kNoError) return code;
  if (int err = Stat(r, perms); err != 0) return StatError(r, err);
  return kNoError;
}

int FileService::SetPermissions(std::string_view name, uint32_t mode,
                                const FilePermissions& before) {
  ResolvedPath r;
  if (int code = drives_.ResolveName(name, r); code != kNoError) return code;
  const int rc = SetResolved(r, mode, before);
  return rc < 0 ? StatError(r, -rc) : rc;
}

int FileService::ChangePermissions(std::string_view name,
                                   const std::function<uint32_t(const FilePermissions&)>& plan,
                                   FilePermissions& before) {
  before = FilePermissions();
  ResolvedPath r;
  if (int code = drives_.ResolveName(name, r); code != kNoError) return code;
  if (int err = Stat(r, before); err != 0) return StatError(r, err);
  const uint32_t want = plan(before) & 07777;
  if (want == (before.mode & 07777)) return kNoError;
  const int rc = SetResolved(r, want, before);
  return rc < 0 ? StatError(r, -rc) : rc;
}

int FileService::SetOwner(std::string_view name, uint32_t uid, uint32_t gid) {
  ResolvedPath r;
  if (int code = drives_.ResolveName(name, r); code != kNoError) return code;
  const int flags = r.hold != nullptr ? AT_SYMLINK_NOFOLLOW : 0;
  if (fchownat(r.base, r.rel.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid), flags) !=
      0) {
    return StatError(r, errno);
  }
  return kNoError;
}

}  // namespace pdk
