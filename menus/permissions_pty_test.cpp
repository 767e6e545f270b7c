// The permissions and owner windows in the real program on a
// pseudo-terminal, reached by their two strokes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// Ctrl+X C on a file: its bits in the window, a box changed, <Set>.
TEST(PermissionsPty, CtrlXCSetsTheBitsOfTheFile) {
  RunningPandek r;
  const std::string file = r.Work() + "/run.sh";
  WriteHostFile(file, "echo\n");
  chmod(file.c_str(), 0644);
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);  // past ".."
  r.pty.Write(
      "\x18"
      "c");
  ASSERT_TRUE(r.Shown("Change the permissions of"));
  ASSERT_TRUE(r.Shown("Octal: 0644"));
  r.pty.Write(kPtyDown + kPtyDown + " ");  // owner execute
  ASSERT_TRUE(r.Shown("Octal: 0744"));
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return ModeOf(file) == 0744; })) << std::oct << ModeOf(file);
  EXPECT_TRUE(r.Until([&] { return !r.pty.Screen().Contains("Change the permissions of"); }));
}

// Ctrl+X O as a user: giving the file to root is refused with the reason,
// giving it one's own group is done.
TEST(PermissionsPty, CtrlXORefusesTheOwnerAndGivesOwnGroupAsAUser) {
  RunningPandek r;
  const std::string file = r.Work() + "/mine.txt";
  WriteHostFile(file, "x");
  ASSERT_EQ(chown(file.c_str(), kNobodyId, 0), 0);
  const std::string cache = r.box.Root() + "/cache";
  std::filesystem::create_directories(cache);
  std::filesystem::permissions(cache, std::filesystem::perms::all);
  std::filesystem::permissions(r.box.Root(), static_cast<std::filesystem::perms>(0755));
  std::filesystem::permissions(r.Work(), std::filesystem::perms::all);
  r.options.env.emplace_back("XDG_CACHE_HOME", cache);
  r.options.program = "/usr/bin/setpriv";
  r.options.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                    std::string(PDK_BINARY_DIR) + "/pandek"};
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  r.pty.Write(
      "\x18"
      "o");
  ASSERT_TRUE(r.Shown("Change the owner and group of"));
  r.pty.Write("root" + kPtyEnter + kPtyEnter + kPtyEnter);
  ASSERT_TRUE(r.Shown("Can't change the owner of"));
  ASSERT_TRUE(r.Shown("Permission denied (5)"));
  r.pty.Write("s");
  ASSERT_TRUE(r.Until([&] { return !r.pty.Screen().Contains("Can't change the owner of"); }));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobodyId);
  r.pty.Write(
      "\x18"
      "o");
  ASSERT_TRUE(r.Shown("Change the owner and group of"));
  r.pty.Write(kPtyEnter + "65534" + kPtyEnter + kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return stat(file.c_str(), &st) == 0 && st.st_gid == kNobodyId; }))
      << r.pty.Screen().Dump();
  EXPECT_EQ(st.st_uid, kNobodyId);
}

}  // namespace
}  // namespace pdk
