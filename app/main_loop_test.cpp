#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "lib/trim.h"
#include "platform/key_names.h"
#include "testsupport/status_line.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 shows C:\long (61 entries with ".."), panel 2 shows C:\.
struct LoopFixture : ::testing::Test {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};

  void SetUp() override {
    t.MakeFile("c/long/sub/inner", 1);
    t.OpenLongAndRoot(60);
  }
  PanelState& P() { return t.st.Active(); }
  // One key through one turn of the loop.
  void Press(uint8_t ch, uint8_t scan, uint16_t shift = 0) {
    t.con.PushKey(ch, scan, shift);
    MainLoopTurn(t.sh);
  }
  void Click(int row, int col) {
    t.con.PushClick(row, col);
    MainLoopTurn(t.sh);  // the press
    MainLoopTurn(t.sh);  // the release
  }
  std::string Row(int row) { return t.con.Text(row, 1, 80); }
  std::string NameAt(int row) { return t.con.Text(row, 2 + (t.st.ActivePanel - 1) * 40, 13); }
  uint8_t BarAttr() const { return MakeAttr(t.st.SCBAFG, t.st.SCBABG); }
};

TEST_F(LoopFixture, CursorKeysScrollAndPage) {
  ASSERT_EQ(P().entryCount(), 62);
  struct Step {
    const char* what;
    uint8_t scan;
    int times;
    int cursor, top, row;
  } steps[] = {
      {"down to the last file row", kScanDown, 16, 17, 1, 20},
      {"down scrolls by one", kScanDown, 1, 18, 2, 20},
      {"up to the first row", kScanUp, 16, 2, 2, 4},
      {"up scrolls back", kScanUp, 1, 1, 1, 4},
      {"up at the first entry does nothing", kScanUp, 1, 1, 1, 4},
      {"page down", kScanPgDn, 1, 18, 18, 4},
      {"page down twice more reaches the end page", kScanPgDn, 2, 46, 46, 4},
      {"page down on the end page goes to the last", kScanPgDn, 1, 62, 46, 20},
      {"page up", kScanPgUp, 1, 29, 29, 4},
      {"home", kScanHome, 1, 1, 1, 4},
      {"end", kScanEnd, 1, 62, 46, 20},
      {"page up twice reaches the top", kScanPgUp, 3, 1, 1, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (int i = 0; i < s.times; ++i) Press(0, s.scan);
    EXPECT_EQ(P().cursor, s.cursor);
    EXPECT_EQ(P().topIndex, s.top);
    EXPECT_EQ(P().cursorRow, s.row);
    // The screen agrees: the bar's row shows the cursor's entry in the bar
    // colours, the first file row the top entry, the status line the name.
    EXPECT_EQ(TrimEnd(NameAt(s.row)), P().Entry(s.cursor).name);
    EXPECT_EQ(t.con.Attr(s.row, 2), BarAttr());
    EXPECT_EQ(TrimEnd(NameAt(4)), P().Entry(s.top).name);
    EXPECT_EQ(StatusNamePart(t.con.Text(22, 2, 38)), P().Entry(s.cursor).name);
  }
  // Only one row ever carries the bar.
  int bars = 0;
  for (int r = 4; r <= 20; ++r) bars += t.con.Attr(r, 2) == BarAttr();
  EXPECT_EQ(bars, 1);
}

TEST_F(LoopFixture, KeypadDigitsDoNotMove) {
  Press('2', kScanDown);
  Press('3', kScanPgDn);
  Press('1', kScanEnd);
  EXPECT_EQ(P().cursor, 1);
  Press(kCharExtended, kScanDown);  // the grey arrow key
  EXPECT_EQ(P().cursor, 2);
}

TEST_F(LoopFixture, InsSelectsFilesOnly) {
  // ".." and "sub" are directories: nothing selected, the bar stays.
  Press(0, kScanIns);
  EXPECT_EQ(P().cursor, 1);
  EXPECT_EQ(P().selectedCount, 0);
  Press(0, kScanDown);
  Press(0, kScanIns);
  EXPECT_EQ(P().cursor, 2);
  EXPECT_EQ(P().selectedCount, 0);
  Press(0, kScanDown);
  Press(0, kScanIns);  // f00.txt
  EXPECT_EQ(P().cursor, 4);
  EXPECT_EQ(P().selectedCount, 1);
  EXPECT_EQ(P().Entry(3).selected, 1);
  Press(0, kScanEnd);
  Press(0, kScanIns);
  EXPECT_EQ(P().cursor, 62);
  EXPECT_EQ(P().selectedCount, 2);
  EXPECT_EQ(P().selectedBytes, 59);
  Press(0, kScanIns);  // again: unselected, still on the last entry
  EXPECT_EQ(P().selectedCount, 1);
  EXPECT_EQ(P().cursor, 62);
}

TEST_F(LoopFixture, TabSwitchesAndCtrlUSwapsPictureAndState) {
  const uint8_t title = MakeAttr(t.st.STROFG, t.st.STROBG);
  EXPECT_EQ(t.con.Attr(2, 17), title);
  Press(kCharTab, kScanTab);
  EXPECT_EQ(t.st.ActivePanel, 2);
  EXPECT_EQ(t.st.HomePanel, 2);
  EXPECT_NE(t.con.Attr(2, 17), title);
  EXPECT_EQ(t.con.Attr(2, 58), title);
  EXPECT_EQ(t.con.Attr(4, 42), BarAttr());
  EXPECT_NE(t.con.Attr(4, 2), BarAttr());
  EXPECT_EQ(t.con.Text(24, 1, 4), "C:\\>");

  std::vector<std::string> before;
  for (int r = 1; r <= 25; ++r) before.push_back(Row(r));
  Press(kCharCtrlU, kScanU, kShiftCtrl);
  EXPECT_EQ(t.st.ActivePanel, 1);
  EXPECT_EQ(t.st.Active().path, "C:\\");
  EXPECT_EQ(t.st.Panel(2).path, "C:\\long");
  for (int r = 2; r <= 23; ++r) {
    EXPECT_EQ(Row(r), before[r - 1].substr(40) + before[r - 1].substr(0, 40)) << "row " << r;
  }
  EXPECT_EQ(Row(1), before[0]);
  EXPECT_EQ(Row(24), before[23]);
  Press(kCharCtrlU, kScanU, kShiftCtrl);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), before[r - 1]) << "row " << r;
}

