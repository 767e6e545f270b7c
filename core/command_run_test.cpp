/*
 * Types lines into a shell that runs on a sandboxed directory tree and an in-memory console, then
 * checks what the panel, the history, the screen and the files look like afterwards. Most tests go
 * through Execute, which fills the command line and runs it as Enter would; others place a name
 * with Ctrl+Enter or feed single characters first. Message windows and key waits are answered by
 * an idle hook, because nobody is there to press a key. Cases in a loop share one shell, so where
 * a case moves the panel, the loop first puts it back to a known directory.
 */
#include "core/command_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/enter_key.h"
#include "core/command_line.h"
#include "lib/trim.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// HOME pointed into the sandbox for the test's lifetime.
class ScopedHome {
 public:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may no
  // longer be valid after the variable is changed.
  explicit ScopedHome(const std::string& path) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", path.c_str(), 1);
  }
  // If HOME was not set at the start, it is left as "/" and not removed.
  ~ScopedHome() { setenv("HOME", old_.c_str(), 1); }

 private:
  std::string old_ = "/";
};

// CommandPos counts from 1 and points behind the last character, as after typing: "CD.." has 4
// characters, so the position is 5. Whatever stood on the line before is replaced.
void Execute(TestShell& t, std::string_view line) {
  t.st.CommandLine = std::string(line);
  t.st.CommandPos = static_cast<int>(line.size()) + 1;
  ExecuteCommandLine(t.sh);
}

// Runs `act`; a message window it opens is read (its text row, trimmed)
// and closed with Esc. Empty when no window asked for a key.
std::string MessageOf(TestShell& t, const std::function<void()>& act) {
  std::string text;
  // The hook pushes Esc each time it is called, so a second window would be closed as well, but
  // only the first text found is kept.
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    // Between the frame's corners on the window's top row.
    const std::string top = c.Text(11, 1, 80);
    // find gives an offset from 0 while screen columns count from 1. With the corners at offsets
    // 20 and 59, the left corner is in column 21, so the text is read from column 22 and is 59 -
    // 20 - 1 = 38 columns wide.
    const size_t left = top.find('\xDA');
    const size_t right = top.find('\xBF');
    if (text.empty() && left != std::string::npos && right != std::string::npos) {
      text = TrimBoth(c.Text(12, static_cast<int>(left) + 2, static_cast<int>(right - left) - 1));
    }
    c.PushKey(kCharEsc, kScanEsc);
  });
  act();
  // The hook holds a reference to the local `text`, so it has to be removed before this function
  // returns.
  t.con.SetIdleHook(nullptr);
  return text;
}

