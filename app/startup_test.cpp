/*
 * Runs start-up, the quit question and the main loop against a sandbox of files and a headless
 * console. A test lays out directories and a PANDEK.INI, lets StartUp build the state and draw,
 * then checks the shared state, the console's cells and the files left in the sandbox. The files
 * must be there before StartUp, which reads them once. Quit and MainLoop take keys, so a test
 * queues these beforehand or pushes them from the idle hook, which can look at the screen first.
 * Sandbox paths under "c/" are drive C:, and "home/" is the program home.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "config/ini_file.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The caller's lines land in [STARTUP] because that section comes last; text that opens another
// section would end it. TEMPPATH is there because StartUp fails without a temporary path that
// exists.
std::string IniWith(std::string_view startup) {
  return "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 7\nMAINBG 1\n"
         "[STARTUP]\n" +
         std::string(startup);
}

// A shell that has already been through StartUp. The result is kept in `rc` instead of being
// asserted here, since GoogleTest's ASSERT macros cannot be used in a constructor; a test that
// depends on success checks it itself.
struct Started {
  explicit Started(std::string_view startup, int rows = 25) : t({.rows = rows}) {
    t.box.MakeDir("c/tmp");
    t.box.MakeDir("c/work");
    t.box.WriteFile("home/PANDEK.INI", IniWith(startup));
    rc = StartUp(t.sh);
  }
  TestShell t;
  int rc = -1;
};

// With both lists off, StartUp turns the left one back on, so "LWLIST N" alone gives the same
// screen as an empty section. The right panel becomes active only when it is the sole list, as in
// the third case; with two lists the left one wins.
TEST(StartUp, PanelKindsFollowLwlistAndRwlist) {
  struct Case {
    const char* ini;
    int active;
    PanelMode leftMode;
    PanelMode rightMode;
  } cases[] = {
      {"", 1, PanelMode::kList, PanelMode::kInfo},
      {"LWLIST N\n", 1, PanelMode::kList, PanelMode::kInfo},
      {"LWLIST N\nRWLIST Y\n", 2, PanelMode::kInfo, PanelMode::kList},
      {"RWLIST Y\n", 1, PanelMode::kList, PanelMode::kList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    Started s(c.ini);
    ASSERT_EQ(s.rc, kDone);
    EXPECT_EQ(s.t.st.ActivePanel, c.active);
    EXPECT_EQ(s.t.st.HomePanel, c.active);
    EXPECT_EQ(s.t.st.Panel(1).mode, c.leftMode);
    EXPECT_EQ(s.t.st.Panel(2).mode, c.rightMode);
  }
}

TEST(StartUp, PanelsStartInTheCurrentDirectoryOrTheFilesPaths) {
  Started plain("");
  EXPECT_EQ(plain.t.st.Panel(1).path, "C:\\");
  EXPECT_EQ(plain.t.st.Panel(2).path, "C:\\");
  // Drives count from A: as 1, so C: is 3.
  EXPECT_EQ(plain.t.st.Panel(1).drive, 3);
  EXPECT_EQ(plain.t.st.Panel(1).sortMode, SortMode::kName);
  // The prompt "C:\>" fills columns 1 to 4, so typing starts in column 5.
  EXPECT_EQ(plain.t.st.CommandColumn, 5);
  // The drive list holds C: and the letter the program home got.
  ASSERT_GE(plain.t.st.DriveCount(), 1);
  EXPECT_EQ(plain.t.st.DriveList.front(), 3);

  // The path is normalised on the way in: the drive letter is raised and the closing backslash
  // dropped.
  Started paths("LWPATH c:\\work\\\nLWSORT size\n");
  EXPECT_EQ(paths.t.st.Panel(1).path, "C:\\work");
  EXPECT_EQ(paths.t.st.Panel(1).sortMode, SortMode::kSize);
  EXPECT_EQ(paths.t.st.Panel(2).path, "C:\\");  // the directory found before panel 1's
  std::string cur;
  // Entering panel 1's directory moved the process there. DosQCurDir answers without drive or
  // leading backslash, hence "work", and an empty string for the root.
  paths.t.sys.DosQCurDir(3, cur);
  EXPECT_EQ(cur, "work");
}

TEST(StartUp, HostPathsInTheFileBelongToTheirDrive) {
  TestShell t;
  t.box.MakeDir("c/tmp");
  t.box.MakeDir("c/src/deep");
  t.box.WriteFile("home/PANDEK.INI", "[EXTERNAL]\nTEMPPATH " + t.DriveC() +
                                         "/tmp\n[STARTUP]\nLWPATH " + t.DriveC() +
                                         "/src/deep/\nRWPATH /nowhere/else\nNUMLOCK Y\n");
  ASSERT_EQ(StartUp(t.sh), kDone);
  // TempPath keeps a closing backslash, while the panel paths below have none.
  EXPECT_EQ(t.st.TempPath, "C:\\tmp\\");
  EXPECT_EQ(t.st.Panel(1).path, "C:\\src\\deep");
  EXPECT_EQ(t.st.Panel(2).path, "C:\\");  // under no drive: the start directory
  // NUMLOCK stands after the RWPATH that lies under no drive, so this also shows that such a path
  // does not stop the reading of the file.
  EXPECT_NE(t.st.KbdState.fsState & kShiftNumLock, 0);
}

// A starting directory that is missing or on no drive is ignored: the panel
// starts where the program was started, its title says so, and the quit
// sends the shell there too.
TEST(StartUp, StartingDirectoriesThatCannotBeEnteredAreIgnored) {
  for (const char* ini :
       {"LWPATH C:\\missing\nRWPATH C:\\work\n", "LWPATH Q:\\data\n", "LWPATH /nowhere\n"}) {
    SCOPED_TRACE(ini);
    Started s(std::string(ini) + "RWLIST Y\n");
    ASSERT_EQ(s.rc, kDone) << s.t.st.ExitMessage;
    EXPECT_EQ(s.t.st.Panel(1).drive, 3);
    EXPECT_EQ(s.t.st.Panel(1).path, "C:\\");
    EXPECT_EQ(s.t.con.Text(2, 18, 5), " C:\\ ");
    EXPECT_EQ(s.t.con.Text(4, 2, 4), "TMP ");  // and lists it
    // Yes is preselected, so a single Enter confirms. It is queued first because Quit waits for a
    // key.
    s.t.con.PushKey(kCharEnter, kScanEnter);
    ASSERT_TRUE(Quit(s.t.sh));
    // For a file list Quit takes the process's current directory, not the panel's stored path, so
    // this line proves that start-up left the process in C:\.
    EXPECT_EQ(s.t.box.ReadFile("home/PAND.CMD"), "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\\r\n");
  }
  // The directory that can be entered is taken, and the drive's current
  // directory is where the program started, not where the test went.
  Started s("LWPATH C:\\missing\nRWPATH C:\\work\nRWLIST Y\n");
  EXPECT_EQ(s.t.st.Panel(2).path, "C:\\work");
  std::string cur;
  s.t.sys.DosQCurDir(3, cur);
  EXPECT_EQ(cur, "");
}

// TEMPPATH outside every drive gets a drive of its own, as the program home
// does, and a valid temporary directory is never reported as missing.
TEST(StartUp, TemporaryPathOutsideEveryDriveGetsADrive) {
  TestShell t;
  t.box.MakeDir("outside/tmp");
  t.box.WriteFile("home/PANDEK.INI", "[EXTERNAL]\nTEMPPATH " + t.box.Path("outside/tmp") + "/\n");
  ASSERT_EQ(StartUp(t.sh), kDone) << t.st.ExitMessage;
  // Three characters are a letter, a colon and a backslash: the directory became the root of its
  // own drive. Which letter it got is left open, so the test maps the path back to the host below.
  ASSERT_EQ(t.st.TempPath.size(), 3u);
  EXPECT_EQ(t.st.TempPath.substr(1), ":\\");
  std::string host;
  ASSERT_EQ(t.sys.DosPathToHost(t.st.TempPath, host), kNoError);
  EXPECT_EQ(host, t.box.Path("outside/tmp"));
  // The file has no [COLORS]: the default file's colours, not black on black.
  EXPECT_EQ(t.st.MAINBG, 1);
  EXPECT_EQ(t.con.Attr(4, 2), MakeAttr(t.st.MAINFG, t.st.MAINBG));
  EXPECT_NE(t.st.STROFG, t.st.STROBG);

  TestShell missing;
  missing.box.WriteFile("home/PANDEK.INI",
                        "[EXTERNAL]\nTEMPPATH " + missing.box.Path("outside/none") + "\n");
  EXPECT_EQ(StartUp(missing.sh), 1);
  EXPECT_EQ(missing.st.ExitMessage, "Temporary path does not exist.");
}

// The home is set up before PANDEK.INI is read, so the message is the set-up's own and not one
// about a missing file.
TEST(StartUp, ProgramHomeThatCannotBeUsedEndsWithItsPathAndReason) {
  TestShell t;
  t.box.WriteFile("home", "a file where the home should be");
  EXPECT_EQ(StartUp(t.sh), 1);
  EXPECT_EQ(t.st.ExitCode, 1);
  EXPECT_EQ(t.st.ExitMessage, "Cannot use the program home " + t.Home() + ": Not a directory");
}

TEST(StartUp, DrawsMenuBarFramesPromptAndKeyBars) {
  Started s("");
  HeadlessConsole& con = s.t.con;
  EXPECT_EQ(con.Text(1, 1, 49), "    Left    Files    Commands    Options    Right");
  EXPECT_EQ(con.Attr(1, 1), 0x30);
  EXPECT_EQ(con.Text(1, 76, 5), "12:00");
  EXPECT_EQ(con.Text(2, 1, 1), "\xC9");
  // The frame's top edge carries a tee where a column line begins. The heading below agrees:
  // "Name" and five blanks from column 6 put the first separator in column 15.
  EXPECT_EQ(con.Text(2, 15, 1), "\xD1");
  EXPECT_EQ(con.Text(2, 18, 5), " C:\\ ");
  EXPECT_EQ(con.Attr(2, 18), 0x30);  // the home panel's title
  EXPECT_EQ(con.Text(3, 6, 34), "Name     \xB3  Size   \xB3  Date  \xB3 Time");
  EXPECT_EQ(con.Attr(3, 6), 0x1E);
  EXPECT_EQ(con.Text(21, 1, 1), "\xC7");
  EXPECT_EQ(con.Text(24, 1, 4), "C:\\>");
  EXPECT_EQ(con.Attr(24, 1), 0x07);
  EXPECT_EQ(con.Text(25, 1, 78),
            "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7MkDir  8Delete 9PullDn 10Quit");
  EXPECT_EQ(con.Attr(25, 1), 0x3F);
  EXPECT_EQ(con.Attr(25, 2), 0x30);
  // These cells count from 0 while console columns count from 1, so cells[1] is the first letter
  // after the digit, the H of "1Help" in the normal bar.
  ASSERT_EQ(s.t.st.KeyBarAlt.cells.size(), 80u);
  EXPECT_EQ(s.t.st.KeyBarAlt.cells[1].ch, 'L');
  EXPECT_EQ(s.t.st.KeyBarCtrl.cells[1].ch, 'N');
  EXPECT_EQ(s.t.st.KeyBarNormal.cells[1].ch, 'H');
  // The left panel lists its directory; the right one is the information
  // panel.
  EXPECT_EQ(con.Text(4, 2, 4), "TMP ");
  EXPECT_EQ(con.Text(5, 2, 4), "WORK");
  EXPECT_EQ(con.Text(2, 58, 6), " Info ");
  // The last two rows belong to the prompt and the key bar, so on 25 rows the frames close in row
  // 23.
  EXPECT_EQ(con.Text(23, 80, 1), "\xBC");
}

TEST(StartUp, VimodePicksTheHeightAndOneThatDoesNotFitIsRefused) {
  Started s("VIMODE 3\n");
  EXPECT_EQ(s.t.st.ScreenRows, 30);
  EXPECT_EQ(s.t.con.Rows(), 30);
  EXPECT_EQ(s.t.con.Text(30, 1, 5), "1Help");

  TestShell t;
  // The console now refuses the height VIMODE 6 asks for. StartUp reads the size back from the
  // console after the file, so it carries on with 25 rows instead of failing.
  t.con.maxRows = 40;
  t.box.MakeDir("c/tmp");
  t.box.WriteFile("home/PANDEK.INI", IniWith("VIMODE 6\n"));
  ASSERT_EQ(StartUp(t.sh), kDone);
  EXPECT_EQ(t.st.ScreenRows, 25);
  EXPECT_EQ(t.con.Text(25, 1, 5), "1Help");
  EXPECT_EQ(t.con.Text(23, 1, 1), "\xC8");
}

TEST(StartUp, IniFailuresEndTheProgramWithTheirMessageAndCode1) {
  {
    // A home that holds the user's files is never filled with defaults.
    TestShell t;
    t.box.WriteFile("home/notes.txt", "mine");
    EXPECT_EQ(StartUp(t.sh), 1);
    EXPECT_TRUE(t.st.ExitRequested);
    EXPECT_EQ(t.st.ExitCode, 1);
    EXPECT_EQ(t.st.ExitMessage,
              t.Home() + "/PANDEK.INI not found!\n" + std::string(kIniDefaultsHint));
    EXPECT_FALSE(t.box.Exists("home/PANDEK.HLP"));
  }
  {
    TestShell t;
    t.box.MakeDir("home/PANDEK.INI");  // a directory in the file's place
    EXPECT_EQ(StartUp(t.sh), 1);
    // Only the first line of the message is compared; the text after the line break is left open.
    EXPECT_EQ(t.st.ExitMessage.substr(0, t.st.ExitMessage.find('\n')),
              t.Home() + "/PANDEK.INI not found!");
  }
  {
    TestShell t;
    t.box.WriteFile("home/PANDEK.INI", "[EXTERNAL]\nEDITOR vi\n");
    EXPECT_EQ(StartUp(t.sh), 1);
    EXPECT_EQ(t.st.ExitMessage, "Please define a temporary path in the PANDEK.INI.");
  }
  {
    TestShell t;
    t.box.WriteFile("home/PANDEK.INI", "[EXTERNAL]\nTEMPPATH C:\\missing\\\n");
    EXPECT_EQ(StartUp(t.sh), 1);
    EXPECT_EQ(t.st.ExitMessage, "Temporary path does not exist.");
    EXPECT_EQ(t.st.ExitCode, 1);
  }
}

TEST(Quit, QuestionAsDrawnAndDecliningLeavesTheScreen) {
  Started s("");
  TestShell& t = s.t;
  const std::string before = t.con.DumpWithAttributes();
  int calls = 0;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    // The hook also runs when the routine polls the mouse after taking a
    // key, so only the first call sees the question untouched.
    if (++calls > 1) return;
    // The window spans columns 18 to 62, which is 45 cells: two corners, 14 line cells on either
    // side and the 15 cells of the title with its blanks.
    EXPECT_EQ(c.Text(10, 18, 45), "\xC9" + std::string(14, '\xCD') + " The Paneldeck " +
                                      std::string(14, '\xCD') + "\xBB");
    EXPECT_EQ(c.Text(11, 21, 34), "Do you want to quit the Paneldeck?");
    EXPECT_EQ(c.Text(12, 35, 10), " Yes   No ");
    EXPECT_EQ(c.Attr(12, 35), 0x30);
    EXPECT_EQ(c.Attr(12, 40), 0x70);
    EXPECT_EQ(c.Attr(11, 21), 0x70);
    // Right moves the bar from Yes to No, and Enter then declines.
    c.PushKey(kCharNone, kScanRight);
    c.PushKey(kCharEnter, kScanEnter);
  });
  EXPECT_FALSE(Quit(t.sh));
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  EXPECT_FALSE(t.st.ExitRequested);
  // A declined quit returns before the batch file is touched.
  EXPECT_EQ(t.box.ReadFile("home/PAND.CMD"), "");
}

TEST(Quit, YesWritesTheBatchFileForTheActivePanel) {
  Started s("LWPATH C:\\work\n");
  TestShell& t = s.t;
  t.con.PushKey(kCharEnter, kScanEnter);
  EXPECT_TRUE(Quit(t.sh));
  EXPECT_TRUE(t.st.ExitRequested);
  EXPECT_EQ(t.st.ExitCode, 0);
  EXPECT_EQ(t.st.ExitMessage, "\n The Paneldeck V 0.80wb\n\n");
  EXPECT_EQ(t.box.ReadFile("home/PAND.CMD"), "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\work\r\n");
  // These cells lay under the question, so blanks show that the screen was cleared.
  EXPECT_EQ(t.con.Text(12, 20, 40), std::string(40, ' '));
}

// A disk that fills while the batch file is written leaves no part of it:
// a cut "CD" line would send the shell elsewhere. The failure is said.
TEST(Quit, ABatchFileThatCannotBeWrittenWholeIsRemovedAndSaid) {
  const struct {
    int code;
    const char* said;
  } cases[] = {
      {kErrorDiskFull, "PAND.CMD could not be written: No space left on device (112)"},
      {kErrorAccessDenied, "PAND.CMD could not be written: Permission denied (5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    Started s("LWPATH C:\\work\n");
    TestShell& t = s.t;
    // An older batch file is in place, so the test also shows that a failed write does not leave
    // the previous directory behind for the shell.
    t.box.WriteFile("home/PAND.CMD", "@echo off\r\nCD C:\\old\r\n");
    t.sys.SetFaultHook({FaultPlan(FileCall::kWrite, 1, c.code)});
    t.con.PushKey(kCharEnter, kScanEnter);
    EXPECT_TRUE(Quit(t.sh));
    // The failure only adds a line to the farewell; the program still ends with code 0.
    EXPECT_EQ(t.st.ExitCode, 0);
    EXPECT_FALSE(t.box.Exists("home/PAND.CMD"));
    EXPECT_NE(t.st.ExitMessage.find(c.said), std::string::npos) << t.st.ExitMessage;
  }
}

TEST(QuitBatchFile, Name) {
  // The six characters dropped are "EK.EXE", which leaves "PAND" before ".CMD".
  EXPECT_EQ(QuitBatchFileName("C:\\TOOLS\\PANDEK.EXE"), "C:\\TOOLS\\PAND.CMD");
  // The drive has a line of its own because CD alone does not change the current drive.
  EXPECT_EQ(QuitBatchText("D:\\WORK"), "@echo off\r\npandek.exe\r\nD:\r\nCD D:\\WORK\r\n");
}

TEST(MainLoop, EscClearsTheCommandLineThenF10AsksAndEnterEnds) {
  Started s("");
  TestShell& t = s.t;
  t.st.CommandLine = "ls";
  t.con.PushKey(kCharEsc, kScanEsc);
  int asked = 0;
  bool wasAsking = false;
  bool secondEsc = false;
  bool clicked = false;
  // The hook runs many times while the question is up, so `wasAsking` lets it act only when the
  // question appears. The sequence is: the queued Esc empties "ls", a second Esc brings the
  // question, Esc declines it, a click on the key bar brings it again, and Enter ends the loop.
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    const bool asking = c.Text(11, 21, 34) == "Do you want to quit the Paneldeck?";
    if (asking && !wasAsking) {
      ++asked;
      if (asked == 1) {
        c.PushKey(kCharEsc, kScanEsc);  // declined
      } else {
        c.PushKey(kCharEnter, kScanEnter);
      }
    } else if (!asking && asked == 0 && !secondEsc && t.st.CommandLine.empty()) {
      secondEsc = true;
      c.PushKey(kCharEsc, kScanEsc);
    } else if (!asking && asked == 1 && !clicked) {
      clicked = true;
      // Nine labels of eight columns come first, so "10Quit" covers columns 73 to 78 and 75 falls
      // inside it.
      c.PushClick(25, 75);  // the key bar's "10Quit"
    }
    wasAsking = asking;
  });
  EXPECT_EQ(MainLoop(t.sh), 0);
  EXPECT_TRUE(secondEsc);  // the first Esc only emptied the command line
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(t.box.ReadFile("home/PAND.CMD"), "@echo off\r\npandek.exe\r\nC:\r\nCD C:\\\r\n");
}

TEST(MainLoop, ResizeReLaysTheScreen) {
  Started s("");
  TestShell& t = s.t;
  t.con.Resize(30, 80);
  t.con.SetIdleHook([](HeadlessConsole& c) {
    // No key is pushed until the key bar stands in row 30, so the loop can end only after the new
    // layout has been drawn.
    if (c.Text(30, 1, 5) == "1Help") {
      EXPECT_EQ(c.Text(28, 1, 1), "\xC8");
      c.PushKey(kCharNone, kScanF10);
      c.PushKey('y', kScanY);
    }
  });
  EXPECT_EQ(MainLoop(t.sh), 0);
  EXPECT_EQ(t.st.ScreenRows, 30);
}

}  // namespace
}  // namespace pdk