TEST_F(LoopFixture, APasteArrivesWholeAndSwitchingPanelsKeepsTheLine) {
  const std::string text = "rm -rf /long/path/" + std::string(90, 'p') + "/build_cache";
  t.con.PushPaste(text);
  MainLoopTurn(t.sh);  // one key read: the whole paste comes with it
  EXPECT_EQ(t.st.CommandLine, text);
  Press(kCharTab, kScanTab);  // Tab: the other panel's prompt "C:\>"
  ASSERT_EQ(t.st.ActivePanel, 2);
  EXPECT_EQ(t.st.CommandLine, text);
  EXPECT_EQ(t.st.CommandColumn, 80);
  EXPECT_EQ(Row(24), "C:\\>" + text.substr(text.size() - 75) + " ");
  EXPECT_EQ(t.con.beeps, 0);
}

TEST_F(LoopFixture, CtrlLTurnsTheOtherPanelIntoTheInfoPanelAndBack) {
  Press(kCharCtrlL, kScanL, kShiftCtrl);
  EXPECT_EQ(t.st.Panel(2).mode, PanelMode::kInfo);
  EXPECT_EQ(t.con.Text(2, 58, 6), " Info ");
  // Tab does not go into an information panel.
  Press(kCharTab, kScanTab);
  EXPECT_EQ(t.st.ActivePanel, 1);
  Press(kCharCtrlL, kScanL, kShiftCtrl);
  EXPECT_EQ(t.st.Panel(2).mode, PanelMode::kList);
  EXPECT_EQ(t.con.Text(3, 46, 4), "Name");
  EXPECT_EQ(TrimEnd(t.con.Text(4, 42, 13)), t.st.Panel(2).Entry(1).name);
}

TEST_F(LoopFixture, SortKeysAndDescendingOrder) {
  Press(kCharNone, ScanCtrlF(4));  // Ctrl+F4: by size
  EXPECT_EQ(P().sortMode, SortMode::kSize);
  EXPECT_EQ(P().Entry(3).fileName, "f00.txt");
  EXPECT_EQ(P().Entry(62).fileName, "f59.txt");
  Press(kCharCtrlG, kScanG, kShiftCtrl);  // Ctrl+G, effective at the next reading
  EXPECT_TRUE(t.st.SortDescending);
  EXPECT_EQ(P().Entry(3).fileName, "f00.txt");
  Press(kCharCtrlR, kScanR, kShiftCtrl);  // Ctrl+R
  EXPECT_EQ(P().Entry(1).fileName, "..");
  EXPECT_EQ(P().Entry(2).fileName, "sub");
  EXPECT_EQ(P().Entry(3).fileName, "f59.txt");
  EXPECT_EQ(TrimEnd(NameAt(6)), "f59.txt");
  Press(kCharNone, ScanCtrlF(5));  // Ctrl+F5: the directory's own order again
  EXPECT_EQ(P().sortMode, SortMode::kUnsorted);
  EXPECT_EQ(P().Entry(1).fileName, "..");
}

