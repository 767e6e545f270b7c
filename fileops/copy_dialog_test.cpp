#include "fileops/copy_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/modal_input.h"
#include "core/panel_render.h"
#include "fileops/copy_engine.h"
#include "fileops/file_prompts.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "testsupport/host_files.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 on C:\long (".." , "sub", f00.txt ...), panel 2 on C:\.
struct DialogFixture {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  DialogFixture() { t.OpenLongAndRoot(4); }
  PanelState& P() { return t.st.Active(); }
  // Entries count from 1. A name that is not listed leaves the cursor where it was.
  void CursorOn(std::string_view name) {
    for (int i = 1; i <= P().entryCount(); ++i) {
      if (P().Entry(i).fileName == name) P().cursor = i;
    }
  }
  // Runs the dialog, reading the window once it is up, then Esc.
  int Look(CopyMode mode, std::string& line, std::string& field) {
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      // The hook can run more than once, and only its first look counts, so the caller must pass
      // `line` empty.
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

// A name of 60 cells quoted in the first line shows as text, cut after
// "..." to the 56 cells left between the words, a wide character never
// halved; the field shows the proposed target as text.
TEST(CopyMoveDialog, AQuotedNameIsCutByCells) {
  DialogFixture f;
  std::string host;
  for (int i = 0; i < 30; ++i) host += "\u65e5";
  f.t.MakeFile("c/long/" + host, 1);
  f.t.ScanInto("C:\\long");
  f.CursorOn(HostNameToProgram(host));
  std::string line;
  std::string field;
  f.Look(CopyMode::kCopy, line, field);
  EXPECT_EQ(line, "Copy '..." + host.substr(0, 26 * 3) + "' to:");
  EXPECT_EQ(Trimmed(field), "C:\\" + host);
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

// The copy's windows as the engine's hooks: drive C: holds C:\src, drive
// D: another directory.
struct ScreenCopyFixture {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "d"}}};
  std::string C(std::string_view rel) const { return t.box.Path("c/" + std::string(rel)); }
  std::string D(std::string_view rel) const { return t.box.Path("d/" + std::string(rel)); }
};

// Esc, Ctrl+C or a click on the progress window's Cancel between two
// blocks asks "Cancel the copy?"; Yes leaves no partial target (an
// overwrite keeps the old one), No lets the copy end whole. What else was
// typed meanwhile is read and dropped, never left for the panels.
TEST(CopyScreenHooks, CancelBetweenBlocksAsksAndDropsWhatWasTyped) {
  namespace fs = std::filesystem;
  const std::string bytes(3 << 20, 'b');  // three blocks
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> press;
    const char* answer;
    bool existed;
  } cases[] = {
      {"Esc, Yes", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }, "y", false},
      {"Esc, Yes over a file", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }, "y", true},
      {"Ctrl+C, Yes", [](HeadlessConsole& c) { c.PushKey(kCharCtrlC, 0x2E); }, "y", false},
      {"click on Cancel, Yes", [](HeadlessConsole& c) { c.PushClick(17, 39); }, "y", true},
      {"Esc, No", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }, "n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenCopyFixture f;
    WriteHostFile(f.C("src/big.bin"), bytes);
    if (c.existed) WriteHostFile(f.D("big.bin"), "old contents");
    f.t.ScanInto("C:\\src");
    bool pressed = false;
    bool asked = false;
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      const std::string screen = con.Dump();
      if (screen.find("already exists.") != std::string::npos) {
        con.PushText("y");
      } else if (screen.find("Cancel the copy?") != std::string::npos) {
        asked = true;
        con.PushText(c.answer);
      } else if (!pressed && screen.find("Copying the file") != std::string::npos) {
        // Typed during the first block.
        pressed = true;
        con.PushText("x");
        c.press(con);
        con.PushText("z");
      }
    });
    bool all = false;
    const bool yes = std::string(c.answer) == "y";
    OpSession session(ScreenHooks(f.t.sh, CopyMode::kCopy));
    EXPECT_EQ(
        CopyOneFile(EngineOf(f.t.sh), session, "big.bin", "D:\\big.bin", CopyMode::kCopy, all),
        yes ? kCancelAll : kDone);
    EXPECT_TRUE(asked);
    f.t.con.SetIdleHook(nullptr);
    EXPECT_EQ(PollModalEvent(f.t.sh).kind, ModalKind::kNone);  // "x" and "z" were taken
    if (!yes) {
      EXPECT_TRUE(ReadHostFile(f.D("big.bin")) == bytes);
    } else if (c.existed) {
      EXPECT_EQ(ReadHostFile(f.D("big.bin")), "old contents");
    } else {
      EXPECT_FALSE(fs::exists(f.D("big.bin")));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(f.D("")), fs::directory_iterator()),
              yes && !c.existed ? 0 : 1);
    EXPECT_TRUE(ReadHostFile(f.C("src/big.bin")) == bytes);
  }
}

// The terminal sees the progress at most every 30 ms: once at the start of
// a quick command however many files and blocks it copies.
TEST(CopyScreenHooks, ProgressReachesTheTerminalAtMostEvery30Ms) {
  ScreenCopyFixture f;
  for (int i = 0; i < 20; ++i)
    WriteHostFile(f.C("src/f" + std::to_string(i)), std::string(1000, 'a' + i));
  const std::string big(3 << 20, 'g');
  WriteHostFile(f.C("src/big"), big);
  f.t.ScanInto("C:\\src");
  PanelState& p = f.t.st.Active();
  p.selectedCount = 0;
  for (int i = 2; i <= p.entryCount(); ++i) {
    p.Entry(i).selected = 1;
    ++p.selectedCount;
  }
  const int before = f.t.con.presents;
  f.t.con.recordPresents = true;
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kDone);
  EXPECT_EQ(f.t.con.presents - before, 1);
  ASSERT_EQ(f.t.con.presented.size(), 1u);
  const std::string& shown = f.t.con.presented[0];
  EXPECT_NE(shown.find("Copying the file"), std::string::npos);
  EXPECT_NE(shown.find("D:\\" + p.Entry(2).fileName), std::string::npos);
  EXPECT_NE(shown.find(std::string(33, '\xB0')), std::string::npos);
  EXPECT_TRUE(ReadHostFile(f.D("big")) == big);
}

// A target that is a link is asked about as a link: the window says where
// it leads and that the link itself is replaced.
TEST(CopyScreenHooks, ALinkAtTheTargetIsAskedAboutAsALink) {
  ScreenCopyFixture f;
  const std::string victim = f.t.box.Path("victim");
  WriteHostFile(victim, "precious");
  std::filesystem::create_symlink(victim, f.D("a.txt"));
  std::string shown;
  f.t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (!shown.empty()) return;
    shown = con.Dump();
    con.PushText("s");
  });
  EXPECT_EQ(ScreenHooks(f.t.sh, CopyMode::kCopy).confirmOverwrite("D:\\a.txt", {}), kOverwriteSkip);
  EXPECT_NE(shown.find("D:\\a.txt"), std::string::npos) << shown;
  EXPECT_NE(shown.find("is a link to"), std::string::npos) << shown;
  EXPECT_NE(shown.find(victim), std::string::npos) << shown;
  EXPECT_NE(shown.find("replace the link"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("already exists."), std::string::npos) << shown;
}

}  // namespace
}  // namespace pdk
