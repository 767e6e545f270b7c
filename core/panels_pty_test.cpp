// The panels and the main loop in the real program on a pseudo-terminal,
// read through a terminal emulator.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/name_corpus.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"
#include "testsupport/status_line.h"

namespace pdk {
namespace {

constexpr int kTimeoutMs = 5000;

// C:\work holds "sub" and the files f000.txt to f099.txt (f<n> has n bytes);
// both panels are lists, the left one in C:\work, the right one in C:\.
struct PanelsPty : ::testing::Test {
  Sandbox box;
  PtyOptions options = SandboxedOptions(box);
  PtyHarness pty;

  std::string C() const { return box.Root() + "/c"; }

  void SetUp() override {
    std::filesystem::create_directories(C() + "/tmp");
    std::filesystem::create_directories(C() + "/work/sub/deeper");
    char name[32];
    for (int i = 0; i < 100; ++i) {
      std::snprintf(name, sizeof name, "/work/f%03d.txt", i);
      WriteHostFile(C() + name, std::string(static_cast<size_t>(i), 'x'));
    }
    WriteHostFile(box.Root() + "/home/PANDEK.INI",
                  "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\n"
                  "MAINBG 1\nSELIFG 14\nSELIBG 1\nSCBAFG 0\nSCBABG 3\nHPFSDI 15\n"
                  "[STARTUP]\nORIGHPFS Y\nRWLIST Y\nLWPATH C:\\work\nRWPATH C:\\\n");
  }
  void Start() {
    std::string error;
    ASSERT_TRUE(pty.Start(options, error)) << error;
    ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
    ASSERT_TRUE(pty.WaitForText("f013.txt", kTimeoutMs)) << pty.Screen().Dump();
  }
  // A panel's status line (four rows above the bottom), trimmed.
  std::string Status(int panel = 1) const {
    return StatusNamePart(pty.Screen().Text(options.rows - 4, (panel - 1) * 40 + 1, 38));
  }
  bool WaitStatus(std::string_view text, int panel = 1) {
    return pty.WaitUntil([&] { return Status(panel) == text; }, kTimeoutMs);
  }
  bool WaitRow(int row0, int col0, std::string_view text) {
    return pty.WaitUntil(
        [&] { return pty.Screen().Text(row0, col0, static_cast<int>(text.size())) == text; },
        kTimeoutMs);
  }
  // The 0-based row whose left panel shows the cursor bar's colours.
  int BarRow(int panel = 1) const {
    const int col = (panel - 1) * 40 + 1;
    for (int r = 3; r <= 19; ++r) {
      if (pty.Screen().CellAt(r, col).bg == 3) return r;
    }
    return -1;
  }
  void Click(int row1, int col1, bool release = true) {
    pty.Write(SgrPress(row1, col1));
    if (release) pty.Write(SgrRelease(row1, col1));
  }
};

TEST_F(PanelsPty, CursorKeysAndPagingOnALongList) {
  Start();
  // ".." "sub" f000 ... f099: 102 entries, 17 file rows.
  ASSERT_TRUE(WaitStatus(".."));
  struct Step {
    std::string_view keys;
    const char* status;
    int barRow;
  } steps[] = {
      {kPtyDown, "sub", 4},      {kPtyDown, "f000.txt", 5}, {kPtyUp, "sub", 4},
      {kPtyPgDn, "f015.txt", 3}, {kPtyPgDn, "f032.txt", 3}, {kPtyPgUp, "f015.txt", 3},
      {kPtyEnd, "f099.txt", 19}, {kPtyUp, "f098.txt", 18},  {kPtyHome, "..", 3},
      {kPtyPgUp, "..", 3},       {kPtyEnd, "f099.txt", 19}, {kPtyPgDn, "f099.txt", 19},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.status);
    pty.Write(s.keys);
    ASSERT_TRUE(WaitStatus(s.status)) << pty.Screen().Dump();
    ASSERT_TRUE(pty.WaitUntil([&] { return BarRow() == s.barRow; }, kTimeoutMs))
        << "bar on row " << BarRow() << "\n"
        << pty.Screen().Dump();
  }
  // The last page shows f083 to f099.
  EXPECT_EQ(pty.Screen().Text(3, 1, 8), "f083.txt");
}

TEST_F(PanelsPty, InsSelectsFilesAndSkipsDirectories) {
  Start();
  pty.Write(kPtyDown);  // "sub"
  ASSERT_TRUE(WaitStatus("sub"));
  pty.Write(kPtyIns);
  pty.Write(kPtyDown);  // f000.txt: Ins did not move the bar
  ASSERT_TRUE(WaitStatus("f000.txt")) << pty.Screen().Dump();
  pty.Write(kPtyDown);  // f001.txt
  pty.Write(kPtyIns);
  ASSERT_TRUE(pty.WaitForText("1 bytes in 1 selected file", kTimeoutMs)) << pty.Screen().Dump();
  EXPECT_EQ(BarRow(), 7);  // moved on to f002.txt
  pty.Write(kPtyEnd);
  pty.Write(kPtyIns);
  ASSERT_TRUE(pty.WaitForText("100 bytes in 2 selected files", kTimeoutMs)) << pty.Screen().Dump();
  EXPECT_EQ(BarRow(), 19);
}

TEST_F(PanelsPty, TabSwapAndInfoPanel) {
  Start();
  ASSERT_TRUE(WaitRow(23, 0, "C:\\work>"));
  pty.Write(kPtyTab);
  ASSERT_TRUE(WaitRow(23, 0, "C:\\>    ")) << pty.Screen().Dump();
  EXPECT_EQ(BarRow(2), 3);
  EXPECT_EQ(BarRow(1), -1);
  pty.Write(kPtyTab);
  ASSERT_TRUE(WaitRow(23, 0, "C:\\work>"));

  pty.Write(kPtyCtrlU);  // the left list goes right and stays active
  ASSERT_TRUE(WaitRow(1, 55, " C:\\work ")) << pty.Screen().Dump();
  EXPECT_EQ(pty.Screen().Text(1, 17, 5), " C:\\ ");
  EXPECT_EQ(pty.Screen().Text(3, 41, 2), "..");
  EXPECT_EQ(BarRow(2), 3);
  EXPECT_EQ(pty.Screen().Text(23, 0, 8), "C:\\work>");
  pty.Write(kPtyCtrlU);
  ASSERT_TRUE(WaitRow(1, 15, " C:\\work ")) << pty.Screen().Dump();

  pty.Write(kPtyCtrlL);  // the right panel shows the information page
  ASSERT_TRUE(WaitRow(1, 57, " Info ")) << pty.Screen().Dump();
  pty.Write(kPtyCtrlL);
  ASSERT_TRUE(WaitRow(3, 41, "tmp")) << pty.Screen().Dump();
}

TEST_F(PanelsPty, ClickMovesTheBarAndDoubleClickEntersADirectory) {
  Start();
  Click(9, 6);  // the sixth file row: f003.txt
  ASSERT_TRUE(WaitStatus("f003.txt")) << pty.Screen().Dump();
  EXPECT_EQ(BarRow(), 8);
  Click(5, 6);  // "sub", twice quickly
  Click(5, 6);
  ASSERT_TRUE(WaitRow(1, 13, " C:\\work\\sub ")) << pty.Screen().Dump();
  ASSERT_TRUE(WaitStatus(".."));
  EXPECT_EQ(pty.Screen().Text(4, 1, 6), "deeper");
}

TEST_F(PanelsPty, CtrlOShowsTheUserScreen) {
  Start();
  ASSERT_TRUE(pty.Screen().AltScreen());
  pty.Write(kPtyCtrlO);
  ASSERT_TRUE(pty.WaitUntil([&] { return !pty.Screen().AltScreen(); }, kTimeoutMs));
  pty.Write("x");
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Screen().AltScreen(); }, kTimeoutMs));
  ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs));
  // The key that ended it typed nothing.
  EXPECT_EQ(pty.Screen().Text(23, 0, 10), "C:\\work>  ");
}

