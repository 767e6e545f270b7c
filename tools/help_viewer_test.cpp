#include "tools/help_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/colour_names.h"
#include "lib/trim.h"
#include "platform/default_files.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The panels on the screen and the program file in the program home, so
// that the help file is PANDEK.HLP beside it.
struct HelpFixture {
  TestShell t{{.home = "c/home", .colours = true, .panels = TestPanels::kOpen}};
  HelpFixture() { t.st.ProgramPath = t.sys.ProgramPath(); }

  // Shows the topic; `look` sees the page before a key closes it. The
  // screen must be back as it was.
  void Show(std::string_view topic, const std::function<void(HeadlessConsole&)>& look) {
    const std::string before = t.con.DumpWithAttributes();
    bool looked = false;
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (looked) return;
      looked = true;
      look(c);
      c.PushPcKey(PcKey::kEsc);
    });
    ShowHelp(t.sh, topic);
    EXPECT_TRUE(looked);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
    EXPECT_EQ(t.st.TextAttr, MakeAttr(t.st.STROFG, t.st.STROBG));
  }
};

TEST(HelpViewer, FileNameEndsInHlpBesideTheProgram) {
  EXPECT_EQ(HelpFileName("C:\\TOOLS\\PANDEK.EXE"), "C:\\TOOLS\\PANDEK.HLP");
}

// Lines before the first header, other topics and a header in other
// letter case stay hidden; two sections of the topic follow each other.
TEST(HelpViewer, ShowsTheTopicsSectionsWithTheKeyNamesHighlighted) {
  HelpFixture f;
  f.t.box.WriteFile("c/home/PANDEK.HLP",
                    "before any header\r\n[Main]\r\nF1  first\r\n[main]\r\nlower case\r\n"
                    "[Other]\r\nother topic\r\n[Main]\r\nF2  second\r\n");
  f.Show("Main", [](HeadlessConsole& c) {
    EXPECT_NE(c.Text(1, 5, 71).find(" Help "), std::string::npos);
    EXPECT_EQ(c.Text(2, 7, 10), "F1  first ");
    EXPECT_EQ(c.Text(3, 7, 10), "F2  second");
    EXPECT_EQ(TrimEnd(c.Text(4, 6, 69)), "");
    EXPECT_EQ(c.Dump().find("lower"), std::string::npos);
    EXPECT_EQ(c.Dump().find("other"), std::string::npos);
    EXPECT_EQ(c.Dump().find("before"), std::string::npos);
    for (int row : {2, 11}) EXPECT_EQ(c.Attr(row, 9), kYellowOnWhite);
    EXPECT_EQ(c.Attr(2, 10), kBlackOnWhite);
    EXPECT_EQ(c.Attr(12, 9), kYellowOnWhite);
    EXPECT_EQ(c.Attr(23, 16), kYellowOnWhite);
    EXPECT_EQ(c.Attr(17, 49), kYellowOnWhite);
    EXPECT_EQ(c.Attr(18, 49), kBlackOnWhite);
    EXPECT_EQ(c.Attr(2, 41), kBlackOnWhite);
    EXPECT_EQ(c.Attr(10, 48), kYellowOnWhite);
  });
}

// The page has room for 22 lines of 68 characters: more is cut at its
// edges, and the frame stays whole.
TEST(HelpViewer, TextBeyondThePageIsCutAtItsEdge) {
  HelpFixture f;
  std::string text = "[Main]\n" + std::string(68, 'a') + "TOO LONG\n";
  for (int i = 2; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  f.t.box.WriteFile("c/home/PANDEK.HLP", text);
  f.Show("Main", [](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(2, 7, 69), std::string(68, 'a') + "\xBA");
    EXPECT_EQ(c.Text(23, 7, 7), "line 22");
    EXPECT_EQ(c.Text(24, 5, 3), "\xC8\xCD\xCD");
    EXPECT_EQ(c.Dump().find("line 23"), std::string::npos);
  });
}

// A UTF-8 file is shown in the screen's code page.
TEST(HelpViewer, Utf8FileIsShownInCodePage437) {
  HelpFixture f;
  f.t.box.WriteFile("c/home/PANDEK.HLP",
                    "[Main]\nF3  Gr\xC3\xBC\xC3\x9F"
                    "e\n");
  f.Show("Main", [](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(2, 7, 10),
              "F3  Gr\x81\xE1"
              "e ");
  });
}

// Without a file to show, the page says why, and a key closes it.
TEST(HelpViewer, WithoutTheFileThePageSaysSo) {
  struct Case {
    const char* what;
    bool file;
    const char* text;
  } cases[] = {
      {"no help file", false, "Helpfile not found!"},
      {"a read that fails", true, "Helpfile can't be read!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HelpFixture f;
    if (c.file) {
      f.t.box.WriteFile("c/home/PANDEK.HLP", "[Main]\nF1  help\n");
      f.t.sys.SetFaultHook({FaultPlan(FileCall::kRead, 1, kErrorAccessDenied)});
    }
    f.Show("Main", [&](HeadlessConsole& con) {
      EXPECT_EQ(TrimEnd(con.Text(12, 30, 30)), c.text);
      EXPECT_EQ(con.Text(2, 7, 2), "  ");
      EXPECT_EQ(con.Attr(2, 7), kBlackOnWhite);
    });
  }
}

// A click closes the page as a key does.
TEST(HelpViewer, ClickClosesThePage) {
  HelpFixture f;
  const std::string before = f.t.con.DumpWithAttributes();
  bool clicked = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (clicked) return;
    clicked = true;
    c.PushClick(5, 20);
  });
  ShowHelp(f.t.sh, kMainHelpTopic);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

