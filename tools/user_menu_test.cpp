#include "tools/user_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/modal_input.h"
#include "lib/colour_names.h"
#include "lib/text_encoding.h"
#include "platform/bios_keys.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

MenuEntry Entry(std::string label, std::string hotKey, std::vector<std::string> commands = {}) {
  return {.label = std::move(label), .hotKey = std::move(hotKey), .commands = std::move(commands)};
}

// An entry whose hot key is function key `n`, as the initialisation file
// stores it.
MenuEntry FunctionKeyEntry(int n, std::vector<std::string> commands = {}) {
  const uint8_t scan = n <= 10 ? ScanF(n) : (n == 11 ? kScanF11 : kScanF12);
  return Entry("F" + std::to_string(n) + " key", std::string(1, '\0') + static_cast<char>(scan),
               std::move(commands));
}

// Panel 1 on C:\long with three files, panel 2 on C:\, drawn.
struct MenuFixture {
  explicit MenuFixture(TestShellOptions options = {.colours = true, .panels = TestPanels::kOnC})
      : t(options) {
    t.OpenLongAndRoot(3);
  }
  // Runs the menu; `look` sees it open once and pushes what ends it.
  int Run(const std::function<void(HeadlessConsole&)>& look) {
    bool looked = false;
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (looked) return;
      looked = true;
      look(c);
    });
    return UserMenu(t.sh);
  }
  TestShell t;
};

TEST(UserMenu, FifteenEntriesSpanRowsFourToTwentyAndClosingRestoresTheScreen) {
  MenuFixture f;
  for (int i = 0; i < 15; ++i) {
    f.t.st.MenuEntries.push_back(Entry(
        std::string(1, static_cast<char>('A' + i)) + "   a label longer than the window", ""));
  }
  const std::string before = f.t.con.DumpWithAttributes();
  EXPECT_EQ(f.Run([](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(4, 25, 31),
              "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD User Menu \xCD\xCD\xCD"
              "\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(c.Text(20, 25, 1), "\xC8");
    EXPECT_EQ(c.Text(20, 55, 1), "\xBC");
    EXPECT_EQ(c.Text(5, 26, 30), "  A   a label longer than t  \xBA");  // cut at 25
    EXPECT_EQ(c.Text(19, 28, 1), "O");
    // The bar covers 25 cells of the first entry.
    EXPECT_EQ(c.Attr(5, 28), kBlackOnCyan);
    EXPECT_EQ(c.Attr(5, 52), kBlackOnCyan);
    EXPECT_EQ(c.Attr(5, 53), kBlackOnWhite);
    EXPECT_EQ(c.Attr(6, 28), kBlackOnWhite);
    c.PushPcKey(PcKey::kEsc);
  }),
            0);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

// Labels of any script (from a user file read as UTF-8) show as their
// characters, cut by cells at the bar's 25: ten wide characters and a
// blank after "A   ", never half of the eleventh; the frame stays.
TEST(UserMenu, LabelsOfOtherScriptsShowAsTextCutByCells) {
  MenuFixture f;
  std::string wide, cyrillic;
  for (int i = 0; i < 12; ++i) wide += "\u65e5";
  for (int i = 0; i < 30; ++i) cyrillic += "\u0436";
  f.t.st.MenuEntries = {Entry("A   " + TextFileToCp437(wide), "A"),
                        Entry("B   " + TextFileToCp437(cyrillic), "B")};
  f.Run([&](HeadlessConsole& c) {
    // Two entries: the window's rows 10 to 13, the labels on 11 and 12.
    EXPECT_EQ(c.Text(11, 28, 25), "A   " + wide.substr(0, 10 * 3) + " ");
    EXPECT_EQ(c.Text(12, 28, 25), "B   " + cyrillic.substr(0, 21 * 2));
    for (int row : {11, 12}) {
      EXPECT_EQ(c.Char(row, 25), 0xBA);
      EXPECT_EQ(c.Char(row, 55), 0xBA);
    }
    c.PushPcKey(PcKey::kEsc);
  });
}

TEST(UserMenu, KeysAndClicksChooseByTheirRules) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> input;  // the menu's rows are 10 to 13
    int want;
  };
  auto keys = [](std::vector<PcKey> list, uint16_t shift = 0) {
    return [list, shift](HeadlessConsole& c) {
      for (PcKey k : list) c.PushPcKey(k, shift);
    };
  };
  const Case cases[] = {
      {"Down twice and Enter", keys({PcKey::kDown, PcKey::kDown, PcKey::kEnter}), 3},
      {"Up wraps to the last", keys({PcKey::kUp, PcKey::kEnter}), 4},
      {"Down wraps back to the first", keys({PcKey::kUp, PcKey::kDown, PcKey::kEnter}), 1},
      {"keypad 2 with NumLock is a digit, not Down",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kPad2, kShiftNumLock);
         c.PushPcKey(PcKey::kEnter);
       },
       1},
      {"a capital hot key; the first of two equal ones",
       [](HeadlessConsole& c) { c.PushText("B"); }, 2},
      {"a lowercase letter is no capital hot key",
       [](HeadlessConsole& c) {
         c.PushText("b");
         c.PushPcKey(PcKey::kEsc);
       },
       0},
      {"F12 chooses the entry of F12", keys({PcKey::kF12}), 4},
      {"Shift+F12 is another key",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kF12, kShiftLeft);
         c.PushPcKey(PcKey::kEsc);
       },
       0},
      {"Esc", keys({PcKey::kEsc}), 0},
      {"a click on an entry chooses it", [](HeadlessConsole& c) { c.PushClick(12, 30); }, 3},
      {"a click on the bar's last cell", [](HeadlessConsole& c) { c.PushClick(11, 52); }, 2},
      {"a click on the frame closes the menu", [](HeadlessConsole& c) { c.PushClick(11, 25); }, 0},
      {"a click beside the window closes it", [](HeadlessConsole& c) { c.PushClick(3, 70); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFixture f;
    f.t.st.MenuEntries = {Entry("A   first", "A"), Entry("B   second", "B"),
                          Entry("B   third", "B"), FunctionKeyEntry(12)};
    EXPECT_EQ(f.Run([&](HeadlessConsole& con) {
      EXPECT_EQ(con.Text(10, 28, 5), "A   f");
      c.input(con);
    }),
              c.want);
  }
}

