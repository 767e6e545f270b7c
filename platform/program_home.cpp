#include "platform/program_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

int WriteNew(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return MapHostError(errno);
  size_t done = 0;
  if (int code = WriteFully(fd, text.data(), text.size(), done); code != kNoError) {
    close(fd);
    unlink(path.c_str());
    return code;
  }
  if (close(fd) != 0) return MapHostError(errno);
  return kNoError;
}

}  // namespace

std::string FindProgramHome(const std::string& pandekHome, const std::string& executable,
                            const std::string& xdgConfigHome, const std::string& userHome) {
  if (!pandekHome.empty()) return NormaliseHostPath(pandekHome);
  if (!executable.empty()) {
    size_t slash = executable.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
    if (dir.empty()) dir = "/";
    if (IsFile(dir + "/PANDEK.INI")) return NormaliseHostPath(dir);
  }
  if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/') {
    return NormaliseHostPath(xdgConfigHome + "/pandek");
  }
  return NormaliseHostPath((userHome.empty() ? std::string("/") : userHome) + "/.config/pandek");
}

int SetUpProgramHome(const std::string& home) {
  struct stat st;
  if (stat(home.c_str(), &st) == 0) return kNoError;
  // Create the home and its missing parents.
  for (size_t i = 1; i <= home.size(); ++i) {
    if (i != home.size() && home[i] != '/') continue;
    std::string part = home.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return MapHostError(errno);
  }
  std::string editor = EnvOr("VISUAL", EnvOr("EDITOR", "vi"));
  std::string viewer = EnvOr("PAGER", "less");
  std::string temp = EnvOr("TMPDIR", "/tmp");
  if (temp[0] != '/' || !IsDir(temp)) temp = "/tmp";
  int code = WriteNew(home + "/PANDEK.INI", DefaultIniText(editor, viewer, temp));
  if (code != kNoError) return code;
  return WriteNew(home + "/PANDEK.HLP", DefaultHelpText());
}

}  // namespace pdk