TEST_F(PanelsPty, EightyByTwentyFourHoldsTheScreenAndEveryWindow) {
  options.rows = 24;
  Start();
  const VtermScreen& vt = pty.Screen();
  // 16 file rows (0-based 3 to 18), then the separator, the status line, the
  // frame's foot, the prompt and the key bar.
  EXPECT_EQ(vt.Text(18, 1, 8), "f013.txt");
  EXPECT_EQ(vt.Text(19, 0, 2), "\xC7\xC4");
  EXPECT_EQ(Status(), "..");
  EXPECT_EQ(vt.Text(21, 0, 2), "\xC8\xCD");
  EXPECT_EQ(vt.Text(22, 0, 9), "C:\\work> ");
  EXPECT_EQ(vt.Text(23, 0, 5), "1Help");
  EXPECT_FALSE(vt.Contains("Paneldeck needs"));

  pty.Write(kPtyCtrlL);  // the information page fits the right panel
  ASSERT_TRUE(WaitRow(1, 57, " Info ")) << vt.Dump();
  EXPECT_EQ(vt.Text(21, 40, 2), "\xC8\xCD");
  EXPECT_EQ(vt.Text(21, 78, 2), "\xCD\xBC");
  pty.Write(kPtyCtrlL);
  ASSERT_TRUE(WaitRow(3, 41, "tmp")) << vt.Dump();

  // Ctrl+F6: the list opens on the current height, 24, which is listed.
  pty.Write(kPtyCtrlF6);
  ASSERT_TRUE(WaitRow(8, 36, "80 x 24")) << vt.Dump();
  EXPECT_EQ(vt.CellAt(8, 36).bg, 3);
  EXPECT_EQ(vt.Text(15, 36, 7), "80 x 60");
  EXPECT_EQ(vt.Text(16, 33, 1), "\xC0");
  pty.Write(kPtyEsc);
  ASSERT_TRUE(pty.WaitUntil([&] { return vt.Text(8, 36, 7) != "80 x 24"; }, kTimeoutMs))
      << vt.Dump();

  // The wheel scrolls the list by three entries; the bar keeps its row.
  pty.Write(SgrPress(10, 10, kSgrWheelDown));
  ASSERT_TRUE(WaitStatus("f001.txt")) << vt.Dump();
  EXPECT_EQ(vt.Text(3, 1, 8), "f001.txt");
  EXPECT_EQ(BarRow(), 3);

  // Too small: one line, and keys and clicks do nothing until it grows.
  pty.Resize(23, 80);
  ASSERT_TRUE(pty.WaitForText("Paneldeck needs 80 x 24; this is 80 x 23. F10 quits.", kTimeoutMs))
      << vt.Dump();
  pty.Write(kPtyDown + "ls" + SgrClick(12, 10) + SgrPress(10, 10, kSgrWheelDown));
  pty.Pump(100);
  pty.Resize(24, 80);
  ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << vt.Dump();
  ASSERT_TRUE(WaitStatus("f001.txt")) << vt.Dump();
  EXPECT_EQ(BarRow(), 3);
  EXPECT_EQ(vt.Text(22, 0, 10), "C:\\work>  ");

  // F10 while too small quits at once: the question could not be seen.
  pty.Resize(20, 60);
  ASSERT_TRUE(pty.WaitForText("F10 quits.", kTimeoutMs)) << vt.Dump();
  pty.Write(kPtyF10);
  ASSERT_TRUE(pty.WaitExit(kTimeoutMs));
  EXPECT_TRUE(WIFEXITED(pty.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(pty.WaitStatus()), 0);
}

TEST_F(PanelsPty, KittyAltShowsTheAltBarWhileHeld) {
  options.kitty = true;
  Start();
  const std::string normal = pty.Screen().Text(24, 0, 80);
  pty.Write(KittyKey(kKittyLeftAlt, kKittyAlt));
  ASSERT_TRUE(WaitRow(24, 0, "1Left   2Right")) << pty.Screen().Dump();
  pty.Write(KittyKey(kKittyLeftAlt, kKittyPlain, kKittyRelease));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Screen().Text(24, 0, 80) == normal; }, kTimeoutMs))
      << pty.Screen().Dump();
  pty.Write(KittyKey(kKittyLeftCtrl, kKittyCtrl));
  ASSERT_TRUE(WaitRow(24, 0, "1Name   2Exten")) << pty.Screen().Dump();
  pty.Write(KittyKey(kKittyLeftCtrl, kKittyPlain, kKittyRelease));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Screen().Text(24, 0, 80) == normal; }, kTimeoutMs));
}

