// The real program on a pseudo-terminal, read through a terminal emulator.

#include "core/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testsupport/host_files.h"
#include "testsupport/pty_harness.h"

namespace pdk {
namespace {

constexpr std::string_view kF10 = "\x1b[21~";
constexpr std::string_view kRight = "\x1b[C";
constexpr int kTimeoutMs = 5000;

// `extra` lands at the end of the [STARTUP] section, so a bare "VIMODE 3\n" needs no section
// header of its own.
std::string Ini(std::string_view extra = "") {
  return "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\nMAINBG 1\n"
         "[STARTUP]\nLWPATH C:\\work\n" +
         std::string(extra);
}

// A sandbox with drive C:, its tmp and work directories and a PANDEK.INI.
struct Sandboxed {
  // An empty `ini` writes no PANDEK.INI at all, which is how the test for a missing file gets its
  // case.
  explicit Sandboxed(std::string_view ini) : options(SandboxedOptions(box)) {
    std::filesystem::create_directories(C() + "/tmp");
    std::filesystem::create_directories(C() + "/work");
    if (!ini.empty()) WriteHostFile(Home() + "/PANDEK.INI", ini);
  }
  std::string C() const { return box.Root() + "/c"; }
  std::string Home() const { return box.Root() + "/home"; }
  // Must stay declared before `options`, which the constructor builds from it: members are
  // initialised in the order of their declaration.
  Sandbox box;
  PtyOptions options;
};

// Text and colours of every cell but the clock's, which may turn to the next
// minute while a test runs.
std::string ScreenPicture(const VtermScreen& s) {
  std::string out = s.Dump();
  // Overwrites the last five of the first row's 80 columns with a word of the same length, so the
  // rest of the dump keeps its place. The colour loop below skips the same cells.
  out.replace(75, 5, "clock");
  for (int r = 0; r < s.Rows(); ++r) {
    for (int c = 0; c < s.Cols(); ++c) {
      if (r == 0 && c >= 75) continue;
      const EmuCell cell = s.CellAt(r, c);
      out += std::to_string(cell.fg) + "/" + std::to_string(cell.bg) + " ";
    }
    out += '\n';
  }
  return out;
}

// Asks the quit question twice. The first time it is declined, and the screen must return to
// exactly what it was; the second time it is confirmed, and the exit code, the restored terminal,
// the farewell line and the PAND.CMD left in the home directory are checked.
TEST(ProgramEndToEnd, QuitQuestionDeclineAndConfirm) {
  Sandboxed s(Ini());
  PtyHarness pty;
  std::string error;
  ASSERT_TRUE(pty.Start(s.options, error)) << error;
  ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText(" C:\\work ", kTimeoutMs)) << pty.Screen().Dump();
  // The awaited texts can arrive before the rest of the screen, so the output is pumped a little
  // longer before the picture is taken.
  pty.Pump(50);
  const std::string before = ScreenPicture(pty.Screen());

  pty.Write(kF10);
  ASSERT_TRUE(pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs))
      << pty.Screen().Dump();
  pty.Pump(50);
  const VtermScreen& scr = pty.Screen();
  // The box is 45 cells wide from 0-based column 17: a corner, 14 lines, the 15 characters of the
  // title, 14 lines and a corner.
  EXPECT_EQ(scr.Text(9, 17, 45), "\xC9" + std::string(14, '\xCD') + " The Paneldeck " +
                                     std::string(14, '\xCD') + "\xBB");
  EXPECT_EQ(scr.Text(10, 17, 45),
            "\xBA  Do you want to quit the Paneldeck?" + std::string(7, ' ') + "\xBA");
  EXPECT_EQ(scr.Text(11, 17, 45),
            "\xBA" + std::string(17, ' ') + "Yes   No" + std::string(18, ' ') + "\xBA");
  EXPECT_EQ(scr.Text(12, 17, 45), "\xC8" + std::string(43, '\xCD') + "\xBC");
  EXPECT_EQ(scr.CellAt(10, 20).fg, 0);
  EXPECT_EQ(scr.CellAt(10, 20).bg, 7);
  // The row's frame stands in column 17 and 17 blanks follow, so "Yes" fills columns 35 to 37. The
  // highlight takes one blank on either side as well, 34 to 38, and column 39 is back on the
  // window's background.
  for (int c = 34; c <= 38; ++c) EXPECT_EQ(scr.CellAt(11, c).bg, 3) << c;
  EXPECT_EQ(scr.CellAt(11, 39).bg, 7);

