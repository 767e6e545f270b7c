/*
 * Translates host errno values into the program's result codes. MapHostError holds the general
 * table, and WriteFully reports failures through it. DirOpenError and NotFoundCode decide between
 * a missing file and a missing path, which ENOENT alone does not tell. AtPath turns a descriptor
 * and a relative name into one path string.
 */
#include "platform/host_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace pdk {

int MapHostError(int err) {
  switch (err) {
    case 0:
      return kNoError;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
      return kErrorAccessDenied;
    case EBUSY:
      return kErrorCurrentDirectory;
    case EROFS:
      return kErrorWriteProtect;
    case ETXTBSY:
      return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFilenameExcedRange;
    case EEXIST:
      return kErrorFileExists;
    case EXDEV:
      return kErrorNotSameDevice;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    default:
      // An errno without a case keeps its number: EIO, 5 on Linux, becomes kErrorHostBase + 5.
      return kErrorHostBase + err;
  }
}

int DirOpenError(int err) {
  return err == ENOENT || err == ENOTDIR ? kErrorPathNotFound : MapHostError(err);
}

int NotFoundCode(int base, const std::string& rel) {
  size_t slash = rel.find_last_of('/');
  if (slash == std::string::npos) return kErrorFileNotFound;
  // For "/x" the cut would leave an empty parent, which fstatat refuses with ENOENT, so the root
  // is named outright.
  std::string parent = slash == 0 ? std::string("/") : rel.substr(0, slash);
  struct stat st;
  if (fstatat(base, parent.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) return kErrorFileNotFound;
  return kErrorPathNotFound;
}

int WriteFully(int fd, const void* data, size_t length, size_t& written) {
  written = 0;
  const char* p = static_cast<const char*>(data);
  while (written < length) {
    ssize_t n = RetryEintr([&] { return write(fd, p + written, length - written); });
    if (n < 0) return MapHostError(errno);
    // A zero return makes no progress, so trying again could loop forever.
    if (n == 0) return kErrorDiskFull;
    written += static_cast<size_t>(n);
  }
  return kNoError;
}

std::string AtPath(int base, const std::string& rel) {
  // AT_FDCWD is no open descriptor and has no /proc entry.
  if (base == AT_FDCWD || (!rel.empty() && rel[0] == '/')) return rel;
  std::string path = "/proc/self/fd/" + std::to_string(base);
  if (rel.empty() || rel == ".") return path;
  return path + "/" + rel;
}

}  // namespace pdk
