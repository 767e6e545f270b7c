/*
 * Starts a child process on a pseudo-terminal and drives it from the master side. Start checks
 * that the paths handed to the child lie inside the sandbox, builds its environment and forks; it
 * must succeed before the calls that use the terminal or the screen. Pump takes output in: it
 * appends the bytes to output_, feeds them to the emulator and answers the queries among them. The
 * timed waits go through WaitUntil, which pumps between tests of a condition. CheckExit reaps the
 * child once and records that in exited_, which guards the later signals.
 */
#include "testsupport/pty_harness.h"

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace pdk {

namespace {

// Monotonic, so a change of the wall clock cannot stretch or cut a timeout; 5 s and 250000000 ns
// give 5250.
int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Symbolic links are resolved because Start compares this text with the sandbox's canonical path.
std::string TempRoot() {
  const char* t = getenv("TMPDIR");
  std::error_code ec;
  auto p = std::filesystem::canonical(t && *t ? t : "/tmp", ec);
  return ec ? std::string("/tmp") : p.string();
}

// True when `path` is absolute, has no `..` and lies strictly below `dir`.
bool Inside(const std::string& path, const std::string& dir) {
  if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) return false;
  // The slash test keeps a sibling out: "/tmp/ab" begins with "/tmp/a" but has 'b' where the slash
  // must be.
  return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

// Checks the root of each comma-separated entry and fails at the first one outside `dir`. An empty
// map fails, and so does a trailing comma: the loop still visits the empty last entry, which has
// no '='.
bool DrivesInside(const std::string& drives, const std::string& dir) {
  if (drives.empty()) return false;
  size_t pos = 0;
  while (pos <= drives.size()) {
    size_t end = drives.find(',', pos);
    if (end == std::string::npos) end = drives.size();
    const std::string item = drives.substr(pos, end - pos);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    std::string root = item.substr(eq + 1);
    // A drive's flags follow its root after a colon (":fat").
    if (const size_t colon = root.find(':'); colon != std::string::npos) root.resize(colon);
    if (!Inside(root, dir)) return false;
    pos = end + 1;
  }
  return true;
}

}  // namespace

PtyOptions SandboxedOptions(const Sandbox& sandbox) {
  PtyOptions o;
  o.sandbox = sandbox.Root();
  // The sandbox made its drive directory "c" itself.
  o.env.push_back({"PANDEK_HOME", sandbox.Root() + "/home"});
  o.env.push_back({"PANDEK_DRIVES", "C=" + sandbox.Root() + "/c"});
  return o;
}

// A child that was already reaped is left alone, since its pid may belong to another process by
// then. After SIGKILL the blocking waitpid collects the child so that no zombie stays behind.
PtyHarness::~PtyHarness() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyHarness::Start(const PtyOptions& options, std::string& error) {
  std::error_code ec;
  const std::string root = TempRoot();
  const std::string sandbox =
      options.sandbox.empty() ? "" : std::filesystem::canonical(options.sandbox, ec).string();
  // canonical reports a missing directory through `ec`, so the sandbox must exist before Start.
  if (sandbox.empty() || ec || !Inside(sandbox, root)) {
    error = "the sandbox must be a directory inside " + root;
    return false;
  }
  std::string home, drives;
  for (const auto& [name, value] : options.env) {
    if (name == "PANDEK_HOME") home = value;
    if (name == "PANDEK_DRIVES") drives = value;
    if (name == "HOME") {
      error = "HOME is the sandbox; it cannot be set";
      return false;
    }
  }
  // Both values are compared as text with the resolved sandbox path, so they must be spelled with
  // that path and not through a symbolic link. A variable that was not given is still empty here
  // and is refused too.
  if (!Inside(home, sandbox) || !DrivesInside(drives, sandbox)) {
    error = "PANDEK_HOME and every PANDEK_DRIVES root must lie inside the sandbox " + sandbox;
    return false;
  }
  std::vector<std::string> env = {"TERM=" + options.term, "LANG=C.UTF-8",
                                  "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + sandbox};
  const size_t defaults = env.size();
  for (const auto& [name, value] : options.env) {
    const std::string prefix = name + "=";
    // The search covers just the leading defaults, so an entry such as TERM replaces its default
    // in place while other names are appended. The prefix includes the '=' so that a name cannot
    // match a longer one.
    auto same = std::find_if(env.begin(), env.begin() + static_cast<std::ptrdiff_t>(defaults),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    if (same != env.begin() + static_cast<std::ptrdiff_t>(defaults)) {
      *same = prefix + value;
    } else {
      env.push_back(prefix + value);
    }
  }
  const std::string program =
      options.program.empty() ? std::string(PDK_BINARY_DIR) + "/pandek" : options.program;
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  // The pointers refer into the strings of `args` and `env`, so both vectors must be complete by
  // now; a later push_back could move the strings. execve needs the closing null in each array.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  screen_ = std::make_unique<VtermScreen>(options.rows, options.cols);
  kitty_ = options.kitty;
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) {
    error = std::string("forkpty: ") + strerror(errno);
    return false;
  }
  // In the child. The strings and arrays were built before the fork, and each failure leaves
  // through _exit, so the test process's destructors and exit handlers do not run a second time
  // here.
  if (pid_ == 0) {
    if (chdir(sandbox.c_str()) != 0) _exit(126);
    // Tests kill the program with fatal signals; no core files.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A blocked signal mask survives execve, so it is cleared before the program starts.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing ignored by whoever ran the tests reaches the program.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. The parent's Start has returned true all the same, so the
    // failure shows up as exit status 127.
    _exit(127);
  }
  return true;
}

// Sends everything even when the terminal takes it in pieces. While the terminal is full, output
// is pumped before the next try, so that a child waiting to write can go on and read its input. On
// any other error the rest is dropped.
void PtyHarness::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = write(master_, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        Pump(5);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(w));
  }
}

