// The directory tree in the real program on a pseudo-terminal: Alt+F10,
// a move and Enter change the panel's directory, and the tree's cache file
// is kept in the user's cache directory, never made in the drive's root.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/own_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// Alt+F10 as xterm sends it.
const std::string kPtyAltF10 = "\x1b[21;3~";

// Opens the tree on C:\work (the start line), moves onto its only
// subdirectory and enters it.
void ChooseAlpha(RunningPandek& r) {
  std::filesystem::create_directories(r.Work() + "/alpha/beta");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyAltF10);
  ASSERT_TRUE(r.pty.WaitForText(" ESC - Quit   F2 - ReScan ", kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  ASSERT_TRUE(r.pty.WaitForText("\xC4\xC4\xC4 beta", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.Prompt("C:\\work\\alpha"));
  EXPECT_FALSE(r.pty.Screen().Contains("ReScan")) << r.pty.Screen().Dump();
}

// As root, who may write the drive's root: the cache still goes to the
// user's cache directory, named by the root's host path.
TEST(TreeWindowPty, AltF10MoveAndEnterChangeThePanelsDirectory) {
  RunningPandek r;
  const std::string cache = r.box.Root() + "/cache";
  r.options.env.emplace_back("XDG_CACHE_HOME", cache);
  ChooseAlpha(r);
  EXPECT_FALSE(std::filesystem::exists(r.C() + "/dtree.pdk"));
  const std::string root = std::filesystem::canonical(r.C()).string();
  EXPECT_TRUE(
      std::filesystem::is_regular_file(cache + "/pandek/" + FileNameForHostPath(root, ".pdk")));
}

// As an unprivileged user, for whom the drive's root cannot be written.
TEST(TreeWindowPty, RootThatCannotBeWrittenKeepsTheCacheInTheUsersCacheDirectory) {
  RunningPandek r;
  const std::string cache = r.box.Root() + "/cache";
  std::filesystem::create_directories(cache);
  std::filesystem::permissions(cache, std::filesystem::perms::all);
  std::filesystem::permissions(r.box.Root(), static_cast<std::filesystem::perms>(0755));
  r.options.env.emplace_back("XDG_CACHE_HOME", cache);
  r.options.program = "/usr/bin/setpriv";
  r.options.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                    std::string(PDK_BINARY_DIR) + "/pandek"};
  ChooseAlpha(r);
  EXPECT_FALSE(std::filesystem::exists(r.C() + "/dtree.pdk"));
  const std::string root = std::filesystem::canonical(r.C()).string();
  EXPECT_TRUE(
      std::filesystem::is_regular_file(cache + "/pandek/" + FileNameForHostPath(root, ".pdk")));
}

}  // namespace
}  // namespace pdk
