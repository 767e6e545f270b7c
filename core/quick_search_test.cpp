#include "core/quick_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "testsupport/status_line.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 lists C:\ with bdir, abc.txt, abd.txt, b1.txt, b2.txt and
// cat.txt (the directory first); panel 2 is the information panel.
struct SearchFixture {
  TestShell t{{.colours = true}};

  SearchFixture() {
    t.MakeDir("c/bdir");
    for (const char* name : {"abc.txt", "abd.txt", "b1.txt", "b2.txt", "cat.txt"}) {
      t.MakeFile(std::string("c/") + name, 1);
    }
    t.st.KeepNameCase = true;
    t.st.Panel(1).sortMode = SortMode::kName;
    t.con.MouOpen(t.st.MouseHandle);
    t.OpenPanels();
    EXPECT_EQ(t.FileNames(), (std::vector<std::string>{"bdir", "abc.txt", "abd.txt", "b1.txt",
                                                       "b2.txt", "cat.txt"}));
  }
  PanelState& P() { return t.st.Active(); }
  // The letters the window echoes (its middle row, inside the frame).
  std::string Echo() { return TrimEnd(t.con.Text(22, 7, 25)); }
  std::string Status() { return StatusNamePart(t.con.Text(22, 2, 38)); }
};

TEST(QuickSearch, StartCharacterOfEachAltKey) {
  const struct {
    int scan;
    char c;
  } cases[] = {{kScanQ, 'Q'},         {kScanP, 'P'},         {kScanLeftBracket, ' '},
               {kScanEnter, ' '},     {kScanA, 'A'},         {kScanL, 'L'},
               {kScanSemicolon, ' '}, {kScanBackslash, '#'}, {kScanZ, 'Z'},
               {kScanM, 'M'},         {kScanAlt1, '1'},      {kScanAlt0, '0'},
               {kScanAlt1 - 1, ' '},  {kScanQ - 1, ' '}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scan);
    EXPECT_EQ(QuickSearchStartChar(c.scan), c.c);
  }
}

TEST(QuickSearch, AltOnABlankPositionOpensNothing) {
  SearchFixture f;
  TestShell& t = f.t;
  const std::string before = t.con.DumpWithAttributes();
  EXPECT_EQ(QuickSearch(t.sh, 0x1A), 0);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

// Search after search with the Esc between them: each step is the Alt key,
// the letters typed, and the entry the bar ends on.
TEST(QuickSearch, BothSettingsAndTheWrapAround) {
  SearchFixture f;
  TestShell& t = f.t;
  struct Step {
    uint8_t scan;
    const char* typed;
    int cursor;
  };
  const struct {
    bool moves;
    std::vector<Step> steps;
  } settings[] = {
      {true,
       {{kScanB, "", 4},     // b1.txt, past the directory
        {kScanB, "", 5},     // on to b2.txt
        {kScanB, "", 1},     // wraps round to bdir
        {kScanA, "b", 3},    // A finds abc.txt, AB moves on to abd.txt
        {kScanC, "x", 6}}},  // a letter that matches nothing is dropped
      {false,
       {{kScanA, "bc", 2},  // abc.txt keeps the bar while it still matches
        {kScanA, "bd", 3},
        {kScanB, "", 4},
        {kScanB, "", 4}}},  // the search starts on the cursor: it stays
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.moves ? "moves on" : "stays");
    t.st.QuickSearchMoves = s.moves;
    f.P().cursor = 1;
    f.P().cursorRow = kFirstFileRow;
    for (const Step& step : s.steps) {
      SCOPED_TRACE(step.typed);
      t.con.PushText(std::string(step.typed) + "\x1b");
      EXPECT_EQ(QuickSearch(t.sh, step.scan), kCharEsc);
      EXPECT_EQ(f.P().cursor, step.cursor);
      EXPECT_EQ(f.P().cursorRow, kFirstFileRow + step.cursor - 1);
    }
  }
}

