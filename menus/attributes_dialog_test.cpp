#include "menus/attributes_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "core/screen_frame.h"
#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "platform/system.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 lists C:\ with the directory d and a.txt, b.txt, c.txt, sorted
// by name; panel 2 is the information panel.
struct AttrFixture {
  TestShell t{{.colours = true}};
  AttrFixture() {
    t.MakeDir("c/d");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) t.MakeFile(std::string("c/") + name, 1);
    t.st.KeepNameCase = true;
    t.st.Panel(1).sortMode = SortMode::kName;
    t.con.MouOpen(t.st.MouseHandle);
    t.OpenPanels();
    DrawMenuBar(t.sh);
  }
  PanelState& P() { return t.st.Active(); }
  void CursorOn(const std::string& name) {
    for (int i = 1; i <= P().entryCount(); ++i) {
      if (EntryFileName(P(), i) == name) P().cursor = i;
    }
    P().cursorRow = kFirstFileRow + P().cursor - 1;
  }
  uint16_t Mode(const std::string& name) {
    uint16_t mode = 0;
    EXPECT_EQ(t.sys.DosQFileMode(name, mode), kNoError);
    return mode;
  }
  void Space() { t.con.PushKey(kCharSpace, kScanSpace); }
  void Down(int times = 1) {
    for (int i = 0; i < times; ++i) t.con.PushKey(kCharNone, kScanDown);
  }
  void Up() { t.con.PushKey(kCharNone, kScanUp); }
  void Enter() { t.con.PushKey(kCharEnter, kScanEnter); }
  void Esc() { t.con.PushKey(kCharEsc, kScanEsc); }
};

// The keys and clicks of the dialog on a file and on a directory: the
// result, and what the file system and the entry hold afterwards.
TEST(AttributesDialog, KeysClicksAndTheDirectoryRule) {
  constexpr uint16_t kPlain = kFileArchived;  // a new file
  struct Case {
    const char* what;
    const char* entry;
    std::function<void(AttrFixture&)> input;
    int result;
    uint16_t mode;
  };
  const Case cases[] = {
      {"Hidden twice still writes", "a.txt",
       [](AttrFixture& f) {
         f.Space();
         f.Space();
         f.Enter();
       },
       kFocusHidden, kPlain},
      {"Esc writes nothing", "a.txt",
       [](AttrFixture& f) {
         f.Space();
         f.Esc();
       },
       kAttributesNone, kPlain},
      {"Up from Hidden wraps to Cancel", "a.txt",
       [](AttrFixture& f) {
         f.Space();
         f.Up();
         f.Enter();
       },
       kAttributesNone, kPlain},
      {"Space on Set acts as Enter", "a.txt",
       [](AttrFixture& f) {
         f.Down(2);
         f.Space();  // read only
         f.Down(2);
         f.Space();
       },
       kFocusSet, kPlain | kFileReadOnly},
      {"a click on a box toggles it, a click on Set writes", "a.txt",
       [](AttrFixture& f) {
         f.t.con.PushClick(9, 20);  // Archiv
         f.t.con.PushClick(11, 16);
       },
       kFocusSet, kFileNormal},
      {"a click on Cancel writes nothing", "a.txt",
       [](AttrFixture& f) {
         f.t.con.PushClick(6, 17);
         f.t.con.PushClick(11, 30);
       },
       kAttributesNone, kPlain},
      // The refused Space on System swallows the next Space on a button:
      // the dialog stays open for the Up that follows.
      {"a directory refuses System and Archiv", "d",
       [](AttrFixture& f) {
         f.Down();
         f.Space();
         f.Down(2);
         f.Space();
         f.Down();
         f.Space();  // ignored
         f.Up();
         f.Enter();
       },
       kFocusArchive, kFileDirectory},
      {"a directory takes Hidden", "d",
       [](AttrFixture& f) {
         f.Space();
         f.Enter();
       },
       kFocusHidden, kFileDirectory | kFileHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttrFixture f;
    f.CursorOn(c.entry);
    c.input(f);
    EXPECT_EQ(AttributesDialog(f.t.sh), c.result);
    EXPECT_EQ(f.Mode(c.entry), c.mode);
    f.CursorOn(c.entry);
    EXPECT_EQ(f.P().CursorEntry().attributes, c.mode);
  }
}

TEST(AttributesDialog, LayoutAndTheMarkedMenuTitle) {
  AttrFixture f;
  f.CursorOn("b.txt");
  ASSERT_EQ(f.t.sys.DosSetFileMode("b.txt", kFileReadOnly | kFileHidden), kNoError);
  const std::string before = f.t.con.DumpWithAttributes();
  bool saw = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (saw) return;
    saw = true;
    EXPECT_EQ(con.Text(2, 27, 12), " Attributes ");
    EXPECT_EQ(con.Text(3, 13, 20), "Change attributes of");
    EXPECT_EQ(con.Text(4, 21, 5), "b.txt");
    EXPECT_EQ(con.Attr(4, 21), 0x7E);
    EXPECT_EQ(con.Text(6, 17, 10), "[x] Hidden");
    EXPECT_EQ(con.Text(7, 17, 10), "[ ] System");
    EXPECT_EQ(con.Text(8, 17, 13), "[x] Read only");
    EXPECT_EQ(con.Text(9, 17, 10), "[ ] Archiv");
    EXPECT_EQ(con.Text(11, 15, 16), "<Set>   <Cancel>");
    EXPECT_EQ(con.Attr(11, 15), 0x70);
    EXPECT_EQ(con.Attr(1, 12), 0x07);
    EXPECT_EQ(con.Attr(1, 18), 0x07);
    con.PushKey(kCharNone, kScanDown);
    con.PushKey(kCharNone, kScanDown);
    con.PushKey(kCharNone, kScanDown);
    con.PushKey(kCharNone, kScanDown);
    con.PushKey(kCharEsc, kScanEsc);
  });
  EXPECT_EQ(AttributesDialog(f.t.sh), kAttributesNone);
  EXPECT_TRUE(saw);
  // The window and the title's mark are gone.
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