// Each case starts in its own directory on C: and runs one spelling of the command: upper and
// lower case, DOS and host separators, quotes, escaped blanks, "~" and a bare "cd". "CD.." in the
// root is expected to stay there without a message.
TEST(ChangeDirectoryForms, CommandLineFormsReachTheirDirectories) {
  TestShell t({.drives = "C=c,D=d",
               .dirs = {"c/a/b", "c/My Docs", "c/home/ann/src", "c/home/ann/My Docs", "d/x"},
               .start = "c/a/b",
               .colours = true});
  // Declared after the shell, so HOME is restored before the sandbox it points into is torn down.
  ScopedHome home(t.box.Path("c/home/ann"));
  t.OpenPanels();
  struct Case {
    const char* start;
    const char* line;
    const char* path;
    const char* cursor;  // entry under the cursor afterwards, "" for the first
  } cases[] = {
      {"\\a\\b", "CD..", "C:\\a", "b"},
      {"\\a\\b", "cd ..", "C:\\a", "b"},
      {"\\a\\b", "CD\\", "C:\\", ""},
      {"\\a\\b", "cd /", "C:\\", ""},
      {"\\", "cd \"My Docs\"", "C:\\My Docs", ""},
      {"\\", "cd My Docs", "C:\\My Docs", ""},
      {"\\", "cd 'My Docs'", "C:\\My Docs", ""},
      {"\\a", "cd ~", "C:\\home\\ann", ""},
      {"\\a", "cd", "C:\\home\\ann", ""},
      {"\\a", "cd ~/src", "C:\\home\\ann\\src", ""},
      {"\\", "cd My\\ Docs", "C:\\My Docs", ""},
      {"\\a", "cd ~/My\\ Docs", "C:\\home\\ann\\My Docs", ""},
      {"\\a", "cd \\home\\ann\\src", "C:\\home\\ann\\src", ""},
      {"\\a", "cd b", "C:\\a\\b", ""},
      {"\\", "CD..", "C:\\", ""},
      {"\\a\\b", "D:", "D:\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Drives count from 1 for A:, so 3 is C:. The last case leaves the panel on D:, and a start
    // path without a drive letter needs the right drive to be current.
    t.sys.DosSelectDisk(3);
    ChangeDirectory(t.sh, c.start);
    ASSERT_EQ(t.st.Active().path,
              std::string("C:") + (std::string(c.start) == "\\" ? "\\" : c.start));
    Execute(t, c.line);
    EXPECT_EQ(t.st.Active().path, c.path);
    // An empty field leaves the cursor unchecked for that case.
    if (*c.cursor) {
      EXPECT_EQ(CursorName(t), c.cursor);
    }
    EXPECT_EQ(t.st.CommandLine, "");
    EXPECT_EQ(t.st.History[0], c.line);
    // The prompt shows the new directory and the title follows.
    EXPECT_EQ(t.con.Text(24, 1, static_cast<int>(std::string(c.path).size()) + 1),
              std::string(c.path) + ">");
  }
}

// On D:, a host path goes to the drive that holds it; a "/" path that names
// no host directory on a drive stays the DOS form below D:'s root.
TEST(ChangeDirectoryForms, AHostPathGoesToItsDrive) {
  TestShell t({.drives = "C=c,D=d", .dirs = {"c/a/b b", "d/x", "d/a"}, .colours = true});
  t.OpenPanels();
  struct Case {
    std::string line;
    const char* path;
  } cases[] = {
      {"cd " + t.box.Path("c/a"), "C:\\a"},
      {"cd '" + t.box.Path("c/a/b b") + "'", "C:\\a\\b b"},
      {"cd " + t.box.Path("c/a") + "/b\\ b", "C:\\a\\b b"},
      {"cd " + t.box.Path("d/x"), "D:\\x"},
      {"cd /x", "D:\\x"},
      {"cd /a", "D:\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    t.sys.DosSelectDisk(4);
    ChangeDirectory(t.sh, "\\");
    ASSERT_EQ(t.st.Active().path, "D:\\");
    Execute(t, c.line);
    EXPECT_EQ(t.st.Active().path, c.path);
    // The drive number comes from the letter: 'C' - 'A' + 1 is 3 and 'D' - 'A' + 1 is 4. It is
    // checked apart from the path because the panel stores both.
    EXPECT_EQ(t.st.Active().drive, c.path[0] - 'A' + 1);
  }
}

TEST(ChangeDirectoryForms, GoingUpSelectsTheDirectoryLeftEvenBelowTheFirstPage) {
  TestShell t({.colours = true});
  // Forty directories, d100 to d139, are more than one page holds, so d135 cannot be reached
  // without moving the top of the list.
  for (int i = 0; i < 40; ++i) t.box.MakeDir("c/top/d" + std::to_string(100 + i));
  t.OpenPanels();
  ChangeDirectory(t.sh, "\\top\\d135");
  Execute(t, "cd ..");
  const PanelState& p = t.st.Active();
  EXPECT_EQ(CursorName(t), "d135");
  EXPECT_EQ(p.cursorRow, 20);  // the last file row of 25 rows
  // Seventeen file rows fit on this screen, rows 4 to 20. With the cursor on the last of them the
  // top entry lies 16 before it.
  EXPECT_EQ(p.topIndex, p.cursor - 17 + 1);
  EXPECT_EQ(t.con.Attr(20, 2), MakeAttr(t.st.SCBAFG, t.st.SCBABG));
}

// E: is mapped to a sandbox directory that is not created, and Q: is not mapped at all. Both must
// give the same message and leave path and drive number untouched.
TEST(ChangeDirectoryForms, DriveWithoutMediumSaysDriveNotReady) {
  TestShell t({.drives = "C=c,E=gone",
               .dirs = {"c/a"},
               .start = "c/a",
               .colours = true,
               .panels = TestPanels::kOpen});
  bool shown = false;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    // `shown` stays true once the text was seen, because the hook may be called again after the
    // window has closed.
    shown = shown || c.Text(12, 33, 15) == "Drive not ready";
    c.PushKey(kCharEsc, kScanEsc);
  });
  Execute(t, "E:");
  EXPECT_TRUE(shown);
  EXPECT_EQ(t.st.Active().path, "C:\\a");
  EXPECT_EQ(t.st.Active().drive, 3);
  // Reset so that the second message has to appear by itself and is not vouched for by the first.
  shown = false;
  Execute(t, "q:");  // not mapped at all
  EXPECT_TRUE(shown);
  EXPECT_EQ(t.st.Active().path, "C:\\a");
}

