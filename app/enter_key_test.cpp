/*
 * Runs Enter on real files in a test directory tree and judges it by the panel state and by what
 * the started commands wrote to disk. A test builds a TestShell, puts files in place before the
 * panels open so that CursorTo can find them, then calls EnterAction, or CommandEnterKey where the
 * key itself matters. Commands append to a log, so its exact text shows which ran, in what order
 * and how often.
 */
#include "app/enter_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(EnterOnEntries, DirectoriesAreEnteredAndParentsLeft) {
  TestShell t(
      {.dirs = {"c/src/lib"}, .start = "c/src", .colours = true, .panels = TestPanels::kOpen});
  CursorTo(t, "lib");
  EnterAction(t.sh);
  EXPECT_EQ(t.st.Active().path, "C:\\src\\lib");
  CursorTo(t, "..");
  EnterAction(t.sh);
  EXPECT_EQ(t.st.Active().path, "C:\\src");
  // Going up puts the bar on the directory just left.
  EXPECT_EQ(CursorName(t), "lib");
  EXPECT_EQ(t.st.HistoryCount, 0);  // nothing was typed
}

TEST(EnterOnEntries, ExtensionRuleGetsTheNameAsOneArgument) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true});
  // Pasted into a command unquoted, this name would run touch and leave pwned or pwned2 behind.
  const std::string evil = "a;b$(touch pwned)`touch pwned2`'q\".txt";
  t.box.WriteFile("c/w/" + evil, "x");
  t.box.WriteFile("c/w/report.final.pdf", "x");
  t.box.WriteFile("c/w/x.tar.gz", "x");
  // Rules match whatever their case: TXT takes .txt. x.tar.gz fits both TAR.GZ and GZ, and must
  // get the tgz line alone.
  t.st.ExtensionRules = {{"TXT", "printf '%s\\n' >>log.txt"},
                         {"pdf", "printf 'pdf %s\\n' >>log.txt"},
                         {"TAR.GZ", "printf 'tgz %s\\n' >>log.txt"},
                         {"GZ", "printf 'gz %s\\n' >>log.txt"}};
  t.OpenPanels();
  for (const std::string& name : {evil, std::string("report.final.pdf"), std::string("x.tar.gz")}) {
    CursorTo(t, name);
    EnterAction(t.sh);
  }
  // printf repeats its format for extra arguments, so a name split at its spaces would add lines
  // here.
  EXPECT_EQ(t.box.ReadFile("c/w/log.txt"), evil + "\npdf report.final.pdf\ntgz x.tar.gz\n");
  EXPECT_FALSE(t.box.Exists("c/w/pwned"));
  EXPECT_FALSE(t.box.Exists("c/w/pwned2"));
  // The run re-read the panel: the log is listed.
  const auto names = t.FileNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "log.txt"), names.end());
}

TEST(EnterOnEntries, ProgramsRunByTheirPathAndOtherFilesAreIgnored) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true});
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
    // X.ZIP is empty, so no archive panel may open for it.
    EXPECT_EQ(t.st.Active().mode, PanelMode::kList);
    EXPECT_EQ(t.st.Active().path, "C:\\w");
  }
  // notes.sh, README and X.ZIP leave no line, and run.py logs the rule's text, not its own "py".
  EXPECT_EQ(t.box.ReadFile("c/w/log.txt"), "tool\ndash\nrule run.py\n");
}

TEST(EnterOnEntries, ProgramExtensionFileGoesToTheShellByItsPath) {
  TestShell t({.dirs = {"c/w", "c/bin"}, .start = "c/w", .colours = true});
  // A file of the same name in PATH must not be the one that runs.
  t.box.WriteFile("c/bin/run.BAT", "#!/bin/sh\necho path >>\"$PWD/log.txt\"\n");
  chmod(t.box.Path("c/bin/run.BAT").c_str(), 0755);
  // No "#!": not a program of its own, so the shell reads it as a script.
  t.box.WriteFile("c/w/run.BAT", "echo local >> log.txt\n");
  chmod(t.box.Path("c/w/run.BAT").c_str(), 0755);
  // Copied, since setenv may invalidate the pointer getenv returned.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // In front, so that a lookup by bare name would find the c/bin copy first.
  setenv("PATH", (t.box.Path("c/bin") + ":" + oldPath).c_str(), 1);
  t.OpenPanels();
  CursorTo(t, "run.BAT");
  EnterAction(t.sh);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(t.box.ReadFile("c/w/log.txt"), "local\n");
}

TEST(EnterOnEntries, AltEnterStartsADetachedSessionAndReturnsAtOnce) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true, .panels = TestPanels::kOpen});
  const char* vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "TMUX"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* v : vars) {
    // Only variables that were set are saved; the others stay unset afterwards.
    if (const char* old = std::getenv(v)) saved.emplace_back(v, old);
    unsetenv(v);
  }
  const int before = t.con.leaveScreens;
  t.st.CommandLine = "echo session > s.txt";
  // CommandEnterKey reads the key from the state, so no key is pushed to the console.
  t.st.KeyChar = 0;
  t.st.KeyScan = kScanAltPadEnter;  // Alt+Enter
  CommandEnterKey(t.sh);
  for (auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
  EXPECT_EQ(t.con.leaveScreens, before);  // the terminal stayed with the panels
  bool written = false;
  // The session runs on its own, so the file is polled for up to 200 x 10 ms, about two seconds.
  // Comparing the whole text keeps a file still empty from counting.
  for (int i = 0; i < 200 && !written; ++i) {
    written = t.box.ReadFile("c/w/s.txt") == "session\n";
    if (!written) usleep(10000);
  }
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace pdk
