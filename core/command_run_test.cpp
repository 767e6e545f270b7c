#include "core/command_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/command_line.h"
#include "testsupport/drive_shell.h"

namespace pdk {
namespace {

// HOME pointed into the sandbox for the test's lifetime.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& path) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", path.c_str(), 1);
  }
  ~ScopedHome() { setenv("HOME", old_.c_str(), 1); }

 private:
  std::string old_ = "/";
};

void Execute(DriveShell& t, std::string_view line) {
  t.st.CommandLine = std::string(line);
  t.st.CommandPos = static_cast<int>(line.size()) + 1;
  EnterAction(t.sh);
}

std::string CursorName(const DriveShell& t) {
  return EntryFileName(t.st.Active(), t.st.Active().cursor);
}

// Puts the cursor on the entry `name` of the active panel.
void CursorTo(DriveShell& t, std::string_view name) {
  PanelState& p = t.st.Active();
  for (int i = 1; i <= p.entryCount(); ++i) {
    if (EntryFileName(p, i) == name) {
      p.cursor = i;
      p.cursorRow = i + 3;
      return;
    }
  }
  FAIL() << "no entry " << name;
}

TEST(ChangeDirectoryForms, CommandLineFormsReachTheirDirectories) {
  DriveShell t("C=c,D=d", {"c/a/b", "c/My Docs", "c/home/ann/src", "d/x"}, "c/a/b");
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
      {"\\a", "cd \\home\\ann\\src", "C:\\home\\ann\\src", ""},
      {"\\a", "cd b", "C:\\a\\b", ""},
      {"\\a", "cd nowhere", "C:\\a", ""},
      {"\\", "CD..", "C:\\", ""},
      {"\\a\\b", "D:", "D:\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    t.sys->DosSelectDisk(3);
    ChangeDirectory(t.sh, c.start);
    ASSERT_EQ(t.st.Active().path,
              std::string("C:") + (std::string(c.start) == "\\" ? "\\" : c.start));
    Execute(t, c.line);
    EXPECT_EQ(t.st.Active().path, c.path);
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

TEST(ChangeDirectoryForms, GoingUpSelectsTheDirectoryLeftEvenBelowTheFirstPage) {
  DriveShell t;
  for (int i = 0; i < 40; ++i) t.box.MakeDir("c/top/d" + std::to_string(100 + i));
  t.OpenPanels();
  ChangeDirectory(t.sh, "\\top\\d135");
  Execute(t, "cd ..");
  const PanelState& p = t.st.Active();
  EXPECT_EQ(CursorName(t), "d135");
  EXPECT_EQ(p.cursorRow, 20);  // the last file row of 25 rows
  EXPECT_EQ(p.topIndex, p.cursor - 17 + 1);
  EXPECT_EQ(t.con.Attr(20, 2), MakeAttr(t.st.SCBAFG, t.st.SCBABG));
}

TEST(ChangeDirectoryForms, DriveWithoutMediumSaysDriveNotReady) {
  DriveShell t("C=c,E=gone", {"c/a"}, "c/a");
  t.OpenPanels();
  bool shown = false;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    shown = shown || c.Text(12, 33, 15) == "Drive not ready";
    c.PushKey(27, 0x01);
  });
  Execute(t, "E:");
  EXPECT_TRUE(shown);
  EXPECT_EQ(t.st.Active().path, "C:\\a");
  EXPECT_EQ(t.st.Active().drive, 3);
  shown = false;
  Execute(t, "q:");  // not mapped at all
  EXPECT_TRUE(shown);
  EXPECT_EQ(t.st.Active().path, "C:\\a");
}

TEST(EnterOnEntries, DirectoriesAreEnteredAndParentsLeft) {
  DriveShell t("C=c", {"c/src/lib"}, "c/src");
  t.OpenPanels();
  CursorTo(t, "lib");
  EnterAction(t.sh);
  EXPECT_EQ(t.st.Active().path, "C:\\src\\lib");
  CursorTo(t, "..");
  EnterAction(t.sh);
  EXPECT_EQ(t.st.Active().path, "C:\\src");
  EXPECT_EQ(CursorName(t), "lib");
  EXPECT_EQ(t.st.HistoryCount, 0);  // nothing was typed
}

TEST(EnterOnEntries, ExtensionRuleGetsTheNameAsOneArgument) {
  DriveShell t("C=c", {"c/w"}, "c/w");
  const std::string evil = "a;b$(touch pwned)`touch pwned2`'q\".txt";
  t.box.WriteFile("c/w/" + evil, "x");
  t.box.WriteFile("c/w/report.final.pdf", "x");
  t.box.WriteFile("c/w/x.tar.gz", "x");
  t.st.ExtensionRules = {{"TXT", "printf '%s\\n' >>log.txt"},
                         {"pdf", "printf 'pdf %s\\n' >>log.txt"},
                         {"TAR.GZ", "printf 'tgz %s\\n' >>log.txt"},
                         {"GZ", "printf 'gz %s\\n' >>log.txt"}};
  t.OpenPanels();
  for (const std::string& name : {evil, std::string("report.final.pdf"), std::string("x.tar.gz")}) {
    CursorTo(t, name);
    EnterAction(t.sh);
  }
  EXPECT_EQ(t.box.ReadFile("c/w/log.txt"), evil + "\npdf report.final.pdf\ntgz x.tar.gz\n");
  EXPECT_FALSE(t.box.Exists("c/w/pwned"));
  EXPECT_FALSE(t.box.Exists("c/w/pwned2"));
  // The run re-read the panel: the log is listed.
  const auto names = t.Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "log.txt"), names.end());
}