TEST(EnterOnEntries, TypedCommandRunsInThePanelsDirectoryAndIsRemembered) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true, .panels = TestPanels::kOpen});
  const int before = t.con.leaveScreens;
  Execute(t, "echo hi > made.txt");
  EXPECT_EQ(t.box.ReadFile("c/w/made.txt"), "hi\n");
  // leaveScreens counts how often the screen was handed to a child, so one command has to raise it
  // by exactly one.
  EXPECT_EQ(t.con.leaveScreens, before + 1);
  EXPECT_EQ(t.st.History[0], "echo hi > made.txt");
  EXPECT_EQ(t.st.CommandLine, "");
  // The panel must have been read again after the command, or the new file would be missing from
  // its list.
  const auto names = t.FileNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "made.txt"), names.end());
  // The child got the ASCII input mode; it stays until a viewer restores it.
  KbdInfo info;
  t.con.KbdGetStatus(info);
  EXPECT_EQ(info.fsMask, 9);
  // A command taken from the history is not added again.
  t.st.FromHistory = true;
  Execute(t, "true");
  EXPECT_EQ(t.st.History[0], "echo hi > made.txt");
  // The flag covers one run only; if it stayed set, the next typed line would be missing from the
  // history.
  EXPECT_FALSE(t.st.FromHistory);
}

TEST(EnterOnEntries, WaitAfterCommandAsksOnTheUserScreenAndFgWithoutAStoppedCommandSaysSo) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true, .panels = TestPanels::kOpen});
  t.st.WaitAfterCommand = true;
  bool waited = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    // The key is pushed once, and only while the user screen is up, so the test proves that the
    // wait takes place there and that a single key ends it.
    if (con.userScreenShown && !waited) {
      waited = true;
      con.PushKey('x', kScanX);
    }
  });
  Execute(t, "true");
  EXPECT_TRUE(waited);
  EXPECT_EQ(t.con.userScreenText, "\npress any key");
  EXPECT_FALSE(t.con.userScreenShown);

  // "fg" is no command for the shell here.
  const int handovers = t.con.leaveScreens;
  bool told = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (!told && con.Dump().find("There is no stopped command") != std::string::npos) {
      told = true;
      con.PushKey(kCharEsc, kScanEsc);
    }
  });
  Execute(t, "fg");
  EXPECT_TRUE(told);
  EXPECT_EQ(t.con.leaveScreens, handovers);
  EXPECT_EQ(t.st.CommandLine, "");
}

TEST(EnterOnEntries, CtrlEnterPutsTheQuotedNameOnTheLine) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true});
  // Written before the panels open, so that the listing already contains the name that CursorTo
  // looks for.
  t.box.WriteFile("c/w/it's here.txt", "x");
  t.OpenPanels();
  CursorTo(t, "it's here.txt");
  t.st.CommandLine = "less";
  CommandCtrlEnterKey(t.sh);
  // Inside single quotes the shell knows no escape, so the apostrophe is written as: close the
  // quote, an escaped apostrophe, open the quote again. A blank separates the name from "less",
  // and another one follows it, ready for the next word.
  EXPECT_EQ(t.st.CommandLine, "less 'it'\\''s here.txt' ");
  EXPECT_EQ(t.st.CommandPos, static_cast<int>(t.st.CommandLine.size()) + 1);
}