// A directory of names in every script (and of names that try to hide or
// reorder text) at 80 x 24 and in a wide terminal: every row keeps its
// frame and column lines, the names show as text, and nothing that could
// change how the terminal shows text reaches it.
struct NamesPty : PanelsPty, ::testing::WithParamInterface<std::pair<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Sizes, NamesPty, ::testing::Values(std::pair{24, 80}, std::pair{30, 132}));

TEST_P(NamesPty, NamesOfEveryScriptKeepTheColumnsAndShowAsText) {
  std::tie(options.rows, options.cols) = GetParam();
  const int separatorRow = options.rows - 5;
  // The panels share the width; the name column takes what the size, date
  // and time columns leave (13 cells at 80 columns).
  const int rightBase = options.cols / 2;
  const int nameCells = rightBase - 27;
  const bool wide = options.cols > 80;
  const std::string dir = C() + "/names";
  std::filesystem::create_directories(dir);
  std::map<std::string, std::string> names = CorpusNames();
  ASSERT_GT(names.size(), 30u);
  names["seven-cjk"] = "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5";
  for (const auto& [label, bytes] : names) WriteHostFile(dir + "/" + bytes, label);
  WriteHostFile(box.Root() + "/home/PANDEK.INI",
                "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\n"
                "MAINBG 1\nSCBAFG 0\nSCBABG 3\n"
                "[STARTUP]\nORIGHPFS Y\nRWLIST Y\nLWPATH C:\\names\nRWPATH C:\\names\n");
  std::string error;
  ASSERT_TRUE(pty.Start(options, error)) << error;
  ASSERT_TRUE(pty.WaitForText("10Quit", kTimeoutMs)) << pty.Screen().Dump();
  const VtermScreen& vt = pty.Screen();

  // Frame and column lines of both panels on every file row (0-based 3 to
  // 18), the heading row and the separator below.
  auto linesHold = [&](std::string& why) {
    for (int row = 2; row <= separatorRow; ++row) {
      for (const auto& [base, last] :
           {std::pair{0, rightBase - 1}, {rightBase, options.cols - 1}}) {
        const bool separator = row == separatorRow;
        const int line = base + 1 + nameCells;
        const struct {
          int col;
          uint8_t ch;
        } lines[] = {{base, separator ? uint8_t{0xC7} : uint8_t{0xBA}},
                     {line, separator ? uint8_t{0xC1} : uint8_t{0xB3}},
                     {line + 10, separator ? uint8_t{0xC1} : uint8_t{0xB3}},
                     {line + 19, separator ? uint8_t{0xC1} : uint8_t{0xB3}},
                     {last, separator ? uint8_t{0xB6} : uint8_t{0xBA}}};
        for (const auto& l : lines) {
          if (vt.CellAt(row, l.col).ch != l.ch) {
            why = "row " + std::to_string(row) + " col " + std::to_string(l.col);
            return false;
          }
        }
      }
    }
    return true;
  };

  // What the name column shows on each page, left panel.
  std::map<std::string, int> shown;
  std::string previousTop;
  const int fileRows = separatorRow - 3;
  const int pages = (static_cast<int>(names.size()) + 1 + fileRows - 1) / fileRows;
  for (int page = 0; page < pages; ++page) {
    SCOPED_TRACE(page);
    std::string why;
    ASSERT_TRUE(pty.WaitUntil(
        [&] {
          return vt.Utf8Text(3, 1, nameCells) != previousTop && linesHold(why) &&
                 (page > 0 ||
                  vt.Utf8Text(3, rightBase + 1, nameCells) == vt.Utf8Text(3, 1, nameCells));
        },
        kTimeoutMs))
        << why << "\n"
        << vt.Dump();
    previousTop = vt.Utf8Text(3, 1, nameCells);
    for (int row = 3; row < separatorRow; ++row) {
      shown[TrimEnd(vt.Utf8Text(row, 1, nameCells))] = row;
    }
    pty.Write(kPtyPgDn);
  }
  struct Expected {
    const char* label;
    std::string text;  // the name column, trailing blanks trimmed
  } expected[] = {
      {"cyrillic", "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"},
      {"cjk", "\u65e5\u672c\u8a9e.txt"},
      // 14 cells: cut before the seventh in 13, whole in a wider column.
      {"seven-cjk", wide ? "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5"
                         : "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e"},
      {"hangul", "\ud55c\uad6d\uc5b4"},
      {"decomposed-latin", "e\u0301cole.txt"},
      {"emoji", "\U0001F600.txt"},
      {"flag", "\U0001F1EF\U0001F1F5"},
      {"bidi-override",
       wide ? "evil\u2302E2\u230280\u2302AEtxt.exe" : "evil\u2302E2\u230280\u2302AE"},
      {"c1-csi", "\u2302C2\u23029B31m"},
      {"invalid-latin1", "caf\u2302E9.txt"},
  };
  for (const Expected& e : expected) {
    EXPECT_TRUE(shown.count(e.text)) << e.label << " not shown as " << e.text;
  }

  // Every byte written is UTF-8, and none of it a C1 control or a
  // bidirectional control.
  EXPECT_EQ(UnsafeTerminalOutput(pty.Output()), "");
}