TEST(AttributesDialog, ANameLongerThanTheWindowStaysInsideIt) {
  AttrFixture f;
  const std::string name(60, 'n');
  f.t.MakeFile("c/" + name, 1);
  f.t.ScanInto("C:\\");
  f.CursorOn(name);
  f.t.con.SetIdleHook([&](HeadlessConsole& con) {
    EXPECT_EQ(con.Text(4, 10, 1), "\xB3");
    EXPECT_EQ(con.Text(4, 11, 44), "..." + name.substr(19));
    EXPECT_EQ(con.Text(4, 55, 1), "\xB3");
    con.PushKey(kCharEsc, kScanEsc);
  });
  EXPECT_EQ(AttributesDialog(f.t.sh), kAttributesNone);
}

// A name of another script is measured in cells: 60 cells of CJK keep
// the 20 characters that fit after "...", drawn as text inside the frame.
TEST(AttributesDialog, ANameOfWideCharactersIsCutByCells) {
  AttrFixture f;
  std::string host;
  for (int i = 0; i < 30; ++i) host += "\u65e5";
  f.t.MakeFile("c/" + host, 1);
  f.t.ScanInto("C:\\");
  f.CursorOn(HostNameToProgram(host));
  f.t.con.SetIdleHook([&](HeadlessConsole& con) {
    EXPECT_EQ(con.Text(4, 10, 1), "\xB3");
    // 43 cells, left of the middle but never over the frame.
    EXPECT_EQ(con.Text(4, 11, 44), "..." + host.substr(0, 20 * 3) + " ");
    EXPECT_EQ(con.Text(4, 55, 1), "\xB3");
    con.PushKey(kCharEsc, kScanEsc);
  });
  EXPECT_EQ(AttributesDialog(f.t.sh), kAttributesNone);
}

// Ctrl+F through the main loop: a change of the hidden bit moves the file
// among the hidden entries, sorted apart; an Enter that changes nothing
// leaves the order as it stands.
TEST(AttributesDialog, ThePanelIsSortedAgainOnlyWhenTheAttributesChanged) {
  AttrFixture f;
  f.CursorOn("c.txt");
  f.t.con.PushKey(kCharCtrlF, kScanF, kShiftCtrl);
  f.Space();
  f.Enter();
  MainLoopTurn(f.t.sh);
  EXPECT_EQ(f.t.FileNames(), (std::vector<std::string>{"d", "c.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(f.t.con.Text(5, 2, 5), "c.txt");  // redrawn from memory
  EXPECT_EQ(f.t.st.KeyScan, 0);

  // The list in an order of its own: Enter with nothing changed keeps it.
  std::reverse(f.P().entries.begin(), f.P().entries.end());
  const std::vector<std::string> reversed = f.t.FileNames();
  f.CursorOn("a.txt");
  f.t.con.PushKey(kCharCtrlF, kScanF, kShiftCtrl);
  f.Space();
  f.Space();
  f.Enter();
  MainLoopTurn(f.t.sh);
  EXPECT_EQ(f.t.FileNames(), reversed);
}

TEST(AttributesDialog, ARefusedChangeIsShownAndTheEntryKeepsWhatTheFileSystemKept) {
  AttrFixture f;
  MountedFs ramfs(f.t.box, "ramfs", "", "c/ram");
  if (!ramfs.ok()) GTEST_SKIP() << "cannot mount a ramfs here (needs root)";
  f.t.MakeFile("c/ram/r.txt", 1);
  f.t.MakeFile("c/ram/s.txt", 1);
  f.t.ScanInto("C:\\ram");
  f.CursorOn("s.txt");
  const uint16_t before = f.P().CursorEntry().attributes;
  f.Space();  // hidden: ramfs keeps no extended attributes
  f.Down(2);
  f.Space();  // read only: the permission bits take it
  f.Enter();
  std::string message;
  f.t.con.SetIdleHook([&](HeadlessConsole& con) {
    const std::string screen = con.Dump();
    if (screen.find("Attention") == std::string::npos) return;
    message = screen;
    con.PushKey(kCharEsc, kScanEsc);
  });
  EXPECT_EQ(AttributesDialog(f.t.sh), kFocusReadOnly);
  EXPECT_NE(message.find("Can't set the attributes of s.txt: Permission denied (5)"),
            std::string::npos)
      << message;
  EXPECT_EQ(f.Mode("s.txt"), before | kFileReadOnly);
  // Not hidden after all: the file stays where it was in the order.
  EXPECT_EQ(f.t.FileNames(), (std::vector<std::string>{"..", "r.txt", "s.txt"}));
  f.CursorOn("s.txt");
  EXPECT_EQ(f.P().CursorEntry().attributes, before | kFileReadOnly);
}

}  // namespace
}  // namespace pdk
