#include "menus/pull_down_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/main_loop.h"
#include "core/cursor_moves.h"
#include "core/drive_select.h"
#include "lib/colour_names.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 shows C:\long (".." , "sub" and twelve files), panel 2 shows C:\.
struct MenuFixture {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  MenuFixture() { t.OpenLongAndRoot(12); }
  PanelState& P(int panel) { return t.st.Panel(panel); }
  bool Shows(std::string_view text) const { return t.con.Dump().find(text) != std::string::npos; }
  // The row between `from` and `to` whose cell at `col` holds the bar, or 0.
  int BarRow(int from, int to, int col) const {
    for (int row = from; row <= to; ++row) {
      if (t.con.Attr(row, col) == kBlackOnCyan) return row;
    }
    return 0;
  }
};

TEST(PullDownMenus, FilesMenuWindowTitleAndHotLettersAndTheScreenAfter) {
  MenuFixture f;
  const std::string before = f.t.con.DumpWithAttributes();
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    // The title stands out on the bar, with a blank either side.
    EXPECT_EQ(c.Attr(1, 12), 0x07);
    EXPECT_EQ(c.Attr(1, 18), 0x07);
    EXPECT_NE(c.Attr(1, 19), 0x07);
    EXPECT_EQ(c.Text(2, 10, 22), "\xDA" + std::string(20, '\xC4') + "\xBF");
    EXPECT_EQ(c.Text(3, 12, 18), "Help            F1");
    EXPECT_EQ(c.Text(11, 10, 22), "\xC3" + std::string(20, '\xC4') + "\xB4");
    EXPECT_EQ(c.Text(16, 12, 18), "Permissions   ^X C");
    EXPECT_EQ(c.Text(22, 12, 18), "Restore       ^X R");
    EXPECT_EQ(c.Text(23, 12, 18), "Quit           F10");
    EXPECT_EQ(c.Text(24, 10, 22), "\xC0" + std::string(20, '\xC4') + "\xD9");
    // The bar on the first item; elsewhere the hot letters stand out.
    EXPECT_EQ(c.Attr(3, 12), kBlackOnCyan);
    EXPECT_EQ(c.Attr(3, 29), kBlackOnCyan);
    EXPECT_EQ(c.Attr(4, 12), kYellowOnWhite);
    EXPECT_EQ(c.Attr(4, 13), kBlackOnWhite);
    EXPECT_EQ(c.Attr(15, 12), kBlackOnWhite);  // "UnSelect Group": its N
    EXPECT_EQ(c.Attr(15, 13), kYellowOnWhite);
    c.PushPcKey(PcKey::kEsc);
    c.SetIdleHook(nullptr);
  });
  EXPECT_EQ(FilesMenu(f.t.sh), 0);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

// The bar passes over the separators and comes round at both ends; the
// keypad digits typed with NumLock on do not move it.
TEST(PullDownMenus, FilesMenuArrowsSkipSeparatorsAndWrap) {
  struct Step {
    uint8_t ch;
    uint8_t scan;
    int wantRow;
  };
  std::vector<Step> steps;
  for (int row = 4; row <= 10; ++row) steps.push_back({kCharNone, kScanDown, row});  // to Delete
  const Step rest[] = {
      {kCharNone, kScanDown, 12},  // Delete -> Attributes
      {kCharNone, kScanDown, 14},  // Attributes -> Select Group
      {kCharNone, kScanDown, 15},  // -> UnSelect Group
      {kCharNone, kScanDown, 16},  // UnSelect Group -> Permissions
  };
  steps.insert(steps.end(), std::begin(rest), std::end(rest));
  for (int row = 17; row <= 23; ++row) steps.push_back({kCharNone, kScanDown, row});  // to Quit
  const Step back[] = {
      {kCharNone, kScanDown, 3},  // Quit -> Help
      {kCharNone, kScanUp, 23},   // Help -> Quit
      {'2', kScanDown, 23},       // keypad 2 with NumLock on
      {'8', kScanUp, 23},         // keypad 8
      {kCharNone, kScanUp, 22},
  };
  steps.insert(steps.end(), std::begin(back), std::end(back));
  MenuFixture f;
  size_t next = 0;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (next > 0) {
      SCOPED_TRACE(next);
      const int want = steps[next - 1].wantRow;
      EXPECT_EQ(f.BarRow(3, 23, 12), want);
      // The row the bar left shows its hot letter again.
      if (want != 3) {
        EXPECT_EQ(c.Attr(3, 12), kYellowOnWhite);
      }
    }
    if (next < steps.size()) {
      c.PushKey(steps[next].ch, steps[next].scan);
      ++next;
    } else {
      c.PushPcKey(PcKey::kEnter);
      c.SetIdleHook(nullptr);
    }
  });
  EXPECT_EQ(FilesMenu(f.t.sh), 20);
}

