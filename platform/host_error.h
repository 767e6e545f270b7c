// Host error numbers as the program's result codes, and the small host
// helpers every file service shares. Used by the drive map, the directory
// search, the file service, the attribute code and the program's own files.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace pdk {

// The result code of a host errno: ENOENT 2, EACCES/EPERM/EISDIR/ENOTEMPTY
// 5, EBUSY 16, EROFS 19, ETXTBSY 32, ENOSPC/EDQUOT 112, ENAMETOOLONG 206,
// EEXIST 80, ENOTDIR 3, EXDEV 17; anything else 1000 + errno.
int MapHostError(int err);

// The code of a directory that could not be opened: 3 when it is missing
// or not a directory, otherwise as MapHostError.
int DirOpenError(int err);

// ENOENT for `rel` below `base`: 2 when its parent directory exists, 3 when
// a parent component is missing.
int NotFoundCode(int base, const std::string& rel);

// A path naming `rel` below the directory descriptor `base` for calls that
// have no *at form (the extended-attribute calls).
std::string AtPath(int base, const std::string& rel);

// Writes all `length` bytes to `fd`, retrying short writes; `written` is
// what got through. 0, 112 when the device takes no more, or the host
// error's code.
int WriteFully(int fd, const void* data, size_t length, size_t& written);

// Retries a call interrupted by a signal.
template <typename F>
auto RetryEintr(F f) {
  decltype(f()) r;
  do {
    r = f();
  } while (r == -1 && errno == EINTR);
  return r;
}

}  // namespace pdk
