#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host_error.h"
#include "platform/host_path.h"
#include "platform/system.h"

extern char** environ;

namespace pdk {

namespace {

bool IsShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_@%+=:,./-", c) != nullptr;
}

std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Keeps SIGINT and SIGQUIT away from the program while a child runs; the
// child itself gets the default handlers.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }

 private:
  struct sigaction oldInt_ = {};
  struct sigaction oldQuit_ = {};
};

// Makes the program's own process group the terminal's foreground again.
// It asks from the background, where the request would stop it with
// SIGTTOU unless that is blocked.
void TakeForeground(int terminal) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(terminal, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

void InitChildAttributes(posix_spawnattr_t& attr, short flags) {
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(
      &attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | flags));
}

std::string ShellQuote(std::string_view host) {
  bool bare = !host.empty();
  for (char c : host) bare = bare && IsShellSafe(c);
  if (bare) return std::string(host);
  std::string out = "'";
  for (char c : host) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

std::string Processes::HostArgumentBytes(std::string_view path) {
  ResolvedPath r;
  if (drives_.Resolve(path, r) != kNoError) return ProgramTextToHost(path);
  if (r.base != AT_FDCWD) {
    std::string rel = r.rel;
    if (!rel.empty() && rel[0] == '-') rel = "./" + rel;
    return rel;
  }
  return r.Host(drives_.At(r.drive).root);
}

std::string Processes::HostArgument(std::string_view path) {
  return HostTextToProgram(HostArgumentBytes(path));
}

std::string Processes::QuoteForShell(std::string_view path) {
  return HostTextToProgram(ShellQuote(HostArgumentBytes(path)));
}

int Processes::RunAndWait(Console& con, const std::vector<std::string>& argvIn, bool searchPath,
                          int& exitCode) {
  exitCode = 0;
  int code = kNoError;
  int cwd = drives_.CwdFd(drives_.Current(), code);
  if (cwd < 0) return code;
  std::vector<std::string> args = argvIn;
  std::vector<char*> argv = ArgvOf(args);
  const int terminal = con.ChildTerminal();
  // A command of its own process group, made the terminal's foreground
  // before it runs, gets Ctrl+C, Ctrl+\ and Ctrl+Z alone. Only where the
  // program itself is the foreground of its controlling terminal.
  const bool ownGroup = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addfchdir_np(&actions, cwd);
  // Started from a pipe or with input redirected, the program still reads
  // the terminal; so does its command.
  if (terminal >= 0 && !isatty(STDIN_FILENO)) {
    posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
  }
  // The child takes the terminal itself, before exec, so it never reads it
  // from the background.
  if (ownGroup) posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal);
  posix_spawnattr_t attr;
  InitChildAttributes(attr, ownGroup ? POSIX_SPAWN_SETPGROUP : 0);
  if (ownGroup) posix_spawnattr_setpgroup(&attr, 0);

  int err = 0;
  {
    // Ignored before the terminal is cooked and until it is raw again, so
    // an interrupt key pressed at either moment never finds the program's
    // own handlers.
    IgnoreInterrupts quiet;
    con.LeaveScreen();
    pid_t pid = 0;
    err = searchPath ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                     : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    if (err == 0) WaitForChild(pid, ownGroup ? pid : 0, terminal, exitCode);
    con.EnterScreen();
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? kNoError : MapHostError(err);
}

void Processes::WaitForChild(pid_t pid, pid_t group, int terminal, int& exitCode) {
  int status = 0;
  while (waitpid(pid, &status, group != 0 ? WUNTRACED : 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exitCode = 128 + WTERMSIG(status);
  } else if (WIFSTOPPED(status)) {
    exitCode = kExitStopped;
    StoppedCommand stopped;
    stopped.pid = pid;
    stopped.group = group;
    stopped.haveModes = tcgetattr(terminal, &stopped.modes) == 0;
    stopped_.push_back(stopped);
  }
  if (group != 0) TakeForeground(terminal);
}

int Processes::ResumeStopped(Console& con, int& exitCode) {
  exitCode = 0;
  if (stopped_.empty()) return kErrorInvalidFunction;
  const StoppedCommand job = stopped_.back();
  stopped_.pop_back();
  IgnoreInterrupts quiet;
  con.LeaveScreen();
  // The modes it left the terminal in (an editor's raw mode) are its own.
  if (job.haveModes) tcsetattr(con.ChildTerminal(), TCSADRAIN, &job.modes);
  tcsetpgrp(con.ChildTerminal(), job.group);
  kill(-job.group, SIGCONT);
  WaitForChild(job.pid, job.group, con.ChildTerminal(), exitCode);
  con.EnterScreen();
  return kNoError;
}

Processes::~Processes() {
  for (const StoppedCommand& job : stopped_) {
    kill(-job.group, SIGHUP);
    kill(-job.group, SIGCONT);
  }
}

int Processes::RunShell(Console& con, std::string_view command, int& exitCode) {
  return RunAndWait(con, {"/bin/sh", "-c", ProgramTextToHost(command)}, false, exitCode);
}

int Processes::Spawn(Console& con, const std::vector<std::string>& args, int& exitCode) {
  exitCode = 0;
  if (args.empty() || args[0].empty()) return kErrorInvalidParameter;
  std::vector<std::string> host;
  for (auto& a : args) host.push_back(ProgramTextToHost(a));
  return RunAndWait(con, host, true, exitCode);
}

int Processes::StartSession(std::string_view title, std::string_view options,
                            std::string_view command) {
  std::string hostTitle = ProgramTextToHost(title);
  std::string hostCommand = ProgramTextToHost(command);
  std::vector<std::string> args;
  if (!Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty()) {
    std::string terminal = Env("TERMINAL");
    if (terminal.empty()) terminal = "x-terminal-emulator";
    // The options are the user's own text and are read by the shell; title
    // and command travel as positional parameters and are never re-parsed.
    args = {"/bin/sh",
            "-c",
            "exec \"$0\" " + ProgramTextToHost(options) + " -T \"$1\" -e /bin/sh -c \"$2\"",
            terminal,
            hostTitle,
            hostCommand};
  } else if (!Env("TMUX").empty()) {
    args = {"tmux",    "new-window", "-n",
            hostTitle, "-c",         drives_.CurrentHostDir(drives_.Current()),
            "/bin/sh", "-c",         hostCommand};
  } else {
    args = {"/bin/sh", "-c", hostCommand};
  }
  int code = kNoError;
  int cwd = drives_.CwdFd(drives_.Current(), code);
  if (cwd < 0) return code;
  std::vector<char*> argv = ArgvOf(args);
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return MapHostError(errno);
  // Two forks: the session's process belongs to init, never waits on us,
  // and leaves no zombie behind.
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(devNull);
    return MapHostError(err);
  }
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (fchdir(cwd) != 0) _exit(127);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(devNull);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return kNoError;
}

bool Processes::IsProgram(std::string_view name) {
  ResolvedPath r;
  if (drives_.Resolve(name, r) != kNoError || r.IsRoot()) return false;
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_mode & 0111) == 0) {
    return false;
  }
  int fd = openat(r.base, r.rel.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  ssize_t n = RetryEintr([&] { return read(fd, head, sizeof head); });
  close(fd);
  if (n >= 4 && std::memcmp(head,
                            "\x7f"
                            "ELF",
                            4) == 0)
    return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

}  // namespace pdk