TEST(PullDownMenus, HotLettersInEitherCaseChooseTheirItem) {
  struct Case {
    const char* menu;
    std::function<int(Shell&)> open;
    const char* typed;
    int want;
  };
  auto panel = [](int p) {
    return [p](Shell& sh) {
      int choice = 0;
      return PanelMenu(sh, choice, p);
    };
  };
  const Case cases[] = {
      {"Files", FilesMenu, "n", 13},
      {"Files", FilesMenu, "N", 13},
      {"Files", FilesMenu, "S", 12},
      {"Files", FilesMenu, "u", 2},
      {"Files", FilesMenu, "a", 10},
      {"Files", FilesMenu, "q", 21},
      {"Files", FilesMenu, "zq", 21},  // a letter that is none is ignored
      {"Files", FilesMenu, "p", 14},
      {"Files", FilesMenu, "W", 15},
      {"Files", FilesMenu, "y", 16},
      {"Files", FilesMenu, "k", 17},
      {"Files", FilesMenu, "i", 18},
      {"Files", FilesMenu, "t", 19},
      {"Files", FilesMenu, "o", 20},
      {"Commands", CommandsMenu, "p", 4},
      {"Commands", CommandsMenu, "H", 3},
      {"Options", OptionsMenu, "v", 2},
      {"Left", panel(1), "e", 2},
      {"Right", panel(2), "c", kPanelMenuDrive},
      {"Right", panel(2), "R", kPanelMenuReRead},
      {"Left", panel(1), "i", kPanelMenuInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.typed);
    MenuFixture f;
    f.t.con.PushText(c.typed);
    EXPECT_EQ(c.open(f.t.sh), c.want);
  }
}

