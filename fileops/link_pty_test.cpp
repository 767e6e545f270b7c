// Links in the real program on a pseudo-terminal, read through a terminal
// emulator: the marks of the panels, the status line, Ctrl+X S and Ctrl+X L.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"
#include "testsupport/status_line.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 5000;
const std::string kCtrlX = "\x18";

// The left panel shows C:\work: "..", the directory "real", "todir" (a link
// to it), a.txt, b.lnk (a link to a.txt) and c.bad (a link that leads
// nowhere), in that order; the right panel shows C:\.
struct LinkPty : ::testing::Test {
  Sandbox box;
  PtyOptions options = SandboxedOptions(box);
  PtyHarness pty;

  std::string C(const std::string& rel = "") const { return box.Root() + "/c" + rel; }

  void SetUp() override {
    fs::create_directories(C("/tmp"));
    fs::create_directories(C("/work/real"));
    WriteHostFile(C("/work/real/inside.txt"), "in");
    WriteHostFile(C("/work/a.txt"), "alpha");
    chmod(C("/work/a.txt").c_str(), 0640);
    fs::create_directory_symlink("real", C("/work/todir"));
    fs::create_symlink("a.txt", C("/work/b.lnk"));
    fs::create_symlink("missing/none", C("/work/c.bad"));
    WriteHostFile(box.Root() + "/home/PANDEK.INI",
                  "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\n"
                  "MAINBG 1\nSELIFG 14\nSELIBG 1\nSCBAFG 0\nSCBABG 3\nHPFSDI 15\n"
                  "[STARTUP]\nORIGHPFS Y\nRWLIST Y\nLWPATH C:\\work\nRWPATH C:\\\n");
    std::string error;
    ASSERT_TRUE(pty.Start(options, error)) << error;
    ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
    ASSERT_TRUE(pty.WaitForText("c.bad", kTimeoutMs)) << pty.Screen().Dump();
  }
  std::string StatusLine(int panel = 1) const {
    return pty.Screen().Text(options.rows - 4, (panel - 1) * 40 + 1, 38);
  }
  bool WaitStatus(const std::string& name, int panel = 1) {
    return pty.WaitUntil([&] { return StatusNamePart(StatusLine(panel)) == name; }, kTimeoutMs);
  }
  // Down to the `n`th entry after "..".
  void Down(int n) {
    for (int i = 0; i < n; ++i) pty.Write(kPtyDown);
  }
};

