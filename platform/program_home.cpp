/*
 * Chooses the program's home directory from a fixed order of candidates and fills it with two
 * default files on the first run. Choosing creates nothing; set-up makes the directory and its
 * parents, and leaves a home that already holds something untouched. Environment values go into
 * the settings file only after a check that they fit on one line. A failed step yields a mapped
 * code together with a message naming the path.
 */
#include "platform/program_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/default_files.h"
#include "platform/drive_map.h"
#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A value that can stand on one line of the default file: no control
// character would split it and no ";" would cut it short.
bool FitsIniLine(std::string_view v) {
  for (char c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ';') return false;
  }
  return !v.empty();
}

// An unfit value counts as unset, so nested calls fall through to the next choice.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && FitsIniLine(v) ? std::string(v) : fallback;
}

// True when the directory holds nothing but "." and "..".
bool IsEmptyDir(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  // A directory that cannot be read counts as not empty, so set-up leaves it alone.
  if (dir == nullptr) return false;
  bool empty = true;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

int Failed(int error, std::string what, std::string& failure) {
  failure = what + ": " + std::strerror(error);
  return MapHostError(error);
}

int WriteNew(const std::string& path, const std::string& text, std::string& failure) {
  const std::string what = "Cannot write " + path;
  // O_EXCL makes an existing file an error (EEXIST) instead of overwriting it.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(errno, what, failure);
  size_t done = 0;
  if (int code = WriteFully(fd, text.data(), text.size(), done); code != kNoError) {
    // Saved first, since close and unlink may change errno.
    const int error = errno;
    close(fd);
    // A partial file would make the home look used, and the next start would skip the set-up.
    unlink(path.c_str());
    Failed(error, what, failure);
    return code;
  }
  if (close(fd) != 0) return Failed(errno, what, failure);
  return kNoError;
}

}  // namespace

std::string FindProgramHome(const std::string& pandekHome, const std::string& executable,
                            const std::string& xdgConfigHome, const std::string& userHome) {
  if (!pandekHome.empty()) return NormaliseHostPath(pandekHome);
  if (!executable.empty()) {
    size_t slash = executable.find_last_of('/');
    // "/opt/p/pandek" gives "/opt/p" and a bare "pandek" gives "."; "/pandek" gives an empty
    // string, which the next line turns into "/".
    std::string dir = slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
    if (dir.empty()) dir = "/";
    if (IsFile(dir + "/PANDEK.INI")) return NormaliseHostPath(dir);
  }
  // A relative value is passed over, as if it were unset.
  if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/') {
    return NormaliseHostPath(xdgConfigHome + "/pandek");
  }
  return NormaliseHostPath((userHome.empty() ? std::string("/") : userHome) + "/.config/pandek");
}

int SetUpProgramHome(const std::string& home, std::string& failure) {
  failure.clear();
  struct stat st;
  if (stat(home.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return Failed(ENOTDIR, "Cannot use the program home " + home, failure);
    // A home made empty beforehand (mkdir, a fresh volume) is a new one.
    if (!IsEmptyDir(home)) return kNoError;
  }
  // Create the home and its missing parents.
  for (size_t i = 1; i <= home.size(); ++i) {
    // Stops at each "/" after the first character and at the end: "/a/b" makes "/a", then "/a/b".
    if (i != home.size() && home[i] != '/') continue;
    std::string part = home.substr(0, i);
    // Existing parents are expected. If one is a plain file, EEXIST passes here and the next level
    // fails with ENOTDIR.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return Failed(errno, "Cannot create the program home " + home, failure);
    }
  }
  std::string editor = EnvOr("VISUAL", EnvOr("EDITOR", "vi"));
  std::string viewer = EnvOr("PAGER", "less");
  std::string temp = EnvOr("TMPDIR", "/tmp");
  // temp[0] is valid, because EnvOr rejects empty values and the fallback is not empty.
  if (temp[0] != '/' || !IsDir(temp)) temp = "/tmp";
  int code = WriteNew(home + "/PANDEK.INI", DefaultIniText(editor, viewer, temp), failure);
  if (code != kNoError) return code;
  return WriteNew(home + "/PANDEK.HLP", DefaultHelpText(), failure);
}

}  // namespace pdk