TEST(PullDownMenus, SidewaysKeysAndClicksGiveTheCodeOfTheMenuToOpen) {
  struct Case {
    const char* what;
    BarMenu menu;
    std::function<void(HeadlessConsole&)> input;
    int want;
    BarMenu opens;
  };
  auto key = [](PcKey k) { return [k](HeadlessConsole& c) { c.PushPcKey(k); }; };
  auto click = [](int row, int col) {
    return [row, col](HeadlessConsole& c) { c.PushClick(row, col); };
  };
  const Case cases[] = {
      {"Files Left", BarMenu::kFiles, key(PcKey::kLeft), -1, BarMenu::kLeft},
      {"Files Right", BarMenu::kFiles, key(PcKey::kRight), -3, BarMenu::kCommands},
      {"Commands Left", BarMenu::kCommands, key(PcKey::kLeft), -3, BarMenu::kFiles},
      {"Commands Right", BarMenu::kCommands, key(PcKey::kRight), -2, BarMenu::kOptions},
      {"Options Left", BarMenu::kOptions, key(PcKey::kLeft), -3, BarMenu::kCommands},
      {"Options Right", BarMenu::kOptions, key(PcKey::kRight), -4, BarMenu::kRight},
      {"Left Left", BarMenu::kLeft, key(PcKey::kLeft), -6, BarMenu::kRight},
      {"Left Right", BarMenu::kLeft, key(PcKey::kRight), -2, BarMenu::kFiles},
      {"Right Left", BarMenu::kRight, key(PcKey::kLeft), -1, BarMenu::kOptions},
      {"Right Right", BarMenu::kRight, key(PcKey::kRight), -6, BarMenu::kLeft},
      {"keypad 6 is a digit", BarMenu::kFiles,
       [](HeadlessConsole& c) {
         c.PushKey('6', kScanRight);
         c.PushPcKey(PcKey::kEsc);
       },
       0, BarMenu::kNone},
      {"click on Options", BarMenu::kFiles, click(1, 36), -2, BarMenu::kOptions},
      {"click on Right", BarMenu::kCommands, click(1, 45), -4, BarMenu::kRight},
      {"click on Left", BarMenu::kOptions, click(1, 8), -2, BarMenu::kLeft},
      {"click on Commands", BarMenu::kLeft, click(1, 29), -5, BarMenu::kCommands},
      {"click on Right from Left", BarMenu::kLeft, click(1, 49), -6, BarMenu::kRight},
      {"click on its own title", BarMenu::kCommands, click(1, 22), 0, BarMenu::kNone},
      {"click between titles", BarMenu::kFiles, click(1, 10), 0, BarMenu::kNone},
      {"click on the panels", BarMenu::kFiles, click(20, 60), 0, BarMenu::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFixture f;
    c.input(f.t.con);
    int result = 0;
    int choice = 0;
    switch (c.menu) {
      case BarMenu::kFiles:
        result = FilesMenu(f.t.sh);
        break;
      case BarMenu::kCommands:
        result = CommandsMenu(f.t.sh);
        break;
      case BarMenu::kOptions:
        result = OptionsMenu(f.t.sh);
        break;
      default:
        result = PanelMenu(f.t.sh, choice, c.menu == BarMenu::kLeft ? 1 : 2);
        break;
    }
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(MenuOpenedBy(c.menu, result), c.opens);
  }
}

TEST(PullDownMenus, ClicksInsideTheWindowChooseOnlyOnTheirTargets) {
  struct Case {
    const char* what;
    int panel;  // 0: the Files menu
    int row, col;
    int want;
  };
  const Case cases[] = {
      {"Files: View", 0, 5, 12, 3},
      {"Files: Quit at the target's end", 0, 17, 20, 15},
      {"Files: right of the target", 0, 5, 22, 0},
      {"Files: a separator", 0, 11, 15, 0},
      {"Left: Full", 1, 3, 5, kPanelMenuFull},
      {"Right: Info", 2, 4, 59, kPanelMenuInfo},
      {"Right: re-read at its target's end", 2, 13, 56, kPanelMenuReRead},
      {"Right: re-read past it", 2, 13, 57, 0},
      {"Right: change drive far right", 2, 12, 59, kPanelMenuDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFixture f;
    f.t.con.PushClick(c.row, c.col);
    int choice = 0;
    const int result = c.panel == 0 ? FilesMenu(f.t.sh) : PanelMenu(f.t.sh, choice, c.panel);
    EXPECT_EQ(result, c.want);
  }
}

TEST(PullDownMenus, PanelMenuChecksTheSortOrderAndAppliesTheChosenOne) {
  MenuFixture f;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    // The right menu hangs under its title; name order is checked.
    EXPECT_EQ(c.Text(3, 45, 4), "Full");
    EXPECT_EQ(c.Char(6, 43), 0xFB);
    EXPECT_EQ(c.Attr(6, 43), kYellowOnWhite);
    EXPECT_EQ(c.Char(9, 43), ' ');
    c.PushPcKey(PcKey::kS);
    c.SetIdleHook(nullptr);
  });
  const std::string activeDir = f.P(1).path;
  int choice = 0;
  EXPECT_EQ(PanelMenu(f.t.sh, choice, 2), 4);
  EXPECT_EQ(choice, 7);
  EXPECT_EQ(f.P(2).sortMode, SortMode::kSize);
  EXPECT_EQ(f.P(1).sortMode, SortMode::kName);
  EXPECT_EQ(f.t.st.ActivePanel, 1);
  // The other panel got no cursor bar, and the active one's directory is
  // still the current one.
  EXPECT_NE(f.t.con.Attr(f.P(2).cursorRow, 42), MakeAttr(f.t.st.SCBAFG, f.t.st.SCBABG));
  std::string dir;
  f.t.sys.DosQCurDir(0, dir);
  EXPECT_EQ("C:\\" + dir, activeDir);

  // The order the panel has already: nothing changes, the order comes back.
  const std::vector<std::string> names = f.t.FileNames();
  f.P(1).entries[3].selected = 1;
  choice = 0;
  f.t.con.PushText("n");
  EXPECT_EQ(PanelMenu(f.t.sh, choice, 1), 1);
  EXPECT_EQ(f.t.FileNames(), names);
  EXPECT_EQ(f.P(1).entries[3].selected, 1);

  // A choice given on entry applies at once, with no window.
  choice = 3;
  EXPECT_EQ(PanelMenu(f.t.sh, choice, 2), 3);
  EXPECT_EQ(f.P(2).sortMode, SortMode::kDate);
}

