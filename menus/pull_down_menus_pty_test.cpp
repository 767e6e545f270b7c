// The menus of the real program on a pseudo-terminal: F9 and the sideways
// keys, the clicks on the bar, an item that runs its command, and the
// configuration command with a real editor.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "config/ini_file.h"
#include "menus/pull_down_menus.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

constexpr int kTimeoutMs = kPtyTimeoutMs;
const std::string kF9 = "\x1b[20~";
const std::string kCtrlS = "\x13";

// A text of each menu's window, where it stands (0-based row and column).
struct MenuText {
  const char* text;
  int row;
  int col;
};
constexpr MenuText kLeftMenu{"re-read", 12, 4};
constexpr MenuText kFilesMenu{"Rename or move", 7, 11};
constexpr MenuText kCommandsMenu{"Panels on/off", 5, 20};
constexpr MenuText kOptionsMenu{"Configuration", 2, 31};
constexpr MenuText kRightMenu{"re-read", 12, 44};

bool Showing(const RunningPandek& r, const MenuText& m) {
  const std::string text = m.text;
  return r.pty.Screen().Text(m.row, m.col, static_cast<int>(text.size())) == text;
}

bool WaitShowing(RunningPandek& r, const MenuText& m) {
  const bool ok = r.pty.WaitUntil([&] { return Showing(r, m); }, kTimeoutMs);
  if (!ok) ADD_FAILURE() << m.text << " not shown:\n" << r.pty.Screen().Dump();
  return ok;
}

// Makes the program's editor a script that runs `edit` on the file it is
// given.
void UseEditor(RunningPandek& r, const std::string& edit) {
  const std::string path = r.box.Root() + "/editor.sh";
  WriteHostFile(path, "#!/bin/sh\n" + edit + " \"$1\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  const std::string ini = r.box.Root() + "/home/PANDEK.INI";
  WriteHostFile(ini, ReadHostFile(ini) + "[EXTERNAL]\nEDITOR " + path + "\n");
}

TEST(PullDownMenusPty, F9ThenRightGoesThroughAllMenusAndRound) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  r.pty.Write(kF9);
  ASSERT_TRUE(WaitShowing(r, kLeftMenu));
  for (const MenuText& m : {kFilesMenu, kCommandsMenu, kOptionsMenu, kRightMenu, kLeftMenu}) {
    SCOPED_TRACE(m.text);
    r.pty.Write(kPtyRight);
    ASSERT_TRUE(WaitShowing(r, m));
  }
  r.pty.Write(kPtyLeft);
  ASSERT_TRUE(WaitShowing(r, kRightMenu));
  r.Esc();
  EXPECT_TRUE(r.pty.WaitUntil([&] { return !Showing(r, kRightMenu); }, kTimeoutMs));
  EXPECT_TRUE(r.Prompt());
}

TEST(PullDownMenusPty, AClickOnEachTitleOpensItsMenu) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  const std::pair<int, MenuText> titles[] = {
      {6, kLeftMenu}, {15, kFilesMenu}, {25, kCommandsMenu}, {37, kOptionsMenu}, {47, kRightMenu},
  };
  for (const auto& [col, menu] : titles) {
    SCOPED_TRACE(menu.text);
    r.pty.Write(SgrClick(1, col));
    ASSERT_TRUE(WaitShowing(r, menu));
    // A click outside the window closes it and does nothing else.
    r.pty.Write(SgrClick(20, 60));
    ASSERT_TRUE(r.pty.WaitUntil([&] { return !Showing(r, menu); }, kTimeoutMs));
  }
  EXPECT_TRUE(r.Prompt());
  EXPECT_TRUE(r.Alive());
}

TEST(PullDownMenusPty, AFilesItemReachedByTheArrowsRunsItsCommand) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  r.pty.Write(kF9);
  ASSERT_TRUE(WaitShowing(r, kLeftMenu));
  r.pty.Write(kPtyRight);
  ASSERT_TRUE(WaitShowing(r, kFilesMenu));
  // Up from the first item comes round to "Quit".
  r.pty.Write(kPtyUp);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write("y");
  ASSERT_TRUE(r.pty.WaitExit(kTimeoutMs));
  ASSERT_TRUE(WIFEXITED(r.pty.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(r.pty.WaitStatus()), 0);
}

TEST(PullDownMenusPty, ConfigurationEditsTheFileAndTheNewColoursShow) {
  RunningPandek r;
  UseEditor(r, "sed -i 's/^MAINBG 1$/MAINBG 4/'");
  ASSERT_TRUE(r.Start());
  // A file row of the left panel in the panels' background colour.
  auto background = [&] { return r.pty.Screen().CellAt(5, 20).bg; };
  EXPECT_EQ(background(), 1);
  r.pty.Write(kCtrlS);
  ASSERT_TRUE(WaitShowing(r, kOptionsMenu));
  r.pty.Write(kPtyEnter);
  EXPECT_TRUE(r.pty.WaitUntil([&] { return background() == 4; }, kTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_TRUE(r.Prompt());
  EXPECT_NE(ReadHostFile(r.box.Root() + "/home/PANDEK.INI").find("MAINBG 4"), std::string::npos);
  EXPECT_TRUE(r.Alive());
}

TEST(PullDownMenusPty, ConfigurationWithoutAnEditorSaysSo) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  r.pty.Write(kCtrlS);
  ASSERT_TRUE(WaitShowing(r, kOptionsMenu));
  r.pty.Write("c");
  ASSERT_TRUE(r.pty.WaitForText(std::string(kNoEditorText), kTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write(kPtyEnter);
  EXPECT_TRUE(r.Prompt());
  EXPECT_TRUE(r.Alive());
}

TEST(PullDownMenusPty, AReReadWithoutTempPathEndsTheProgramWithCode1) {
  RunningPandek r;
  UseEditor(r, "sed -i '/^TEMPPATH/d'");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kCtrlS);
  ASSERT_TRUE(WaitShowing(r, kOptionsMenu));
  r.pty.Write("c");
  ASSERT_TRUE(r.pty.WaitExit(kTimeoutMs)) << r.pty.Screen().Dump();
  ASSERT_TRUE(WIFEXITED(r.pty.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(r.pty.WaitStatus()), 1);
  EXPECT_NE(r.pty.Output().find(std::string(kIniNoTempPath)), std::string::npos);
}

}  // namespace
}  // namespace pdk