TEST(QuickSearch, EchoBackspaceAndTheStatusLineAfterwards) {
  SearchFixture f;
  TestShell& t = f.t;
  const std::string frameRow = t.con.Text(21, 1, 40);
  const std::string bottomRow = t.con.Text(23, 1, 40);
  std::vector<std::string> echoes;
  std::vector<int> cursors;
  int step = 0;
  const char* keys[] = {"b", "x", "2", "\x08", "\x08", "\x08"};
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    echoes.push_back(f.Echo());
    cursors.push_back(f.P().cursor);
    if (step < static_cast<int>(std::size(keys))) {
      con.PushText(keys[step++]);
    } else {
      con.PushKey(kCharEsc, kScanEsc);
    }
  });
  // Z matches nothing: the window stays empty and "b" is tried on its own.
  EXPECT_EQ(QuickSearch(t.sh, kScanZ), kCharEsc);
  EXPECT_EQ(echoes, (std::vector<std::string>{"", "b", "b", "b2", "b", "", ""}));
  // Backspace never moves the bar back.
  EXPECT_EQ(cursors, (std::vector<int>{1, 4, 4, 5, 5, 5, 5}));
  // The window is gone and the status line names the new entry.
  EXPECT_EQ(f.Status(), "b2.txt");
  EXPECT_EQ(t.con.Text(21, 1, 40), frameRow);
  EXPECT_EQ(t.con.Text(23, 1, 40), bottomRow);
}

TEST(QuickSearchScroll, MatchBecomesTheTopLineAsFarAsTheListAllows) {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  t.OpenLongAndRoot(20);  // "..", "sub", f00.txt ... f19.txt; 17 file rows
  PanelState& p = t.st.Active();
  std::vector<std::string> echoes;
  int step = 0;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    echoes.push_back(TrimEnd(con.Text(22, 7, 25)));
    // The redraws keep off the status row under the window.
    EXPECT_EQ(con.Char(22, 5), 0xBA);
    if (step++ == 0) {
      EXPECT_EQ(p.topIndex, 3);  // f00.txt on top
      con.PushText("1");
    } else {
      EXPECT_EQ(p.topIndex, 6);  // f10.txt: the last page starts at entry 6
      EXPECT_EQ(p.cursorRow, kFirstFileRow + 13 - 6);
      EXPECT_EQ(con.Text(kFirstFileRow, 2, 7), "f03.txt");
      con.PushKey(kCharEsc, kScanEsc);
    }
  });
  EXPECT_EQ(QuickSearch(t.sh, kScanF), kCharEsc);
  EXPECT_EQ(echoes, (std::vector<std::string>{"F", "F1"}));
  EXPECT_EQ(p.cursor, 13);
}

