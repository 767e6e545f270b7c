#include "platform/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace pdk {

namespace {

// What the signal handlers need to give the terminal back. Signal handlers
// cannot reach an object, so this one record is shared with them; only one
// terminal console runs at a time.
struct SignalShared {
  int fd = -1;
  int wakeWrite = -1;  // the self-pipe that wakes the input wait
  int wakeRead = -1;
  struct termios saved;
  struct termios raw;
  char restore[512];
  size_t restoreLen = 0;
  char enter[512];
  size_t enterLen = 0;
  int vcsaFd = -1;
  char* vcsa = nullptr;  // the user screen of the Linux console
  size_t vcsaLen = 0;
  volatile sig_atomic_t active = 0;     // the program has the terminal
  volatile sig_atomic_t reentered = 0;  // the stop handler took it back itself
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};

SignalShared g_term;

// Every signal whose default action ends the process (the real-time ones
// too, added at run time): each gives the terminal back first.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,    SIGINT,    SIGQUIT, SIGSEGV, SIGABRT,
                                 SIGBUS,  SIGFPE,    SIGILL,    SIGUSR1, SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGVTALRM, SIGPROF,   SIGXCPU, SIGXFSZ, SIGTRAP,
                                 SIGSYS,  SIGPWR,    SIGSTKFLT, SIGIO};
struct sigaction g_oldActions[NSIG];
bool g_handled[NSIG];
struct sigaction g_oldWinch, g_oldTstp, g_oldCont;
bool g_atexitInstalled = false;