void PtyHarness::Resize(int rows, int cols) {
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
  screen_->Resize(rows, cols);
  // The kernel signals the terminal's foreground group; say it again in
  // case the program is not the foreground group's leader.
  if (pid_ > 0 && !exited_) kill(pid_, SIGWINCH);
}

// Reads until the time is up and nothing more is ready. With `ms` 0 the poll does not wait, yet
// the loop still takes output that is already there.
void PtyHarness::Pump(int ms) {
  const int64_t end = NowMs() + ms;
  for (;;) {
    const int64_t left = end - NowMs();
    struct pollfd p = {master_, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    char buf[8192];
    const ssize_t r = read(master_, buf, sizeof buf);
    if (r <= 0) return;  // EIO: the program closed the terminal
    const size_t before = output_.size();
    output_.append(buf, static_cast<size_t>(r));
    // The emulator gets just the new bytes; feeding it the whole of output_ would replay the
    // earlier screen changes.
    screen_->Feed(std::string_view(output_).substr(before));
    AnswerQueries();
  }
}

// Answers the queries in the order they arrived, starting at answered_ so that none is answered
// twice.
void PtyHarness::AnswerQueries() {
  static constexpr std::string_view kKittyQuery = "\x1b[?u";
  static constexpr std::string_view kDa1 = "\x1b[c";
  static constexpr std::string_view kDa1Zero = "\x1b[0c";
  size_t pos = answered_;
  for (;;) {
    const size_t k = output_.find(kKittyQuery, pos);
    // npos is the largest value, so min picks whichever form was found, or the earlier of the two.
    const size_t d = std::min(output_.find(kDa1, pos), output_.find(kDa1Zero, pos));
    if (k == std::string::npos && d == std::string::npos) break;
    if (k < d) {
      // A terminal that does not know the query stays silent.
      if (kitty_) Write("\x1b[?0u");
      pos = k + kKittyQuery.size();
    } else {
      Write("\x1b[?62;22c");
      // Three bytes pass the short form. For the form with the zero this stops at its final 'c',
      // which cannot start another match.
      pos = d + 3;
    }
  }
  // A query may be cut at the end of this read.
  answered_ = std::max(pos, output_.size() > 3 ? output_.size() - 3 : 0);
}

// Tests `done` before looking at the time, so even a timeout of 0 gives it one chance.
bool PtyHarness::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const int64_t end = NowMs() + timeoutMs;
  while (!done()) {
    const int64_t left = end - NowMs();
    if (left <= 0) return false;
    // Wake at the first output, then take what else is already there.
    struct pollfd p = {master_, POLLIN, 0};
    // At most 50 ms per wait, because `done` may depend on something that brings no output, such
    // as a file or the child's end.
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 50)));
    if (n > 0 && (p.revents & POLLIN)) {
      Pump(0);
    } else if (n > 0) {
      // The program closed the terminal: nothing more will come.
      poll(nullptr, 0, 10);
    }
  }
  return true;
}

bool PtyHarness::WaitForText(std::string_view cp437Text, int timeoutMs) {
  return WaitUntil([&] { return screen_->Contains(cp437Text); }, timeoutMs);
}

bool PtyHarness::SignalKeysOn() const {
  // The master side reports the modes of the terminal the program holds.
  struct termios t;
  // ISIG is the mode bit that turns the interrupt and quit characters into signals. A failed query
  // counts as off.
  return tcgetattr(master_, &t) == 0 && (t.c_lflag & ISIG) != 0;
}

void PtyHarness::Signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

// With WNOHANG waitpid returns 0 while the child still runs. A child can be reaped only once, so
// the result is kept and later calls answer from exited_.
bool PtyHarness::CheckExit() {
  if (exited_) return true;
  const pid_t r = waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) exited_ = true;
  return exited_;
}

bool PtyHarness::WaitExit(int timeoutMs) {
  const bool ok = WaitUntil([&] { return CheckExit(); }, timeoutMs);
  // What was written before the end is still in the terminal.
  Pump(0);
  return ok;
}

}  // namespace pdk