TEST(CdCommand, AFailedChangeSaysWhyAndThePanelStays) {
  TestShell t({.dirs = {"c/w/sub"}, .start = "c/w", .colours = true});
  t.box.WriteFile("c/w/file.txt", "x");
  // The link points to itself, so resolving it can never end and the host reports its own error.
  std::filesystem::create_symlink("loop", t.box.Path("c/w/loop"));
  t.OpenPanels();
  CursorTo(t, "file.txt");
  const int cursor = t.st.Active().cursor;
  // The two unfinished quotes end differently. Without a variable the rest is taken as a plain
  // name, which then does not exist; with "$HOME" in it the shell is needed, and it cannot expand
  // an unclosed quote.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"cd /nonexistent", "Can't change to /nonexistent: no such directory"},
      {"cd file.txt", "Can't change to file.txt: no such directory"},
      {"cd q:\\x", "Can't change to q:\\x: no such drive"},
      {"cd -", "No previous directory"},
      {"cd $PDK_TEST_UNSET_VARIABLE",
       "Can't change to $PDK_TEST_UNSET_VARIABLE: it expands to nothing"},
      {"cd 'unfinished", "Can't change to unfinished: no such directory"},
      {"cd \"$HOME", "Can't change to \"$HOME: the shell cannot expand it"},
      // A reason without a word of its own in the program is the host's.
      {"cd loop", "Can't change to loop: too many levels of symbolic links"},
      {"cd $(pwd)", "Can't change to $(pwd): the panel does not follow a command's output"},
      {"cd `pwd`", "Can't change to `pwd`: the panel does not follow a command's output"},
  };
  // The variable might be inherited from the environment the tests run in, and the case needs it
  // to be unset.
  unsetenv("PDK_TEST_UNSET_VARIABLE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(MessageOf(t, [&] { Execute(t, c.line); }), c.message);
    EXPECT_EQ(t.st.Active().path, "C:\\w");
    // No case may disturb the bar, which was put on file.txt before the loop; a needless change of
    // directory could have moved it.
    EXPECT_EQ(t.st.Active().cursor, cursor);
    EXPECT_EQ(t.st.CommandLine, "");
  }
}

// A "cd" inside such a line takes effect in the child process only, so the panel has to stay in
// C:\w while the output shows where the child was.
TEST(CdCommand, LinesWithShellOperatorsGoToTheShell) {
  TestShell t({.dirs = {"c/w/sub"}, .start = "c/w", .colours = true, .panels = TestPanels::kOpen});
  for (const char* line :
       {"cd sub && echo and >>log", "cd sub; echo semi >>log", "cd sub | echo pipe >>sub/log",
        "cd sub >>log", "cd \"$(echo sub)\" && echo subst >>log"}) {
    SCOPED_TRACE(line);
    const int before = t.con.leaveScreens;
    Execute(t, line);
    EXPECT_EQ(t.con.leaveScreens, before + 1);  // it ran as a command
    EXPECT_EQ(t.st.Active().path, "C:\\w");
  }
  // "cd sub >>log" prints nothing, so five lines leave four words. The piped echo names sub/log
  // itself, because the "cd" on the other side of a pipe does not move it.
  EXPECT_EQ(t.box.ReadFile("c/w/sub/log"), "and\nsemi\npipe\nsubst\n");
  // Quoted, the same characters are part of a name.
  t.box.MakeDir("c/w/a;b|c");
  Execute(t, "cd 'a;b|c'");
  EXPECT_EQ(t.st.Active().path, "C:\\w\\a;b|c");
}