void WriteRaw(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void Wake(char why) {
  if (g_term.wakeWrite >= 0) {
    const int saved = errno;
    [[maybe_unused]] ssize_t r = write(g_term.wakeWrite, &why, 1);
    errno = saved;
  }
}

// Async-signal-safe: only write, pwrite and tcsetattr.
void GiveBackTerminal() {
  if (!g_term.active) return;
  g_term.active = 0;
  WriteRaw(g_term.fd, g_term.restore, g_term.restoreLen);
  if (g_term.vcsaFd >= 0 && g_term.vcsa != nullptr) {
    [[maybe_unused]] ssize_t r = pwrite(g_term.vcsaFd, g_term.vcsa, g_term.vcsaLen, 0);
  }
  tcsetattr(g_term.fd, TCSADRAIN, &g_term.saved);
}

// Keys typed for someone else meanwhile (a command that did not read them,
// the shell while the program was stopped) are dropped with the cooked
// mode: a typed-ahead Enter would arrive as the Ctrl+J it was turned into.
void TakeBackTerminal() {
  tcsetattr(g_term.fd, TCSAFLUSH, &g_term.raw);
  if (g_term.vcsaFd >= 0 && g_term.vcsa != nullptr) {
    [[maybe_unused]] ssize_t r = pread(g_term.vcsaFd, g_term.vcsa, g_term.vcsaLen, 0);
  }
  WriteRaw(g_term.fd, g_term.enter, g_term.enterLen);
  g_term.active = 1;
}

void OnFatalSignal(int sig) {
  GiveBackTerminal();
  // SA_RESETHAND put the default action back; dying by the same signal
  // tells the parent what happened.
  raise(sig);
  // Still here: as process 1 of a namespace the default action is to
  // ignore; the program ends all the same, with the shell's status for it.
  _exit(128 + sig);
}

template <typename F>
void ForEachFatalSignal(F f) {
  for (int sig : kFatalSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Ctrl+C or Ctrl+\ that reaches the terminal driver while it is cooked for
// a command may raise its signal only after the terminal is raw again (the
// driver decides under the old modes and signals a moment later). One that
// the terminal sends while the program holds it raw is such a late key and
// ends nothing; sent by kill, the signal ends the program as ever.
void OnInterrupt(int sig, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL && g_term.active) return;
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  OnFatalSignal(sig);
}

void OnWinch(int) {
  g_term.resized = 1;
  Wake('w');
}

void OnStop(int) {
  const int savedErrno = errno;
  const bool had = g_term.active;
  GiveBackTerminal();
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  struct sigaction mine;
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Running again.
  sigaction(SIGTSTP, &mine, nullptr);
  if (had) {
    TakeBackTerminal();
    g_term.reentered = 1;
  }
  g_term.continued = 1;
  Wake('c');
  errno = savedErrno;
}

void OnCont(int) {
  g_term.continued = 1;
  Wake('c');
}

void AtExit() {
  GiveBackTerminal();
}

void InstallHandlers() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  ForEachFatalSignal([&](int sig) {
    // A signal the program was started with ignored (nohup) stays ignored.
    g_handled[sig] = sigaction(sig, nullptr, &g_oldActions[sig]) == 0 &&
                     g_oldActions[sig].sa_handler != SIG_IGN && sigaction(sig, &sa, nullptr) == 0;
  });
  // Interrupt keys get a handler of their own that tells a late key from
  // a signal sent to the program.
  struct sigaction interrupt = sa;
  interrupt.sa_flags = SA_SIGINFO | SA_NODEFER;
  interrupt.sa_sigaction = OnInterrupt;
  for (int sig : {SIGINT, SIGQUIT}) {
    if (g_handled[sig]) sigaction(sig, &interrupt, nullptr);
  }
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnWinch;
  sigaction(SIGWINCH, &sa, &g_oldWinch);
  sa.sa_handler = OnStop;
  sigaction(SIGTSTP, &sa, &g_oldTstp);
  sa.sa_handler = OnCont;
  sigaction(SIGCONT, &sa, &g_oldCont);
  if (!g_atexitInstalled) {
    atexit(AtExit);
    g_atexitInstalled = true;
  }
}

void RemoveHandlers() {
  ForEachFatalSignal([](int sig) {
    if (g_handled[sig]) sigaction(sig, &g_oldActions[sig], nullptr);
    g_handled[sig] = false;
  });
  sigaction(SIGWINCH, &g_oldWinch, nullptr);
  sigaction(SIGTSTP, &g_oldTstp, nullptr);
  sigaction(SIGCONT, &g_oldCont, nullptr);
}

void CopySequence(const std::string& s, char* dst, size_t cap, size_t& len) {
  len = std::min(s.size(), cap);
  memcpy(dst, s.data(), len);
}

// Raw mode: every key reaches the program (Ctrl+C, Ctrl+S, Ctrl+O, Ctrl+J
// included) and output goes out exactly as written.
struct termios RawMode(struct termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

constexpr size_t kReadChunk = 4096;
constexpr size_t kMinRead = 256;

bool IsModifyOtherKeysForm(const std::string& raw) {
  if (raw.rfind("\x1b[27;", 0) == 0) return true;
  // CSI code ; mods u
  if (raw.size() < 5 || raw[0] != '\x1b' || raw[1] != '[' || raw.back() != 'u') return false;
  return raw.find(';') != std::string::npos && raw[2] != '?' && raw[2] != '>' && raw[2] != '<';
}

// The digit a keypad key types with NumLock on. In application keypad mode
// the Linux console sends the same sequence whatever NumLock says, so only
// its keyboard flags tell a digit from a navigation key.
bool KeypadDigit(uint8_t scan, uint8_t& digit) {
  static constexpr struct {
    uint8_t scan;
    char ch;
  } kPad[] = {{0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x4B, '4'}, {0x4C, '5'}, {0x4D, '6'},
              {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x52, '0'}, {0x53, '.'}};
  for (const auto& k : kPad) {
    if (k.scan == scan) {
      digit = static_cast<uint8_t>(k.ch);
      return true;
    }
  }
  return false;
}

}  // namespace

uint16_t ShiftStateFromLinux(int shiftWord, int keyboardFlags) {
  uint16_t s = 0;
  if (shiftWord & 0x01) s |= kShiftLeft;
  if (shiftWord & 0x04) s |= kShiftCtrl;
  if (shiftWord & 0x08) s |= kShiftAlt;
  if (keyboardFlags & K_NUMLOCK) s |= kShiftNumLock;
  return s;
}

uint16_t LinuxShiftSource::PollShiftState() {
  char arg = 6;
  int shiftWord = 0;
  if (ioctl(fd_, TIOCLINUX, &arg) == 0) shiftWord = static_cast<unsigned char>(arg);
  char flags = 0;
  int keyboardFlags = 0;
  if (ioctl(fd_, KDGKBLED, &flags) == 0) keyboardFlags = static_cast<unsigned char>(flags);
  return ShiftStateFromLinux(shiftWord, keyboardFlags);
}

TerminalSetup TerminalSetupFromEnvironment() {
  TerminalSetup setup;
  if (const char* t = getenv("TERM")) setup.term = t;
  if (const char* c = getenv("COLORTERM")) setup.colorTerm = c;
  return setup;
}

TerminalConsole::TerminalConsole(Clock& clock) : Console(clock, 25, 80) {}

TerminalConsole::~TerminalConsole() {
  Stop();
}

bool TerminalConsole::Start(TerminalSetup setup, std::string& error) {
  if (started_) return true;
  fd_ = setup.fd;
  ownFd_ = false;
  auto fail = [&](std::string reason) {
    error = std::move(reason);
    if (ownFd_) close(fd_);
    fd_ = -1;
    return false;
  };
  if (fd_ < 0) {
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    ownFd_ = fd_ >= 0;
    if (fd_ < 0 && isatty(STDIN_FILENO)) fd_ = STDIN_FILENO;
  }
  if (fd_ < 0 || !isatty(fd_)) return fail("not running in a terminal");
  struct termios saved;
  if (tcgetattr(fd_, &saved) != 0) {
    return fail(std::string("cannot read the terminal settings: ") + strerror(errno));
  }
  // Only a virtual console answers KDGKBTYPE. TERM=linux alone may be a
  // terminal window or a remote login from a console, whose keyboard and
  // screen are not ours to poll: it gets the terminal's modes (the
  // alternate screen keeps command output, the mouse reports where it can),
  // and is only drawn as the console is (colours, no cursor shapes).
  char kbType = 0;
  virtualConsole_ = ioctl(fd_, KDGKBTYPE, &kbType) == 0;
  linuxConsole_ = setup.forceLinuxConsole || virtualConsole_;
  RenderOptions options;
  options.linuxConsole = linuxConsole_ || setup.term == "linux";
  options.truecolor =
      !options.linuxConsole && (setup.colorTerm == "truecolor" || setup.colorTerm == "24bit");
  renderer_.SetOptions(options);
  SetNarrowFont(options.linuxConsole);
  titles_ = !options.linuxConsole;
  shiftSource_ = std::move(setup.shiftSource);
  if (!shiftSource_ && virtualConsole_) shiftSource_ = std::make_unique<LinuxShiftSource>(fd_);

  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return fail(strerror(errno));
  g_term.fd = fd_;
  g_term.wakeRead = pipeFds[0];
  g_term.wakeWrite = pipeFds[1];
  g_term.saved = saved;
  g_term.raw = RawMode(saved);
  g_term.resized = 0;
  g_term.continued = 0;
  g_term.reentered = 0;
  handleSignals_ = setup.handleSignals;
  // Keys typed before this point stay queued for the program.
  tcsetattr(fd_, TCSANOW, &g_term.raw);
  if (handleSignals_) InstallHandlers();
  started_ = true;

  if (!linuxConsole_) Probe(setup.probeMs);
  decoder_.SetKitty(kitty_);
  if (linuxConsole_) {
    SetSource(KeySource::kLinuxConsole, shiftSource_ != nullptr);
  } else if (kitty_) {
    SetSource(KeySource::kKitty, true);
  } else {
    SetSource(KeySource::kLegacy, false);
  }
  TakeSize();
  TakeResize();
  // The sequences depend on whether the user screen can be put back.
  SaveUserScreen();
  BuildSequences();
  WriteAll(enterSeq_);
  g_term.active = 1;
  return true;
}

void TerminalConsole::BuildSequences() {
  if (linuxConsole_) {
    // No alternate screen, key modes or mouse reports here; the user screen
    // is put back from /dev/vcsa, or the screen is cleared.
    enterSeq_ = "\x1b[?7l\x1b=\x1b[?25l";
    restoreSeq_ = "\x1b[0m\x1b>\x1b[?7h\x1b[?25h";
    if (vcsaFd_ < 0) restoreSeq_ += "\x1b[H\x1b[2J";
  } else {
    enterSeq_ =
        "\x1b[?1049h"             // alternate screen
        "\x1b[?7l"                // no autowrap
        "\x1b="                   // application keypad
        "\x1b[?2004h"             // bracketed paste
        "\x1b[?1003h\x1b[?1006h"  // every mouse motion, SGR reports
        "\x1b[>4;2m"              // modifyOtherKeys 2
        "\x1b[?1035;1036s"        // keep the user's keypad and Alt modes
        "\x1b[?1035l\x1b[?1036h"  // keypad distinguishable, Alt as ESC prefix
        "\x1b[?25l";
    if (kitty_) enterSeq_ += "\x1b[>27u";
    // Kitty keeps a flag stack per screen: pop before leaving this one.
    restoreSeq_ = kitty_ ? "\x1b[<u" : "";
    restoreSeq_ +=
        "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
        "\x1b[?2004l"
        "\x1b[>4m"
        "\x1b[?1036l\x1b[?1035h\x1b[?1035;1036r"
        "\x1b>"
        "\x1b[?7h"
        "\x1b[0m\x1b[0 q\x1b[?25h"
        "\x1b[?1049l";
  }
  CopySequence(enterSeq_, g_term.enter, sizeof g_term.enter, g_term.enterLen);
  CopySequence(restoreSeq_, g_term.restore, sizeof g_term.restore, g_term.restoreLen);
}

void TerminalConsole::Probe(int probeMs) {
  WriteAll("\x1b[?u\x1b[c");
  Clock& clock = GetClock();
  const int64_t deadline = clock.MonotonicMs() + probeMs;
  bool flags = false;
  std::vector<DecodedEvent> events;
  std::vector<DecodedEvent> keep;
  for (;;) {
    const int64_t now = clock.MonotonicMs();
    if (now >= deadline) break;
    struct pollfd p = {fd_, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(deadline - now));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[1024];
    const ssize_t r = read(fd_, buf, sizeof buf);
    if (r <= 0) break;
    events.clear();
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(r)), clock.MonotonicMs(), events);
    bool done = false;
    for (DecodedEvent& e : events) {
      if (e.kind == DecodedEvent::Kind::kKittyFlags) {
        flags = flags || !done;
      } else if (e.kind == DecodedEvent::Kind::kDeviceAttributes) {
        done = true;
      } else {
        keep.push_back(std::move(e));
      }
    }
    if (done) break;
  }
  // Only an answer before the device attributes counts: a terminal that
  // does not know the query answers only those.
  kitty_ = flags;
  Dispatch(keep);
}

