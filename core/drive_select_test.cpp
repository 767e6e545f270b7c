/*
 * Drives the probing, the letter window and the panel switch through a TestShell whose console is
 * headless and whose drives are directories in a sandbox. SelectDrive does not return until
 * something is chosen or cancelled, so each test queues its keys or click beforehand or pushes
 * them from an idle hook that looks at the screen. The checks then read the panel state, the
 * screen text and the system's current drive.
 */
#include "core/drive_select.h"

#include <gtest/gtest.h>

#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(DriveSelect, ProbeListsMappedDrivesInOrder) {
  TestShell t({.drives = "C=c,A=a,E=e,D=gone",
               .dirs = {"c", "a", "e"},
               .home = "c/.pandek",
               .colours = true});
  // The mapping names the drives as C, A, E, D, but the probe tries the numbers 1 to 26 in turn,
  // so the list comes out sorted.
  ProbeDrives(t.sh);
  // A root that does not exist is still a drive: it is merely not ready.
  EXPECT_EQ(t.st.DriveList, (std::vector<int>{1, 3, 4, 5}));
  uint16_t cur = 0;
  uint32_t map = 0;
  t.sys.DosQCurDisk(cur, map);
  // Each successful probe selects the drive it asks about, which would leave E (5) current; the
  // final reselect in ProbeDrives brings C back.
  EXPECT_EQ(cur, 3);
}

TEST(DriveSelect, WindowShowsLettersFourApartWithTheCurrentHighlighted) {
  TestShell t({.drives = "A=a,C=c,D=d,E=e",
               .dirs = {"a", "c", "d", "e"},
               .home = "c/.pandek",
               .colours = true,
               .panels = TestPanels::kOpen});
  // A value unlike the window's own 0x70, so the checks below can tell the bar from the plain
  // letters.
  t.st.HighlightAttr = 0x30;
  std::string seen;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    // 19 columns wide, centred on panel 1: columns 11 to 29.
    seen = c.Text(10, 11, 19) + "|" + c.Text(11, 11, 19) + "|" + c.Text(12, 11, 19);
    // With left edge 11 the letters stand at 11 + 4 * (i + 1) - 1, so at 14, 18, 22 and 26. C has
    // index 1, and its bar of three cells covers columns 17 to 19.
    EXPECT_EQ(c.Attr(11, 17), 0x30);  // " C " around column 18
    EXPECT_EQ(c.Attr(11, 18), 0x30);
    EXPECT_EQ(c.Attr(11, 19), 0x30);
    EXPECT_EQ(c.Attr(11, 14), 0x70);
    c.PushKey(kCharEsc, kScanEsc);
  });
  // Taken with attributes, so a box that restores the text but not the colours would still fail
  // the comparison after Esc.
  const std::string before = t.con.DumpWithAttributes();
  SelectDrive(t.sh);
  EXPECT_EQ(seen,
            "\xDA\xC4\xC4 Drive letter \xC4\xBF|\xB3  A   C   D   E  \xB3|"
            "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  // Esc leaves the screen and the panel as they were.
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  EXPECT_EQ(t.st.Active().drive, 3);
}

TEST(DriveSelect, KeysMoveWrapAndChoose) {
  TestShell t({.drives = "A=a,C=c,D=d,E=e",
               .dirs = {"a", "c/sub", "d/x", "e"},
               .start = "c/sub",
               .home = "c/.pandek",
               .colours = true,
               .panels = TestPanels::kOpen});
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> keys;
    int drive;
    const char* path;
  } cases[] = {
      {"right then enter", {{kCharNone, kScanRight}, {kCharEnter, kScanEnter}}, 4, "D:\\"},
      {"left wraps to the end",
       {{kCharNone, kScanLeft},
        {kCharNone, kScanLeft},
        {kCharNone, kScanLeft},
        {kCharEnter, kScanEnter}},
       5,
       "E:\\"},
      {"right wraps to the start", {{kCharNone, kScanRight}, {kCharEnter, kScanEnter}}, 1, "A:\\"},
      {"unlisted letter ignored, listed one chosen",
       {{'b', kScanB}, {'z', kScanZ}, {'c', kScanC}},
       3,
       "C:\\sub"},
      {"own drive re-reads with the cursor on top", {{'C', kScanC}}, 3, "C:\\sub"},
  };
  // The cases share one shell, so each starts on the drive the previous one chose: C to D, then
  // three steps left over C and A to E, then right to A, then the letter C twice. Reordering them
  // changes the expected drives. An unlisted letter gives IndexOf -1, so the hot key returns 0 and
  // the window stays open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [ch, scan] : c.keys) t.con.PushKey(ch, scan);
    // Moved off the top so that the reset in SwitchDrive shows, even when the chosen drive is the
    // panel's own.
    t.st.Active().cursor = 2;
    t.st.Active().cursorRow = 5;
    SelectDrive(t.sh);
    EXPECT_EQ(t.st.Active().drive, c.drive);
    EXPECT_EQ(t.st.Active().path, c.path);
    EXPECT_EQ(t.st.Active().cursor, 1);
    EXPECT_EQ(t.con.Text(24, 1, static_cast<int>(std::string(c.path).size()) + 1),
              std::string(c.path) + ">");
  }
}