// The whole width on the real program: at 200 and at 201 columns (where
// the right panel is a column wider) both frames reach the last column, a
// name as wide as the name column shows whole, the column lines stand
// where the name column ends, a click on a right-panel row puts the bar
// there, and the right panel's selection summary and quick-search window
// stand in that panel.
struct WidePty : PanelsPty, ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Widths, WidePty, ::testing::Values(200, 201));

TEST_P(WidePty, PanelsShareTheWidth) {
  options.rows = 50;
  options.cols = GetParam();
  // 0-based: the right panel's first column; each panel's name column.
  const int rightBase = options.cols / 2;
  const int leftName = rightBase - 27;
  const int rightName = options.cols - rightBase - 27;
  auto nameOf = [](char first, int n) {
    return first + std::string(static_cast<size_t>(n - 6), '_') + "z.txt";
  };
  const std::string leftLong = nameOf('a', leftName);
  const std::string rightLong = nameOf('r', rightName);
  WriteHostFile(C() + "/work/" + leftLong, "x");
  WriteHostFile(C() + "/" + rightLong, "xyz");
  Start();
  const VtermScreen& vt = pty.Screen();
  const int separatorRow = options.rows - 5;
  const int footRow = options.rows - 3;

  struct Panel {
    int base, last, name;
  };
  for (const Panel& p :
       {Panel{0, rightBase - 1, leftName}, Panel{rightBase, options.cols - 1, rightName}}) {
    SCOPED_TRACE(p.base);
    EXPECT_EQ(vt.CellAt(1, p.base).ch, 0xC9);
    EXPECT_EQ(vt.CellAt(1, p.last).ch, 0xBB);
    EXPECT_EQ(vt.CellAt(footRow, p.base).ch, 0xC8);
    EXPECT_EQ(vt.CellAt(footRow, p.last).ch, 0xBC);
    EXPECT_EQ(vt.CellAt(separatorRow, p.last).ch, 0xB6);
    const int line = p.base + 1 + p.name;
    for (int offset : {0, 10, 19}) {
      EXPECT_EQ(vt.CellAt(1, line + offset).ch, 0xD1);
      EXPECT_EQ(vt.CellAt(separatorRow, line + offset).ch, 0xC1);
      for (int row = 2; row < separatorRow; ++row) {
        ASSERT_EQ(vt.CellAt(row, line + offset).ch, 0xB3) << "row " << row << "\n" << vt.Dump();
      }
    }
  }
  EXPECT_EQ(vt.CellAt(1, options.cols - 1).ch, 0xBB);
  // "..", "sub", then the long name, whole, and its column line.
  EXPECT_EQ(vt.Text(5, 1, leftName + 1), leftLong + "\xB3") << vt.Dump();

  // A click on the right panel's third row, near its right end.
  ASSERT_TRUE(WaitRow(1, rightBase + 1, "\xCD"));
  int rightRow = -1;
  for (int row = 3; row < separatorRow && rightRow < 0; ++row) {
    if (vt.Text(row, rightBase + 1, rightName) == rightLong) rightRow = row;
  }
  ASSERT_GT(rightRow, 3) << vt.Dump();
  EXPECT_EQ(vt.Text(rightRow, rightBase + 1, rightName + 1), rightLong + "\xB3");
  Click(rightRow + 1, options.cols - 1);
  ASSERT_TRUE(pty.WaitUntil(
      [&] {
        return vt.CellAt(rightRow, rightBase + 1).bg == 3 &&
               vt.CellAt(rightRow, options.cols - 2).bg == 3;
      },
      kTimeoutMs))
      << vt.Dump();
  EXPECT_NE(vt.CellAt(5, 1).bg, 3);  // the left panel's bar is gone
  ASSERT_TRUE(WaitRow(options.rows - 2, 0, "C:\\>")) << vt.Dump();

  // Ins: the summary centred in the right panel.
  pty.Write(kPtyIns);
  const std::string summary = "3 bytes in 1 selected file";
  const int width = options.cols - rightBase;
  const int col = rightBase + width / 2 - static_cast<int>(summary.size()) / 2;
  ASSERT_TRUE(WaitRow(options.rows - 4, col, summary)) << vt.Dump();
  EXPECT_EQ(vt.CellAt(options.rows - 4, col).fg, 14);
  EXPECT_EQ(vt.CellAt(options.rows - 4, options.cols - 1).ch, 0xBA);

  // Alt+W (Esc before the letter): the window stands at the right panel's
  // left and the bar goes to "work".
  pty.Write(kPtyEsc + "w");
  ASSERT_TRUE(pty.WaitForText("QuickSearch", kTimeoutMs)) << vt.Dump();
  EXPECT_EQ(vt.CellAt(options.rows - 5, rightBase + 4).ch, 0xC9) << vt.Dump();
  EXPECT_EQ(vt.CellAt(options.rows - 3, rightBase + 32).ch, 0xBC) << vt.Dump();
  EXPECT_EQ(vt.Text(options.rows - 4, rightBase + 6, 1), "W");
  pty.Write(kPtyEsc);
  ASSERT_TRUE(pty.WaitUntil([&] { return !vt.Contains("QuickSearch"); }, kTimeoutMs)) << vt.Dump();
  // The summary stays; the bar stands on "work".
  EXPECT_EQ(vt.Text(options.rows - 4, col, static_cast<int>(summary.size())), summary);
  int barRow = -1;
  for (int row = 3; row < separatorRow; ++row) {
    if (vt.CellAt(row, options.cols - 2).bg == 3) barRow = row;
  }
  ASSERT_GT(barRow, 0) << vt.Dump();
  EXPECT_EQ(TrimEnd(vt.Text(barRow, rightBase + 1, rightName)), "work");
}

}  // namespace
}  // namespace pdk