TEST_F(LoopFixture, RootAndParentKeys) {
  Press(kCharNone, kScanCtrlPgUp);  // Ctrl+PgUp: up, the bar on the directory left
  EXPECT_EQ(P().path, "C:\\");
  EXPECT_EQ(P().Entry(P().cursor).fileName, "long");
  Press(kCharNone, kScanCtrlPgUp);  // at the root nothing happens
  EXPECT_EQ(P().path, "C:\\");
  t.sys.DosChDir("C:\\long\\sub");
  ReReadActivePanel(t.sh);
  EXPECT_EQ(P().path, "C:\\long\\sub");
  Press(kCharNone, ScanAltF(5));  // Alt+F5: root
  EXPECT_EQ(P().path, "C:\\");
  EXPECT_EQ(P().cursor, 1);
}

TEST_F(LoopFixture, ClicksMoveTheBarSwitchPanelsAndSelect) {
  Click(8, 10);
  EXPECT_EQ(P().cursor, 5);
  EXPECT_EQ(t.con.Attr(8, 2), BarAttr());
  // A click below the other panel's list does nothing; one on its entry
  // switches to it.
  Click(8, 50);
  EXPECT_EQ(t.st.ActivePanel, 1);
  Click(4, 50);
  EXPECT_EQ(t.st.ActivePanel, 2);
  EXPECT_EQ(P().cursor, 1);
  t.clock.Advance(1000);
  Click(9, 5);
  EXPECT_EQ(t.st.ActivePanel, 1);
  EXPECT_EQ(P().cursor, 6);
  // Right click selects a file, never a directory.
  t.con.PushMouse(kMouButton2, 7, 10);
  MainLoopTurn(t.sh);
  EXPECT_EQ(P().cursor, 4);
  EXPECT_EQ(P().Entry(4).selected, 1);
  t.con.PushMouse(kMouButton2, 5, 10);
  MainLoopTurn(t.sh);
  EXPECT_EQ(P().cursor, 2);
  EXPECT_EQ(P().Entry(2).selected, 0);
  // The frame rows below the list scroll it.
  Click(21, 10);
  EXPECT_EQ(P().cursor, 3);
}

TEST_F(LoopFixture, WheelScrollsThePanelUnderThePointer) {
  auto wheel = [&](uint16_t notch, int row, int col) {
    t.con.PushMouse(notch, row, col);
    MainLoopTurn(t.sh);
  };
  Press(0, kScanDown);  // the bar on row 5
  wheel(kMouWheelDown, 10, 10);
  EXPECT_EQ(P().topIndex, 4);
  EXPECT_EQ(P().cursor, 5);
  EXPECT_EQ(P().cursorRow, 5);
  EXPECT_EQ(TrimEnd(NameAt(4)), P().Entry(4).name);
  EXPECT_EQ(t.con.Attr(5, 2), BarAttr());
  EXPECT_EQ(StatusNamePart(t.con.Text(22, 2, 38)), TrimEnd(P().Entry(5).name));
  wheel(kMouWheelUp, 10, 10);
  wheel(kMouWheelUp, 10, 10);  // the view is at the top: only the bar moves
  EXPECT_EQ(P().topIndex, 1);
  EXPECT_EQ(P().cursor, 1);
  EXPECT_EQ(t.con.Attr(4, 2), BarAttr());

  // Over the other panel (on its frame, too) it scrolls that list where it
  // stands; the active panel and its bar stay.
  Press(kCharTab, kScanTab);
  ASSERT_EQ(t.st.ActivePanel, 2);
  wheel(kMouWheelDown, 2, 1);
  EXPECT_EQ(t.st.ActivePanel, 2);
  EXPECT_EQ(t.st.Panel(1).topIndex, 4);
  EXPECT_EQ(TrimEnd(t.con.Text(4, 2, 13)), t.st.Panel(1).Entry(4).name);
  EXPECT_NE(t.con.Attr(4, 2), BarAttr());
  EXPECT_EQ(t.con.Attr(4, 42), BarAttr());
  // Over the menu bar, the prompt or an information panel it does nothing.
  wheel(kMouWheelDown, 1, 10);
  wheel(kMouWheelDown, 24, 10);
  EXPECT_EQ(t.st.Panel(1).topIndex, 4);
  Press(kCharCtrlL, kScanL, kShiftCtrl);
  ASSERT_EQ(t.st.Panel(1).mode, PanelMode::kInfo);
  wheel(kMouWheelDown, 10, 10);
  EXPECT_EQ(t.st.Panel(1).topIndex, 4);
}