TEST(CdCommand, MinusGoesBackToThePreviousDirectory) {
  TestShell t(
      {.drives = "C=c,D=d", .dirs = {"c/a/b", "c/x/y", "d/data"}, .start = "c/a", .colours = true});
  t.OpenPanels();
  // Leaving \a makes it the previous directory. Each "cd -" then swaps the two, so a second one
  // returns to \x\y.
  Execute(t, "cd \\x\\y");
  Execute(t, "cd -");
  EXPECT_EQ(t.st.Active().path, "C:\\a");
  Execute(t, "cd -");
  EXPECT_EQ(t.st.Active().path, "C:\\x\\y");
  // Enter on a directory counts as a change too.
  ChangeDirectory(t.sh, "\\a");
  CursorTo(t, "b");
  EnterAction(t.sh);
  Execute(t, "cd -");
  EXPECT_EQ(t.st.Active().path, "C:\\a");
  // Back across drives: the drive becomes current again.
  t.sys.DosSelectDisk(4);
  ChangeDirectory(t.sh, "D:\\data");
  ASSERT_EQ(t.st.Active().path, "D:\\data");
  t.sys.DosSelectDisk(3);
  ChangeDirectory(t.sh, "C:\\x");
  Execute(t, "cd -");
  EXPECT_EQ(t.st.Active().path, "D:\\data");
  uint16_t drive = 0;
  uint32_t map = 0;
  // The panel's path alone does not show which drive the system has as current, so it is asked
  // directly; 4 is D:.
  t.sys.DosQCurDisk(drive, map);
  EXPECT_EQ(drive, 4);
}