TEST(PullDownMenus, FullAndInfoActOnlyOnTheOtherPanel) {
  MenuFixture f;
  // Opens a menu with `open` and types `hot` once its window is up.
  auto choose = [&](const std::function<void()>& open, const char* hot) {
    f.t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (!f.Shows("change drive")) return;
      c.PushText(hot);
      c.SetIdleHook(nullptr);
    });
    open();
    MainLoopTurn(f.t.sh);
  };
  auto clickRight = [&] { f.t.con.PushClick(1, 46); };
  // "Info" in the active panel's menu does nothing.
  choose([&] { f.t.con.PushPcKey(PcKey::kF9); }, "i");
  EXPECT_EQ(f.P(1).mode, PanelMode::kList);
  EXPECT_EQ(f.P(2).mode, PanelMode::kList);
  // In the other panel's menu it shows the information page there, and
  // "Full" brings the list back.
  choose(clickRight, "i");
  EXPECT_EQ(f.P(2).mode, PanelMode::kInfo);
  EXPECT_EQ(f.t.st.MenuPanel, 0);
  choose(clickRight, "f");
  EXPECT_EQ(f.P(2).mode, PanelMode::kList);
  EXPECT_EQ(f.t.con.Text(3, 46, 4), "Name");  // the list's headings again
}

// F9 opens the active panel's menu; Right goes through all five menus and
// round to the first, Left back again.
TEST(PullDownMenus, SidewaysThroughAllMenusFromF9) {
  MenuFixture f;
  // The cell that shows each menu open, and a text of its window.
  struct Open {
    int titleCol;
    const char* text;
    int textCol;
  };
  const Open kLeft{4, "re-read", 5}, kFiles{12, "Delete", 12}, kCommands{21, "Tree", 21},
      kOptions{33, "Video mode", 32}, kRight{44, "re-read", 45};
  const std::vector<std::pair<PcKey, Open>> steps = {
      {PcKey::kRight, kFiles},  {PcKey::kRight, kCommands}, {PcKey::kRight, kOptions},
      {PcKey::kRight, kRight},  {PcKey::kRight, kLeft},     {PcKey::kLeft, kRight},
      {PcKey::kLeft, kOptions}, {PcKey::kLeft, kCommands},  {PcKey::kLeft, kFiles},
      {PcKey::kLeft, kLeft},
  };
  size_t next = 0;
  auto isOpen = [&](const Open& o) {
    const std::string_view text = o.text;
    for (int row = 3; row <= 17; ++row) {
      if (f.t.con.Text(row, o.textCol, static_cast<int>(text.size())) == text) {
        return f.t.con.Attr(1, o.titleCol) == 0x07;
      }
    }
    return false;
  };
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    // The main loop polls the mouse before the F9 row opens the menu.
    if (next == 0 && !isOpen(kLeft)) return;
    SCOPED_TRACE(next);
    EXPECT_TRUE(isOpen(next == 0 ? kLeft : steps[next - 1].second)) << c.Dump();
    if (next < steps.size()) {
      c.PushPcKey(steps[next++].first);
    } else {
      c.PushPcKey(PcKey::kEsc);
      c.SetIdleHook(nullptr);
    }
  });
  const std::string before = f.t.con.DumpWithAttributes();
  f.t.con.PushPcKey(PcKey::kF9);
  MainLoopTurn(f.t.sh);
  EXPECT_EQ(next, steps.size());
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
  EXPECT_EQ(f.t.st.MenuPanel, 0);
}

