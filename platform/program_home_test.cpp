/*
 * Checks how the program home is chosen, how first-run set-up fills it, and what the default
 * settings and help texts contain. The set-up tests work on real files in a sandbox, some through
 * System and its DOS names, others by calling SetUpProgramHome directly. The text tests search the
 * generated defaults without writing them anywhere. Tests that set environment variables change
 * the whole process, so they unset them before any check that can end the test early.
 */
#include "platform/program_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/default_files.h"
#include "platform/drive_map.h"
#include "platform/system.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// Each source is taken away in turn so that the next one must win. The executable itself is never
// created: only its directory, with or without a PANDEK.INI, decides.
TEST(ProgramHome, FoundInTheDocumentedOrder) {
  Sandbox box;
  box.WriteFile("portable/PANDEK.INI", "");
  box.MakeDir("bare");
  EXPECT_EQ(FindProgramHome(box.Path("mine"), box.Path("portable/pandek"), "/x", "/h"),
            box.Path("mine"));
  EXPECT_EQ(FindProgramHome("", box.Path("portable/pandek"), "/x", "/h"), box.Path("portable"));
  EXPECT_EQ(FindProgramHome("", box.Path("bare/pandek"), "/x", "/h"), "/x/pandek");
  EXPECT_EQ(FindProgramHome("", box.Path("bare/pandek"), "", "/h"), "/h/.config/pandek");
  // A relative XDG value counts as none, just like the empty one above.
  EXPECT_EQ(FindProgramHome("", "", "relative", "/h"), "/h/.config/pandek");
}

TEST(ProgramHome, FirstRunCreatesTheDefaultFilesOnce) {
  Sandbox box;
  auto sys = box.MakeSystem("C=c", "c", "c/new/home");
  std::string failure;
  EXPECT_EQ(sys->ProgramPath(), "C:\\new\\home\\PANDEK.EXE");
  ASSERT_EQ(sys->FirstRunSetUp(failure), 0);
  std::string ini = box.ReadFile("c/new/home/PANDEK.INI");
  EXPECT_NE(ini.find("[COLORS]"), std::string::npos);
  EXPECT_NE(box.ReadFile("c/new/home/PANDEK.HLP").find("[Main]"), std::string::npos);
  // The files are reachable by the names derived from the program path.
  uint16_t attr = 0;
  EXPECT_EQ(sys->DosQFileMode("C:\\new\\home\\PANDEK.INI", attr), 0);
  // An existing home is never filled again, even without its PANDEK.INI.
  box.WriteFile("c/new/home/PANDEK.INI", "mine");
  ASSERT_EQ(sys->FirstRunSetUp(failure), 0);
  EXPECT_EQ(box.ReadFile("c/new/home/PANDEK.INI"), "mine");
  // PANDEK.HLP still stands after this, so the home is not empty and set-up must leave it alone.
  // With both files gone it would count as new and be filled again.
  unlink(box.Path("c/new/home/PANDEK.INI").c_str());
  ASSERT_EQ(sys->FirstRunSetUp(failure), 0);
  EXPECT_FALSE(box.Exists("c/new/home/PANDEK.INI"));
}

TEST(ProgramHome, HomeUnderNoRootGetsADriveOfItsOwn) {
  Sandbox box;
  auto sys = box.MakeSystem("C=c", "c", "elsewhere/home");
  std::string failure;
  // The home lies outside the root of C:, so the extra drive is rooted at the home itself and no
  // directories appear in the path.
  EXPECT_EQ(sys->ProgramPath(), "Z:\\PANDEK.EXE");
  ASSERT_EQ(sys->FirstRunSetUp(failure), 0);
  uint16_t attr = 0;
  EXPECT_EQ(sys->DosQFileMode("Z:\\PANDEK.HLP", attr), 0);
}

// An empty home is as good as a new one; a home holding anything else is
// the user's and is left alone.
TEST(ProgramHome, EmptyHomeGetsTheDefaultFiles) {
  Sandbox box;
  box.MakeDir("empty");
  box.WriteFile("used/notes.txt", "mine");
  std::string failure;
  ASSERT_EQ(SetUpProgramHome(box.Path("empty"), failure), 0) << failure;
  EXPECT_TRUE(box.Exists("empty/PANDEK.INI"));
  EXPECT_TRUE(box.Exists("empty/PANDEK.HLP"));
  // Leaving a used home alone is also success: 0 does not mean that files were written.
  ASSERT_EQ(SetUpProgramHome(box.Path("used"), failure), 0) << failure;
  EXPECT_FALSE(box.Exists("used/PANDEK.INI"));
}

TEST(ProgramHome, HomeThatCannotBeMadeIsNamedWithTheReason) {
  Sandbox box;
  box.WriteFile("file", "");
  std::string failure;
  EXPECT_NE(SetUpProgramHome(box.Path("file/home"), failure), 0);
  EXPECT_EQ(failure,
            "Cannot create the program home " + box.Path("file/home") + ": Not a directory");
  // Here the home itself is the regular file, so the message says "use"; above, a directory had to
  // be made below it, so it says "create".
  EXPECT_NE(SetUpProgramHome(box.Path("file"), failure), 0);
  EXPECT_EQ(failure, "Cannot use the program home " + box.Path("file") + ": Not a directory");
}

