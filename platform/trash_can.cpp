/*
 * Moves files into the desktop trash and reads, restores or forgets what lies there; no state is
 * kept in memory, since the pair files/NAME and info/NAME.trashinfo on disk is the whole record.
 * MoveToTrash turns a DOS name into a host path with its parent resolved, lets TrashFor pick and
 * prepare a trash on the same device, has WriteInfo claim a name, and then renames the entry in.
 * The way back starts with ReadTrashedEntry, which fills the TrashedEntry that OriginalTaken and
 * RestoreTrashed work from. Host failures come back as result codes through MapHostError.
 */
#include "platform/trash_can.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr std::string_view kInfoHeader = "[Trash Info]";
constexpr std::string_view kInfoSuffix = ".trashinfo";

// Works on the text alone, without asking the file system: "/a/b" gives "/a", "/a" gives "/", and
// a bare name gives ".". The parent of "/" is "/" itself, so loops that climb must stop there on
// their own.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A path that ends in a slash gives an empty name, which MoveToTrash refuses.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root already ends in a slash; without its own case "/" and "x" would become "//x", and the
// textual comparisons and substr offsets used on joined paths would be off.
std::string Join(const std::string& dir, std::string_view name) {
  return dir == "/" ? "/" + std::string(name) : dir + "/" + std::string(name);
}

std::string Uid() {
  return std::to_string(getuid());
}

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when the
// variable is unset or not an absolute path.
std::string HomeTrash() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return Join(data, "Trash");
  const char* home = getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share/Trash";
}

