// The user menu in the real program on a pseudo-terminal: F2, an entry's
// hot key, its command run in the panel's directory after its CD line, and
// the panel read again afterwards.

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// F2 as xterm sends it.
const std::string kPtyF2 = "\x1bOQ";

TEST(UserMenuPty, F2AndAHotKeyRunTheEntrysLinesInItsDirectory) {
  RunningPandek r(
      "[MENU]\n"
      "L:  List this directory\n"
      "    ls\n"
      "M:  Make a file in \"sub\"\n"
      "    CD sub\n"
      "    pwd > made\n");
  std::filesystem::create_directories(r.Work() + "/sub");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyF2);
  ASSERT_TRUE(r.pty.WaitForText(" User Menu ", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Contains("M   Make a file in \"sub\"")) << r.pty.Screen().Dump();
  r.pty.Write("M");
  // The CD line shows the new prompt before the next line runs: the file's
  // contents tell that the entry is done.
  const std::string want = std::filesystem::canonical(r.Work() + "/sub").string() + "\n";
  const std::string made = r.Work() + "/sub/made";
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return std::filesystem::exists(made) && ReadHostFile(made) == want; }, kPtyTimeoutMs));
  ASSERT_TRUE(r.Prompt("C:\\work\\sub"));
  // The panel was read again: the new file is listed, the menu is gone.
  EXPECT_TRUE(r.pty.WaitForText("made", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_FALSE(r.pty.Screen().Contains(" User Menu ")) << r.pty.Screen().Dump();
}

}  // namespace
}  // namespace pdk