// The key that ends the search is carried out by the panels.
TEST(QuickSearch, ExitKeysAreCarriedOutAndOtherExtendedKeysIgnored) {
  struct Case {
    const char* what;
    bool moves;
    uint8_t ch, scan;
    std::function<void(SearchFixture&)> check;
  };
  const Case cases[] = {
      {"Down moves on by a line", true, kCharNone, kScanDown,
       [](SearchFixture& f) { EXPECT_EQ(f.P().cursor, 5); }},
      {"Home goes to the first entry", true, kCharNone, kScanHome,
       [](SearchFixture& f) { EXPECT_EQ(f.P().cursor, 1); }},
      {"Ins selects and moves on", true, kCharExtended, kScanIns,
       [](SearchFixture& f) {
         EXPECT_EQ(f.P().selectedCount, 1);
         EXPECT_EQ(f.P().cursor, 5);
       }},
      {"Enter opens the directory found", false, kCharEnter, kScanEnter,
       [](SearchFixture& f) {
         EXPECT_EQ(f.P().path, "C:\\bdir");
         EXPECT_FALSE(f.t.st.AltHeld);
       }},
      {"Esc only ends the search", true, kCharEsc, kScanEsc,
       [](SearchFixture& f) {
         EXPECT_EQ(f.P().cursor, 4);
         EXPECT_EQ(f.t.st.CommandLine, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchFixture f;
    f.t.st.QuickSearchMoves = c.moves;
    f.t.con.PushKey(kCharNone, kScanB, kShiftAlt);
    // Neither an Alt letter nor Left nor F11 ends the search or reaches the
    // command line.
    f.t.con.PushKey(kCharNone, kScanC, kShiftAlt);
    f.t.con.PushKey(kCharExtended, kScanLeft);
    f.t.con.PushKey(kCharNone, kScanF11);
    f.t.con.PushKey(c.ch, c.scan);
    MainLoopTurn(f.t.sh);
    EXPECT_EQ(f.Echo().find("QuickSearch"), std::string::npos);
    c.check(f);
  }
}

// Letters of other scripts come as the key records of their escapes, with
// Alt on the one that starts the search: each goes into the search whole or
// not at all, Backspace takes a grapheme, and the window shows the text as
// the panels do, its tail when it is wider than the window.
TEST(QuickSearch, CharactersOfAnyScriptGoInWholeAndBackspaceTakesAGrapheme) {
  TestShell t{{.colours = true}};
  const std::string longName = "日本語日本語日本語日本語日本語.txt";
  for (const std::string name : {"日本人.txt", "日本語.txt", "e\u0301cole.txt", "ecu.txt"}) {
    t.MakeFile("c/" + name, 1);
  }
  t.MakeFile("c/" + longName, 1);
  t.st.KeepNameCase = true;
  t.st.QuickSearchMoves = false;
  t.st.Panel(1).sortMode = SortMode::kName;
  t.con.MouOpen(t.st.MouseHandle);
  t.OpenPanels();
  const auto indexOf = [&](const std::string& host) {
    const std::vector<std::string> names = t.FileNames();
    const auto at = std::find(names.begin(), names.end(), HostNameToProgram(host));
    return at == names.end() ? -1 : static_cast<int>(at - names.begin()) + 1;
  };
  const auto push = [&](HeadlessConsole& con, const std::string& utf8, uint16_t shift = 0) {
    for (char c : HostTextToProgram(utf8)) con.PushKey(static_cast<uint8_t>(c), 0, shift);
  };
  const struct {
    const char* what;
    std::vector<std::string> keys;  // UTF-8 typed after the Alt letter; "\b" Backspace
    const char* echo;               // after the last key
    int cursorCells;                // of the echo, where the cursor stands
    std::string lands;              // the entry under the bar at the end
  } cases[] = {
      {"a letter at a time", {"本", "語"}, "日本語", 6, "日本語.txt"},
      {"a letter no name goes on with is dropped whole", {"本", "x"}, "日本", 4, "日本人.txt"},
      {"Backspace takes one letter", {"本", "語", "\b"}, "日本", 4, "日本語.txt"},
      {"the window shows the tail, cut between letters",
       {"本語日本語日本語日本語日本語"},
       "日本語日本語日本語日本語",
       24,
       longName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t.st.Active().cursor = 1;
    t.st.Active().cursorRow = kFirstFileRow;
    size_t step = 0;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (step < c.keys.size()) {
        if (c.keys[step] == "\b") {
          con.PushKey(kCharBackspace, kScanBackspace);
        } else {
          push(con, c.keys[step]);
        }
        ++step;
        return;
      }
      EXPECT_EQ(TrimEnd(con.Text(22, 7, 25)), c.echo);
      int row = 0, col = 0;
      con.VioGetCurPos(row, col);
      EXPECT_EQ(col + 1, 7 + c.cursorCells);
      con.PushKey(kCharEsc, kScanEsc);
    });
    push(t.con, "日", kShiftAlt);
    MainLoopTurn(t.sh);
    EXPECT_EQ(t.st.Active().cursor, indexOf(c.lands));
    EXPECT_EQ(t.st.CommandLine, "");
  }
  // A combining mark joins the letter before it: Alt+E and the acute accent
  // find the decomposed name, and one Backspace takes both.
  std::vector<std::string> echoes;
  int step = 0;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    echoes.push_back(TrimEnd(con.Text(22, 7, 25)));
    if (step++ == 0) {
      push(con, "\u0301");
    } else if (step == 2) {
      con.PushKey(kCharBackspace, kScanBackspace);
    } else {
      con.PushKey(kCharEsc, kScanEsc);
    }
  });
  t.st.Active().cursor = 1;
  EXPECT_EQ(QuickSearch(t.sh, kScanE), kCharEsc);
  EXPECT_EQ(echoes, (std::vector<std::string>{"E", "E\u0301", ""}));
  EXPECT_EQ(t.st.Active().cursor, indexOf("e\u0301cole.txt"));
}

}  // namespace
}  // namespace pdk
