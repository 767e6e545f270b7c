// Child processes: the command processor (/bin/sh -c) and direct starts
// with an argument vector, both run in the current drive's current
// directory with the terminal handed over; separate sessions started from
// their parts; the shell quoting of inserted names; the program test.
// Owned by System.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/drive_map.h"

namespace pdk {

// Host bytes quoted for /bin/sh as one word (left bare when nothing in it
// is special to the shell).
std::string ShellQuote(std::string_view host);

class Processes {
 public:
  explicit Processes(DriveMap& drives) : drives_(drives) {}

  int RunShell(Console& con, std::string_view command, int& exitCode);
  int Spawn(Console& con, const std::vector<std::string>& args, int& exitCode);
  int StartSession(std::string_view title, std::string_view options, std::string_view command);
  std::string HostArgument(std::string_view path);
  std::string QuoteForShell(std::string_view path);
  bool IsProgram(std::string_view name);

 private:
  // Host bytes of a path as an argument: relative when it stays inside the
  // current directory, "./" before a leading "-".
  std::string HostArgumentBytes(std::string_view path);
  // Runs argv (host bytes) in the current directory and waits.
  int RunAndWait(Console& con, const std::vector<std::string>& argv, bool searchPath,
                 int& exitCode);

  DriveMap& drives_;
};

}  // namespace pdk