void TerminalConsole::Stop() {
  if (!started_) return;
  RestoreTitle();
  GiveBackTerminal();
  if (handleSignals_) RemoveHandlers();
  close(g_term.wakeRead);
  close(g_term.wakeWrite);
  g_term.wakeRead = g_term.wakeWrite = -1;
  if (vcsaFd_ >= 0) close(vcsaFd_);
  vcsaFd_ = -1;
  g_term.vcsaFd = -1;
  g_term.vcsa = nullptr;
  g_term.fd = -1;
  if (ownFd_) close(fd_);
  fd_ = -1;
  started_ = false;
}

void TerminalConsole::SaveUserScreen() {
  if (!virtualConsole_) return;
  // Only this console's own screen: /dev/ttyN has /dev/vcsaN.
  const char* name = ttyname(fd_);
  if (!name || strncmp(name, "/dev/tty", 8) != 0 || name[8] < '1' || name[8] > '9' ||
      strspn(name + 8, "0123456789") != strlen(name + 8)) {
    return;
  }
  const std::string path = std::string("/dev/vcsa") + (name + 8);
  vcsaFd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (vcsaFd_ < 0) return;
  unsigned char head[4];
  if (pread(vcsaFd_, head, 4, 0) != 4) {
    close(vcsaFd_);
    vcsaFd_ = -1;
    return;
  }
  userScreen_.assign(4 + 2 * size_t{head[0]} * head[1], 0);
  g_term.vcsaFd = vcsaFd_;
  g_term.vcsa = userScreen_.data();
  g_term.vcsaLen = userScreen_.size();
  [[maybe_unused]] ssize_t r = pread(vcsaFd_, userScreen_.data(), userScreen_.size(), 0);
}