  // Right moves from Yes to No and Enter takes it. Further down Enter alone confirms, so the
  // question has to open on Yes each time.
  pty.Write(kRight);
  pty.Write("\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return !pty.Screen().Contains("Do you want"); }, kTimeoutMs));
  pty.Pump(50);
  EXPECT_EQ(ScreenPicture(pty.Screen()), before);

  pty.Write(kF10);
  ASSERT_TRUE(pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs));
  pty.Write("\r");
  ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
  ASSERT_TRUE(WIFEXITED(pty.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 0);
  EXPECT_FALSE(pty.Screen().AltScreen());
  EXPECT_TRUE(pty.Screen().CursorVisible());
  EXPECT_TRUE(pty.Screen().Contains(" The Paneldeck V 0.80wb"));
  // The terminal modes are given back before the farewell line.
  const std::string& out = pty.Output();
  const size_t farewell = out.rfind("The Paneldeck V 0.80wb");
  ASSERT_NE(farewell, std::string::npos);
  // Searching backwards from the farewell finds only a switch to the normal screen that was sent
  // before it; one sent afterwards would not count.
  EXPECT_NE(out.rfind("\x1b[?1049l", farewell), std::string::npos);
  // The last two lines lead to the drive and directory of the panel, here the LWPATH that Ini()
  // sets.
  EXPECT_EQ(ReadHostFile(s.Home() + "/PAND.CMD"),
            "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\work\r\n");
}

// Each case breaks one thing start-up needs. The message must be readable on the normal screen
// once the program has ended, and the panels must never have been drawn.
TEST(ProgramEndToEnd, StartUpFailuresPrintTheirLineAndExitWith1) {
  struct Case {
    const char* ini;  // nullptr: no PANDEK.INI in an existing home
    std::string message;
  } cases[] = {
      {nullptr, "/PANDEK.INI not found!"},
      {"[EXTERNAL]\nEDITOR vi\n", "Please define a temporary path in the PANDEK.INI."},
      {"[EXTERNAL]\nTEMPPATH C:\\nowhere\n", "Temporary path does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Sandboxed s(c.ini == nullptr ? "" : c.ini);
    // Another file in the home directory makes sure that it exists and that only PANDEK.INI is
    // absent.
    if (c.ini == nullptr) WriteHostFile(s.Home() + "/notes.txt", "mine");
    PtyHarness pty;
    std::string error;
    ASSERT_TRUE(pty.Start(s.options, error)) << error;
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
    ASSERT_TRUE(WIFEXITED(pty.WaitStatus()));
    EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 1);
    EXPECT_FALSE(pty.Screen().AltScreen());
    EXPECT_TRUE(pty.Screen().Contains(c.message)) << pty.Screen().Dump();
    if (c.ini == nullptr) {
      // The raw output is searched for the full path, since a long one may be split over two rows
      // on the screen. The path is made canonical because the sandbox may lie behind a symbolic
      // link.
      EXPECT_NE(pty.Output().find(std::filesystem::canonical(s.Home()).string() +
                                  "/PANDEK.INI not found!"),
                std::string::npos);
    }
    EXPECT_FALSE(pty.Screen().Contains("10Quit"));
  }
}

TEST(ProgramEndToEnd, VimodeChoosesTheHeightThatFitsAndRefusesOneThatDoesNot) {
  struct Case {
    const char* vimode;
    int keyBarRow;  // 0-based row of the key bar in a 40-row terminal
  } cases[] = {
      {"VIMODE 3\n", 29},  // 30 rows fit: used from the top, the rest blank
      {"VIMODE 7\n", 39},  // 60 rows do not fit: the terminal's 40 stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vimode);
    Sandboxed s(Ini(c.vimode));
    s.options.rows = 40;
    PtyHarness pty;
    std::string error;
    ASSERT_TRUE(pty.Start(s.options, error)) << error;
    ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
    pty.Pump(50);
    EXPECT_EQ(pty.Screen().Text(c.keyBarRow, 0, 5), "1Help");
    // The lower left corner of the panel's frame stands two rows above the key bar, which leaves
    // one row between them: with 30 rows the bar is on row 29 and the corner on row 27.
    EXPECT_EQ(pty.Screen().Text(c.keyBarRow - 2, 0, 1), "\xC8");
    // With the bar on row 29 this checks rows 30 to 39; with the bar on row 39 there is nothing
    // below it and the loop does not run.
    for (int row = c.keyBarRow + 1; row < 40; ++row) {
      EXPECT_EQ(pty.Screen().Text(row, 0, 80), std::string(80, ' ')) << row;
    }
    pty.Write(kF10);
    ASSERT_TRUE(pty.WaitForText("Do you want", kTimeoutMs));
    // The letter answers the question by itself, without an Enter.
    pty.Write("y");
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
    EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 0);
  }
}

