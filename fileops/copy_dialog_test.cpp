#include "fileops/copy_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/panel_render.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 on C:\long (".." , "sub", f00.txt ...), panel 2 on C:\.
struct DialogFixture {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  DialogFixture() { t.OpenLongAndRoot(4); }
  PanelState& P() { return t.st.Active(); }
  void CursorOn(std::string_view name) {
    for (int i = 1; i <= P().entryCount(); ++i) {
      if (P().Entry(i).fileName == name) P().cursor = i;
    }
  }
  // Runs the dialog, reading the window once it is up, then Esc.
  int Look(CopyMode mode, std::string& line, std::string& field) {
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (!line.empty()) return;
      line = c.Text(11, 8, 66);
      field = c.Text(12, 8, 65);
      c.PushPcKey(PcKey::kEsc);
    });
    return CopyMoveDialog(t.sh, mode);
  }
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(CopyMoveDialog, ProposesTheTargetFromTheOtherPanel) {
  struct Case {
    const char* what;
    CopyMode mode;
    std::function<void(DialogFixture&)> prepare;
    const char* line;
    const char* field;
  } cases[] = {
      {"a file", CopyMode::kCopy, [](DialogFixture& f) { f.CursorOn("f02.txt"); },
       "Copy 'f02.txt' to:", "C:\\f02.txt"},
      {"a directory", CopyMode::kMove, [](DialogFixture& f) { f.CursorOn("sub"); },
       "Rename or move 'sub' to:", "C:\\"},
      {"a selection", CopyMode::kCopy,
       [](DialogFixture& f) {
         f.CursorOn("f01.txt");
         ToggleSelection(f.t.sh);
         f.CursorOn("f03.txt");
         ToggleSelection(f.t.sh);
       },
       "Copy 2 selected files to:", "C:\\"},
      {"the information panel opposite", CopyMode::kMove,
       [](DialogFixture& f) {
         f.t.st.Panel(2).mode = PanelMode::kInfo;
         f.CursorOn("f01.txt");
       },
       "Rename or move 'f01.txt' to:", "f01.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogFixture f;
    c.prepare(f);
    const std::string before = f.t.con.DumpWithAttributes();
    std::string line;
    std::string field;
    EXPECT_EQ(f.Look(c.mode, line, field), kNothingDone);
    EXPECT_EQ(Trimmed(line), c.line);
    EXPECT_EQ(Trimmed(field), c.field);
    EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
  }
}

TEST(CopyMoveDialog, WindowAndTheDotDotEntry) {
  DialogFixture f;
  const std::string before = f.t.con.DumpWithAttributes();
  EXPECT_EQ(CopyMoveDialog(f.t.sh, CopyMode::kCopy), kNothingDone);  // on ".."
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
  f.CursorOn("f00.txt");
  bool seen = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    seen =
        c.Text(13, 60, 12) == " F10 - Tree " && c.Dump().find("Rename/Move") != std::string::npos;
    c.PushPcKey(PcKey::kEsc);
  });
  EXPECT_EQ(CopyMoveDialog(f.t.sh, CopyMode::kMove), kNothingDone);
  EXPECT_TRUE(seen);
}

// Back from F10 the field goes on where it was: the next key is typed into
// the text instead of replacing it.
TEST(CopyMoveDialog, AfterF10TheFieldKeepsItsText) {
  DialogFixture f;
  f.CursorOn("f01.txt");
  int step = 0;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (step++ == 0) {
      c.PushPcKey(PcKey::kF10);
      return;
    }
    c.PushText("x");
    c.PushPcKey(PcKey::kEsc);
  });
  EXPECT_EQ(CopyMoveDialog(f.t.sh, CopyMode::kCopy), kNothingDone);
  EXPECT_EQ(f.t.st.CopyTarget.size(), std::string("C:\\f01.txtx").size());
  EXPECT_NE(f.t.st.CopyTarget.find('x'), std::string::npos);
  EXPECT_NE(f.t.st.CopyTarget.find("f01"), std::string::npos);
}

// F10 picks the target from the drive's tree; Enter then copies there.
TEST(CopyMoveDialog, F10TakesTheDirectoryChosenInTheTree) {
  DialogFixture f;
  f.t.MakeFile("c/long/sub/deeper/keep.txt", 1);
  f.CursorOn("f02.txt");
  int step = 0;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (step == 0) {
      step = 1;
      c.PushPcKey(PcKey::kF10);
    } else if (step == 1 && c.Dump().find("Tree") != std::string::npos &&
               c.Dump().find("deeper") != std::string::npos) {
      step = 2;
      // The tree opens on the panel's directory; two lines down is deeper.
      c.PushPcKey(PcKey::kDown);
      c.PushPcKey(PcKey::kDown);
      c.PushPcKey(PcKey::kEnter);
    } else if (step == 2 && c.Text(12, 8, 17) == "\\long\\sub\\deeper ") {
      step = 3;
      c.PushPcKey(PcKey::kEnter);
    }
  });
  EXPECT_EQ(CopyMoveDialog(f.t.sh, CopyMode::kCopy), kDone);
  EXPECT_EQ(step, 3);
  EXPECT_EQ(f.t.st.CopyTarget, "\\long\\sub\\deeper");
  EXPECT_TRUE(f.t.box.Exists("c/long/sub/deeper/f02.txt"));
  EXPECT_TRUE(f.t.box.Exists("c/long/f02.txt"));
}

}  // namespace
}  // namespace pdk