void TerminalConsole::RestoreUserScreen() {
  if (vcsaFd_ >= 0) {
    [[maybe_unused]] ssize_t r = pwrite(vcsaFd_, userScreen_.data(), userScreen_.size(), 0);
  } else if (linuxConsole_) {
    WriteAll("\x1b[0m\x1b[H\x1b[2J");
  }
}

void TerminalConsole::LeaveScreen() {
  if (!started_ || left_) return;
  Present(Grid());
  GiveBackTerminal();
  left_ = true;
}

void TerminalConsole::EnterScreen() {
  if (!started_ || !left_) return;
  left_ = false;
  userShown_ = false;
  TakeBackTerminal();
  ForgetHeldModifiers();
  renderer_.Invalidate();
  TakeSize();
  Present(Grid());
}

void TerminalConsole::ForgetHeldModifiers() {
  // Releases went to someone else meanwhile; start again from nothing held.
  decoder_ = KeyDecoder();
  decoder_.SetKitty(kitty_);
  if (kitty_) QueueShift(0);
}

void TerminalConsole::ShowUserScreen(bool shown) {
  if (!started_ || left_ || shown == userShown_) return;
  userShown_ = shown;
  if (linuxConsole_) {
    if (shown) {
      RestoreUserScreen();
      WriteAll("\x1b[?25h");
    } else {
      renderer_.Invalidate();
      Present(Grid());
    }
    return;
  }
  // The key modes stay; kitty's flags belong to each screen.
  std::string s = kitty_ ? "\x1b[<u" : "";
  s += shown ? "\x1b[?1049l\x1b[?25h" : "\x1b[?1049h";
  if (kitty_) s += "\x1b[>27u";
  WriteAll(s);
  if (!shown) {
    renderer_.Invalidate();
    Present(Grid());
  }
}