// Each item that stands for a key produces that key; those whose commands
// are built run them through the command table, reached by the menu's key
// and the item's hot letter.
TEST(PullDownMenus, MenuItemsProduceTheirKeysAndRunTheirCommands) {
  struct Case {
    const char* item;
    BarMenu menu;
    int result;
    PassedKey key;
  };
  const Case keys[] = {
      {"Help", BarMenu::kFiles, 1, {.scan = kScanF1}},
      {"User menu", BarMenu::kFiles, 2, {.scan = kScanF2}},
      {"View", BarMenu::kFiles, 3, {.scan = kScanF3}},
      {"Edit", BarMenu::kFiles, 4, {.scan = kScanF4}},
      {"Copy", BarMenu::kFiles, 5, {.scan = kScanF5}},
      {"Rename or move", BarMenu::kFiles, 6, {.scan = kScanF6}},
      {"Make directory", BarMenu::kFiles, 7, {.scan = kScanF7}},
      {"Delete", BarMenu::kFiles, 8, {.scan = kScanF8}},
      {"Attributes", BarMenu::kFiles, 10, {.ch = kCharCtrlF, .scan = kScanF, .ctrl = true}},
      {"Select Group", BarMenu::kFiles, 12, {.ch = '+', .scan = kScanPadPlus}},
      {"UnSelect Group", BarMenu::kFiles, 13, {.ch = '-', .scan = kScanPadMinus}},
      {"Permissions", BarMenu::kFiles, 14, {.scan = CtrlXScan('c')}},
      {"Owner/group", BarMenu::kFiles, 15, {.scan = CtrlXScan('o')}},
      {"Symbolic link", BarMenu::kFiles, 16, {.scan = CtrlXScan('s')}},
      {"Hard link", BarMenu::kFiles, 17, {.scan = CtrlXScan('l')}},
      {"Dir sizes", BarMenu::kFiles, 18, {.scan = CtrlXScan('d')}},
      {"Trash panel", BarMenu::kFiles, 19, {.scan = CtrlXScan('t')}},
      {"Restore", BarMenu::kFiles, 20, {.scan = CtrlXScan('r')}},
      {"Quit", BarMenu::kFiles, 21, {.scan = kScanF10}},
      {"Tree", BarMenu::kCommands, 1, {.scan = ScanAltF(10)}},
      {"Find file", BarMenu::kCommands, 2, {.scan = ScanAltF(7)}},
      {"History", BarMenu::kCommands, 3, {.scan = ScanAltF(8)}},
      {"Panels on/off", BarMenu::kCommands, 4, {.ch = kCharCtrlO, .scan = kScanO, .ctrl = true}},
      {"Left: change drive", BarMenu::kLeft, kPanelMenuDrive, {.scan = ScanAltF(1)}},
      {"Right: change drive", BarMenu::kRight, kPanelMenuDrive, {.scan = ScanAltF(2)}},
  };
  for (const Case& c : keys) {
    SCOPED_TRACE(c.item);
    const std::optional<PassedKey> got = MenuResultKey(c.menu, c.result);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->ch, c.key.ch);
    EXPECT_EQ(got->scan, c.key.scan);
    EXPECT_EQ(got->ctrl, c.key.ctrl);
  }
  EXPECT_FALSE(MenuResultKey(BarMenu::kOptions, 1).has_value());
  EXPECT_FALSE(MenuResultKey(BarMenu::kLeft, 4).has_value());

  struct Run {
    const char* item;
    uint8_t ch, scan;
    uint16_t shift;
    const char* hot;
    std::function<void(MenuFixture&)> prepare;
    std::function<bool(MenuFixture&)> seen;  // the command's window is up: close it
    std::function<void(MenuFixture&)> close;
    std::function<void(MenuFixture&)> check;
  };
  auto esc = [](MenuFixture& f) { f.t.con.PushPcKey(PcKey::kEsc); };
  auto onF03 = [](MenuFixture& f) {
    for (int i = 1; i <= f.P(1).entryCount(); ++i) {
      if (f.P(1).Entry(i).fileName == "f03.txt") CursorToVisible(f.t.sh, i);
    }
  };
  const Run runs[] = {
      {"View", kCharNone, kScanF11, 0, "v",
       [onF03](MenuFixture& f) {
         f.t.st.ViewerCommand = "less";
         onF03(f);
       },
       [](MenuFixture& f) { return f.Shows("View f03.txt"); }, esc, nullptr},
      {"Edit", kCharNone, kScanF11, 0, "e",
       [onF03](MenuFixture& f) {
         f.t.st.EditorCommand = "touch edited";
         f.t.st.EditKeyInternal = ScanAltF(4);
         onF03(f);
       },
       nullptr, nullptr,
       [](MenuFixture& f) {
         const std::vector<std::string> names = f.t.FileNames();
         EXPECT_NE(std::find(names.begin(), names.end(), "edited"), names.end());
       }},
      {"Quit", kCharNone, kScanF11, 0, "q", nullptr,
       [](MenuFixture& f) { return f.Shows("Do you want to quit the Paneldeck?"); }, esc,
       [](MenuFixture& f) { EXPECT_FALSE(f.t.st.ExitRequested); }},
      {"Panels on/off", kCharNone, kScanF12, 0, "p", nullptr,
       [](MenuFixture& f) { return f.t.con.userScreenShown; },
       [](MenuFixture& f) { f.t.con.PushText(" "); },
       [](MenuFixture& f) { EXPECT_FALSE(f.t.con.userScreenShown); }},
      {"Video mode", kCharCtrlS, kScanS, kShiftCtrl, "v", nullptr,
       [](MenuFixture& f) { return f.Shows("80 x 43"); }, esc, nullptr},
      {"change drive", kCharNone, kScanF9, 0, "c", nullptr,
       [](MenuFixture& f) { return f.Shows("\xB3  C  \xB3"); }, esc, nullptr},
      {"re-read", kCharNone, kScanF9, 0, "r",
       [](MenuFixture& f) { f.t.MakeFile("c/long/new.txt", 1); }, nullptr, nullptr,
       [](MenuFixture& f) { EXPECT_EQ(f.P(1).entryCount(), 15); }},
      {"Extension", kCharNone, kScanF9, 0, "e", nullptr, nullptr, nullptr,
       [](MenuFixture& f) {
         EXPECT_EQ(f.P(1).sortMode, SortMode::kExtension);
         EXPECT_EQ(f.t.con.Attr(f.P(1).cursorRow, 2), MakeAttr(f.t.st.SCBAFG, f.t.st.SCBABG));
       }},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.item);
    MenuFixture f;
    if (r.prepare) r.prepare(f);
    bool saw = false;
    // An item without a window to close runs with no hook: a window it
    // opened would wait for a key and fail the test.
    if (r.seen) {
      f.t.con.SetIdleHook([&](HeadlessConsole&) {
        if (saw || !r.seen(f)) return;
        saw = true;
        r.close(f);
      });
    }
    f.t.con.PushKey(r.ch, r.scan, r.shift);
    f.t.con.PushText(r.hot);
    MainLoopTurn(f.t.sh);
    if (r.seen) {
      EXPECT_TRUE(saw);
    }
    if (r.check) r.check(f);
    EXPECT_EQ(f.t.st.KeyScan, 0);
  }
}

