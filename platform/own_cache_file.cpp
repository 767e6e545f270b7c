#include "platform/own_cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

namespace {

// A second name (a hard link) may have been made by anyone who can write
// the directory, to a file of root's that was never a cache.
bool Trusted(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_uid == geteuid() || st.st_uid == 0) &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_nlink == 1;
}

}  // namespace

bool OwnCacheFileStands(std::string_view path) {
  struct stat st;
  return lstat(std::string(path).c_str(), &st) == 0 && Trusted(st);
}

int ReadOwnCacheFile(std::string_view path, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  const int fd =
      open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ELOOP ? kErrorAccessDenied : MapHostError(errno);
  struct stat st;
  int code = kNoError;
  if (fstat(fd, &st) != 0) {
    code = MapHostError(errno);
  } else if (!Trusted(st)) {
    code = kErrorAccessDenied;
  } else if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    code = kErrorHostBase + EFBIG;
  } else {
    // One byte more than the size says is asked for, so a file that holds
    // more than its size is seen and refused.
    const auto size = static_cast<size_t>(st.st_size);
    bytes.resize(size + 1);
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n =
          RetryEintr([&] { return read(fd, bytes.data() + got, bytes.size() - got); });
      if (n < 0) {
        code = MapHostError(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (code == kNoError && got > size) code = kErrorHostBase + EFBIG;
    bytes.resize(got);
  }
  close(fd);
  if (code != kNoError) bytes.clear();
  return code;
}

}  // namespace pdk
