/*
 * Runs real shell commands and programs through System inside a sandbox directory and checks what
 * reached the child and what came back. The children write their arguments, environment or
 * terminal settings to files, which the tests then read, so the checks cover the whole path
 * through quoting, spawning and waiting. Most tests share a fixture whose current directory is
 * c/work and whose console is headless; the last one builds its own pseudo-terminal instead.
 * Detached sessions cannot be waited for, so their output files are polled.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/host_path.h"
#include "platform/system.h"
#include "platform/terminal_console.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope. The old value is copied, because the pointer
  // from getenv may not survive the setenv below.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::string old_;
  // Tells a variable that was unset from one that was set but empty, so that the destructor
  // restores the right state.
  bool had_ = false;
};

// Waits (briefly, event by event) for a file that a detached process writes.
bool WaitForFile(const Sandbox& box, const std::string& rel, const std::string& want) {
  // Gives up after 1000 rounds of 5 ms, about five seconds. The whole content is compared, so a
  // file caught half written just gets another round.
  for (int i = 0; i < 1000; ++i) {
    if (box.ReadFile(rel) == want) return true;
    struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.MakeDir("c/work");
    // Writes its argument count and each argument on a line of its own.
    box.WriteFile(
        "c/work/argdump",
        "printf '%s\\n' \"$#\" > args.out\nfor a; do printf '%s\\n' \"$a\" >> args.out; done\n");
    sys = box.MakeSystem();
    ASSERT_EQ(sys->DosChDir("work"), 0);
  }

  // Members are built top down and destroyed bottom up: the clock exists before con is given it,
  // and the system goes before the sandbox it was made from.
  Sandbox box;
  std::unique_ptr<System> sys;
  FakeClock clock;
  HeadlessConsole con{clock};
};

TEST_F(ProcessTest, QuotedNameReachesTheProgramAsOneUnchangedArgument) {
  const std::string host = "-rf a b'c\"d;e$(touch PWNED1)`touch PWNED2`\\f*";
  box.WriteFile("c/work/" + host, "x");
  std::string name = HostNameToProgram(host);
  // A leading "-" gets "./" in front, then the whole is put in single quotes, where the inner
  // quote of b'c is written as b'\''c.
  std::string quoted = sys->QuoteForShell(name);
  int exitCode = -1;
  ASSERT_EQ(sys->RunCommandProcessor(con, "sh argdump " + quoted, exitCode), 0);
  EXPECT_EQ(exitCode, 0);
  // The count of 1 shows that the spaces did not split the name.
  EXPECT_EQ(box.ReadFile("c/work/args.out"), "1\n./" + host + "\n");
  // These files would exist if the shell had expanded the $(...) or the backticks.
  EXPECT_FALSE(box.Exists("c/work/PWNED1"));
  EXPECT_FALSE(box.Exists("c/work/PWNED2"));
  // One command has run so far, so the screen was left once; a check after the second command
  // below would have to expect 2.
  EXPECT_EQ(con.leaveScreens, 1);

  // Paths outside the current directory go in whole; bytes that are not
  // UTF-8 arrive as they are.
  const std::string odd = "sp ace\xFF";
  box.WriteFile("c/" + odd, "x");
  ASSERT_EQ(sys->RunCommandProcessor(
                con, "sh argdump " + sys->QuoteForShell("..\\" + HostNameToProgram(odd)), exitCode),
            0);
  // There is no "./" here: a path resolved outside the current directory is given with its drive's
  // host root in front.
  EXPECT_EQ(box.ReadFile("c/work/args.out"), "1\n" + box.Path("c/" + odd) + "\n");
  // Every character is in the shell-safe set, so no quotes are added.
  EXPECT_EQ(sys->QuoteForShell("plain.txt"), "plain.txt");
}

TEST_F(ProcessTest, ChildRunsInTheCurrentDirectoryWithTheProgramsEnvironment) {
  // Set after SetUp made the system: the child is handed the environment as it stands at the
  // moment of the spawn.
  ScopedEnv env("PDK_TEST_VALUE", "seen by the child");
  int exitCode = -1;
  ASSERT_EQ(
      sys->RunCommandProcessor(con, "printf %s \"$PDK_TEST_VALUE\" > env.out; exit 3", exitCode),
      0);
  // The return value above tells whether the command could be started; its own status comes back
  // separately.
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(box.ReadFile("c/work/env.out"), "seen by the child");
  std::string value;
  EXPECT_EQ(sys->DosScanEnv("PDK_TEST_VALUE", value), 0);
  EXPECT_EQ(value, "seen by the child");
  EXPECT_EQ(sys->DosScanEnv("PDK_TEST_UNSET_VALUE", value), kErrorEnvVarNotFound);

  // The directory renamed behind the program is still where children run.
  ASSERT_EQ(rename(box.Path("c/work").c_str(), box.Path("c/moved").c_str()), 0);
  // The child enters the directory through a descriptor, not by its path, so the new name makes no
  // difference.
  ASSERT_EQ(sys->RunCommandProcessor(con, "echo here > where.out", exitCode), 0);
  EXPECT_EQ(box.ReadFile("c/moved/where.out"), "here\n");
}

// With the default actions still in place, the two signals sent to $PPID would end the test
// process itself; they are ignored while the child runs.
TEST_F(ProcessTest, InterruptsReachTheChildButNotTheProgram) {
  int exitCode = -1;
  // The child signals its parent (this test) and then itself.
  ASSERT_EQ(
      sys->RunCommandProcessor(con, "kill -INT $PPID; kill -QUIT $PPID; kill -INT $$", exitCode),
      0);
  // Ignored signals stay ignored across exec, so the shell dies here only because the spawn
  // attributes reset them to their defaults. Death by a signal is reported as 128 plus its number:
  // SIGINT is 2, giving 130.
  EXPECT_EQ(exitCode, 128 + SIGINT);
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);  // the program's own handling is back
}

TEST_F(ProcessTest, DirectStartPassesTheVectorExactly) {
  const std::string host = "two words\xFE";
  std::string name = HostNameToProgram(host);
  int exitCode = -1;
  // No shell reads this vector, so the name is passed through HostArgument and not quoted. "sh" is
  // looked up on PATH, and "-x" comes after the script's name, so it goes to the script and not to
  // sh.
  ASSERT_EQ(sys->DosExecPgm(con, {"sh", "argdump", sys->HostArgument(name), "-x"}, exitCode), 0);
  EXPECT_EQ(box.ReadFile("c/work/args.out"), "2\n" + host + "\n-x\n");
  // A program that cannot be found is an error of the start itself, not an exit code.
  EXPECT_EQ(sys->DosExecPgm(con, {"no-such-program-here"}, exitCode), kErrorFileNotFound);
  // No such file has been made: the "./" depends on the text of the path alone.
  EXPECT_EQ(sys->HostArgument("-n"), "./-n");
}

TEST_F(ProcessTest, ProgramsAreExecutableElfOrScripts) {
  box.WriteFile("c/work/script", "#!/bin/sh\n");
  box.WriteFile("c/work/plain", "#!/bin/sh\n");
  box.WriteFile("c/work/text", "echo\n");
  chmod(box.Path("c/work/script").c_str(), 0755);
  chmod(box.Path("c/work/text").c_str(), 0755);
  // The mode asks for execute bits, so it is the regular-file check that turns the FIFO away,
  // before any open.
  ASSERT_EQ(mkfifo(box.Path("c/work/fifo").c_str(), 0777), 0);
  symlink("/bin/sh", box.Path("c/work/shell").c_str());
  EXPECT_TRUE(sys->IsProgram("script"));
  EXPECT_TRUE(sys->IsProgram("shell"));   // an ELF binary, through a link
  EXPECT_FALSE(sys->IsProgram("plain"));  // not executable
  EXPECT_FALSE(sys->IsProgram("text"));   // executable but neither ELF nor #!
  EXPECT_FALSE(sys->IsProgram("fifo"));   // and never blocks on it
  EXPECT_FALSE(sys->IsProgram("C:\\"));
  EXPECT_FALSE(sys->IsProgram("missing"));
}

TEST_F(ProcessTest, SessionsStartFromTheirPartsAndReturnAtOnce) {
  // Either display variable would select the graphical branch, so both are cleared for the whole
  // test and DISPLAY is set again just where that branch is wanted.
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  {
    ScopedEnv noTmux("TMUX", nullptr);
    // A return of 0 says no more than that the first fork worked; whether the command ran shows in
    // its file alone.
    ASSERT_EQ(sys->StartSession("title", "", "sleep 0; echo detached > session.out"), 0);
    EXPECT_TRUE(WaitForFile(box, "c/work/session.out", "detached\n"));
  }
  // A graphical session: the terminal gets the title and the command as
  // words of their own, never re-parsed.
  box.WriteFile("bin/fake-terminal",
                "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done > term.out\n");
  chmod(box.Path("bin/fake-terminal").c_str(), 0755);
  {
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv terminal("TERMINAL", box.Path("bin/fake-terminal").c_str());
    // The options are pasted into the shell line, while title and command travel as "$1" and "$2".
    // The quote and $(x) in the title must therefore come out unchanged inside one pair of
    // brackets.
    ASSERT_EQ(sys->StartSession("t'1 $(x)", "--opt", "vi 'a b'; ls"), 0);
    EXPECT_TRUE(WaitForFile(box, "c/work/term.out",
                            "[--opt][-T][t'1 $(x)][-e][/bin/sh][-c][vi 'a b'; ls]"));
  }
  // Inside tmux: a new window in the current directory.
  box.WriteFile("bin/tmux", "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done > tmux.out\n");
  chmod(box.Path("bin/tmux").c_str(), 0755);
  {
    ScopedEnv tmux("TMUX", "/tmp/fake,1,0");
    // The sandbox's bin goes in front, so execvp finds the fake tmux before an installed one.
    std::string path = box.Path("bin") + ":" + std::getenv("PATH");
    ScopedEnv pathEnv("PATH", path.c_str());
    ASSERT_EQ(sys->StartSession("w", "", "make"), 0);
    EXPECT_TRUE(
        WaitForFile(box, "c/work/tmux.out",
                    "[new-window][-n][w][-c][" + box.Path("c/work") + "][/bin/sh][-c][make]"));
  }
}

// Checks the terminal modes around a command on a real pseudo-terminal: raw after Start, cooked
// while the child runs, raw again afterwards.
TEST(ProcessTerminal, ChildGetsACookedTerminalAndTheProgramRawAgainAfter) {
  Sandbox box;
  int master = -1, slave = -1;
  char name[128];
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master, &slave, name, nullptr, &ws) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  // Lets the draining loop at the end stop once no output is left; the slave is still open there,
  // so a blocking read would wait for more.
  fcntl(master, F_SETFL, O_NONBLOCK);
  SystemClock clock;
  TerminalConsole term(clock);
  TerminalSetup setup;
  setup.fd = slave;
  setup.term = "xterm-256color";
  setup.probeMs = 0;
  setup.handleSignals = false;
  std::string error;
  ASSERT_TRUE(term.Start(std::move(setup), error)) << error;
  struct termios t;
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  // Without this first check, finding the terminal raw at the end would not show that the mode had
  // been restored.
  EXPECT_EQ(t.c_lflag & ICANON, 0u);

  auto sys = box.MakeSystem();
  int exitCode = -1;
  // stty reports on its standard input, so the slave is opened by name for it.
  std::string cmd = std::string("stty -a < ") + name + " > stty.out";
  ASSERT_EQ(sys->RunCommandProcessor(term, cmd, exitCode), 0);
  ASSERT_EQ(exitCode, 0);
  std::istringstream words(box.ReadFile("c/stty.out"));
  // stty -a prints a flag that is off with a "-" in front. Split into whole words, "-icanon" does
  // not count as "icanon", which a substring search would confuse.
  std::set<std::string> flags{std::istream_iterator<std::string>(words), {}};
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "ixon"}) {
    EXPECT_EQ(flags.count(flag), 1u) << flag;
  }
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  term.Stop();
  char drain[4096];
  while (read(master, drain, sizeof drain) > 0) {
  }
  close(master);
  close(slave);
}

}  // namespace
}  // namespace pdk