TEST(PullDownMenus, ConfigurationWithoutAnEditorSaysSoAndChangesNothing) {
  MenuFixture f;
  f.t.st.EditorCommand = "  ";
  const int mainFg = f.t.st.MAINFG;
  const std::string before = f.t.con.DumpWithAttributes();
  bool saw = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (saw || !f.Shows(std::string(kNoEditorText))) return;
    saw = true;
    EXPECT_TRUE(f.Shows("Attention"));
    c.PushPcKey(PcKey::kEnter);
  });
  f.t.con.PushKey(kCharCtrlS, kScanS, kShiftCtrl);
  f.t.con.PushText("c");
  MainLoopTurn(f.t.sh);
  EXPECT_TRUE(saw);
  EXPECT_EQ(f.t.st.MAINFG, mainFg);
  EXPECT_FALSE(f.t.st.ExitRequested);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

// "change drive" on the information panel to a drive that is not ready
// leaves it a list of the directory it stood for, never an empty path.
TEST(PullDownMenus, ChangeDriveOnAnInformationPanelToADriveNotReady) {
  TestShell t({.drives = "C=c,D=gone",
               .dirs = {"c/a"},
               .start = "c/a",
               .home = "c/.pandek",
               .colours = true});
  t.OpenPanels();
  ProbeDrives(t.sh);
  ASSERT_EQ(t.st.Panel(2).mode, PanelMode::kInfo);
  t.st.Panel(2).drive = 3;
  t.st.Panel(2).path = "C:\\a";
  bool notReady = false;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (c.Dump().find("Drive not ready") != std::string::npos) {
      notReady = true;
      c.PushPcKey(PcKey::kEsc);
    } else if (c.Dump().find("change drive") != std::string::npos) {
      c.PushText("c");
    } else if (!notReady) {
      c.PushText("d");
    }
  });
  t.con.PushClick(1, 46);
  MainLoopTurn(t.sh);
  EXPECT_TRUE(notReady);
  EXPECT_EQ(t.st.Panel(2).mode, PanelMode::kList);
  EXPECT_EQ(t.st.Panel(2).path, "C:\\a");
  EXPECT_EQ(t.st.ActivePanel, 1);
}