// The device of `path`, or of its nearest ancestor that exists.
bool NearestDevice(std::string path, dev_t& device) {
  struct stat st;
  for (;;) {
    if (stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    // The trash may not have been made yet, so the climb goes on until something exists; that is
    // the file system the missing directories would be made on. It must end at the root, whose
    // parent is itself.
    if (path == "/" || path.empty()) return false;
    path = Parent(path);
  }
}

// Makes `path` and its missing parents as directories of mode 0700.
int MakeDirectories(const std::string& path) {
  struct stat st;
  // The recursion stops at the deepest component that exists, and only that one is inspected.
  // Because of lstat a link there is refused, even one that leads to a directory.
  if (lstat(path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? kNoError : kErrorAccessDenied;
  }
  if (path != "/" && errno == ENOENT) {
    if (const int rc = MakeDirectories(Parent(path)); rc != kNoError) return rc;
  }
  // EEXIST counts as success because another process may make the directory between the lstat and
  // this call.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return MapHostError(errno);
  return kNoError;
}

// A directory of the user's own that is no link, made when missing.
int OwnDirectory(const std::string& path) {
  // Creating first and inspecting afterwards puts a new directory and one that was already there
  // through the same check of type and owner.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return MapHostError(errno);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return MapHostError(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return kErrorAccessDenied;
  return kNoError;
}

// A trash directory with its files and info directories, made as needed.
int ReadyTrash(const std::string& trash) {
  // The order matters: mkdir makes one level at a time, so the trash itself must stand before
  // files and info. Its own parent must exist already.
  for (const std::string& dir : {trash, Join(trash, "files"), Join(trash, "info")}) {
    if (const int rc = OwnDirectory(dir); rc != kNoError) return rc;
  }
  return kNoError;
}

// The top directory of the file system holding the directory `dir` (a
// real path): the highest ancestor on the same device.
std::string TopDirectory(std::string dir, dev_t device) {
  struct stat st;
  // With a file system mounted at /mnt/usb, "/mnt/usb/a/b" climbs to "/mnt/usb/a" and "/mnt/usb",
  // then stops because /mnt is on another device. The path must be free of links, since Parent
  // cuts text and would otherwise climb through the wrong directories.
  while (dir != "/") {
    const std::string up = Parent(dir);
    if (stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    dir = up;
  }
  return dir;
}

// The shared trash at `topdir`: $topdir/.Trash must be a directory, no
// link, with the sticky bit; the user's own directory in it is then used.
bool SharedTrashUsable(const std::string& topdir) {
  struct stat st;
  const std::string shared = Join(topdir, ".Trash");
  return lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

// The trash for an entry on `device` below the real directory `dir`, made
// ready; `topdir` gets the directory that relative paths of its
// .trashinfo files start from (empty for the home trash, whose paths are
// absolute).
int TrashFor(const std::string& dir, dev_t device, std::string& trash, std::string& topdir) {
  topdir.clear();
  trash = HomeTrash();
  dev_t homeDevice = 0;
  if (NearestDevice(trash, homeDevice) && homeDevice == device) {
    if (const int rc = MakeDirectories(Parent(trash)); rc != kNoError) return rc;
    return ReadyTrash(trash);
  }
  topdir = TopDirectory(dir, device);
  if (SharedTrashUsable(topdir)) {
    trash = Join(Join(topdir, ".Trash"), Uid());
    // A failure here is not reported: the user's own .Trash-UID below is tried next, and its
    // result is the one that counts.
    if (ReadyTrash(trash) == kNoError) return kNoError;
  }
  trash = Join(topdir, ".Trash-" + Uid());
  if (const int rc = ReadyTrash(trash); rc != kNoError) return rc;
  struct stat st;
  // Never a trash on another file system: that would be a copy.
  if (stat(trash.c_str(), &st) != 0 || st.st_dev != device) return kErrorNotSameDevice;
  return kNoError;
}

// The directory that relative paths of the trash `trash` start from.
std::string TopOfTrash(const std::string& trash) {
  // Decides by names alone. For user id 1000 both "/mnt/usb/.Trash-1000" and
  // "/mnt/usb/.Trash/1000" give "/mnt/usb"; anything else gives an empty string, which callers
  // take as a trash without relative paths.
  const std::string up = Parent(trash);
  if (BaseName(trash) == ".Trash-" + Uid()) return up;
  if (BaseName(up) == ".Trash" && BaseName(trash) == Uid()) return Parent(up);
  return "";
}

// Local time without a zone offset; the 19 characters and the terminator fit the buffer.
std::string Now() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Writes the .trashinfo for a free name in the trash, beginning with
// `base`: "base", "base.2", "base.3"... both free in info and in files.
int WriteInfo(const std::string& trash, const std::string& base, const std::string& text,
              std::string& name) {
  const std::string info = Join(trash, "info");
  const std::string files = Join(trash, "files");
  for (int n = 1;; ++n) {
    name = n == 1 ? base : base + "." + std::to_string(n);
    const std::string path = Join(info, name + std::string(kInfoSuffix));
    // O_EXCL makes the create itself the claim on the name, so two programs trashing the same name
    // at once cannot both get it.
    const int fd = RetryEintr(
        [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return MapHostError(errno);
    }
    struct stat st;
    // An entry can lie in files without a .trashinfo. Its name is taken all the same, so the claim
    // just made is given up and the next number tried.
    if (lstat(Join(files, name).c_str(), &st) == 0) {
      close(fd);
      unlink(path.c_str());
      continue;
    }
    size_t written = 0;
    int rc = WriteFully(fd, text.data(), text.size(), written);
    // The record is flushed before the caller renames the entry. The first error is the one kept,
    // and close is checked too because a delayed write error can surface there.
    if (rc == kNoError && fsync(fd) != 0) rc = MapHostError(errno);
    if (close(fd) != 0 && rc == kNoError) rc = MapHostError(errno);
    if (rc != kNoError) {
      unlink(path.c_str());
      return rc;
    }
    return kNoError;
  }
}

// Resolves links but does not check that the result is a directory. On failure `real` is left
// alone and errno still holds the reason, which callers map.
bool RealDirectory(const std::string& path, std::string& real) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  real = buffer;
  return true;
}

// The host path of the entry `name` and the trash that holds it.
int TrashedPaths(System& sys, std::string_view name, std::string& entry, std::string& trash) {
  if (const int rc = sys.DosPathToHost(name, entry); rc != kNoError) return rc;
  std::string files;
  // Only the parent is resolved, so an entry that is itself a link is not followed, and one that
  // has already been deleted still yields its paths.
  if (!RealDirectory(Parent(entry), files)) return MapHostError(errno);
  entry = Join(files, BaseName(entry));
  trash = Parent(files);
  return kNoError;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Encodes byte by byte, so a two-byte UTF-8 character becomes two escapes and "a b" becomes
// "a%20b". A newline in a name turns into "%0A" and cannot break the line-based .trashinfo. The
// unsigned cast keeps bytes above 0x7F from giving a negative index into kHex.
std::string EncodeTrashPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A percent sign without two hex digits after it is kept as it stands: "%41" gives "A", while
// "100%" and "%4" come out unchanged.
std::string DecodeTrashPath(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
        HexValue(value[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

int MoveToTrash(System& sys, std::string_view name) {
  std::string host;
  if (const int rc = sys.DosPathToHost(name, host); rc != kNoError) return rc;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return MapHostError(errno);
  std::string dir;
  // The last component stays unresolved so that trashing a link moves the link and not its target.
  if (!RealDirectory(Parent(host), dir)) return MapHostError(errno);
  const std::string base = BaseName(host);
  if (base.empty() || base == "." || base == "..") return kErrorInvalidName;
  const std::string from = Join(dir, base);
  struct stat parent;
  if (stat(dir.c_str(), &parent) != 0) return MapHostError(errno);
  // A directory with another file system mounted on it cannot be renamed.
  if (parent.st_dev != st.st_dev) return kErrorCurrentDirectory;

  std::string trash;
  std::string topdir;
  if (const int rc = TrashFor(dir, st.st_dev, trash, topdir); rc != kNoError) return rc;
  // A directory cannot be moved into itself, so the trash and the directories above it are
  // refused. The added slash keeps "/home/u/.loc" from matching a trash under "/home/u/.local".
  if (from == trash || trash.starts_with(from + "/")) return kErrorAccessDenied;
  // With topdir "/mnt/usb" the entry "/mnt/usb/docs/a" is cut at 9 and recorded as "docs/a". The
  // root is already its own slash, so only one character goes.
  const std::string recorded =
      topdir.empty() ? from : from.substr(topdir == "/" ? 1 : topdir.size() + 1);
  const std::string text = std::string(kInfoHeader) + "\nPath=" + EncodeTrashPath(recorded) +
                           "\nDeletionDate=" + Now() + "\n";
  std::string trashed;
  if (const int rc = WriteInfo(trash, base, text, trashed); rc != kNoError) return rc;
  const std::string to = Join(Join(trash, "files"), trashed);
  // RENAME_NOREPLACE guards against an entry appearing under the chosen name since WriteInfo
  // looked. File systems that do not know the flag answer EINVAL, and a plain rename follows.
  int rc = RetryEintr(
      [&] { return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); });
  if (rc != 0 && errno == EINVAL) rc = rename(from.c_str(), to.c_str());
  if (rc != 0) {
    // Saved first because the unlink may overwrite errno.
    const int err = errno;
    unlink(Join(Join(trash, "info"), trashed + std::string(kInfoSuffix)).c_str());
    return MapHostError(err);
  }
  return kNoError;
}

int TrashFilesDirectory(System& sys, std::string_view dosDirectory, std::string& dosFiles) {
  std::string host;
  std::string dir;
  struct stat st;
  std::string trash = HomeTrash();
  // Here the directory itself is resolved, not just its parent. When that fails, the home trash
  // chosen above stands.
  if (sys.DosPathToHost(dosDirectory, host) == kNoError && RealDirectory(host, dir) &&
      stat(dir.c_str(), &st) == 0) {
    dev_t homeDevice = 0;
    if (!NearestDevice(trash, homeDevice) || homeDevice != st.st_dev) {
      const std::string topdir = TopDirectory(dir, st.st_dev);
      struct stat files;
      // Same order of preference as in TrashFor, but nothing is created: a candidate counts only
      // if its files directory is already there.
      for (const std::string& candidate :
           {Join(Join(topdir, ".Trash"), Uid()), Join(topdir, ".Trash-" + Uid())}) {
        if (candidate.find("/.Trash/") != std::string::npos && !SharedTrashUsable(topdir)) continue;
        if (lstat(Join(candidate, "files").c_str(), &files) == 0 && S_ISDIR(files.st_mode)) {
          trash = candidate;
          break;
        }
      }
    }
  }
  // Also reached when no candidate was found on the other file system; only the home trash is made
  // on demand.
  if (trash == HomeTrash()) {
    if (const int rc = MakeDirectories(Parent(trash)); rc != kNoError) return rc;
    if (const int rc = ReadyTrash(trash); rc != kNoError) return rc;
  }
  return sys.HostDirectoryToDos(Join(trash, "files"), dosFiles);
}

bool IsTrashFilesDirectory(System& sys, std::string_view dosDirectory) {
  std::string host;
  std::string files;
  if (sys.DosPathToHost(dosDirectory, host) != kNoError || !RealDirectory(host, files)) {
    return false;
  }
  if (BaseName(files) != "files") return false;
  const std::string trash = Parent(files);
  struct stat st;
  if (lstat(Join(trash, "info").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!TopOfTrash(trash).empty()) return true;
  std::string home;
  // `trash` comes from a resolved path, so the home trash must be resolved as well before the two
  // can be compared.
  return RealDirectory(HomeTrash(), home) && home == trash;
}

int ReadTrashedEntry(System& sys, std::string_view name, TrashedEntry& out) {
  std::string trash;
  if (const int rc = TrashedPaths(sys, name, out.entry, trash); rc != kNoError) return rc;
  out.info = Join(Join(trash, "info"), BaseName(out.entry) + std::string(kInfoSuffix));
  FILE* file = fopen(out.info.c_str(), "re");
  if (file == nullptr) return MapHostError(errno);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  fclose(file);
  bool inGroup = false;
  std::string path;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    // Steps over the newline; after a last line without one this lands past the end and finishes
    // the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      // Each group header switches this on or off, so a Path line in some other group is ignored.
      inGroup = line == kInfoHeader;
    } else if (inGroup && line.starts_with("Path=")) {
      path = DecodeTrashPath(line.substr(5));
    }
  }
  if (path.empty()) return kErrorHostBase + EBADMSG;
  // A relative path has meaning only in a trash at the top of a file system. In the home trash
  // there is nothing to start it from, so the record is rejected as malformed.
  if (path.front() != '/') {
    const std::string top = TopOfTrash(trash);
    if (top.empty()) return kErrorHostBase + EBADMSG;
    path = Join(top, path);
  }
  out.original = path;
  return kNoError;
}

// `directory` is written only when the result is true.
bool OriginalTaken(const TrashedEntry& entry, bool& directory) {
  struct stat st;
  if (lstat(entry.original.c_str(), &st) != 0) return false;
  directory = S_ISDIR(st.st_mode);
  return true;
}

int RestoreTrashed(const TrashedEntry& entry, bool replace) {
  if (const int rc = MakeDirectories(Parent(entry.original)); rc != kNoError) return rc;
  int rc = 0;
  if (replace) {
    struct stat from;
    struct stat there;
    // A directory goes over a file or link only once that has gone.
    if (lstat(entry.entry.c_str(), &from) == 0 && S_ISDIR(from.st_mode) &&
        lstat(entry.original.c_str(), &there) == 0 && !S_ISDIR(there.st_mode) &&
        unlink(entry.original.c_str()) != 0) {
      return MapHostError(errno);
    }
    rc = RetryEintr([&] { return rename(entry.entry.c_str(), entry.original.c_str()); });
  } else {
    rc = RetryEintr([&] {
      return renameat2(AT_FDCWD, entry.entry.c_str(), AT_FDCWD, entry.original.c_str(),
                       RENAME_NOREPLACE);
    });
    // Where the flag is not supported, an lstat takes over the check for a name already there.
    if (rc != 0 && errno == EINVAL) {
      struct stat st;
      if (lstat(entry.original.c_str(), &st) == 0) return kErrorFileExists;
      rc = rename(entry.entry.c_str(), entry.original.c_str());
    }
  }
  if (rc != 0) return MapHostError(errno);
  // Removed only after the rename has succeeded, so an entry that could not be restored keeps its
  // record. The result is ignored because the entry is already back.
  unlink(entry.info.c_str());
  return kNoError;
}

int ForgetTrashed(System& sys, std::string_view name) {
  std::string entry;
  std::string trash;
  if (const int rc = TrashedPaths(sys, name, entry, trash); rc != kNoError) return rc;
  const std::string info = Join(Join(trash, "info"), BaseName(entry) + std::string(kInfoSuffix));
  // A record that is already gone counts as success.
  if (unlink(info.c_str()) != 0 && errno != ENOENT) return MapHostError(errno);
  return kNoError;
}

}  // namespace pdk
