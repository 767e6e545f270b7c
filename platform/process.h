// Child processes: the command processor (/bin/sh -c) and direct starts
// with an argument vector, both run in the current drive's current
// directory with the terminal handed over; separate sessions started from
// their parts; the shell quoting of inserted names; the program test.
// Owned by System.
#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/drive_map.h"
#include "platform/system.h"

namespace pdk {

// Spawn attributes for a child of the program: every signal's default
// action and an empty mask (whatever the program ignores or blocks while
// it waits), with `flags` (POSIX_SPAWN_SETSID, SETPGROUP ...) added. The
// caller destroys them after posix_spawn.
void InitChildAttributes(posix_spawnattr_t& attr, short flags);

// Host bytes quoted for /bin/sh as one word (left bare when nothing in it
// is special to the shell).
std::string ShellQuote(std::string_view host);

class Processes {
 public:
  explicit Processes(DriveMap& drives) : drives_(drives) {}
  // Stopped commands are hung up (SIGHUP, then SIGCONT so they see it).
  ~Processes();
  Processes(const Processes&) = delete;
  Processes& operator=(const Processes&) = delete;

  int RunShell(Console& con, std::string_view command, int& exitCode);
  int Spawn(Console& con, const std::vector<std::string>& args, int& exitCode);
  // True while a command stopped by Ctrl+Z waits to be continued.
  bool HasStopped() const { return !stopped_.empty(); }
  // Continues the command stopped last in the foreground and waits for it
  // as RunShell does; kErrorInvalidFunction when none is stopped.
  int ResumeStopped(Console& con, int& exitCode);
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
  // Waits until the child `pid` (leader of process group `group`, 0 when it
  // shares ours) ends or stops; a stopped one is remembered.
  void WaitForChild(pid_t pid, pid_t group, int terminal, int& exitCode);

  // A command stopped with the terminal modes it had, to be put back when
  // it continues.
  struct StoppedCommand {
    pid_t pid = 0;
    pid_t group = 0;
    bool haveModes = false;
    struct termios modes = {};
  };

  DriveMap& drives_;
  std::vector<StoppedCommand> stopped_;
};

}  // namespace pdk