TEST_F(LoopFixture, TooSmallTerminalTakesOnlyTheQuitKeysAndQuitsWithoutAsking) {
  t.con.PushText("x");
  MainLoopTurn(t.sh);
  ASSERT_EQ(t.st.CommandLine, "x");
  t.con.SetTooSmall(true);
  t.con.PushKey(0, kScanDown);
  t.con.PushText("ls");
  t.con.PushClick(8, 10);
  for (int i = 0; i < 4; ++i) MainLoopTurn(t.sh);
  EXPECT_EQ(P().cursor, 1);
  EXPECT_EQ(t.st.CommandLine, "x");
  Press(kCharEsc, kScanEsc);  // Esc acts as always: it empties the command line
  EXPECT_TRUE(t.st.CommandLine.empty());
  EXPECT_FALSE(t.st.ExitRequested);
  // The question could not be seen, so none is asked (the idle console
  // would fail the test if it waited for an answer).
  Press(kCharNone, kScanF10);  // F10
  EXPECT_TRUE(t.st.ExitRequested);
}

TEST_F(LoopFixture, DoubleClickIsEnter) {
  t.clock.Advance(1000);
  t.con.PushMouse(kMouButton1, 5, 10);  // "sub"
  t.con.PushMouse(0, 5, 10);
  MainLoopTurn(t.sh);
  MainLoopTurn(t.sh);
  t.clock.Advance(100);
  t.con.PushMouse(kMouButton1, 5, 10);
  MainLoopTurn(t.sh);
  EXPECT_EQ(P().path, "C:\\long\\sub");
}

TEST_F(LoopFixture, SlowSecondPressIsNoDoubleClick) {
  Click(5, 10);
  t.clock.Advance(400);
  Click(5, 10);
  EXPECT_EQ(P().path, "C:\\long");
  EXPECT_EQ(P().cursor, 2);
}

TEST_F(LoopFixture, KeyBarsFollowLiveModifiers) {
  const std::string normal = Row(25);
  t.con.PushShift(kShiftAlt);  // without a live source nothing changes
  MainLoopTurn(t.sh);
  EXPECT_EQ(Row(25), normal);
  t.con.PushShift(0);
  MainLoopTurn(t.sh);

  t.con.SetLiveShift(true);
  t.con.PushShift(kShiftAlt);
  MainLoopTurn(t.sh);
  EXPECT_EQ(t.con.Text(25, 1, 12), "1Left   2Rig");
  EXPECT_TRUE(t.st.AltBarShown);
  t.con.PushShift(kShiftAlt | kShiftCtrl);
  MainLoopTurn(t.sh);
  EXPECT_EQ(t.con.Text(25, 1, 12), "1Name   2Ext");
  t.con.PushShift(0);
  MainLoopTurn(t.sh);
  EXPECT_EQ(Row(25), normal);
  EXPECT_FALSE(t.st.AltBarShown);
  EXPECT_FALSE(t.st.CtrlBarShown);
  // A click on "1Left" while the Alt bar shows gives Alt+F1 (drive window).
  t.con.PushShift(kShiftAlt);
  MainLoopTurn(t.sh);
  bool sawWindow = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    // The one-drive window is too narrow for its title: look for the letter.
    if (con.Dump().find("\xB3  C  \xB3") != std::string::npos && !sawWindow) {
      sawWindow = true;
      con.PushKey(kCharEsc, kScanEsc);
    }
  });
  t.con.PushClick(25, 3);
  MainLoopTurn(t.sh);
  EXPECT_TRUE(sawWindow);
}

