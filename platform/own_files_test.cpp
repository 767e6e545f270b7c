#include "platform/own_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

TEST(OwnFiles, WholeFileWrittenReadReplacedAndDeleted) {
  Sandbox box;
  const std::string path = box.Path("cache/deeper/tree.pdk");
  EXPECT_FALSE(OwnFileExists(path));
  std::string bytes = "left alone";
  EXPECT_EQ(ReadOwnFile(path, bytes), kErrorFileNotFound);
  EXPECT_EQ(bytes, "");
  // Parents are made, private to the user.
  const std::string big(300000, '\x01');
  ASSERT_EQ(WriteOwnFile(path, big), 0);
  EXPECT_TRUE(OwnFileExists(path));
  struct stat st;
  ASSERT_EQ(stat(box.Path("cache").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(ReadOwnFile(path, bytes), 0);
  EXPECT_EQ(bytes, big);
  // A link in the file's place is replaced, never written through.
  box.WriteFile("elsewhere", "kept");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink(box.Path("elsewhere").c_str(), path.c_str()), 0);
  ASSERT_EQ(WriteOwnFile(path, "new"), 0);
  EXPECT_EQ(box.ReadFile("elsewhere"), "kept");
  ASSERT_EQ(ReadOwnFile(path, bytes), 0);
  EXPECT_EQ(bytes, "new");
  // Nothing but the file itself is left in the directory.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(box.Path("cache/deeper"))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(DeleteOwnFile(path), 0);
  EXPECT_FALSE(OwnFileExists(path));
  EXPECT_EQ(DeleteOwnFile(path), 0);
  // What is not a regular file is not read.
  ASSERT_EQ(mkfifo(box.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadOwnFile(box.Path("fifo"), bytes), kErrorAccessDenied);
  EXPECT_FALSE(OwnFileExists(box.Path("fifo")));
}

// Root may write anywhere, so the refusals are checked as an unprivileged
// user in a child.
TEST(OwnFiles, DirectoryWithoutWritePermissionIsNotWritable) {
  Sandbox box;
  box.MakeDir("shut");
  box.MakeDir("open");
  ASSERT_EQ(chmod(box.Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(box.Path("shut").c_str(), 0555), 0);
  ASSERT_EQ(chmod(box.Path("open").c_str(), 0777), 0);
  EXPECT_TRUE(AsNobody([&] {
    return !OwnDirectoryWritable(box.Path("shut")) && OwnDirectoryWritable(box.Path("open")) &&
           WriteOwnFile(box.Path("shut/x"), "x") == kErrorAccessDenied &&
           WriteOwnFile(box.Path("open/x"), "x") == 0;
  }));
  EXPECT_FALSE(box.Exists("shut/x"));
  EXPECT_TRUE(box.Exists("open/x"));
}

TEST(OwnFiles, UserCacheDirectoryFollowsTheEnvironment) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedXdg = xdg ? xdg : "";
  const std::string savedHome = home ? home : "";
  setenv("XDG_CACHE_HOME", "/var/cache/ann", 1);
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(UserCacheDirectory(), "/var/cache/ann/pandek");
  setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: left aside
  EXPECT_EQ(UserCacheDirectory(), "/home/ann/.cache/pandek");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(UserCacheDirectory(), "/home/ann/.cache/pandek");
  unsetenv("HOME");
  EXPECT_EQ(UserCacheDirectory(), "");
  if (xdg) setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

TEST(OwnFiles, EveryHostPathGetsANameOfItsOwn) {
  EXPECT_EQ(FileNameForHostPath("/", ".pdk"), "%2F.pdk");
  EXPECT_EQ(FileNameForHostPath("/mnt/my data", ".pdk"), "%2Fmnt%2Fmy%20data.pdk");
  // Paths that a plainer rule would fold together stay apart.
  const std::string longDir = "/" + std::string(300, 'd');
  const std::string paths[] = {"/a/b", "/a_b", "/a%2Fb", "/a+b", "/a/b/", "/A/b", "/a b",
                               longDir, longDir + "x", "/" + std::string(199, 'd')};
  std::set<std::string> names;
  for (const std::string& p : paths) {
    const std::string name = FileNameForHostPath(p, ".pdk");
    names.insert(name);
    // Every part fits in a file name, and the escaped text holds no "+".
    size_t start = 0;
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
      EXPECT_EQ(name[slash - 1], '+');
      EXPECT_LE(slash - start, 255u);
    }
    EXPECT_LE(name.size() - start, 255u);
  }
  EXPECT_EQ(names.size(), std::size(paths));
  // A long path's parts are directories below the cache directory.
  EXPECT_EQ(FileNameForHostPath(longDir, ".pdk").substr(200, 2), "+/");
}

}  // namespace
}  // namespace pdk
