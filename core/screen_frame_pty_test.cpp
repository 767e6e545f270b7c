// The menu bar and the key bar of the real program on a wide terminal, read
// through a terminal emulator: what is drawn where, and clicks on it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <string>

#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

constexpr int kRows = 50;
constexpr int kCols = 200;

// The real program in a 200 x 50 terminal.
struct WideBarsPty : ::testing::Test {
  RunningPandek r;
  void SetUp() override {
    r.options.rows = kRows;
    r.options.cols = kCols;
    ASSERT_TRUE(r.Start());
  }
  std::string KeyBar() const { return r.pty.Screen().Text(kRows - 1, 0, kCols); }
};

TEST_F(WideBarsPty, TheKeyBarIsSpreadAndItsLabelsRunTheirKeys) {
  // The ten labels, twenty columns apart, each number at its word.
  std::string want(kCols, ' ');
  const char* labels[] = {"1Help",   "2Menu",  "3View",   "4Edit",   "5Copy",
                          "6RenMov", "7MkDir", "8Delete", "9PullDn", "10Quit"};
  for (int n = 0; n < 10; ++n) {
    const std::string label = labels[n];
    want.replace(static_cast<size_t>(n * 20), label.size(), label);
  }
  ASSERT_TRUE(r.Until([&] { return KeyBar() == want; }));

  // "7MkDir" at column 121 opens the make-directory dialog.
  r.pty.Write(SgrClick(kRows, 124));
  ASSERT_TRUE(r.Shown("Create the directory"));
  r.Esc();
  ASSERT_TRUE(r.Prompt());
  EXPECT_FALSE(r.pty.Screen().Contains("Create the directory"));

  // "10Quit" at column 181 asks to quit; a click between labels does nothing.
  r.pty.Write(SgrClick(kRows, 179));
  r.pty.Pump(200);
  EXPECT_FALSE(r.pty.Screen().Contains("Do you want to quit the Paneldeck?"));
  r.pty.Write(SgrClick(kRows, 186));
  ASSERT_TRUE(r.Shown("Do you want to quit the Paneldeck?"));
  r.pty.Write("y");
  ASSERT_TRUE(r.pty.WaitExit(kPtyTimeoutMs));
  ASSERT_TRUE(WIFEXITED(r.pty.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(r.pty.WaitStatus()), 0);
}

TEST_F(WideBarsPty, TheClockIsAtTheRightEndAndAMenuOpensUnderItsTitle) {
  const VtermScreen& screen = r.pty.Screen();
  EXPECT_EQ(screen.Text(0, 0, 49), "    Left    Files    Commands    Options    Right");
  const std::string clock = screen.Text(0, kCols - 5, 5);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(clock[0])) && clock[2] == ':' &&
              std::isdigit(static_cast<unsigned char>(clock[4])))
      << clock;
  EXPECT_EQ(screen.Text(0, 49, kCols - 54), std::string(kCols - 54, ' '));

  // A click on "Files" opens its menu under the title, as at 80 columns.
  r.pty.Write(SgrClick(1, 15));
  ASSERT_TRUE(r.Until([&] { return screen.Text(7, 11, 14) == "Rename or move"; }));
  EXPECT_EQ(screen.Text(1, 9, 1), "\xDA");
  // Its "Make directory" item, clicked where it is drawn, runs.
  r.pty.Write(SgrClick(9, 14));
  ASSERT_TRUE(r.Shown("Create the directory"));
  r.Esc();
  EXPECT_TRUE(r.Prompt());
  EXPECT_TRUE(r.Alive());
}

}  // namespace
}  // namespace pdk