TEST_F(LoopFixture, ClockWaitAndResize) {
  // Idle, the loop sleeps until the next minute rather than ticking.
  EXPECT_GE(MainLoopWaitMs(t.sh), 1000);
  t.clock.SetTimeOfDay(12, 0, 59);
  EXPECT_LE(MainLoopWaitMs(t.sh), 1000);
  t.clock.SetTimeOfDay(13, 7, 30);
  MainLoopTurn(t.sh);
  const DateTime now = t.clock.DosGetDateTime();
  char shown[8];
  std::snprintf(shown, sizeof shown, "%02d:%02d", now.hours, now.minutes);
  EXPECT_EQ(t.con.Text(1, 76, 5), shown);
  EXPECT_NE(t.con.Text(1, 76, 5), "12:00");

  Press(0, kScanEnd);
  ASSERT_EQ(P().cursorRow, 20);
  t.con.Resize(40, 80);
  MainLoopTurn(t.sh);
  EXPECT_EQ(t.st.ScreenRows, 40);
  EXPECT_EQ(t.con.Text(40, 1, 5), "1Help");
  EXPECT_EQ(t.con.Char(38, 1), 0xC8);
  EXPECT_EQ(t.con.Text(39, 1, 9), "C:\\long> ");
  EXPECT_EQ(P().cursor, 62);
  EXPECT_EQ(P().cursorRow, 35);
  EXPECT_EQ(t.con.Attr(35, 2), BarAttr());
  t.con.Resize(25, 80);
  MainLoopTurn(t.sh);
  EXPECT_EQ(P().cursorRow, 20);
  EXPECT_EQ(TrimEnd(NameAt(20)), P().Entry(62).name);
}

TEST_F(LoopFixture, CtrlOShowsTheUserScreenUntilAKey) {
  bool shown = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (con.userScreenShown && !shown) {
      shown = true;
      con.PushKey('x', kScanX);
    }
  });
  Press(kCharCtrlO, kScanO, kShiftCtrl);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(t.con.userScreenShown);
  EXPECT_TRUE(t.st.CommandLine.empty());
}

TEST_F(LoopFixture, F10AsksToQuitAndNoKeepsTheScreen) {
  // The clock may move on while the question waits; the rest must not.
  auto below = [&] { return t.con.DumpWithAttributes().substr(2 * 81); };
  const std::string before = below();
  bool asked = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (!asked && con.Dump().find("Do you want to quit the Paneldeck?") != std::string::npos) {
      asked = true;
      con.PushKey(kCharEsc, kScanEsc);
    }
  });
  Click(25, 75);  // "10Quit" on the key bar
  EXPECT_TRUE(asked);
  EXPECT_FALSE(t.st.ExitRequested);
  EXPECT_TRUE(below() == before);
}

TEST_F(LoopFixture, ClockAndSizeAreTakenUpBeforeTheLoopWaitsAgain) {
  // A minute boundary and a resize pass while a modal routine has the
  // screen; the loop's next wait must already show both.
  struct Case {
    const char* what;
    uint8_t ch, scan;
    uint16_t shift;
    std::string_view showing;
    uint8_t closeCh, closeScan;
  } cases[] = {
      {"the quit question", kCharNone, kScanF10, 0, "Do you want to quit the Paneldeck?", kCharEsc,
       kScanEsc},
      {"the user screen", kCharCtrlO, kScanO, kShiftCtrl, "", 'x', kScanX},
  };
  int rows = 25;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.clock.SetTimeOfDay(12, 0, 30);
    DrawClock(t.sh);
    ASSERT_EQ(t.con.Text(1, 76, 5), "12:00");
    rows = rows == 25 ? 30 : 25;
    bool done = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      const bool open =
          c.showing.empty() ? con.userScreenShown : con.Dump().find(c.showing) != std::string::npos;
      if (done || !open) return;
      done = true;
      t.clock.Advance(61 * 1000);
      con.Resize(rows, 80);
      con.PushKey(c.closeCh, c.closeScan);
    });
    Press(c.ch, c.scan, c.shift);
    ASSERT_TRUE(done);
    std::string clock, keyBar;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (!clock.empty()) return;
      clock = con.Text(1, 76, 5);
      keyBar = con.Text(rows, 1, 5);
    });
    MainLoopTurn(t.sh);
    EXPECT_EQ(clock, "12:01");
    EXPECT_EQ(keyBar, "1Help");
    EXPECT_EQ(t.st.ScreenRows, rows);
  }
}

}  // namespace
}  // namespace pdk