void TerminalConsole::WriteUserScreen(std::string_view text) {
  if (!started_ || left_ || !userShown_) return;
  // Raw output: a new line needs its carriage return.
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      AppendCp437AsUtf8(out, static_cast<uint8_t>(c));
    }
  }
  WriteAll(out);
}

void TerminalConsole::WriteAll(const std::string& bytes) const {
  if (fd_ >= 0 && !bytes.empty()) WriteRaw(fd_, bytes.data(), bytes.size());
}

void TerminalConsole::ReadTerminalSize(int& rows, int& cols) const {
  struct winsize ws;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    rows = 25;
    cols = 80;
  }
}

void TerminalConsole::TakeSize() {
  ReadTerminalSize(termRows_, termCols_);
  renderer_.SetTerminalSize(termRows_, termCols_);
  // The layout follows the terminal from 80 x 24 up.
  SetDeviceTooSmall(termRows_ < kMinScreenRows || termCols_ < kScreenCols);
  DeviceResized(std::max(termRows_, kMinScreenRows), std::max(termCols_, kScreenCols));
}

bool TerminalConsole::DeviceSetRows(int rows) {
  if (rows > std::max(termRows_, kMinScreenRows)) return false;
  DeviceResized(rows, Cols());
  TakeResize();
  return true;
}

void TerminalConsole::HandleSignalFlags() {
  char buf[64];
  while (read(g_term.wakeRead, buf, sizeof buf) > 0) {
  }
  if (g_term.continued) {
    g_term.continued = 0;
    if (!left_) ForgetHeldModifiers();
    if (g_term.reentered) {
      g_term.reentered = 0;
    } else if (!left_) {
      // Stopped without our handler (SIGSTOP): the shell may have put its
      // own settings back.
      tcsetattr(fd_, TCSADRAIN, &g_term.raw);
    }
    renderer_.Invalidate();
    g_term.resized = 1;
  }
  if (g_term.resized) {
    g_term.resized = 0;
    TakeSize();
    renderer_.Invalidate();
  }
}

bool TerminalConsole::TakeSignals() {
  const int rows = Rows();
  const int cols = Cols();
  HandleSignalFlags();
  Present(Grid());
  // A new size, wider or narrower as well as taller or lower, goes back to
  // the caller at once, to be laid out.
  return rows != Rows() || cols != Cols();
}

void TerminalConsole::Present(const ScreenGrid& grid) {
  if (!started_ || left_ || userShown_) return;
  if (g_term.resized || g_term.continued) HandleSignalFlags();
  out_.clear();
  renderer_.Render(grid, out_);
  WriteAll(out_);
}

void TerminalConsole::SetTitle(std::string_view title) {
  if (!started_ || left_ || !titles_) return;
  std::string out;
  if (!titleSaved_) out = "\x1b[22;0t";
  titleSaved_ = true;
  out += "\x1b]2;";
  for (const char c : title) {
    if (c >= 0x20 && c < 0x7F) out += c;
  }
  out += '\a';
  WriteAll(out);
}