TEST_F(LinkPty, LinksAreMarkedAndTheStatusLineSaysWhereTheyLead) {
  // 0-based rows: ".." on 3, then one entry a row; the name column starts
  // in column 1, the size column in 15.
  const struct {
    int row;
    const char* name;
    const char* size;
  } rows[] = {
      {4, "real         ", "\x10SUB-DIR\x11"},
      {5, "\x1Atodir       ", "\x10SUB-DIR\x11"},  // a link to a directory sorts with them
      {6, "a.txt        ", "        5"},
      {7,
       "\x1A"
       "b.lnk       ",
       "        5"},
      {8, "!c.bad       ",
       " \x10"
       "BROKEN\x11"},  // never an empty file
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(pty.Screen().Text(r.row, 1, 13), r.name) << pty.Screen().Dump();
    EXPECT_EQ(pty.Screen().Text(r.row, 15, 9), r.size) << pty.Screen().Dump();
  }
  EXPECT_EQ(pty.Screen().Utf8Text(5, 1, 1), "\u2192");

  const struct {
    int down;
    const char* name;
    const char* facts;
  } status[] = {
      {3, "a.txt", "-rw-r----- root root"},
      {1, "b.lnk -> a.txt", "lrwxrwxrwx root root"},
      // The link's text stays whole: the group gives way.
      {1, "c.bad -> missing/none", "lrwxrwxrwx root"},
  };
  for (const auto& s : status) {
    SCOPED_TRACE(s.name);
    Down(s.down);
    ASSERT_TRUE(WaitStatus(s.name)) << pty.Screen().Dump();
    EXPECT_EQ(StatusFactsPart(StatusLine()), s.facts);
    // The facts end at the panel's right edge.
    EXPECT_EQ(TrimEnd(StatusLine()).size(), 38u);
  }

  // The information panel opposite shows the same facts and where the
  // link leads, and follows the cursor.
  pty.Write(kPtyCtrlL);
  ASSERT_TRUE(pty.WaitUntil(
      [&] { return TrimEnd(pty.Screen().Text(16, 42, 36)) == "-> missing/none"; }, kTimeoutMs))
      << pty.Screen().Dump();
  EXPECT_EQ(TrimEnd(pty.Screen().Text(15, 42, 36)), "lrwxrwxrwx root root");
  pty.Write(kPtyUp);
  pty.Write(kPtyUp);
  ASSERT_TRUE(pty.WaitUntil(
      [&] { return TrimEnd(pty.Screen().Text(15, 42, 36)) == "-rw-r----- root root"; }, kTimeoutMs))
      << pty.Screen().Dump();
  EXPECT_EQ(TrimEnd(pty.Screen().Text(16, 42, 36)), "");
  pty.Write(kPtyCtrlL);

  // Enter on the link to a directory goes into it, by the link's name.
  pty.Write(kPtyHome);
  Down(2);
  ASSERT_TRUE(WaitStatus("todir -> real")) << pty.Screen().Dump();
  pty.Write(kPtyEnter);
  ASSERT_TRUE(pty.WaitForText("C:\\work\\todir", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText("inside.txt", kTimeoutMs)) << pty.Screen().Dump();
}

TEST_F(LinkPty, CtrlXSMakesARelativeLinkInTheOtherPanelAndEditsALink) {
  Down(3);
  ASSERT_TRUE(WaitStatus("a.txt")) << pty.Screen().Dump();
  pty.Write(kCtrlX + "s");
  ASSERT_TRUE(pty.WaitForText("Symbolic link", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText("C:\\a.txt", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText("F10 - Absolute", kTimeoutMs)) << pty.Screen().Dump();
  // F10 switches what the link holds.
  pty.Write(kPtyF10);
  ASSERT_TRUE(pty.WaitForText("F10 - Relative", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText("The link holds the absolute path", kTimeoutMs))
      << pty.Screen().Dump();
  // F10 switches back.
  pty.Write(kPtyF10);
  ASSERT_TRUE(pty.WaitForText("F10 - Absolute", kTimeoutMs)) << pty.Screen().Dump();
  pty.Write(kPtyEnter);
  // The right panel shows the new link, marked.
  ASSERT_TRUE(pty.WaitUntil(
      [&] {
        return pty.Screen().Text(5, 41, 6) ==
               "\x1A"
               "a.txt";
      },
      kTimeoutMs))
      << pty.Screen().Dump();
  EXPECT_EQ(fs::read_symlink(C("/a.txt")), "work/a.txt");
  EXPECT_EQ(fs::canonical(C("/a.txt")), fs::canonical(C("/work/a.txt")));

  // On the link, Ctrl+X S offers its text: "work/a.txt" becomes
  // "work/b.lnk".
  pty.Write(kPtyTab);
  pty.Write(kPtyEnd);
  ASSERT_TRUE(WaitStatus("a.txt -> work/a.txt", 2)) << pty.Screen().Dump();
  pty.Write(kCtrlX + "s");
  ASSERT_TRUE(pty.WaitForText("Edit symbolic link", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText("work/a.txt", kTimeoutMs)) << pty.Screen().Dump();
  pty.Write(kPtyEnd);
  pty.Write(
      "\x7f\x7f\x7f\x7f\x7f"
      "b.lnk");
  pty.Write(kPtyEnter);
  ASSERT_TRUE(WaitStatus("a.txt -> work/b.lnk", 2)) << pty.Screen().Dump();
  EXPECT_EQ(fs::read_symlink(C("/a.txt")), "work/b.lnk");
}

TEST_F(LinkPty, CtrlXLMakesAHardLinkInTheOtherPanel) {
  Down(3);
  ASSERT_TRUE(WaitStatus("a.txt")) << pty.Screen().Dump();
  pty.Write(kCtrlX + "l");
  ASSERT_TRUE(pty.WaitForText("Hard link", kTimeoutMs)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitForText("C:\\a.txt", kTimeoutMs)) << pty.Screen().Dump();
  pty.Write(kPtyEnter);
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Screen().Text(5, 41, 6) == "a.txt "; }, kTimeoutMs))
      << pty.Screen().Dump();
  EXPECT_FALSE(fs::is_symlink(C("/a.txt")));
  EXPECT_TRUE(fs::equivalent(C("/a.txt"), C("/work/a.txt")));
  EXPECT_EQ(fs::hard_link_count(C("/work/a.txt")), 2u);
}

}  // namespace
}  // namespace pdk
