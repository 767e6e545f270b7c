// The real program on a pseudo-terminal, read through a terminal emulator.

#include "app/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/shell_init.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"

namespace pdk {
namespace {

constexpr int kTimeoutMs = 5000;

std::string Ini(std::string_view extra = "") {
  return "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\nMAINBG 1\n"
         "[STARTUP]\nLWPATH C:\\work\n" +
         std::string(extra);
}

// A sandbox with drive C:, its tmp and work directories and a PANDEK.INI.
struct Sandboxed {
  explicit Sandboxed(std::string_view ini) : options(SandboxedOptions(box)) {
    std::filesystem::create_directories(C() + "/tmp");
    std::filesystem::create_directories(C() + "/work");
    if (!ini.empty()) WriteHostFile(Home() + "/PANDEK.INI", ini);
  }
  std::string C() const { return box.Root() + "/c"; }
  std::string Home() const { return box.Root() + "/home"; }
  Sandbox box;
  PtyOptions options;
};

// Text and colours of every cell but the clock's, which may turn to the next
// minute while a test runs.
std::string ScreenPicture(const VtermScreen& s) {
  std::string out = s.Dump();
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

TEST(ProgramEndToEnd, QuitQuestionDeclineAndConfirm) {
  Sandboxed s(Ini());
  PtyHarness pty;
  std::string error;
  ASSERT_TRUE(pty.Start(s.options, error)) << error;
  ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText(" C:\\work ", kTimeoutMs)) << pty.Screen().Dump();
  pty.Pump(50);
  const std::string before = ScreenPicture(pty.Screen());

  pty.Write(kPtyF10);
  ASSERT_TRUE(pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs))
      << pty.Screen().Dump();
  pty.Pump(50);
  const VtermScreen& scr = pty.Screen();
  EXPECT_EQ(scr.Text(9, 17, 45), "\xC9" + std::string(14, '\xCD') + " The Paneldeck " +
                                     std::string(14, '\xCD') + "\xBB");
  EXPECT_EQ(scr.Text(10, 17, 45),
            "\xBA  Do you want to quit the Paneldeck?" + std::string(7, ' ') + "\xBA");
  EXPECT_EQ(scr.Text(11, 17, 45),
            "\xBA" + std::string(17, ' ') + "Yes   No" + std::string(18, ' ') + "\xBA");
  EXPECT_EQ(scr.Text(12, 17, 45), "\xC8" + std::string(43, '\xCD') + "\xBC");
  EXPECT_EQ(scr.CellAt(10, 20).fg, 0);
  EXPECT_EQ(scr.CellAt(10, 20).bg, 7);
  for (int c = 34; c <= 38; ++c) EXPECT_EQ(scr.CellAt(11, c).bg, 3) << c;
  EXPECT_EQ(scr.CellAt(11, 39).bg, 7);

  pty.Write(kPtyRight);
  pty.Write(kPtyEnter);
  ASSERT_TRUE(pty.WaitUntil([&] { return !pty.Screen().Contains("Do you want"); }, kTimeoutMs));
  pty.Pump(50);
  EXPECT_EQ(ScreenPicture(pty.Screen()), before);

  pty.Write(kPtyF10);
  ASSERT_TRUE(pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs));
  pty.Write(kPtyEnter);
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
  EXPECT_NE(out.rfind("\x1b[?1049l", farewell), std::string::npos);
  EXPECT_EQ(ReadHostFile(s.Home() + "/PAND.CMD"),
            "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\work\r\n");
}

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
    EXPECT_EQ(pty.Screen().Text(c.keyBarRow - 2, 0, 1), "\xC8");
    for (int row = c.keyBarRow + 1; row < 40; ++row) {
      EXPECT_EQ(pty.Screen().Text(row, 0, 80), std::string(80, ' ')) << row;
    }
    pty.Write(kPtyF10);
    ASSERT_TRUE(pty.WaitForText("Do you want", kTimeoutMs));
    pty.Write("y");
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
    EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 0);
  }
}

// Runs `script` in a real bash on a pseudo-terminal, typing F10 and Enter
// into pandek once its quit question can be asked. The directory's name
// comes back exactly, trailing newline included, and stays on one line of
// the quit batch file (a CP437 glyph at code 13 is a name's character).
TEST(ProgramEndToEnd, ShellInitFunctionLandsInTheActivePanelsDirectory) {
  struct Case {
    const char* dir;  // below C:; empty: C:\work from the file's LWPATH
    const char* batchName;
  } cases[] = {
      {"", "work"},
      {"nl\n",
       "nl\xE2\x8C\x82"
       "0A"},
      {"\xE2\x99\xAA\r",
       "\xE2\x99\xAA\xE2\x8C\x82"
       "0D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batchName);
    Sandboxed s(Ini());
    const std::string result = s.box.Root() + "/pwd.txt";
    std::string script = "eval \"$(pandek --shell-init bash)\"\ncd / && pandek";
    if (*c.dir != '\0') {
      std::filesystem::create_directories(s.C() + "/" + c.dir);
      // printf and the x keep the name's trailing newline out of reach of $(...).
      script = "d=\"$(printf '%s/%sx' '" + s.C() + "' '" + c.dir + "')\"; d=\"${d%x}\"\n" + script +
               " \"$d\"";
    }
    script += " && pwd > '" + result + "'\n";
    s.options.program = "/bin/bash";
    s.options.args = {"--noprofile", "--norc", "-c", script};
    s.options.env.push_back({"TMPDIR", s.box.Root()});
    s.options.env.push_back({"PATH", std::string(PDK_BINARY_DIR) + ":/usr/bin:/bin"});
    PtyHarness pty;
    std::string error;
    ASSERT_TRUE(pty.Start(s.options, error)) << error;
    EXPECT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
    pty.Write(kPtyF10);
    EXPECT_TRUE(pty.WaitForText("Do you want to quit", kTimeoutMs)) << pty.Screen().Dump();
    pty.Write(kPtyEnter);
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs)) << pty.Screen().Dump();
    EXPECT_TRUE(WIFEXITED(pty.WaitStatus()) && WEXITSTATUS(pty.WaitStatus()) == 0)
        << pty.Screen().Dump();
    const std::string dir = *c.dir != '\0' ? c.dir : "work";
    EXPECT_EQ(ReadHostFile(result), std::filesystem::canonical(s.C()).string() + "/" + dir + "\n");
    EXPECT_EQ(ReadHostFile(s.Home() + "/PAND.CMD"),
              "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\" + std::string(c.batchName) + "\r\n");
    // The function removes the file it made for pandek.
    for (const auto& e : std::filesystem::directory_iterator(s.box.Root())) {
      EXPECT_EQ(e.path().filename().string().find("pandek-cwd"), std::string::npos);
    }
  }
}

