#include "platform/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/kd.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/key_names.h"
#include "testsupport/pty_keys.h"

namespace pdk {
namespace {

// Modifiers as a script: each poll takes the next value, the last repeats.
class ScriptedShiftSource final : public ShiftSource {
 public:
  explicit ScriptedShiftSource(std::vector<uint16_t> values) : values_(std::move(values)) {}
  uint16_t PollShiftState() override {
    const uint16_t v = values_[std::min(next_, values_.size() - 1)];
    if (next_ < values_.size()) ++next_;
    return v;
  }
  void Set(uint16_t v) {
    values_ = {v};
    next_ = 0;
  }

 private:
  std::vector<uint16_t> values_;
  size_t next_ = 0;
};

// A terminal console on an in-process pseudo-terminal; the test plays the
// terminal on the master side.
class PtyPair {
 public:
  PtyPair() {
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  }
  ~PtyPair() {
    close(master);
    close(slave);
  }
  void Type(std::string_view bytes) const {
    EXPECT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the console wrote so far.
  std::string Drain() const {
    std::string out;
    char buf[4096];
    struct pollfd p = {master, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
      const ssize_t r = read(master, buf, sizeof buf);
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  TerminalSetup Setup() const {
    TerminalSetup s;
    s.fd = slave;
    s.term = "xterm-256color";
    s.handleSignals = false;
    return s;
  }
  int master = -1;
  int slave = -1;
};

TEST(TerminalConsole, ProbeAnswerBeforeDeviceAttributesMeansKitty) {
  const struct {
    const char* answers;
    bool kitty;
  } cases[] = {{"\x1b[?0u\x1b[?62;22c", true},
               {"\x1b[?62;22c", false},
               {"\x1b[?62;22c\x1b[?0u", false},
               {"q\x1b[?0u\x1b[?62;22c", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers + 1);
    PtyPair pty;
    SystemClock clock;
    TerminalConsole con(clock);
    // The answers (and a key typed before them) are already waiting.
    pty.Type(c.answers);
    std::string error;
    ASSERT_TRUE(con.Start(pty.Setup(), error)) << error;
    EXPECT_EQ(con.KittyKeyboard(), c.kitty);
    EXPECT_EQ(con.Source(), c.kitty ? KeySource::kKitty : KeySource::kLegacy);
    const std::string out = pty.Drain();
    // (The typed answers come first: the pseudo-terminal echoed them.)
    EXPECT_NE(out.find("\x1b[?u\x1b[c"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[>27u") != std::string::npos, c.kitty);
    KbdKeyInfo key;
    if (c.answers[0] == 'q') {
      ASSERT_EQ(con.KbdCharIn(key, kIoNoWait), kNoError);
      EXPECT_EQ(key.chChar, 'q');
    }
    EXPECT_EQ(con.KbdCharIn(key, kIoNoWait), kErrorKbdNoKey);
  }
}

TEST(TerminalConsole, ProbeWaitsAtMostItsTime) {
  PtyPair pty;
  SystemClock clock;
  TerminalConsole con(clock);
  TerminalSetup setup = pty.Setup();
  setup.probeMs = 100;
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  ASSERT_TRUE(con.Start(std::move(setup), error));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_GE(ms, 95);
  EXPECT_LT(ms, 1000);
  EXPECT_FALSE(con.KittyKeyboard());
}

TEST(TerminalConsole, ChildHandoverRestoresCookedModeAndRepaintsAfter) {
  PtyPair pty;
  SystemClock clock;
  TerminalConsole con(clock);
  pty.Type(kPtyDeviceAttributes);
  std::string error;
  ASSERT_TRUE(con.Start(pty.Setup(), error));
  con.VioWrtCharStrAtt("panel", 3, 3, 0x1F);
  con.Flush();
  std::string out = pty.Drain();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(out.find("panel"), std::string::npos);
  struct termios t;
  tcgetattr(pty.slave, &t);
  EXPECT_FALSE(t.c_lflag & (ICANON | ISIG | IEXTEN | ECHO));
  EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));

  con.LeaveScreen();
  out = pty.Drain();
  EXPECT_EQ(out, con.RestoreSequence());
  tcgetattr(pty.slave, &t);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ISIG);
  // Nothing is drawn while the child has the terminal.
  con.VioWrtCharStrAtt("later", 4, 3, 0x1F);
  con.Flush();
  EXPECT_EQ(pty.Drain(), "");

  con.EnterScreen();
  out = pty.Drain();
  EXPECT_EQ(out.find(con.EnterSequence()), 0u);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("panel"), std::string::npos);
  EXPECT_NE(out.find("later"), std::string::npos);
  tcgetattr(pty.slave, &t);
  EXPECT_FALSE(t.c_lflag & ICANON);

  // The user screen: the normal screen, keys still raw.
  con.ShowUserScreen(true);
  out = pty.Drain();
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?2004l"), std::string::npos);
  pty.Type("z");
  KbdKeyInfo key;
  ASSERT_EQ(con.KbdCharIn(key, kIoWait), kNoError);
  EXPECT_EQ(key.chChar, 'z');
  con.ShowUserScreen(false);
  out = pty.Drain();
  EXPECT_EQ(out.find("\x1b[?1049h"), 0u);
  EXPECT_NE(out.find("panel"), std::string::npos);

  con.Stop();
  EXPECT_EQ(pty.Drain(), con.RestoreSequence());
  tcgetattr(pty.slave, &t);
  EXPECT_TRUE(t.c_lflag & ICANON);
}

TEST(TerminalConsole, HugePasteWaitsInTheTerminalAndArrivesWhole) {
  PtyPair pty;
  SystemClock clock;
  TerminalConsole con(clock);
  pty.Type(kPtyDeviceAttributes);
  std::string error;
  ASSERT_TRUE(con.Start(pty.Setup(), error));
  pty.Drain();
  constexpr size_t kText = 100000;
  std::string text;
  for (size_t i = 0; i < kText; ++i) text.push_back(static_cast<char>('a' + i % 26));
  const std::string paste = Pasted(text);
  fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  size_t sent = 0;
  auto send = [&] {
    while (sent < paste.size()) {
      const ssize_t w = write(pty.master, paste.data() + sent, paste.size() - sent);
      if (w <= 0) return;
      sent += static_cast<size_t>(w);
    }
  };
  // The main loop polls the mouse on every round, which reads the terminal
  // even while keys wait; with nobody taking keys the console must stop
  // reading once its queue is full.
  MouEventInfo ev;
  for (int i = 0; i < 200; ++i) {
    send();
    con.MouReadEventQue(ev, kIoNoWait);
  }
  EXPECT_LT(sent, paste.size() / 2) << "the console kept reading into its queue";
  // Taking the keys lets the rest in, every character in order.
  size_t taken = 0;
  KbdKeyInfo key;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken < kText && std::chrono::steady_clock::now() < deadline) {
    send();
    con.MouReadEventQue(ev, kIoNoWait);
    if (con.KbdCharIn(key, kIoNoWait) != kNoError) {
      con.WaitInput(5);
      continue;
    }
    ASSERT_EQ(key.chChar, 'a' + taken % 26) << "at " << taken;
    ASSERT_TRUE(key.fbStatus & kKbdPasted);
    ++taken;
  }
  EXPECT_EQ(taken, kText);
  EXPECT_EQ(pty.Drain().find('\a'), std::string::npos) << "no bell for a paste that fits";
}

// A paste read in several parts, with the program away (busy, or given no
// processor) for longer than a paste's silence between two reads: the
// bytes waited in the terminal, so the paste goes on and arrives whole.
TEST(TerminalConsole, APasteWaitingWhileTheProgramWasAwayIsNoSilence) {
  PtyPair pty;
  SystemClock clock;
  TerminalConsole con(clock);
  pty.Type(kPtyDeviceAttributes);
  std::string error;
  ASSERT_TRUE(con.Start(pty.Setup(), error));
  pty.Drain();
  const std::string text(20000, 'p');
  std::thread writer([&] { pty.Type(Pasted(text)); });
  KbdKeyInfo key;
  while (con.KbdPeek(key) == kNoError && key.chChar == 0) con.WaitInput(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(KeyDecoder::kPasteIdleMs + 300));
  std::string pasted;
  EXPECT_TRUE(con.TakePastedText(pasted, 1 << 20));
  EXPECT_EQ(pasted.size(), text.size());
  // Whatever came apart from the paste is read, so the writer can finish.
  size_t rest = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pasted.size() + rest < text.size() && std::chrono::steady_clock::now() < deadline) {
    if (con.KbdCharIn(key, kIoNoWait) == kNoError) {
      ++rest;
    } else {
      con.WaitInput(5);
    }
  }
  writer.join();
  EXPECT_EQ(rest, 0u) << "the paste came in two parts";
}

TEST(TerminalConsole, KittyFlagsFollowTheScreenShown) {
  PtyPair pty;
  SystemClock clock;
  TerminalConsole con(clock);
  pty.Type(kPtyKittyFlags + kPtyDeviceAttributes);
  std::string error;
  ASSERT_TRUE(con.Start(pty.Setup(), error));
  ASSERT_TRUE(con.KittyKeyboard());
  con.Flush();
  pty.Drain();
  // Kitty keeps one flag stack per screen.
  con.ShowUserScreen(true);
  EXPECT_EQ(pty.Drain(), "\x1b[<u\x1b[?1049l\x1b[?25h\x1b[>27u");
  con.ShowUserScreen(false);
  EXPECT_EQ(pty.Drain().find("\x1b[<u\x1b[?1049h\x1b[>27u"), 0u);
  // Alt held when a child takes over; its release goes to the child.
  pty.Type(KittyKey(kKittyLeftAlt));
  KbdInfo status;
  ASSERT_TRUE(con.WaitInput(2000));
  KbdKeyInfo key;
  con.KbdCharIn(key, kIoNoWait);
  con.KbdGetStatus(status);
  EXPECT_EQ(status.fsState & kShiftAlt, kShiftAlt);
  con.LeaveScreen();
  const std::string out = pty.Drain();
  EXPECT_EQ(out.find("\x1b[<u"), 0u);
  EXPECT_EQ(out.find("\x1b[>27u"), std::string::npos);
  con.EnterScreen();
  con.KbdCharIn(key, kIoNoWait);
  con.KbdGetStatus(status);
  EXPECT_EQ(status.fsState & kShiftAlt, 0);
  pty.Type(KittyKey(kKittyLeftCtrl));
  ASSERT_TRUE(con.WaitInput(2000));
  con.KbdCharIn(key, kIoNoWait);
  con.KbdGetStatus(status);
  EXPECT_EQ(status.fsState & (kShiftAlt | kShiftCtrl), kShiftCtrl);
}

TEST(TerminalConsole, LinuxConsoleShiftStateComesFromPolling) {
  PtyPair pty;
  SystemClock clock;
  TerminalConsole con(clock);
  TerminalSetup setup = pty.Setup();
  setup.forceLinuxConsole = true;
  auto source = std::make_unique<ScriptedShiftSource>(std::vector<uint16_t>{0});
  ScriptedShiftSource* shift = source.get();
  setup.shiftSource = std::move(source);
  std::string error;
  ASSERT_TRUE(con.Start(std::move(setup), error));
  EXPECT_EQ(con.Source(), KeySource::kLinuxConsole);
  EXPECT_TRUE(con.HasLiveShiftState());
  const std::string out = pty.Drain();
  // No probe, no alternate screen, no key modes the console does not know.
  EXPECT_EQ(out.find("\x1b[?u"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[>4;2m"), std::string::npos);

  KbdInfo status;
  shift->Set(kShiftAlt | kShiftCtrl);
  con.KbdGetStatus(status);
  EXPECT_EQ(status.fsState & (kShiftAlt | kShiftCtrl), kShiftAlt | kShiftCtrl);
  shift->Set(0);
  con.KbdGetStatus(status);
  EXPECT_EQ(status.fsState & (kShiftAlt | kShiftCtrl), 0);

  // The keypad sends the same bytes whatever NumLock says.
  KbdKeyInfo key;
  shift->Set(kShiftNumLock);
  pty.Type(kPtyPad8);
  ASSERT_EQ(con.KbdCharIn(key, kIoWait), kNoError);
  EXPECT_EQ(key.chScan, kScanUp);
  EXPECT_EQ(key.chChar, '8');
  shift->Set(0);
  pty.Type(kPtyPad8);
  ASSERT_EQ(con.KbdCharIn(key, kIoWait), kNoError);
  EXPECT_EQ(key.chScan, kScanUp);
  EXPECT_EQ(key.chChar, 0);

  // A wait ends as soon as the polled modifiers change.
  shift->Set(0);
  con.WaitInput(0);
  const auto start = std::chrono::steady_clock::now();
  shift->Set(kShiftAlt);
  con.WaitInput(5000);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_LT(ms, 500);
}

// The title goes on the terminal's title stack and comes back off it at
// the end, once each; the Linux console, which shows no title, gets none.
TEST(TerminalConsole, TitleIsSavedSetAndGivenBackExceptOnTheLinuxConsole) {
  struct Case {
    const char* what;
    const char* term;
    bool forceLinux;
    bool titled;
  } cases[] = {
      {"xterm", "xterm-256color", false, true},
      {"virtual console", "xterm-256color", true, false},
      {"TERM=linux", "linux", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    SystemClock clock;
    TerminalConsole con(clock);
    TerminalSetup setup = pty.Setup();
    setup.term = c.term;
    setup.forceLinuxConsole = c.forceLinux;
    setup.probeMs = 20;
    std::string error;
    ASSERT_TRUE(con.Start(std::move(setup), error));
    pty.Drain();
    con.SetTitle("50% Copying\x1b");
    con.SetTitle("60% Copying");
    con.RestoreTitle();
    con.RestoreTitle();
    const std::string out = pty.Drain();
    if (c.titled) {
      EXPECT_EQ(out, "\x1b[22;0t\x1b]2;50% Copying\a\x1b]2;60% Copying\a\x1b[23;0t");
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST(TerminalConsole, LinuxShiftBits) {
  const struct {
    int word, flags;
    uint16_t state;
  } cases[] = {{0, 0, 0},
               {0x01, 0, kShiftLeft},
               {0x04, 0, kShiftCtrl},
               {0x08, 0, kShiftAlt},
               {0x0D, K_NUMLOCK, kShiftLeft | kShiftCtrl | kShiftAlt | kShiftNumLock},
               {0x02, K_CAPSLOCK, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << "/" << c.flags);
    EXPECT_EQ(ShiftStateFromLinux(c.word, c.flags), c.state);
  }
}

}  // namespace
}  // namespace pdk
