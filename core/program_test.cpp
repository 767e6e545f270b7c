// The real program on a pseudo-terminal, read through a terminal emulator.

#include "core/program.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "testsupport/pty_harness.h"

namespace pdk {
namespace {

constexpr std::string_view kF10 = "\x1b[21~";
constexpr std::string_view kRight = "\x1b[C";
constexpr int kTimeoutMs = 5000;

void WriteHostFile(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  std::string C() const { return box.Path() + "/c"; }
  std::string Home() const { return box.Path() + "/home"; }
  PtySandbox box;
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

  pty.Write(kF10);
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
    if (c.ini == nullptr) std::filesystem::create_directories(s.Home());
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
    pty.Write(kF10);
    ASSERT_TRUE(pty.WaitForText("Do you want", kTimeoutMs));
    pty.Write("y");
    ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
    EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 0);
  }
}

// Runs `script` in a real bash on a pseudo-terminal, typing F10 and Enter
// into pandek once its quit question can be asked.
TEST(ProgramEndToEnd, ShellInitFunctionLandsInTheActivePanelsDirectory) {
  Sandboxed s(Ini());
  const std::string result = s.box.Path() + "/pwd.txt";
  const std::string script =
      "eval \"$(pandek --shell-init bash)\"\n"
      "cd / && pandek && pwd > '" +
      result + "'\n";
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + s.box.Path(),
                                  "TMPDIR=" + s.box.Path(),
                                  "PATH=" + std::string(PDK_BINARY_DIR) + ":/usr/bin:/bin"};
  for (const auto& [name, value] : s.options.env) env.push_back(name + "=" + value);
  std::vector<std::string> args = {"/bin/bash", "--noprofile", "--norc", "-c", script};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  struct winsize ws = {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  VtermScreen screen(25, 80);
  auto pump = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
  };
  auto waitFor = [&](std::string_view text) {
    for (int i = 0; i < kTimeoutMs / 50; ++i) {
      if (screen.Contains(text)) return true;
      pump(50);
    }
    return false;
  };
  EXPECT_TRUE(waitFor("10Quit")) << screen.Dump();
  (void)!write(master, kF10.data(), kF10.size());
  EXPECT_TRUE(waitFor("Do you want to quit")) << screen.Dump();
  (void)!write(master, "\r", 1);
  int status = 0;
  for (int i = 0; i < kTimeoutMs / 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) pump(50);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen.Dump();
  EXPECT_EQ(ReadHostFile(result), std::filesystem::canonical(s.C()).string() + "/work\n");
  // The function removes the file it made for pandek.
  for (const auto& e : std::filesystem::directory_iterator(s.box.Path())) {
    EXPECT_EQ(e.path().filename().string().find("pandek-cwd"), std::string::npos);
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
