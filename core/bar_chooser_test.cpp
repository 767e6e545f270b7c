#include "core/bar_chooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Ten items "item 1" ... in a window of four rows from row 5, column 10.
BarList TenItems(Shell& sh) {
  BarList list{.count = 10,
               .top = 5,
               .left = 10,
               .width = 8,
               .visible = 4,
               .normalAttr = kBlackOnWhite,
               .highlightAttr = kBlackOnCyan};
  list.drawItem = [&sh](int item, int row) {
    std::string text = "item " + std::to_string(item);
    text.resize(8, ' ');
    WriteText(sh.con, row, 10, text);
  };
  for (int k = 0; k < 4; ++k) list.drawItem(k + 1, 5 + k);
  return list;
}

// The row of the highlighted bar, or 0.
int BarRow(HeadlessConsole& con) {
  for (int row = 5; row <= 8; ++row) {
    if (con.Attr(row, 10) == kBlackOnCyan) return row;
  }
  return 0;
}

TEST(BarChooser, ArrowsWrapAndScrollTheWindowAndEnterChooses) {
  struct Step {
    PcKey key;
    int wantRow;
    const char* wantText;  // the text on the bar
  };
  const Step steps[] = {
      {PcKey::kUp, 8, "item 10 "},    // wrap to the end scrolls the last four into view
      {PcKey::kDown, 5, "item 1  "},  // and back to the start
      {PcKey::kDown, 6, "item 2  "}, {PcKey::kDown, 7, "item 3  "}, {PcKey::kDown, 8, "item 4  "},
      {PcKey::kDown, 8, "item 5  "}, {PcKey::kHome, 8, "item 5  "},  // Home is not asked for here
  };
  TestShell t;
  BarList list = TenItems(t.sh);
  size_t next = 0;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (next > 0) {
      const Step& s = steps[next - 1];
      SCOPED_TRACE(next);
      EXPECT_EQ(BarRow(c), s.wantRow);
      EXPECT_EQ(c.Text(s.wantRow, 10, 8), s.wantText);
    }
    if (next < std::size(steps)) {
      c.PushPcKey(steps[next++].key);
    } else {
      c.PushPcKey(PcKey::kEnter);
    }
  });
  EXPECT_EQ(ChooseFromList(t.sh, list, 1), 5);
}

TEST(BarChooser, HomeEndPagesHotKeysClicksAndEsc) {
  struct Case {
    const char* what;
    bool homeEnd, pageKeys, outsideCancels;
    std::vector<PcKey> keys;
    int clickRow, clickCol;  // 0: no click
    int want;
  };
  const Case cases[] = {
      {"End then Enter", true, false, false, {PcKey::kEnd, PcKey::kEnter}, 0, 0, 10},
      // A page down, then the last page (7 to 10) with the bar on its row.
      {"PgDn twice", false, true, false, {PcKey::kPgDn, PcKey::kPgDn, PcKey::kEnter}, 0, 0, 7},
      {"hot key", false, false, false, {PcKey::k7}, 0, 0, 7},
      {"Esc", false, false, false, {PcKey::kEsc}, 0, 0, kChooserCancel},
      {"click on the third row", false, false, false, {}, 7, 12, 3},
      {"click outside is ignored, then Esc",
       false,
       false,
       false,
       {PcKey::kEsc},
       20,
       12,
       kChooserCancel},
      {"click outside cancels", false, false, true, {}, 20, 12, kChooserCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    BarList list = TenItems(t.sh);
    list.homeEnd = c.homeEnd;
    list.pageKeys = c.pageKeys;
    list.outsideClickCancels = c.outsideCancels;
    list.hotKey = [](const KbdKeyInfo& key) {
      return key.chChar >= '1' && key.chChar <= '9' ? key.chChar - '0' : 0;
    };
    if (c.clickRow > 0) t.con.PushClick(c.clickRow, c.clickCol);
    for (PcKey k : c.keys) t.con.PushPcKey(k);
    EXPECT_EQ(ChooseFromList(t.sh, list, 1), c.want);
  }
}

TEST(BarChooser, PastedKeysChooseNothing) {
  TestShell t;
  BarList list = TenItems(t.sh);
  list.hotKey = [](const KbdKeyInfo& key) { return key.chChar == '3' ? 3 : 0; };
  // Handled as typed keys these would give 3, 1 or a cancel; only when they are all ignored do
  // Down and Enter return 2.
  t.con.PushPaste("3\r\x1B");
  t.con.PushPcKey(PcKey::kDown);
  t.con.PushPcKey(PcKey::kEnter);
  EXPECT_EQ(ChooseFromList(t.sh, list, 1), 2);
}

TEST(BarChooser, HorizontalListStartsWithNoneAndOnEventEndsTheChoice) {
  TestShell t;
  BarList list{.count = 3, .horizontal = true, .top = 11, .left = 20, .width = 3, .step = 4};
  t.con.PushPcKey(PcKey::kLeft);  // from none to the last
  t.con.SetIdleHook([](HeadlessConsole& c) {
    // Item 3 starts at column 20 + 2 * 4 = 28.
    EXPECT_EQ(c.Attr(11, 28), 0x30);
    EXPECT_NE(c.Attr(11, 20), 0x30);
    c.PushPcKey(PcKey::kRight);  // wraps to the first
    c.PushPcKey(PcKey::kEnter);
    // Unhooks itself, since the column check holds only before the bar moves on.
    c.SetIdleHook(nullptr);
  });
  EXPECT_EQ(ChooseFromList(t.sh, list, 0), 1);

  list.onEvent = [](const ModalEvent& e, int current) -> std::optional<int> {
    // The negative result shows that onEvent's value comes back unchanged: Right moves 2 to 3,
    // then F10 gives -3.
    if (e.IsScan(kScanF10)) return -current;
    return std::nullopt;
  };
  t.con.PushPcKey(PcKey::kRight);
  t.con.PushPcKey(PcKey::kF10);
  EXPECT_EQ(ChooseFromList(t.sh, list, 2), -3);
  // Column 25 lies in item 2's bar, columns 24 to 26.
  t.con.PushClick(11, 25);
  EXPECT_EQ(ChooseFromList(t.sh, list, 1), 2);
}

// The options of a list of lines in a window (the tree, find's hits): the
// window drawn at the start, a click moving the bar, a double click on it
// choosing, the wheel scrolling under the bar until the list ends.
TEST(BarChooser, ClicksMoveTheBarAndTheWheelScrollsUnderIt) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> input;
    int wantRow;  // the bar's row before Enter
    int want;
  };
  const Case cases[] = {
      {"nothing: the window is drawn from item 1", [](HeadlessConsole&) {}, 5, 1},
      {"a click moves the bar", [](HeadlessConsole& c) { c.PushClick(7, 12); }, 7, 3},
      {"the wheel keeps the bar's row",
       [](HeadlessConsole& c) {
         c.PushClick(6, 12);
         c.PushMouse(kMouWheelDown, 6, 12);
       },
       6, 5},
      {"the list ends: the bar moves on",
       [](HeadlessConsole& c) {
         for (int i = 0; i < 3; ++i) c.PushMouse(kMouWheelDown, 6, 12);
       },
       8, 10},
      {"wheel up at the top",
       [](HeadlessConsole& c) {
         c.PushClick(8, 12);
         c.PushMouse(kMouWheelUp, 8, 12);
       },
       5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    BarList list = TenItems(t.sh);
    list.clickMoves = true;
    list.wheel = true;
    list.wrap = false;
    // The window shows something else until the chooser draws it.
    for (int row = 5; row <= 8; ++row) WriteText(t.con, row, 10, "........");
    c.input(t.con);
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      EXPECT_EQ(BarRow(con), c.wantRow);
      EXPECT_EQ(con.Text(c.wantRow, 10, 8),
                "item " + std::to_string(c.want) + std::string(c.want < 10 ? 2 : 1, ' '));
      con.PushPcKey(PcKey::kEnter);
      con.SetIdleHook(nullptr);
    });
    EXPECT_EQ(ChooseFromList(t.sh, list, 1), c.want);
  }
  TestShell t;
  BarList list = TenItems(t.sh);
  list.clickMoves = true;
  t.con.PushClick(6, 12);
  t.con.PushClick(6, 12);
  EXPECT_EQ(ChooseFromList(t.sh, list, 1), 2);
}

