// Facts about the host: system name and kernel version, free memory. Used
// by System for DosGetVersion, DosMemAvail and the information panel.
#pragma once

#include <cstdint>
#include <string>

namespace pdk {

// uname's system name ("Linux") and release ("6.1.0-18-amd64").
std::string HostSystemName();
std::string HostRelease();
// The release as a version word: major × 10 in the high byte, minor in the
// low byte (6.1 gives 60 and 1).
uint16_t HostVersionWord(const std::string& release);
// Memory available to programs, in bytes (MemAvailable, else free RAM).
uint64_t HostFreeMemory();

}  // namespace pdk