// The shipped file's key names stand where the page highlights key names,
// each one whole inside its highlight.
TEST(HelpViewer, ShippedFileFitsThePage) {
  HelpFixture f;
  f.t.box.WriteFile("c/home/PANDEK.HLP", DefaultHelpText());
  f.Show("Main", [](HeadlessConsole& c) {
    const struct {
      int firstRow, lastRow, firstCol, lastCol;
    } keyColumns[] = {
        {2, 11, 7, 9}, {2, 10, 42, 48}, {12, 18, 7, 12}, {19, 23, 7, 16}, {12, 17, 43, 49}};
    for (const auto& k : keyColumns) {
      for (int row = k.firstRow; row <= k.lastRow; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row << " column " << k.firstCol);
        EXPECT_NE(c.Char(row, k.firstCol), ' ');
        EXPECT_EQ(c.Char(row, k.firstCol - 1), ' ');
        EXPECT_EQ(c.Char(row, k.lastCol + 1), ' ');
      }
    }
    EXPECT_EQ(c.Text(2, 7, 3), "F1 ");
    EXPECT_EQ(c.Text(11, 7, 3), "F10");
    EXPECT_EQ(c.Text(2, 42, 6), "Alt+F1");
    EXPECT_EQ(c.Text(12, 43, 7), "Ctrl+F1");
    EXPECT_EQ(c.Text(19, 7, 10), "Ctrl+Enter");
  });
}

// A topic longer than the page: PgDn and PgUp turn its pages (the bottom
// row says which one shows), any other key closes it.
TEST(HelpViewer, PgDnAndPgUpTurnTheTopicsPages) {
  HelpFixture f;
  std::string text = "[Main]\n";
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  f.t.box.WriteFile("c/home/PANDEK.HLP", text);
  const std::string before = f.t.con.DumpWithAttributes();
  int step = 0;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    switch (step++) {
      case 0:
        EXPECT_EQ(c.Text(23, 7, 7), "line 22");
        EXPECT_NE(c.Text(24, 5, 71).find(" Page 1 of 2: PgDn, PgUp; Esc closes "),
                  std::string::npos);
        c.PushPcKey(PcKey::kPgDn);
        break;
      case 1:
        EXPECT_EQ(TrimEnd(c.Text(2, 6, 69)), " line 23");
        EXPECT_EQ(TrimEnd(c.Text(9, 6, 69)), " line 30");
        EXPECT_EQ(TrimEnd(c.Text(10, 6, 69)), "");
        EXPECT_NE(c.Text(24, 5, 71).find(" Page 2 of 2"), std::string::npos);
        // No page after the last: the page stays.
        c.PushPcKey(PcKey::kPgDn);
        break;
      case 2:
        EXPECT_EQ(TrimEnd(c.Text(2, 6, 69)), " line 23");
        c.PushPcKey(PcKey::kPgUp);
        break;
      case 3:
        EXPECT_EQ(TrimEnd(c.Text(2, 6, 69)), " line 1");
        c.PushPcKey(PcKey::kEsc);
        break;
      default:
        ADD_FAILURE() << "the page stayed open";
        c.PushPcKey(PcKey::kEsc);
    }
  });
  ShowHelp(f.t.sh, "Main");
  EXPECT_EQ(step, 4);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

// The shipped help lists the keys of the viewer and of the editor, each
// under its heading, as their key handling reads them.
TEST(HelpViewer, ShippedFileListsTheViewersAndTheEditorsKeys) {
  const std::string help = DefaultHelpText();
  const size_t viewer = help.find("Viewer (F3):");
  const size_t editor = help.find("Editor (F4):");
  ASSERT_NE(viewer, std::string::npos);
  ASSERT_NE(editor, std::string::npos);
  ASSERT_LT(viewer, editor);
  const std::string viewerPart = help.substr(viewer, editor - viewer);
  const std::string editorPart = help.substr(editor);
  for (const char* key : {"Up", "Down", "PgUp", "PgDn", "Home", "End", "Left", "Right", "Ctrl+Left",
                          "Ctrl+Right", "Ctrl+PgUp", "Ctrl+PgDn", "F2", "Esc"}) {
    EXPECT_NE(viewerPart.find(key), std::string::npos) << "viewer: " << key;
  }
  for (const char* key :
       {"Ins", "Left", "Right", "Home", "End", "Up", "Down", "PgUp", "PgDn", "Ctrl+PgUp",
        "Ctrl+PgDn", "Enter", "Backspace", "Del", "Ctrl+Y", "F6", "F2", "Esc", "Alt+X"}) {
    EXPECT_NE(editorPart.find(key), std::string::npos) << "editor: " << key;
  }
  // And the panels' keys that the first page had no room for.
  for (const char* key : {"Ctrl+\\", "Alt+F9", "Ctrl+A", "Ctrl+C", "Alt+Enter", "Ctrl+Z",
                          "Ctrl+Home", "Ctrl+End", "Wheel"}) {
    EXPECT_NE(help.substr(0, viewer).find(key), std::string::npos) << "panels: " << key;
  }
}

}  // namespace
}  // namespace pdk
