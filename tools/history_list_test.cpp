/*
 * Drives the history window on a headless console and checks what it draws, what each key or click
 * returns, and what the chosen command then does. The window call returns only once input ends it,
 * so each test installs an idle hook beforehand; the hook runs while the window is open, checks
 * the screen and pushes the input. Some tests call the window directly for its result, while
 * others go through the key action to see the effect on files, the command line and the panel.
 */
#include "tools/history_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/colour_names.h"
#include "lib/trim.h"
#include "platform/bios_keys.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

struct HistoryFixture {
  HistoryFixture() { t.OpenLongAndRoot(3); }
  // Writes the entries straight into the history, the first one being the window's entry 1, and
  // sets the count to match.
  void SetHistory(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) t.st.History[i] = lines[i];
    t.st.HistoryCount = static_cast<int>(lines.size());
  }
  // Sets the hook that sees the window open once and pushes what ends it.
  void Look(const std::function<void(HeadlessConsole&)>& look) {
    // `look` is copied because the hook runs after Look has returned, when the caller's temporary
    // may be gone. `looked` is set before the call, so a later idle moment pushes nothing more.
    t.con.SetIdleHook([look, looked = false](HeadlessConsole& c) mutable {
      if (looked) return;
      looked = true;
      look(c);
    });
  }
  int Run(const std::function<void(HeadlessConsole&)>& look) {
    Look(look);
    return HistoryList(t.sh, t.st.HistoryCount, t.st.History);
  }
  TestShell t{{.colours = true, .panels = TestPanels::kOnC}};
};

TEST(HistoryList, OneEntryIsAWindowOfThreeRowsOnTheMiddleRow) {
  HistoryFixture f;
  f.SetHistory({"ls -l"});
  // The window must leave STROFG on STROBG here, not put this value back.
  f.t.st.TextAttr = 0x4E;
  const std::string before = f.t.con.DumpWithAttributes();
  EXPECT_EQ(f.Run([](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(11, 20, 1), "\xC9");
    EXPECT_NE(c.Text(11, 20, 41).find(" History "), std::string::npos);
    EXPECT_EQ(c.Text(11, 60, 1), "\xBB");
    // The frame's side is in column 20, two blanks follow, and the text starts in column 23.
    EXPECT_EQ(c.Text(12, 20, 10), "\xBA  ls -l  ");
    EXPECT_EQ(c.Text(13, 20, 1), "\xC8");
    EXPECT_EQ(c.Text(13, 60, 1), "\xBC");
    EXPECT_EQ(c.Attr(12, 23), kBlackOnCyan);
    // The bar is 35 cells wide, columns 23 to 57, whatever the text's length; column 58 already
    // has the window's own colour.
    EXPECT_EQ(c.Attr(12, 57), kBlackOnCyan);
    EXPECT_EQ(c.Attr(12, 58), kBlackOnWhite);
    c.PushPcKey(PcKey::kEsc);
  }),
            0);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
  EXPECT_EQ(f.t.st.TextAttr, MakeAttr(f.t.st.STROFG, f.t.st.STROBG));
}