void TerminalConsole::RestoreTitle() {
  if (!started_ || !titleSaved_) return;
  titleSaved_ = false;
  WriteAll("\x1b[23;0t");
}

void TerminalConsole::Bell() {
  if (started_ && !left_) WriteAll("\a");
}

uint16_t TerminalConsole::PolledShiftState() {
  if (!shiftSource_) return 0;
  polledShift_ = shiftSource_->PollShiftState();
  return polledShift_;
}

void TerminalConsole::Dispatch(std::vector<DecodedEvent>& events) {
  for (DecodedEvent& e : events) {
    switch (e.kind) {
      case DecodedEvent::Kind::kKey: {
        KbdKeyInfo key = e.key;
        uint8_t digit = 0;
        if (linuxConsole_ && shiftSource_ && KeypadDigit(key.chScan, digit) &&
            key.chChar == digit && !(shiftSource_->PollShiftState() & kShiftNumLock)) {
          // NumLock off: the keypad key navigates (character 0).
          key.chChar = 0;
          key.fsState &= static_cast<uint16_t>(~kShiftNumLock);
        }
        if (Source() == KeySource::kLegacy && IsModifyOtherKeysForm(e.raw)) {
          SetSource(KeySource::kModifyOtherKeys, false);
        }
        QueueKey(key, e.raw);
        break;
      }
      case DecodedEvent::Kind::kShift:
        QueueShift(e.shift, e.raw);
        break;
      case DecodedEvent::Kind::kMouse:
        QueueMouse(e.mouse, e.raw);
        break;
      case DecodedEvent::Kind::kBeep:
        RefuseInput(e.raw);
        break;
      case DecodedEvent::Kind::kKittyFlags:
      case DecodedEvent::Kind::kDeviceAttributes:
        break;  // late answers to the start-up probe
    }
  }
}

void TerminalConsole::PumpInput(int waitMs) {
  if (!started_) return;
  Clock& clock = GetClock();
  const int64_t start = clock.MonotonicMs();
  std::vector<DecodedEvent> events;
  for (;;) {
    if ((g_term.resized || g_term.continued) && TakeSignals()) return;
    // Read only what the queue has room for; the rest waits in the terminal.
    // While keys wait, no read for a handful of bytes: one call per key
    // would cost more than the keys.
    const size_t readMax = std::min(kReadChunk, InputRoom() / KeyDecoder::kMaxEventsPerByte);
    if (readMax == 0 || (readMax < kMinRead && InputQueued())) return;
    int64_t now = clock.MonotonicMs();
    int timeout = -1;
    if (waitMs >= 0) timeout = static_cast<int>(std::max<int64_t>(0, start + waitMs - now));
    const int due = decoder_.MsUntilDue(now);
    if (due >= 0 && (timeout < 0 || due < timeout)) timeout = due;
    // Already due before this poll: the program was away, and bytes found
    // waiting now may have waited all that time.
    const bool dueUnwatched = due == 0;
    // Only polling tells the Linux console's modifiers.
    if (shiftSource_ && (timeout < 0 || timeout > 50)) timeout = 50;
    struct pollfd fds[2] = {{hungUp_ ? -1 : fd_, POLLIN, 0}, {g_term.wakeRead, POLLIN, 0}};
    const int n = poll(fds, 2, timeout);
    if (n < 0 && errno != EINTR) return;
    now = clock.MonotonicMs();
    events.clear();
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[kReadChunk];
      const ssize_t r = read(fd_, buf, readMax);
      if (r > 0) {
        if (dueUnwatched) decoder_.NoSilenceSeen(now);
        decoder_.Feed(std::string_view(buf, static_cast<size_t>(r)), now, events);
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone: end as a hang-up does.
        hungUp_ = true;
        if (handleSignals_) raise(SIGHUP);
      }
    }
    if (n > 0 && (fds[1].revents & POLLIN) && TakeSignals()) return;
    if (decoder_.MsUntilDue(now) == 0) decoder_.Tick(now, events);
    Dispatch(events);
    // A refused character queues nothing but still ends the wait.
    if (InputQueued() || !events.empty()) return;
    if (shiftSource_) {
      const uint16_t before = polledShift_;
      if (PolledShiftState() != before) return;
    }
    if (waitMs >= 0 && clock.MonotonicMs() - start >= waitMs) return;
    if (hungUp_ && waitMs < 0) return;
  }
}

}  // namespace pdk