// Runs `script` in a real bash on a pseudo-terminal, typing F10 and Enter
// into pandek once its quit question can be asked.
TEST(ProgramEndToEnd, ShellInitFunctionLandsInTheActivePanelsDirectory) {
  Sandboxed s(Ini());
  const std::string result = s.box.Root() + "/pwd.txt";
  // The eval defines a function that the later `pandek` then calls. Starting from / makes the
  // result telling: without the function's change of directory, pwd would write "/". The && chain
  // writes the file only if every step succeeded.
  const std::string script =
      "eval \"$(pandek --shell-init bash)\"\n"
      "cd / && pandek && pwd > '" +
      result + "'\n";
  s.options.program = "/bin/bash";
  // Keeps the start-up files of whoever runs the test out of the shell, so no alias or setting of
  // theirs changes the result.
  s.options.args = {"--noprofile", "--norc", "-c", script};
  // Sends temporary files into the sandbox, where the loop at the end looks for one left behind.
  s.options.env.push_back({"TMPDIR", s.box.Root()});
  // The build directory comes first, so the script runs the binary just built and not an installed
  // one.
  s.options.env.push_back({"PATH", std::string(PDK_BINARY_DIR) + ":/usr/bin:/bin"});
  PtyHarness pty;
  std::string error;
  ASSERT_TRUE(pty.Start(s.options, error)) << error;
  EXPECT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
  pty.Write(kF10);
  EXPECT_TRUE(pty.WaitForText("Do you want to quit", kTimeoutMs)) << pty.Screen().Dump();
  pty.Write("\r");
  ASSERT_TRUE(pty.WaitExit(kTimeoutMs)) << pty.Screen().Dump();
  EXPECT_TRUE(WIFEXITED(pty.WaitStatus()) && WEXITSTATUS(pty.WaitStatus()) == 0)
      << pty.Screen().Dump();
  EXPECT_EQ(ReadHostFile(result), std::filesystem::canonical(s.C()).string() + "/work\n");
  // The function removes the file it made for pandek.
  for (const auto& e : std::filesystem::directory_iterator(s.box.Root())) {
    EXPECT_EQ(e.path().filename().string().find("pandek-cwd"), std::string::npos);
  }
}

// Needs no pseudo-terminal: this option prints its text and returns before a console is made, so a
// plain pipe is enough.
TEST(ProgramEndToEnd, ShellInitPrintsAFunctionForEachShellAndRefusesOthers) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    const std::string cmd = std::string(PDK_BINARY_DIR) + "/pandek --shell-init " + shell;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    // pclose gives the wait status, which is 0 only when the command exited normally with code 0.
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(text.find("PANDEK_CWD_FILE="), std::string::npos);
    EXPECT_NE(text.find("mktemp"), std::string::npos);
    EXPECT_EQ(text.find("eval"), std::string::npos);
  }
  const std::string cmd = std::string(PDK_BINARY_DIR) + "/pandek --shell-init csh 2>/dev/null";
  // system also gives a wait status, not the bare exit code (on Linux a code of 2 comes back as
  // 512), so the test asks only for a value other than 0.
  EXPECT_NE(system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace pdk