TEST(HistoryList, KeysAndClicks) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> input;  // entries on rows 11 to 13
    int want;
  };
  auto keys = [](std::vector<PcKey> list) {
    // The list is captured by value, since the returned function outlives this call.
    return [list](HeadlessConsole& c) {
      for (PcKey k : list) c.PushPcKey(k);
    };
  };
  auto ctrlEnter = [](HeadlessConsole& c) { c.PushKey(kCharCtrlEnter, kScanEnter, kShiftCtrl); };
  const Case cases[] = {
      {"Enter", keys({PcKey::kEnter}), 1},
      {"Down and Enter", keys({PcKey::kDown, PcKey::kEnter}), 2},
      {"Up wraps to the last", keys({PcKey::kUp, PcKey::kEnter}), 3},
      {"Down wraps to the first", keys({PcKey::kUp, PcKey::kDown, PcKey::kEnter}), 1},
      {"keypad 2 with NumLock does not move",
       [](HeadlessConsole& c) {
         // With NumLock on the bar must stay, so the Enter that follows returns entry 1.
         c.PushPcKey(PcKey::kPad2, kShiftNumLock);
         c.PushPcKey(PcKey::kEnter);
       },
       1},
      {"Ctrl+Enter", ctrlEnter, kHistoryEdit + 1},
      {"Down and Ctrl+Enter",
       [&](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kDown);
         ctrlEnter(c);
       },
       kHistoryEdit + 2},
      {"Esc", keys({PcKey::kEsc}), 0},
      {"a click on an entry", [](HeadlessConsole& c) { c.PushClick(13, 40); }, 3},
      // The window stays open: the next key still reaches it.
      {"clicks beside the entries are ignored",
       [](HeadlessConsole& c) {
         c.PushClick(10, 40);  // the frame
         // Column 22 is inside the frame but left of the text, which starts in column 23, so it
         // does not count as the entry on that row.
         c.PushClick(12, 22);
         c.PushClick(2, 5);
         // Had a click moved the bar or closed the window, the result would not be 2.
         c.PushPcKey(PcKey::kDown);
         c.PushPcKey(PcKey::kEnter);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so the bar and the history start afresh.
    HistoryFixture f;
    f.SetHistory({"one", "two", "three"});
    EXPECT_EQ(f.Run([&](HeadlessConsole& con) {
      EXPECT_EQ(con.Text(11, 23, 3), "one");
      EXPECT_EQ(con.Text(13, 23, 5), "three");
      c.input(con);
    }),
              c.want);
  }
}

// A command longer than the window is shown cut but run, or put on the
// command line, whole; running it adds nothing to the history.
TEST(HistoryList, ALongCommandIsCutOnlyOnTheScreen) {
  const std::string name(50, 'n');
  // 6 + 50 = 56 characters, well over the 35 the window shows.
  const std::string command = "touch " + name;
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "Ctrl+Enter" : "Enter");
    HistoryFixture f;
    f.SetHistory({"ls", command});
    f.Look([&](HeadlessConsole& c) {
      // Reads one cell more than the text width: 35 characters of the command, then a blank before
      // the frame.
      EXPECT_EQ(c.Text(12, 23, 36), command.substr(0, 35) + " ");
      c.PushPcKey(PcKey::kDown);
      if (edit) {
        c.PushKey(kCharCtrlEnter, kScanEnter, kShiftCtrl);
      } else {
        c.PushPcKey(PcKey::kEnter);
      }
    });
    HistoryListKey(f.t.sh);
    // The file has the full 50-letter name only if the uncut command ran; with Ctrl+Enter nothing
    // may have run yet.
    EXPECT_EQ(f.t.box.Exists("c/long/" + name), !edit);
    EXPECT_EQ(f.t.st.HistoryCount, 2);
    EXPECT_EQ(f.t.st.History[0], "ls");
    EXPECT_FALSE(f.t.st.FromHistory);
    EXPECT_EQ(f.t.st.CommandLine, edit ? command : "");
    if (edit) {
      // The cursor stands after the last character: 56 + 1 = 57.
      EXPECT_EQ(f.t.st.CommandPos, static_cast<int>(command.size()) + 1);
      // Eight characters of prompt and the command's first letter show that the line was redrawn.
      EXPECT_EQ(TrimEnd(f.t.con.Text(24, 1, 80)).substr(0, 9), "C:\\long>t");
    }
  }
}

// An entry run again from the window does what it did on the command line:
// a "cd" entry changes the panel's directory.
TEST(HistoryList, ACdEntryChangesThePanelsDirectory) {
  HistoryFixture f;
  f.SetHistory({"cd sub"});
  f.Look([](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnter); });
  HistoryListKey(f.t.sh);
  EXPECT_EQ(f.t.st.Active().path, "C:\\long\\sub");
  // Still one entry: running it from the window did not add it a second time.
  EXPECT_EQ(f.t.st.HistoryCount, 1);
}

}  // namespace
}  // namespace pdk