// A value with a line end or a ";" would put a line of its own into the
// file, or be cut short there: the default stands.
TEST(ProgramHome, FirstRunTakesOnlyEnvironmentValuesThatFitOnALine) {
  // VISUAL goes before EDITOR, and each is judged alone: in the second row VISUAL is refused and
  // "ed" is taken. The third row's tab spoils EDITOR as well, which leaves the default "vi".
  struct Case {
    const char* visual;
    const char* editor;
    const char* pager;
    const char* expectEditor;
    const char* expectViewer;
  } cases[] = {
      {"nano -w", "ed", "most", "nano -w", "most"},
      {"vim\nTEMPPATH /x", "ed", "less\nTEMPPATH /", "ed", "less"},
      {"vi;rm -rf ~", "em\tacs", "more; x", "vi", "less"},
      {"\x1b]0;x\x07", "joe", "pg\r", "joe", "less"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visual);
    Sandbox box;
    setenv("VISUAL", c.visual, 1);
    setenv("EDITOR", c.editor, 1);
    setenv("PAGER", c.pager, 1);
    std::string failure;
    const int rc = SetUpProgramHome(box.Path("home"), failure);
    // Unset before the ASSERT, which returns from the test on failure and would leave these values
    // to later tests.
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    unsetenv("PAGER");
    ASSERT_EQ(rc, 0) << failure;
    const std::string ini = box.ReadFile("home/PANDEK.INI");
    EXPECT_NE(ini.find(std::string("\nEDITOR ") + c.expectEditor + "\n"), std::string::npos);
    EXPECT_NE(ini.find(std::string("\nVIEWER ") + c.expectViewer + "\n"), std::string::npos);
    // The first and last match differ as soon as a value has smuggled in a second TEMPPATH line,
    // as the second row tries to.
    EXPECT_EQ(ini.find("\nTEMPPATH"), ini.rfind("\nTEMPPATH"));
  }
}

TEST(ProgramHome, RelativePandekHomeIsTakenFromTheCurrentDirectory) {
  setenv("PANDEK_HOME", "relhome/./x/..", 1);
  const SystemOptions o = SystemOptions::FromEnvironment();
  unsetenv("PANDEK_HOME");
  ASSERT_FALSE(o.startDir.empty());
  EXPECT_EQ(o.home, NormaliseHostPath(o.startDir + "/relhome"));
}

TEST(DefaultFiles, IniSetsEveryColourAndTheGivenCommands) {
  std::string ini = DefaultIniText("nano -w", "most", "/var/tmp");
  for (const char* key : {"MAINFG", "MAINBG", "HEADFG", "SELIFG", "SELIBG", "SCBAFG", "SCBABG",
                          "STROFG", "STROBG", "VIEWFG", "VIEWBG", "HPFSDI"}) {
    size_t at = ini.find(std::string("\n") + key + " ");
    ASSERT_NE(at, std::string::npos) << key;
    // The 8 skips the newline, a six-letter key and the space, so a key of another length needs
    // another offset.
    int value = std::atoi(ini.c_str() + at + 8);
    EXPECT_TRUE(value >= 0 && value <= 15) << key;
  }
  EXPECT_NE(ini.find("\nEDITOR nano -w\n"), std::string::npos);
  EXPECT_NE(ini.find("\nVIEWER most\n"), std::string::npos);
  EXPECT_NE(ini.find("\nTEMPPATH /var/tmp\n"), std::string::npos);
  for (const char* section :
       {"[EXTERNAL]", "[COLORS]", "[STARTUP]", "[ARCER]", "[EXTENSIONS]", "[MENU]"}) {
    EXPECT_NE(ini.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
  // In the menu an entry's command lines must not look like entry lines.
  size_t menu = ini.find("\n[MENU]\n");
  // Skips the 8 characters of the header just found. The rest of the text is read as menu, so no
  // section may follow this one.
  std::istringstream lines(ini.substr(menu + 8));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ';') continue;
    size_t colon = line.find(':');
    // An entry has its colon within the first four columns. A command line is indented by four
    // spaces, so in "    C:" the colon stands at 5 and is not taken for an entry's.
    bool entry = colon != std::string::npos && colon < 4;
    EXPECT_TRUE(entry || line.rfind("    ", 0) == 0) << line;
    EXPECT_EQ(line.find(';'), std::string::npos) << line;
  }
}

TEST(DefaultFiles, HelpTopicFitsItsPages) {
  std::istringstream lines(DefaultHelpText());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "[Main]");
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), 68u) << line;
    EXPECT_NE(line[0], '[');
    // The page highlights fixed columns: each row's key name sits there.
    if (count <= 10) {
      EXPECT_EQ(line[0], 'F') << line;
    }
    if (count <= 9) {
      // Columns count from 0. compare() throws when a line is shorter than 35, so these nine rows
      // must reach that far.
      EXPECT_TRUE(line.compare(35, 1, "A") == 0 || line.compare(35, 1, "C") == 0) << line;
    }
  }
  // The first page, the panels' own keys, and three more for the rest of
  // the panels, the viewer and the editor.
  EXPECT_GT(count, 44);
  EXPECT_LE(count, 88);
}

}  // namespace
}  // namespace pdk
