// Host files for tests that run on a Sandbox: writing the files the program
// is to find, reading what it left and setting the times it is to see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdk {

// Writes `text` to the host file `path`, making its directories.
void WriteHostFile(const std::string& path, std::string_view text);
// The host file's content; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

// A host file time: seconds since the epoch and nanoseconds.
struct HostTime {
  int64_t sec = 0;
  long nsec = 0;
};
// The host time of a local date and time.
HostTime LocalHostTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Sets the last write and last access times of the host path (of a link
// itself, not its target); false when the host refuses.
bool SetHostFileTime(const std::string& path, HostTime written, HostTime accessed);
inline bool SetHostFileTime(const std::string& path, HostTime t) {
  return SetHostFileTime(path, t, t);
}

// How many descriptors of this process stand on the host path `dir` (one
// held open keeps its file system busy).
int DescriptorsOn(const std::string& dir);

}  // namespace pdk
