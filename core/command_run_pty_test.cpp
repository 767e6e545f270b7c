// Commands of the real program on a pseudo-terminal: handing the terminal
// to the command and taking it back (signals, type-ahead, job control,
// standard input, the clock and the size afterwards).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "testsupport/host_files.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {

namespace {

constexpr int kTimeoutMs = kPtyTimeoutMs;
constexpr std::string_view kEnterAlt = "\x1b[?1049h";

using Running = RunningPandek;

// A command that says it runs and then waits until the test lets it go.
std::string WaitingCommand(const std::string& started, const std::string& go) {
  return "touch " + started + ";until [ -e " + go + " ];do sleep 0.01;done";
}

TEST(CommandRunPty, InterruptKeysAtTheHandoverNeverEndTheProgram) {
  Running r;
  ASSERT_TRUE(r.Start());
  // The interrupt keys pressed without pause while commands start and end:
  // each handover, both ways, falls among them. They end the command.
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const std::string& key = trial % 2 == 0 ? kPtyCtrlC : kPtyCtrlBackslash;
    // The last trial's panels back first (raw, and a moment for what the
    // program writes on its way back), so that is not taken for this
    // trial's return.
    ASSERT_TRUE(r.pty.WaitUntil([&] { return !r.pty.SignalKeysOn(); }, kTimeoutMs));
    r.pty.Pump(20);
    const size_t from = r.pty.Output().size();
    r.Run("sleep 1");
    // An interrupt at the cooked terminal also discards output not yet
    // shown, the screen's own sequences included: the terminal's modes tell
    // that the program has it back as well.
    bool cooked = false;
    const bool back = r.pty.WaitUntil(
        [&] {
          r.pty.Write(key);
          const bool on = r.pty.SignalKeysOn();
          cooked = cooked || on;
          return (cooked && !on) || r.pty.Output().find(kEnterAlt, from) != std::string::npos;
        },
        kTimeoutMs);
    // A little more after the panels are back.
    for (int i = 0; i < 20; ++i) {
      r.pty.Write(key);
      r.pty.Pump(0);
    }
    ASSERT_TRUE(r.Alive()) << "ended by signal " << WTERMSIG(r.pty.WaitStatus());
    ASSERT_TRUE(back) << r.pty.Screen().Dump();
  }
  // The program still holds the terminal, raw.
  r.pty.Pump(50);
  EXPECT_TRUE(r.pty.WaitUntil([&] { return !r.pty.SignalKeysOn(); }, kTimeoutMs));
  EXPECT_TRUE(r.Alive());
}

TEST(CommandRunPty, KeysTypedAheadDuringACommandAreDiscarded) {
  Running r;
  WriteHostFile(r.Work() + "/named", "x");
  ASSERT_TRUE(r.Start());
  // The cursor on a file: an Enter read as Ctrl+Enter would put its name on
  // the command line.
  r.pty.Write(kPtyDown);
  r.Run(WaitingCommand("started", "go") + "; sleep 0.05");
  ASSERT_TRUE(r.CommandRunning("started"));
  r.pty.Write("abc" + kPtyEnter);
  WriteHostFile(r.Work() + "/go", "");
  ASSERT_TRUE(r.Prompt());
  r.pty.Pump(100);
  EXPECT_TRUE(r.Prompt());
  EXPECT_TRUE(r.Alive());
}

TEST(CommandRunPty, CtrlZStopsTheCommandAndFgContinuesIt) {
  Running r;
  ASSERT_TRUE(r.Start());
  r.Run("fg");
  ASSERT_TRUE(r.pty.WaitForText("There is no stopped command", kTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write("x");
  ASSERT_TRUE(r.Prompt());

  // The command waits in the shell itself, reading a line from the
  // terminal.
  r.Run("touch started;read x;echo ok >finished");
  ASSERT_TRUE(r.CommandRunning("started"));
  r.pty.Write(kPtyCtrlZ);
  ASSERT_TRUE(r.pty.WaitForText("fg on the command line continues it", kTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Contains("Command stopped"));
  EXPECT_TRUE(r.pty.Screen().AltScreen());
  r.pty.Write("x");
  ASSERT_TRUE(r.Prompt());

  // Continued, it has the terminal again and reads its line.
  r.Run("fg");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.SignalKeysOn(); }, kTimeoutMs));
  EXPECT_FALSE(r.Exists("finished"));
  r.pty.Write("line" + kPtyEnter);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.Exists("finished"); }, kTimeoutMs))
      << r.pty.Screen().Dump();
  ASSERT_TRUE(r.Prompt());
  // The panel was re-read after it.
  EXPECT_TRUE(r.pty.WaitForText("finished", kTimeoutMs)) << r.pty.Screen().Dump();

  // One stopped when the program quits is hung up, and sees it.
  r.Run("trap 'echo>hup' HUP;touch again;read x");
  ASSERT_TRUE(r.CommandRunning("again"));
  r.pty.Write(kPtyCtrlZ);
  ASSERT_TRUE(r.pty.WaitForText("Command stopped", kTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write("x");
  ASSERT_TRUE(r.Prompt());
  r.pty.Write(kPtyF10);
  ASSERT_TRUE(r.pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs));
  r.pty.Write("y");
  ASSERT_TRUE(r.pty.WaitExit(kTimeoutMs));
  EXPECT_TRUE(WIFEXITED(r.pty.WaitStatus()));
  EXPECT_TRUE(r.pty.WaitUntil([&] { return ReadHostFile(r.Work() + "/hup") == "\n"; }, kTimeoutMs));
}

TEST(CommandRunPty, CommandsReadTheTerminalWhenTheProgramsInputIsNot) {
  Running r;
  // A shell starts the program with its input from /dev/null.
  r.options.program = "/bin/sh";
  r.options.args = {"-c", "exec \"$0\" < /dev/null", std::string(PDK_BINARY_DIR) + "/pandek"};
  ASSERT_TRUE(r.Start());
  r.Run("if [ -t 0 ]; then echo terminal; else echo other; fi > input.out");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.Exists("input.out"); }, kTimeoutMs));
  ASSERT_TRUE(r.Prompt());
  EXPECT_EQ(ReadHostFile(r.Work() + "/input.out"), "terminal\n");
}

TEST(CommandRunPty, AResizeDuringACommandIsLaidOutWhenItEnds) {
  Running r;
  ASSERT_TRUE(r.Start());
  r.Run(WaitingCommand("started", "go"));
  ASSERT_TRUE(r.CommandRunning("started"));
  r.pty.Resize(30, 80);
  WriteHostFile(r.Work() + "/go", "");
  // No key after it: the panels come back laid out for the new height.
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Text(29, 0, 5) == "1Help"; }, kTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_TRUE(r.Prompt());
}

}  // namespace
}  // namespace pdk
