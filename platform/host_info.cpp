/*
 * Asks the kernel for its name, release and free memory, with a fallback when a call or
 * /proc/meminfo gives nothing.
 */
#include "platform/host_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace pdk {

std::string HostSystemName() {
  struct utsname u;
  return uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string HostRelease() {
  struct utsname u;
  return uname(&u) == 0 ? std::string(u.release) : std::string();
}

uint16_t HostVersionWord(const std::string& release) {
  unsigned major = 0, minor = 0;
  // A release that does not parse leaves both numbers 0; major 26 would give 260 and is capped at
  // 255.
  std::sscanf(release.c_str(), "%u.%u", &major, &minor);
  unsigned high = major * 10;
  if (high > 255) high = 255;
  if (minor > 255) minor = 255;
  return static_cast<uint16_t>((high << 8) | minor);
}

uint64_t HostFreeMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  std::string unit;
  while (in >> key >> value) {
    // Takes the rest of the line, or "kB" would be read as the next key.
    std::getline(in, unit);
    if (key == "MemAvailable:") return value * 1024;
  }
  struct sysinfo si;
  if (sysinfo(&si) == 0) return static_cast<uint64_t>(si.freeram) * si.mem_unit;
  return 0;
}

}  // namespace pdk
