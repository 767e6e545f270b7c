// The whole program at the widths terminals have, on a pseudo-terminal read
// through a terminal emulator: the panels share the width, windows sit
// centred, clicks hit what is drawn, and a resize lays the screen out as a
// start at the new size would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testsupport/host_files.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"

namespace pdk {
namespace {

constexpr int kTimeoutMs = 5000;

// C:\work holds a.txt and a file whose name fills the left panel's name
// column exactly; both panels show C:\work as full lists.
struct WideScreen {
  Sandbox box;
  PtyOptions options = SandboxedOptions(box);
  PtyHarness pty;

  // `nameWidth` 0: the long name fills the name column at this size.
  WideScreen(int rows, int cols, int nameWidth = 0) {
    options.rows = rows;
    options.cols = cols;
    longName = "b" +
               std::string(static_cast<size_t>((nameWidth ? nameWidth : NameWidth()) - 5), 'x') +
               ".txt";
    std::filesystem::create_directories(box.Root() + "/c/work");
    std::filesystem::create_directories(box.Root() + "/c/tmp");
    WriteHostFile(box.Root() + "/c/work/a.txt", "a");
    WriteHostFile(box.Root() + "/c/work/" + LongName(), "long");
    // Fixed times, so that two starts a minute apart show the same rows.
    const HostTime t = LocalHostTime(2026, 3, 14, 15, 9);
    const std::vector<std::string> dated = {"/c/work/a.txt", "/c/work/" + LongName(), "/c/work",
                                            "/c/tmp", "/c"};
    for (const std::string& path : dated) {
      SetHostFileTime(box.Root() + path, t);
    }
    WriteHostFile(
        box.Root() + "/home/PANDEK.INI",
        "[EXTERNAL]\nTEMPPATH C:\\tmp\nVIEWER less\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\n"
        "MAINBG 1\nSCBAFG 0\nSCBABG 3\n"
        "[STARTUP]\nORIGHPFS Y\nRWLIST Y\nLWPATH C:\\work\nRWPATH C:\\work\n");
  }
  int Left() const { return options.cols / 2; }            // the left panel's width
  int Right() const { return options.cols - Left(); }      // the right panel's
  int NameWidth() const { return Left() - 27; }            // the left name column
  int Centred() const { return (options.cols - 80) / 2; }  // a window's shift
  const std::string& LongName() const { return longName; }
  std::string longName;
  bool Start() {
    std::string error;
    if (!pty.Start(options, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return Until([&] { return pty.Screen().Contains("C:\\work>") && Shows(LongName()); });
  }
  bool Until(const std::function<bool()>& done) {
    if (pty.WaitUntil(done, kTimeoutMs)) return true;
    ADD_FAILURE() << pty.Screen().Dump();
    return false;
  }
  bool Shows(const std::string& text) const { return pty.Screen().Contains(text); }
  uint8_t Ch(int row, int col) const { return pty.Screen().CellAt(row, col).ch; }
  void Click(int row0, int col0) {
    pty.Write(SgrPress(row0 + 1, col0 + 1));
    pty.Write(SgrRelease(row0 + 1, col0 + 1));
  }
  // The 0-based column where `label` starts on the key bar, or -1.
  int KeyBarColumn(const std::string& label) const {
    const std::string bar = pty.Screen().Text(options.rows - 1, 0, options.cols);
    const size_t at = bar.find(label);
    return at == std::string::npos ? -1 : static_cast<int>(at);
  }
};

struct WideScreenPty : ::testing::TestWithParam<std::pair<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Sizes, WideScreenPty,
                         ::testing::Values(std::pair{24, 80}, std::pair{40, 120},
                                           std::pair{50, 200}, std::pair{100, 320}));

TEST_P(WideScreenPty, PanelsFillTheWidthWindowsSitCentredAndClicksHit) {
  WideScreen w(GetParam().first, GetParam().second);
  ASSERT_TRUE(w.Start());
  const int cols = w.options.cols;
  const int L = w.Left();

  // Both frames, and the column lines of both headings, where the widths
  // put them; the long name whole.
  EXPECT_EQ(w.Ch(1, 0), 0xC9);
  EXPECT_EQ(w.Ch(1, L - 1), 0xBB);
  EXPECT_EQ(w.Ch(1, L), 0xC9);
  EXPECT_EQ(w.Ch(1, cols - 1), 0xBB);
  for (int base : {0, L}) {
    const int width = base == 0 ? L : w.Right();
    for (int line : {width - 26, width - 16, width - 7}) {
      EXPECT_EQ(w.Ch(2, base + line), 0xB3) << "column " << base + line;
    }
  }
  EXPECT_TRUE(w.Shows("\xBA" + w.LongName() + "\xB3"));

  // The make-directory window, centred, from its key-bar label.
  const int mkdir = w.KeyBarColumn("MkDir");
  ASSERT_GE(mkdir, 0);
  w.Click(w.options.rows - 1, mkdir + 1);
  ASSERT_TRUE(w.Until([&] { return w.Shows("Make directory"); }));
  EXPECT_EQ(w.Ch(9, 4 + w.Centred()), 0xC9);
  EXPECT_EQ(w.Ch(12, 74 + w.Centred()), 0xBC);
  w.pty.Write(kPtyEsc);
  ASSERT_TRUE(w.Until([&] { return !w.Shows("Make directory"); }));

  // A menu title opens its menu under it.
  w.Click(0, 5);
  ASSERT_TRUE(w.Until([&] { return w.Shows("  Full  "); }));
  EXPECT_LT(static_cast<int>(w.pty.Screen().Text(2, 0, cols).find("  Full  ")), 20)
      << "under the title";
  w.pty.Write(kPtyEsc);
  ASSERT_TRUE(w.Until([&] { return !w.Shows("  Full  "); }));

  // A click on the right panel's second row puts its bar there.
  w.Click(4, L + 3);
  EXPECT_TRUE(
      w.Until([&] { return w.pty.Screen().Text(w.options.rows - 4, L + 1, 5) == "a.txt"; }));
}

// The screen after a resize, with a window or the viewer open at the time,
// is the screen a start at the new size shows (the clock aside).
TEST(WideScreenResizePty, AResizeLaysTheScreenOutAsAStartAtThatSize) {
  auto screenText = [](const PtyHarness& pty, int rows, int cols) {
    std::string text = pty.Screen().Text(0, 0, cols - 6);
    for (int r = 1; r < rows; ++r) text += "\n" + pty.Screen().Text(r, 0, cols);
    return text;
  };
  auto freshAt = [&](int rows, int cols) {
    WideScreen fresh(rows, cols, 13);
    EXPECT_TRUE(fresh.Start());
    fresh.pty.Pump(100);
    return screenText(fresh.pty, rows, cols);
  };
  const std::string at200 = freshAt(50, 200);
  const std::string at80 = freshAt(24, 80);

  WideScreen w(24, 80, 13);
  ASSERT_TRUE(w.Start());
  for (const bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "dialog");
    for (const auto& [rows, cols, expected] :
         {std::tuple{50, 200, &at200}, std::tuple{24, 80, &at80}}) {
      if (viewer) {
        w.pty.Pump(100);
        w.pty.Write(kPtyDown);  // a.txt
        w.pty.Write(kPtyF3);
        ASSERT_TRUE(w.Until([&] { return w.Shows("View a.txt"); }));
      } else {
        w.pty.Write(kPtyF7);
        ASSERT_TRUE(w.Until([&] { return w.Shows("Make directory"); }));
      }
      w.options.rows = rows;
      w.options.cols = cols;
      w.pty.Resize(rows, cols);
      w.pty.Pump(100);
      w.pty.Write(kPtyEsc);
      if (viewer) {
        w.pty.Pump(100);        // the Esc alone, not the start of a key
        w.pty.Write(kPtyHome);  // back to ".." as at a start
      }
      EXPECT_TRUE(
          w.pty.WaitUntil([&] { return screenText(w.pty, rows, cols) == *expected; }, kTimeoutMs))
          << "at " << cols << " x " << rows << ":\n"
          << screenText(w.pty, rows, cols) << "\nexpected:\n"
          << *expected;
    }
  }
}

}  // namespace
}  // namespace pdk
