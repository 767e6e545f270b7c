#include "platform/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/drive_map.h"
#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

namespace {

// A file name may hold 255 bytes; a part and its marker stay well below.
constexpr size_t kNamePart = 200;

// Makes each directory above the last part of `path`, outermost first: "/a/b/tree" makes "/a",
// then "/a/b". Starting at index 1 skips the root's slash, and an existing directory is no
// failure.
int MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return MapHostError(errno);
  }
  return kNoError;
}

// Opens a new file beside `path` under a name no other writer picks,
// writable by its owner alone whatever the umask, so that it is trusted
// when it is read back.
int OpenTemporary(const std::string& path, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool OwnFileExists(std::string_view path) {
  struct stat st;
  return stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int ReadOwnFile(std::string_view path, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
  const int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return MapHostError(errno);
  struct stat st;
  int code = kNoError;
  // The open descriptor is examined, not the path, so the file checked is the one read even if the
  // name is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    code = MapHostError(errno);
  } else if (!S_ISREG(st.st_mode)) {
    code = kErrorAccessDenied;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = RetryEintr([&] { return read(fd, buffer, sizeof buffer); });
      if (n < 0) {
        code = MapHostError(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  // A read that fails midway leaves no partial contents with the caller.
  if (code != kNoError) bytes.clear();
  return code;
}

int WriteOwnFile(std::string_view path, std::string_view bytes) {
  const std::string target(path);
  if (int code = MakeParents(target); code != kNoError) return code;
  std::string temp;
  const int fd = OpenTemporary(target, temp);
  if (fd < 0) return MapHostError(errno);
  size_t written = 0;
  int code = WriteFully(fd, bytes.data(), bytes.size(), written);
  // The flush must precede the rename; otherwise a crash could leave the new name on incomplete
  // data. The first failure is kept, and each later step runs only without one, except close,
  // which must release the descriptor.
  if (code == kNoError && fsync(fd) != 0) code = MapHostError(errno);
  if (close(fd) != 0 && code == kNoError) code = MapHostError(errno);
  if (code == kNoError && rename(temp.c_str(), target.c_str()) != 0) code = MapHostError(errno);
  if (code != kNoError) unlink(temp.c_str());
  return code;
}

int DeleteOwnFile(std::string_view path) {
  if (unlink(std::string(path).c_str()) != 0 && errno != ENOENT) return MapHostError(errno);
  return kNoError;
}

bool OwnDirectoryWritable(std::string_view path) {
  // access() also reports a file system mounted read-only (EROFS).
  return faccessat(AT_FDCWD, std::string(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string UserCacheDirectory() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return NormaliseHostPath(std::string(xdg) + "/pandek");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return NormaliseHostPath(std::string(home) + "/.cache/pandek");
  }
  return {};
}

std::string FileNameForHostPath(std::string_view hostPath, std::string_view suffix) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : hostPath) {
    // Unsigned, so that bytes from 0x80 up give table indexes from 0 to 15: 0xE9 becomes "%E9". A
    // "%" in the path becomes "%25", which keeps the encoding reversible.
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                       (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_';
    if (plain) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[u >> 4];
      escaped += kHex[u & 15];
    }
  }
  // "+" never stands in the escaped text, so a directory part never equals
  // a last part, and the parts give back the whole text.
  std::string name;
  size_t at = 0;
  // Exactly 200 bytes still fit in the last part. An escaped length of 303 gives a 200-byte
  // directory part plus "+/", then 103 bytes and the suffix.
  for (; escaped.size() - at > kNamePart; at += kNamePart) {
    name += escaped.substr(at, kNamePart) + "+/";
  }
  return name + escaped.substr(at) + std::string(suffix);
}

}  // namespace pdk
