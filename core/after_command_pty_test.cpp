// What the panels show after a command, in the real program on a
// pseudo-terminal: the cursor bar on the entry the command acted on, and no
// window of the command left on the screen.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "core/directory_scan.h"
#include "lib/ascii_case.h"
#include "lib/trim.h"
#include "platform/default_files.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

const std::string kPtyCtrlF = "\x06";
const std::string kPtyCtrlR = "\x12";

// The name under the left panel's cursor bar, in capitals, or empty.
std::string BarName(const RunningPandek& r) {
  for (int row = 3; row <= r.options.rows - 6; ++row) {
    if (r.pty.Screen().CellAt(row, 1).bg == 3) {
      const std::string text = r.pty.Screen().Text(row, 1, 12);
      return AsciiUpper(text.substr(0, text.find_last_not_of(' ') + 1));
    }
  }
  return {};
}

bool BarOn(RunningPandek& r, std::string_view name) {
  const bool on = r.pty.WaitUntil([&] { return BarName(r) == name; }, kPtyTimeoutMs);
  EXPECT_TRUE(on) << "bar on '" << BarName(r) << "', not '" << name << "'\n"
                  << r.pty.Screen().Dump();
  return on;
}

// C:\work holds a.txt to e.txt; the bar starts on c.txt.
struct FollowPty : ::testing::Test {
  RunningPandek r;
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
      WriteHostFile(r.Work() + "/" + name, name);
    }
    ASSERT_TRUE(r.Start());
    r.pty.Write(kPtyDown + kPtyDown + kPtyDown);
    ASSERT_TRUE(BarOn(r, "C.TXT"));
  }
};

// F6 renaming c.txt to zz.txt: the bar goes with the file to the end of the
// list, not onto d.txt, which took c.txt's place.
TEST_F(FollowPty, TheBarFollowsARenamedFile) {
  r.pty.Write(kPtyF6);
  ASSERT_TRUE(r.Shown("Rename or move 'c.txt' to:"));
  r.pty.Write("zz.txt" + kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return r.Exists("zz.txt"); }));
  EXPECT_TRUE(BarOn(r, "ZZ.TXT"));
  EXPECT_FALSE(r.Exists("c.txt"));
}

// A move into a directory of the panel: the file has gone from the list,
// the bar stays where it was.
TEST_F(FollowPty, TheBarStaysInPlaceWhenTheFileLeavesTheList) {
  fs::create_directory(r.Work() + "/sub");
  r.pty.Write(kPtyCtrlR);
  ASSERT_TRUE(BarOn(r, ".."));
  r.pty.Write(kPtyDown + kPtyDown + kPtyDown + kPtyDown);  // .. sub a b c
  ASSERT_TRUE(BarOn(r, "C.TXT"));
  r.pty.Write(kPtyF6);
  ASSERT_TRUE(r.Shown("Rename or move 'c.txt' to:"));
  r.pty.Write("sub" + kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return r.Exists("sub/c.txt"); }));
  EXPECT_TRUE(BarOn(r, "D.TXT"));
}

// Ctrl+F making e.txt hidden sorts it among the hidden entries, before the
// other files: the bar goes with it.
TEST_F(FollowPty, TheBarFollowsAFileThatAnAttributeSortsElsewhere) {
  r.pty.Write(kPtyDown + kPtyDown);
  ASSERT_TRUE(BarOn(r, "E.TXT"));
  r.pty.Write(kPtyCtrlF);
  ASSERT_TRUE(r.Shown("Attributes"));
  r.pty.Write(" " + kPtyEnter);
  EXPECT_TRUE(r.pty.WaitUntil([&] { return AsciiUpper(r.pty.Screen().Text(4, 1, 5)) == "E.TXT"; },
                              kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_TRUE(BarOn(r, "E.TXT"));
}

// A command from the command line adds a file that sorts before the cursor's:
// the re-read keeps the bar on c.txt.
TEST_F(FollowPty, TheReReadAfterACommandKeepsTheBarOnItsEntry) {
  r.Run("touch a0.txt b0.txt");
  ASSERT_TRUE(r.Until(
      [&] { return AsciiUpper(r.pty.Screen().Dump()).find("B0.TXT") != std::string::npos; }));
  EXPECT_TRUE(BarOn(r, "C.TXT"));
}

// F8 on a tree with a mount point inside: after the two messages the Delete
// question is gone from the screen, and stays gone through Ctrl+R and Tab.
TEST(WindowsPty, NoQuestionStaysOnTheScreenAfterItsMessages) {
  RunningPandek r;
  WriteHostFile(r.Work() + "/t/a.txt", "a");
  fs::create_directories(r.Work() + "/t/m");
  const std::string mountPoint = r.Work() + "/t/m";
  if (geteuid() != 0 || mount("pdk", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  WriteHostFile(mountPoint + "/inside", "i");
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};

  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(BarOn(r, "T"));
  r.pty.Write(kPtyF8);
  ASSERT_TRUE(r.Shown("Do you want to delete"));
  r.pty.Write("y");
  ASSERT_TRUE(r.Shown("another file system is mounted on"));
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.Shown("Directory not empty!"));
  r.pty.Write(kPtyEnter);
  auto gone = [&] {
    const std::string screen = r.pty.Screen().Dump();
    return screen.find("Do you want to delete") == std::string::npos &&
           screen.find("Directory not empty!") == std::string::npos;
  };
  EXPECT_TRUE(r.Until(gone));
  EXPECT_TRUE(BarOn(r, "T"));
  for (const std::string& key : {kPtyCtrlR, kPtyTab, kPtyTab}) {
    r.pty.Write(key);
    r.pty.Pump(200);
    EXPECT_TRUE(gone()) << r.pty.Screen().Dump();
  }
  EXPECT_TRUE(fs::exists(mountPoint + "/inside"));
  EXPECT_FALSE(fs::exists(r.Work() + "/t/a.txt"));
}

// The shipped user menu's "Disk usage here" with EXWAIT off: its output
// stays on the user screen until Enter, then the panels come back.
TEST(ShippedMenuPty, AnEntryThatPrintsWaitsBeforeThePanelsComeBack) {
  const std::string ini = DefaultIniText("vi", "less", "/tmp");
  RunningPandek r(ini.substr(ini.find("[MENU]")));
  ASSERT_TRUE(r.Start());
  r.pty.Write("\x1bOQ");  // F2
  ASSERT_TRUE(r.Shown(" User Menu "));
  r.pty.Write("D");
  ASSERT_TRUE(r.Shown("Press Enter for the panels"));
  r.pty.Pump(300);
  // du's line, "4.0K" and "." apart, stays above the pause.
  bool usage = false;
  for (int row = 0; row < r.pty.Screen().Rows(); ++row) {
    usage = usage || std::regex_match(TrimEnd(r.pty.Screen().Text(row, 0, 80)),
                                      std::regex("[0-9.,]+[KMGT]?\\s+\\."));
  }
  EXPECT_TRUE(usage) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Contains("Press Enter for the panels")) << r.pty.Screen().Dump();
  EXPECT_FALSE(r.pty.Screen().Contains("10Quit")) << r.pty.Screen().Dump();
  r.pty.Write(kPtyEnter);
  EXPECT_TRUE(r.Shown("10Quit"));
}

}  // namespace
}  // namespace pdk