TEST(UserMenu, DriveAndCdLinesMoveThePanelForTheLinesAfterThem) {
  MenuFixture f({.drives = "C=c,B=b",
                 .dirs = {"b/DATA", "b/other"},
                 .colours = true,
                 .panels = TestPanels::kOnC});
  f.t.st.MenuEntries = {Entry("D   dir of B:\\DATA", "D",
                              {"b:", "CD \\DATA", "pwd > where", "cd;touch ran", "CDROM", "",
                               "cd ..", "cD\\other", "touch there"})};
  EXPECT_EQ(f.Run([](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnter); }), 1);
  EXPECT_EQ(f.t.box.ReadFile("b/DATA/where"), f.t.box.Path("b/DATA") + "\n");
  // A line that begins with "CD" and is no directory change is not run.
  EXPECT_FALSE(f.t.box.Exists("b/DATA/ran"));
  EXPECT_TRUE(f.t.box.Exists("b/other/there"));
  // The changes stay in force after the menu.
  EXPECT_EQ(f.t.st.Active().path, "B:\\other");
}

TEST(UserMenu, SkippedCdLines) {
  struct Case {
    const char* line;
    bool skipped;
  } const cases[] = {
      {"CDROM", true}, {"cdplayer x", true}, {"cd;ls", true},       {"CD", false},
      {"cd x", false}, {"CD\\X", false},     {"cd/x", false},       {"CD..", false},
      {"cd.x", true},  {"ls", false},        {"echo CDROM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsSkippedCdLine(c.line), c.skipped);
  }
}

// Lines of a menu that would do harm if taken the wrong way: a change that
// fails must not let the lines after it run where the panel happens to be,
// and quotes are the shell's, in a label and in a directory's name alike.
TEST(UserMenu, HostileLines) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;
    const char* message;  // what the window over the panels says, or ""
    const char* made;     // a file the entry makes (below c/long), or ""
    const char* notMade;
  };
  const Case cases[] = {
      {"a CD to a directory that does not exist ends the entry",
       {"CD \\no such dir", "touch wrong"},
       "Can't change to \\no such dir",
       "",
       "wrong"},
      {"a drive that is not mapped ends the entry",
       {"Q:", "touch wrong"},
       "Drive not ready",
       "",
       "wrong"},
      {"a CD into a name with quotes",
       {"CD 'it'\\''s \"here\"'", "touch \"a 'b' \\\"c\\\"\""},
       "",
       "it's \"here\"/a 'b' \"c\"",
       "a 'b' \"c\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFixture f;
    f.t.MakeDir("c/long/it's \"here\"");
    f.t.st.MenuEntries = {Entry("Q   say \"it's\"", "Q", c.commands)};
    bool sawMessage = false;
    int stage = 0;
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (stage == 0) {
        EXPECT_EQ(con.Text(12, 28, 14), "Q   say \"it's\"");
        con.PushText("Q");
      } else if (con.Dump().find(c.message) != std::string::npos && *c.message != '\0') {
        sawMessage = true;
        con.PushPcKey(PcKey::kEsc);
      }
      ++stage;
    });
    UserMenuKey(f.t.sh);
    EXPECT_EQ(sawMessage, *c.message != '\0');
    if (*c.made != '\0') {
      EXPECT_TRUE(f.t.box.Exists(std::string("c/long/") + c.made));
    }
    if (*c.notMade != '\0') {
      EXPECT_FALSE(f.t.box.Exists(std::string("c/long/") + c.notMade));
      EXPECT_FALSE(f.t.box.Exists(std::string("c/") + c.notMade));
    }
  }
}

// After the menu the panel is read again and clicks made meanwhile are gone.
TEST(UserMenu, F2ReReadsThePanelAndDropsPendingClicks) {
  MenuFixture f;
  f.t.st.MenuEntries = {Entry("T   touch", "T", {"touch made"})};
  f.t.con.SetIdleHook([](HeadlessConsole& c) {
    c.PushText("T");
    c.PushClick(10, 10);  // taken after the key, so still queued
    c.SetIdleHook(nullptr);
  });
  UserMenuKey(f.t.sh);
  const auto names = f.t.FileNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "made"), names.end());
  EXPECT_EQ(PollModalEvent(f.t.sh).kind, ModalKind::kNone);
}

}  // namespace
}  // namespace pdk