// The shells that are not installed here get their function checked as
// text: the directory is read without losing trailing newlines.
TEST(ProgramEndToEnd, ShellInitKeepsTrailingNewlinesInEveryShell) {
  EXPECT_NE(ShellInitScript("zsh").find("pandek_dir=\"$(cat -- \"$pandek_cwd_file\"; printf x)\""),
            std::string::npos);
  EXPECT_NE(ShellInitScript("zsh").find("pandek_dir=\"${pandek_dir%x}\""), std::string::npos);
  EXPECT_NE(ShellInitScript("fish").find("| string collect --no-trim-newlines)"),
            std::string::npos);
}

// Runs pandek without a terminal; its exit code, standard output and error.
struct Ran {
  int code = -1;
  std::string out, err;
};
Ran RunPandek(const Sandbox& box, const std::string& args) {
  const std::string out = box.Root() + "/out", err = box.Root() + "/err";
  const std::string cmd = std::string(PDK_BINARY_DIR) + "/pandek " + args + " >'" + out + "' 2>'" +
                          err + "' </dev/null";
  Ran r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadHostFile(out);
  r.err = ReadHostFile(err);
  return r;
}

TEST(ProgramArguments, HelpVersionAndUsageErrors) {
  Sandbox box;
  struct Case {
    const char* args;
    int code;
    const char* out;  // the start of standard output
    const char* err;  // found in standard error
  } cases[] = {
      {"--help", 0, "Usage: pandek [DIR]\n", ""},
      {"--version", 0, "pandek (Paneldeck) 0.80wb\n", ""},
      {"--bogus", 2, "", "pandek: unknown option: --bogus\nUsage: pandek [DIR]\n"},
      {"-x", 2, "", "Usage: pandek [DIR]"},
      {"one two", 2, "", "only one directory can be given, not also two\nUsage:"},
      {"--shell-init", 2, "", "needs a shell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = RunPandek(box, c.args);
    EXPECT_EQ(r.code, c.code);
    if (*c.out == '\0') {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.substr(0, std::string_view(c.out).size()), c.out);
    }
    if (*c.err == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
  EXPECT_NE(RunPandek(box, "--help").out.find("--shell-init SHELL"), std::string::npos);
}

// A directory argument is the active panel's start, relative to where
// pandek was started; one that does not exist ends the program with a line
// saying so; malformed drive-map entries are reported before the screen.
TEST(ProgramEndToEnd, DirectoryArgumentAndMalformedDriveEntries) {
  {
    Sandboxed s(Ini());
    std::filesystem::create_directories(s.C() + "/work/sub");
    s.options.program = "/bin/sh";
    s.options.args = {"-c", "cd '" + s.C() + "/work' && exec '" + PDK_BINARY_DIR + "/pandek' sub"};
    s.options.env[1].second += ",CC=" + s.C();
    PtyHarness pty;
    std::string error;
    ASSERT_TRUE(pty.Start(s.options, error)) << error;
    ASSERT_TRUE(pty.WaitForText(" C:\\work\\sub ", kTimeoutMs)) << pty.Screen().Dump();
    const std::string& out = pty.Output();
    const size_t report = out.find("pandek: PANDEK_DRIVES: \"CC=");
    ASSERT_NE(report, std::string::npos) << out;
    EXPECT_LT(report, out.find("\x1b[?1049h"));
    pty.Write(kPtyF10);
    ASSERT_TRUE(pty.WaitForText("Do you want", kTimeoutMs));
    pty.Write(kPtyEnter);
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
    EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 0);
    EXPECT_EQ(ReadHostFile(s.Home() + "/PAND.CMD"),
              "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\work\\sub\r\n");
  }
  {
    Sandboxed s(Ini());
    s.options.args = {s.C() + "/missing"};
    PtyHarness pty;
    std::string error;
    ASSERT_TRUE(pty.Start(s.options, error)) << error;
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
    EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 1);
    EXPECT_TRUE(pty.Screen().Contains("/missing: no such directory")) << pty.Screen().Dump();
  }
}

TEST(ProgramEndToEnd, ShellInitPrintsAFunctionForEachShellAndRefusesOthers) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    const std::string cmd = std::string(PDK_BINARY_DIR) + "/pandek --shell-init " + shell;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(text.find("PANDEK_CWD_FILE="), std::string::npos);
    EXPECT_NE(text.find("mktemp"), std::string::npos);
    EXPECT_EQ(text.find("eval"), std::string::npos);
  }
  const std::string cmd = std::string(PDK_BINARY_DIR) + "/pandek --shell-init csh 2>/dev/null";
  EXPECT_NE(system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace pdk