TEST(EnterOnEntries, ProgramsRunByTheirPathAndOtherFilesAreIgnored) {
  DriveShell t("C=c", {"c/w"}, "c/w");
  t.box.WriteFile("c/w/my tool", "#!/bin/sh\necho tool >>log.txt\n");
  chmod(t.box.Path("c/w/my tool").c_str(), 0755);
  t.box.WriteFile("c/w/-dash", "#!/bin/sh\necho dash >>log.txt\n");
  chmod(t.box.Path("c/w/-dash").c_str(), 0755);
  t.box.WriteFile("c/w/notes.sh", "#!/bin/sh\necho notes >>log.txt\n");  // not executable
  t.box.WriteFile("c/w/README", "read me");
  t.box.WriteFile("c/w/X.ZIP", "");
  // A rule still wins over the program.
  t.box.WriteFile("c/w/run.py", "#!/bin/sh\necho py >>log.txt\n");
  chmod(t.box.Path("c/w/run.py").c_str(), 0755);
  t.st.ExtensionRules = {{"PY", "printf 'rule %s\\n' >>log.txt"}};
  t.OpenPanels();
  for (const char* name : {"my tool", "-dash", "notes.sh", "README", "X.ZIP", "run.py"}) {
    SCOPED_TRACE(name);
    CursorTo(t, name);
    EnterAction(t.sh);
    EXPECT_EQ(t.st.Active().mode, kPanelList);
    EXPECT_EQ(t.st.Active().path, "C:\\w");
  }
  EXPECT_EQ(t.box.ReadFile("c/w/log.txt"), "tool\ndash\nrule run.py\n");
}

TEST(EnterOnEntries, ProgramExtensionWithoutExecuteBitGoesToTheShell) {
  DriveShell t("C=c", {"c/w", "c/bin"}, "c/w");
  // The shell finds SETUP.BAT by its name in PATH, as it would any command.
  t.box.WriteFile("c/bin/SETUP.BAT", "#!/bin/sh\necho bat >>\"$PWD/log.txt\"\n");
  chmod(t.box.Path("c/bin/SETUP.BAT").c_str(), 0755);
  t.box.WriteFile("c/w/SETUP.BAT", "not a program");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (t.box.Path("c/bin") + ":" + oldPath).c_str(), 1);
  t.OpenPanels();
  CursorTo(t, "SETUP.BAT");
  EnterAction(t.sh);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(t.box.ReadFile("c/w/log.txt"), "bat\n");
}

TEST(EnterOnEntries, TypedCommandRunsInThePanelsDirectoryAndIsRemembered) {
  DriveShell t("C=c", {"c/w"}, "c/w");
  t.OpenPanels();
  const int before = t.con.leaveScreens;
  Execute(t, "echo hi > made.txt");
  EXPECT_EQ(t.box.ReadFile("c/w/made.txt"), "hi\n");
  EXPECT_EQ(t.con.leaveScreens, before + 1);
  EXPECT_EQ(t.st.History[0], "echo hi > made.txt");
  EXPECT_EQ(t.st.CommandLine, "");
  const auto names = t.Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "made.txt"), names.end());
  // The child got the ASCII input mode; it stays until a viewer restores it.
  KbdInfo info;
  t.con.KbdGetStatus(info);
  EXPECT_EQ(info.fsMask, 9);
  // A command taken from the history is not added again.
  t.st.FromHistory = true;
  Execute(t, "true");
  EXPECT_EQ(t.st.History[0], "echo hi > made.txt");
  EXPECT_FALSE(t.st.FromHistory);
}

TEST(EnterOnEntries, WaitAfterCommandAsksOnTheUserScreenAndFgWithoutAStoppedCommandSaysSo) {
  DriveShell t("C=c", {"c/w"}, "c/w");
  t.OpenPanels();
  t.st.WaitAfterCommand = true;
  bool waited = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (con.userScreenShown && !waited) {
      waited = true;
      con.PushKey('x', 0x2D);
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
      con.PushKey(27, 0x01);
    }
  });
  Execute(t, "fg");
  EXPECT_TRUE(told);
  EXPECT_EQ(t.con.leaveScreens, handovers);
  EXPECT_EQ(t.st.CommandLine, "");
}

TEST(EnterOnEntries, AltEnterStartsADetachedSessionAndReturnsAtOnce) {
  DriveShell t("C=c", {"c/w"}, "c/w");
  t.OpenPanels();
  const char* vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "TMUX"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* v : vars) {
    if (const char* old = std::getenv(v)) saved.emplace_back(v, old);
    unsetenv(v);
  }
  const int before = t.con.leaveScreens;
  t.st.CommandLine = "echo session > s.txt";
  t.st.KeyChar = 0;
  t.st.KeyScan = 0xA6;  // Alt+Enter
  CommandEnterKey(t.sh);
  for (auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
  EXPECT_EQ(t.con.leaveScreens, before);  // the terminal stayed with the panels
  bool written = false;
  for (int i = 0; i < 200 && !written; ++i) {
    written = t.box.ReadFile("c/w/s.txt") == "session\n";
    if (!written) usleep(10000);
  }
  EXPECT_TRUE(written);
}

TEST(EnterOnEntries, CtrlEnterPutsTheQuotedNameOnTheLine) {
  DriveShell t("C=c", {"c/w"}, "c/w");
  t.box.WriteFile("c/w/it's here.txt", "x");
  t.OpenPanels();
  CursorTo(t, "it's here.txt");
  t.st.CommandLine = "less";
  CommandCtrlEnterKey(t.sh);
  EXPECT_EQ(t.st.CommandLine, "less 'it'\\''s here.txt' ");
  EXPECT_EQ(t.st.CommandPos, static_cast<int>(t.st.CommandLine.size()) + 1);
}

}  // namespace
}  // namespace pdk