// However wide the screen, the titles stay at the left and each menu
// opens under its own title, where a click on an item hits it.
TEST(PullDownMenus, OnAWideScreenEachMenuOpensUnderItsTitle) {
  struct Title {
    int clickCol;
    const char* text;  // a text of the window and where it stands (1-based)
    int row, col;
    int markFrom;  // the title's highlighted cells begin here
  };
  constexpr Title kTitles[] = {
      {6, "re-read", 13, 5, 4},         {15, "Rename or move", 8, 12, 12},
      {25, "Panels on/off", 6, 21, 21}, {37, "Configuration", 3, 32, 33},
      {47, "re-read", 13, 45, 44},
  };
  for (int cols : {200, 320}) {
    SCOPED_TRACE(cols);
    TestShell t{{.home = "c/.pandek", .cols = cols, .colours = true, .panels = TestPanels::kOnC}};
    t.OpenLongAndRoot(12);
    for (const Title& title : kTitles) {
      SCOPED_TRACE(title.text);
      bool shown = false;
      t.con.SetIdleHook([&](HeadlessConsole& c) {
        const std::string text = title.text;
        shown = c.Text(title.row, title.col, static_cast<int>(text.size())) == text;
        EXPECT_TRUE(shown) << c.Dump();
        EXPECT_EQ(c.Attr(1, title.markFrom), kWhiteOnBlack);
        c.PushPcKey(PcKey::kEsc);
        c.SetIdleHook(nullptr);
      });
      t.con.PushClick(1, title.clickCol);
      MainLoopTurn(t.sh);
      EXPECT_TRUE(shown);
    }
    // "Quit" in the Files menu, clicked where it is drawn, asks to quit.
    bool asked = false;
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (c.Text(23, 12, 4) == "Quit") {
        c.PushClick(23, 14);
        return;
      }
      if (c.Dump().find("Do you want to quit the Paneldeck?") == std::string::npos) return;
      asked = true;
      c.PushPcKey(PcKey::kEsc);
      c.SetIdleHook(nullptr);
    });
    t.con.PushClick(1, 15);
    MainLoopTurn(t.sh);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(t.st.ExitRequested);
  }
}

}  // namespace
}  // namespace pdk