TEST(DriveSelect, ClickOnALetterChoosesIt) {
  TestShell t({.drives = "C=c,D=d",
               .dirs = {"c", "d"},
               .home = "c/.pandek",
               .colours = true,
               .panels = TestPanels::kOpen});
  // Window of 11 columns from column 15: C at column 18, D at 22.
  t.con.PushClick(11, 23);
  // Column 23 is beside the letter D, not on it: the item is three cells wide, 21 to 23, and all
  // of it takes the click.
  SelectDrive(t.sh);
  EXPECT_EQ(t.st.Active().path, "D:\\");
}

TEST(DriveSelect, DriveNotReadyKeepsThePanelOnItsDriveAndDirectory) {
  TestShell t({.drives = "C=c,D=gone",
               .dirs = {"c/a", "c/b"},
               .start = "c/a",
               .home = "c/.pandek",
               .colours = true});
  // A file found just in C:\b, so its name on the screen proves which directory the right panel
  // was re-read from.
  t.box.WriteFile("c/b/inb", "");
  t.OpenPanels();
  // The right panel lists C:\b while drive C's current directory is the
  // left panel's C:\a.
  t.st.Panel(2).mode = PanelMode::kList;
  t.st.Panel(2).drive = 3;
  t.st.Panel(2).path = "C:\\b";
  std::string message;
  // The hook is called again whenever the console is idle, so it decides by what is on the screen:
  // first it answers the letter window with D, then it dismisses the error box.
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (c.Text(12, 33, 15) == "Drive not ready") {
      message = c.Text(11, 20, 41);
      c.PushKey(kCharEsc, kScanEsc);
    } else {
      c.PushKey('d', kScanD);
    }
  });
  t.st.KeyScan = ScanAltF(2);  // Alt+F2: the right panel
  DriveSelectKey(t.sh);
  EXPECT_NE(message.find("Error"), std::string::npos);
  EXPECT_EQ(t.st.Panel(2).mode, PanelMode::kList);
  // DriveSelectKey makes panel 2 active just for its own duration; the scope object puts panel 1
  // back.
  EXPECT_EQ(t.st.ActivePanel, 1);
  // The right panel went back to the old drive, the left keeps its place.
  EXPECT_EQ(t.st.Panel(2).drive, 3);
  EXPECT_EQ(t.st.Panel(2).path, "C:\\b");
  EXPECT_EQ(t.con.Text(5, 42, 3), "inb");
  EXPECT_EQ(t.st.Panel(1).path, "C:\\a");
  std::string dir;
  // Drive number 0 asks for the current drive. Re-reading the right panel went through C:\b, so
  // "a" here shows that the home panel's directory was entered again afterwards.
  t.sys.DosQCurDir(0, dir);
  EXPECT_EQ(dir, "a");
}

TEST(DriveSelect, OtherPanelGetsTheDriveAndTheHomeDriveStaysCurrent) {
  TestShell t({.drives = "C=c,D=d",
               .dirs = {"c/a", "d/x"},
               .start = "c/a",
               .home = "c/.pandek",
               .colours = true,
               .panels = TestPanels::kOpen});
  t.con.PushKey('d', kScanD);
  t.st.KeyScan = ScanAltF(2);
  DriveSelectKey(t.sh);
  EXPECT_EQ(t.st.Panel(2).path, "D:\\");
  EXPECT_EQ(t.st.Panel(2).mode, PanelMode::kList);
  // The directory x on drive D, drawn in capitals in the right panel.
  EXPECT_EQ(t.con.Text(4, 42, 1), "X");
  uint16_t cur = 0;
  uint32_t map = 0;
  t.sys.DosQCurDisk(cur, map);
  // Choosing D made it current for the read; SwitchDrive then re-enters the home panel's
  // directory, so drive C and its prompt remain.
  EXPECT_EQ(cur, 3);
  EXPECT_EQ(t.con.Text(24, 1, 5), "C:\\a>");
}

}  // namespace
}  // namespace pdk