TEST(CdCommand, TheShellExpandsVariablesAndUserHomes) {
  TestShell t({.dirs = {"c/w/sub dir", "c/x/y"},
               .start = "c/w",
               .colours = true,
               .panels = TestPanels::kOpen});
  setenv("PDK_TEST_X", t.box.Path("c/x").c_str(), 1);
  setenv("PDK_TEST_REL", "sub dir", 1);
  setenv("PDK_TEST_EVIL", "; touch pwned", 1);
  setenv("PDK_TEST_UP", "../x/y", 1);
  // PDK_TEST_REL holds "sub dir". Unquoted, the shell splits it into two words and the change is
  // refused; in double quotes it stays one word and the directory is entered. The value with the
  // semicolon is likewise only split into words, so its "touch" does not run.
  struct Case {
    const char* start;
    const char* line;
    const char* path;     // where the panel is afterwards
    const char* message;  // "" for none
  } cases[] = {
      {"\\w", "cd $PDK_TEST_X", "C:\\x", ""},
      {"\\w", "cd ${PDK_TEST_X}/y", "C:\\x\\y", ""},
      {"\\w", "cd \"$PDK_TEST_REL\"", "C:\\w\\sub dir", ""},
      {"\\w", "cd $PDK_TEST_UP", "C:\\x\\y", ""},
      {"\\w", "cd $PDK_TEST_REL", "C:\\w",
       "Can't change to $PDK_TEST_REL: it expands to more than one name"},
      // An expanded value is never read as shell text again.
      {"\\w", "cd $PDK_TEST_EVIL", "C:\\w",
       "Can't change to $PDK_TEST_EVIL: it expands to more than one name"},
      // The shell knows root's home; it lies outside the sandbox's drive.
      {"\\w", "cd ~root", "C:\\w", "Can't change to ~root: it lies on no drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ChangeDirectory(t.sh, c.start);
    if (*c.message == '\0') {
      // Without a hook, a message would starve for the key that closes it.
      Execute(t, c.line);
    } else {
      EXPECT_EQ(MessageOf(t, [&] { Execute(t, c.line); }), c.message);
    }
    EXPECT_EQ(t.st.Active().path, c.path);
  }
  EXPECT_FALSE(t.box.Exists("c/w/pwned"));
  // Operators never reach the expansion, whoever asks for it.
  std::vector<std::string> words;
  // These calls go straight to the system layer, past the command line's own handling of
  // operators, and have to be refused there too.
  EXPECT_EQ(t.sys.ExpandShellWords("x; touch pwned", words), kErrorInvalidParameter);
  EXPECT_EQ(t.sys.ExpandShellWords("`touch pwned`", words), kErrorInvalidParameter);
  EXPECT_FALSE(t.box.Exists("c/w/pwned"));
  // The environment belongs to the whole test process, so the variables are taken out again for
  // the tests that follow.
  unsetenv("PDK_TEST_X");
  unsetenv("PDK_TEST_REL");
  unsetenv("PDK_TEST_EVIL");
  unsetenv("PDK_TEST_UP");
}

TEST(CdCommand, QuotedNamesFromCtrlEnterAreEnteredExactly) {
  TestShell t(
      {.dirs = {"c/w/it's", "c/w/it\\s", "c/w/a\\b", "c/w/a/b"}, .start = "c/w", .colours = true});
  t.OpenPanels();
  // The second name is the panel's form of a host directory called a\b, with 5C as the code of the
  // backslash. The directory "a/b" also exists, so a backslash wrongly read as a separator would
  // end up there. The literal is split because a hex escape would otherwise swallow the digits
  // after 7F.
  for (const char* name : {"it's",
                           "a\x7F"
                           "5Cb"}) {
    SCOPED_TRACE(name);
    ChangeDirectory(t.sh, "\\w");
    CursorTo(t, name);
    t.st.CommandLine = "cd";
    CommandCtrlEnterKey(t.sh);
    ExecuteCommandLine(t.sh);
    EXPECT_EQ(t.st.Active().path, std::string("C:\\w\\") + name);
  }
  ChangeDirectory(t.sh, "\\w");
  Execute(t, "cd it\\'s");
  EXPECT_EQ(t.st.Active().path, "C:\\w\\it's");
}

TEST(CdCommand, NameFormTextReachesTheHostAsItsBytes) {
  // 日本 on the host; the line holds its name form, typed key by key as the
  // decoder delivers it: the mark 0x7F and two hex digits per byte.
  TestShell t({.dirs = {"c/w/\xE6\x97\xA5\xE6\x9C\xAC"},
               .start = "c/w",
               .colours = true,
               .panels = TestPanels::kOpen});
  // Six bytes of three characters each make 18 characters. The literal is cut after each 7F
  // because a hex escape takes in all hex digits that follow it.
  const std::string form =
      "\x7F"
      "E6\x7F"
      "97\x7F"
      "A5\x7F"
      "E6\x7F"
      "9C\x7F"
      "AC";
  // Feeds the text through the editing handler one character at a time, with scan code 0, instead
  // of setting the line as Execute does. It adds to what is on the line, so the line must be empty
  // beforehand.
  auto type = [&](std::string_view text) {
    for (char c : text) {
      t.st.KeyChar = static_cast<uint8_t>(c);
      t.st.KeyScan = 0;
      CommandEditKey(t.sh);
    }
  };
  // printf adds no line end, so the file must hold exactly the six host bytes.
  type("printf %s " + form + " >out.txt");
  ExecuteCommandLine(t.sh);
  EXPECT_EQ(t.box.ReadFile("c/w/out.txt"), "\xE6\x97\xA5\xE6\x9C\xAC");
  type("cd " + form);
  ExecuteCommandLine(t.sh);
  EXPECT_EQ(t.st.Active().path, "C:\\w\\" + form);
}

TEST(RunCommandFailures, ACommandThatCannotStartSaysWhy) {
  TestShell t({.drives = "C=c,E=e",
               .dirs = {"c/w", "e/x"},
               .start = "c/w",
               .colours = true,
               .panels = TestPanels::kOpen});
  t.sys.DosSelectDisk(5);
  ChangeDirectory(t.sh, "E:\\x");
  ASSERT_EQ(t.st.Active().path, "E:\\x");
  // The medium goes away under the panel.
  std::filesystem::rename(t.box.Path("e"), t.box.Path("e-gone"));
  EXPECT_EQ(MessageOf(t, [&] { Execute(t, "echo hi >out.txt"); }),
            "Can't run the command in E:\\x: drive not ready");
}

TEST(RunCommandFailures, TheCommandWaitEndsWithAClick) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true, .panels = TestPanels::kOpen});
  t.st.WaitAfterCommand = true;
  bool waited = false;
  // Only clicks are offered here, no key, so the test would not get past the wait if a click did
  // not end it.
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    waited = waited || c.userScreenShown;
    c.PushClick(5, 5);
  });
  Execute(t, "true");
  t.con.SetIdleHook(nullptr);
  EXPECT_TRUE(waited);
  EXPECT_FALSE(t.con.userScreenShown);
}

}  // namespace
}  // namespace pdk
