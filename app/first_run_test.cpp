#include <gtest/gtest.h>

#include <cstdlib>

#include "app/startup.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The first run with a program home that does not exist yet: the default
// files are written and the program starts on them without any set-up.
TEST(FirstRun, NewHomeGetsTheDefaultFilesAndStartsOnThem) {
  for (bool made : {false, true}) {
    SCOPED_TRACE(made ? "an empty home made beforehand" : "no home yet");
    TestShell t;
    if (made) t.box.MakeDir("home");
    t.box.MakeDir("c/tmp");
    const std::string tmp = t.box.Path("c/tmp");
    const char* oldTmp = std::getenv("TMPDIR");
    std::string saved = oldTmp != nullptr ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("VISUAL", "nano", 1);
    int rc = StartUp(t.sh);
    unsetenv("VISUAL");
    if (oldTmp != nullptr) {
      setenv("TMPDIR", saved.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    ASSERT_EQ(rc, kDone) << t.st.ExitMessage;
    EXPECT_TRUE(t.box.Exists("home/PANDEK.INI"));
    EXPECT_TRUE(t.box.Exists("home/PANDEK.HLP"));
    EXPECT_EQ(t.st.TempPath, "C:\\tmp\\");
    EXPECT_EQ(t.st.EditorCommand, "nano");
    EXPECT_EQ(t.st.ViewerCommand.empty(), false);
    // Every colour is set, and no text is drawn in its own background colour.
    EXPECT_NE(t.st.MAINFG, t.st.MAINBG);
    EXPECT_NE(t.st.STROFG, t.st.STROBG);
    EXPECT_NE(t.st.SCBAFG, t.st.SCBABG);
    EXPECT_NE(t.st.SELIFG, t.st.SELIBG);
    EXPECT_NE(t.st.VIEWFG, t.st.VIEWBG);
    EXPECT_NE(t.st.HEADFG, t.st.MAINBG);
    EXPECT_NE(t.st.HPFSDI, t.st.MAINBG);
    EXPECT_TRUE(t.st.KeepNameCase);
    EXPECT_TRUE(t.st.RWLIST);
    ASSERT_FALSE(t.st.ExtensionRules.empty());
    EXPECT_EQ(t.st.ExtensionRules[0].command, "less");  // commands keep their case
    EXPECT_FALSE(t.st.MenuEntries.empty());
    EXPECT_EQ(t.st.MenuEntries[0].label, "D   Disk usage here");
    // It ends with a pause: the panels would hide its output at once.
    ASSERT_EQ(t.st.MenuEntries[0].commands.size(), 2u);
    EXPECT_EQ(t.st.MenuEntries[0].commands[0], "du -sh .");
    EXPECT_EQ(t.st.MenuEntries[0].commands[1],
              "printf '\\n%s' 'Press Enter for the panels' && read -r _");
  }
}

}  // namespace
}  // namespace pdk
