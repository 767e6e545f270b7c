/*
 * Reads, writes and dates files directly on the host, past the program's own path handling, and
 * counts this process's open descriptors through /proc.
 */
#include "testsupport/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pdk {

void WriteHostFile(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode, and an existing file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

HostTime LocalHostTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so March 2026 is 126 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  return {static_cast<int64_t>(std::mktime(&tm)), 0};
}

bool SetHostFileTime(const std::string& path, HostTime written, HostTime accessed) {
  // utimensat takes the access time first, the reverse of the parameters here.
  const struct timespec times[2] = {{static_cast<time_t>(accessed.sec), accessed.nsec},
                                    {static_cast<time_t>(written.sec), written.nsec}};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

int DescriptorsOn(const std::string& dir) {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
    // readlink adds no terminating zero, hence the length. The comparison is exact, so `dir` must
    // be the absolute path without links, as the kernel reports it.
    if (len > 0 && std::string(target, static_cast<size_t>(len)) == dir) ++n;
  }
  if (d != nullptr) closedir(d);
  return n;
}

}  // namespace pdk