// Buttons of differing widths, answered by a click on the word only, the
// letter in either case, Enter on the bar moved round, or Esc.
TEST(ButtonRow, BarsClicksLettersAndEsc) {
  const ButtonRow row{
      .row = 14,
      .buttons = {{.cells = {.col = 26, .width = 5, .clickCol = 27, .clickWidth = 3}, .key = 'Y'},
                  {.cells = {.col = 32, .width = 8}, .key = 'S'},
                  {.cells = {.col = 41, .width = 4}}},
      .normalAttr = kBrightWhiteOnRed,
      .highlightAttr = kBrightWhiteOnCyan};
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> input;
    int want;
  };
  const Case cases[] = {
      {"a click on the word", [](HeadlessConsole& c) { c.PushClick(14, 29); }, 1},
      {"a click on the bar beside the word, then Enter",
       [](HeadlessConsole& c) {
         c.PushClick(14, 26);
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kEnter);
       },
       2},
      {"a click anywhere on a bar without its own word",
       [](HeadlessConsole& c) { c.PushClick(14, 39); }, 2},
      {"a small letter", [](HeadlessConsole& c) { c.PushText("s"); }, 2},
      {"Left from the first comes round",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kLeft);
         c.PushPcKey(PcKey::kLeft);
         c.PushPcKey(PcKey::kEnter);
       },
       2},
      {"pasted letters, then Esc",
       [](HeadlessConsole& c) {
         c.PushPaste("y");
         c.PushPcKey(PcKey::kEsc);
       },
       kChooserCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    c.input(t.con);
    EXPECT_EQ(ChooseButton(t.sh, row, 1), c.want);
  }
  TestShell t;
  t.con.PushPcKey(PcKey::kRight);
  t.con.SetIdleHook([](HeadlessConsole& c) {
    EXPECT_EQ(c.Attr(14, 26), kBrightWhiteOnRed);
    EXPECT_NE(c.Attr(14, 31), kBrightWhiteOnRed);  // between the bars nothing is painted
    EXPECT_NE(c.Attr(14, 31), kBrightWhiteOnCyan);
    for (int col = 32; col < 40; ++col) EXPECT_EQ(c.Attr(14, col), kBrightWhiteOnCyan);
    EXPECT_NE(c.Attr(14, 40), kBrightWhiteOnCyan);
    c.PushPcKey(PcKey::kEnter);
    c.SetIdleHook(nullptr);
  });
  EXPECT_EQ(ChooseButton(t.sh, row, 1), 2);
}

}  // namespace
}  // namespace pdk
