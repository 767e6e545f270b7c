// The windows laid out for an 80-column screen, drawn in a wider one: each
// lies on the 80 columns centred in it, cell for cell as on an 80-column
// screen, and a click on one of its buttons hits at the column it is drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "core/drive_select.h"
#include "core/windows.h"
#include "fileops/copy_dialog.h"
#include "fileops/delete_command.h"
#include "fileops/select_group.h"
#include "menus/attributes_dialog.h"
#include "menus/video_mode.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"
#include "tools/find_file.h"
#include "tools/help_viewer.h"
#include "tools/history_list.h"
#include "tools/tree_window.h"

namespace pdk {
namespace {

struct WindowCase {
  const char* what;
  int top, left, bottom, right;  // the frame, on an 80-column screen
  // The routine that opens the window; what it returns (or leaves behind)
  // once the input has closed it.
  std::function<int(TestShell&)> run;
  int clickRow = 0, clickCol = 0;  // 0: Esc closes the window instead
  int want = 0;
};

// The window's cells, text and colours, from `shift` columns right.
std::string WindowCells(const HeadlessConsole& con, const WindowCase& c, int shift) {
  std::string cells;
  for (int row = c.top; row <= c.bottom; ++row) {
    cells += con.Text(row, c.left + shift, c.right - c.left + 1) + "|";
    for (int col = c.left; col <= c.right; ++col)
      cells += std::to_string(con.Attr(row, col + shift)) + ",";
    cells += "\n";
  }
  return cells;
}

const std::vector<WindowCase>& Cases() {
  static const std::vector<WindowCase> cases = {
      {"a message", 11, 20, 13, 60,
       [](TestShell& t) {
         ShowMessage(t.sh, "The message of a wide screen");
         return 0;
       },
       12, 40, 0},
      {"the delete question, Yes clicked", 10, 10, 14, 70,
       [](TestShell& t) {
         CursorTo(t, "victim.txt");
         DeleteCommand(t.sh);
         return std::filesystem::exists(t.box.Path("c/victim.txt")) ? 1 : 0;
       },
       13, 37, 0},
      {"the delete question, No clicked", 10, 10, 14, 70,
       [](TestShell& t) {
         CursorTo(t, "victim.txt");
         DeleteCommand(t.sh);
         return std::filesystem::exists(t.box.Path("c/victim.txt")) ? 1 : 0;
       },
       13, 42, 1},
      {"the copy dialog", 10, 5, 13, 75,
       [](TestShell& t) {
         CursorTo(t, "victim.txt");
         return CopyMoveDialog(t.sh, CopyMode::kCopy);
       },
       0, 0, kNothingDone},
      {"the drive window, D clicked", 10, 15, 12, 25,
       [](TestShell& t) {
         SelectDrive(t.sh);
         return t.st.Active().drive;
       },
       11, 22, 4},
      {"the video-mode list, 30 rows clicked", 8, 34, 16, 46,
       [](TestShell& t) {
         SelectVideoMode(t.sh, 0);
         return t.st.ScreenRows;
       },
       11, 40, 30},
      {"help", 1, 5, 24, 75,
       [](TestShell& t) {
         ShowHelp(t.sh, "Main");
         return 0;
       },
       5, 20, 0},
      {"the attributes dialog, Cancel clicked", 2, 10, 12, 55,
       [](TestShell& t) {
         CursorTo(t, "victim.txt");
         return AttributesDialog(t.sh);
       },
       11, 25, kAttributesNone},
      {"select group", 10, 29, 13, 50, [](TestShell& t) { return SelectGroup(t.sh, true); }, 0, 0,
       kNothingDone},
      {"find file", 2, 5, 24, 75, [](TestShell& t) { return FindFile(t.sh); }, 0, 0, kNothingDone},
      {"the tree", 2, 7, 23, 73,
       [](TestShell& t) { return static_cast<int>(ChooseDirectory(t.sh).size()); }, 0, 0, 0},
      {"the history, the third entry clicked", 10, 20, 14, 60,
       [](TestShell& t) {
         for (const char* line : {"one", "two", "three"}) t.st.History[t.st.HistoryCount++] = line;
         return HistoryList(t.sh, t.st.HistoryCount, t.st.History);
       },
       13, 40, 3},
  };
  return cases;
}

TEST(CentredWindows, EveryWindowLiesOnTheCentredColumnsAndTakesItsClicksThere) {
  for (const WindowCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::map<int, std::string> seen;
    for (int cols : {80, 120, 201}) {
      SCOPED_TRACE(cols);
      TestShell t({.drives = "C=c,D=d",
                   .dirs = {"c", "d"},
                   .home = "c/home",
                   .cols = cols,
                   .colours = true,
                   .panels = TestPanels::kOnC});
      t.st.ProgramPath = t.sys.ProgramPath();
      t.box.WriteFile("c/home/PANDEK.HLP", "[Main]\r\nF1  help on help\r\n");
      t.MakeFile("c/victim.txt", 10);
      t.OpenPanels();
      const int shift = (cols - 80) / 2;
      bool looked = false;
      t.con.SetIdleHook([&](HeadlessConsole& con) {
        if (looked) return;
        looked = true;
        seen[cols] = WindowCells(con, c, shift);
        // Nothing of the frame is left where an 80-column screen has it.
        if (shift > 0) {
          EXPECT_NE(con.Text(c.top, c.left, 1), con.Text(c.top, c.left + shift, 1));
        }
        if (c.clickRow == 0) {
          con.PushPcKey(PcKey::kEsc);
        } else {
          con.PushClick(c.clickRow, c.clickCol + shift);
        }
      });
      EXPECT_EQ(c.run(t), c.want);
      EXPECT_TRUE(looked);
      // The frame's corner is where the case says, and the origin is back.
      const uint8_t corner = static_cast<uint8_t>(seen[cols][0]);
      EXPECT_TRUE(corner == 0xDA || corner == 0xC9) << static_cast<int>(corner);
      EXPECT_EQ(t.con.OriginColumn(), 0);
    }
    EXPECT_EQ(seen[120], seen[80]);
    EXPECT_EQ(seen[201], seen[80]);
  }
}

// The classic layout at 140 columns: the main screen's targets lie on the
// centred 80 columns, and a click in the margins beside them hits nothing
// (before, one left of them counted as a click on their first column: on
// the key bar, F1).
TEST(ClassicLayout, ClicksHitTheCentredScreenAndNothingBesideIt) {
  TestShell t({.cols = 140, .panels = TestPanels::kOnC});
  t.st.ClassicLayout = true;
  TakeScreenWidth(t.st, 140);
  t.con.SetOriginColumn(MainScreenOrigin(t.st));
  t.OpenLongAndRoot(3);
  const std::string before = t.con.DumpWithAttributes();
  const int cursor = t.st.Active().cursor;
  for (int row : {1, 5, 25}) {
    for (int col : {1, 30, 111, 140}) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      t.con.PushClick(row, col);
      MainLoopTurn(t.sh);
      MainLoopTurn(t.sh);
      EXPECT_EQ(t.con.DumpWithAttributes(), before);
      EXPECT_EQ(t.st.Active().cursor, cursor);
    }
  }
  // "1Help" drawn from column 31: a click on it opens help, centred there.
  bool looked = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (looked) return;
    looked = true;
    EXPECT_EQ(con.Char(1, 35), 0xC9);
    con.PushPcKey(PcKey::kEsc);
  });
  t.con.PushClick(25, 33);
  MainLoopTurn(t.sh);
  EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace pdk
