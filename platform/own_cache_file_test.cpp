#include "platform/own_cache_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "platform/own_files.h"
#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

constexpr int kTooLong = kErrorHostBase + EFBIG;

// Every kind of thing that may stand at a cache's name, each read with a
// bound of 100 bytes: only a regular file of the user's or root's that no
// one else may write, and that is no longer than the bound, is taken.
TEST(OwnCacheFile, OnlyATrustedRegularFileWithinTheBoundIsRead) {
  Sandbox box;
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    int rc;
  } cases[] = {
      {"root's own file", [&](const std::string& p) { box.WriteFile(p, "records"); }, 0},
      {"at the bound", [&](const std::string& p) { box.WriteFile(p, std::string(100, 'x')); }, 0},
      {"past the bound", [&](const std::string& p) { box.WriteFile(p, std::string(101, 'x')); },
       kTooLong},
      {"missing", [](const std::string&) {}, kErrorFileNotFound},
      {"link to a good file",
       [&](const std::string& p) {
         box.WriteFile("target", "records");
         ASSERT_EQ(symlink(box.Path("target").c_str(), box.Path(p).c_str()), 0);
       },
       kErrorAccessDenied},
      {"link to /proc/self/pagemap",
       [&](const std::string& p) {
         ASSERT_EQ(symlink("/proc/self/pagemap", box.Path(p).c_str()), 0);
       },
       kErrorAccessDenied},
      {"a second name of root's file",
       [&](const std::string& p) {
         box.WriteFile("secret", "records");
         ASSERT_EQ(link(box.Path("secret").c_str(), box.Path(p).c_str()), 0);
       },
       kErrorAccessDenied},
      {"another user's",
       [&](const std::string& p) {
         box.WriteFile(p, "records");
         ASSERT_EQ(chown(box.Path(p).c_str(), 4242, 4242), 0);
       },
       kErrorAccessDenied},
      {"writable by its group",
       [&](const std::string& p) {
         box.WriteFile(p, "records");
         ASSERT_EQ(chmod(box.Path(p).c_str(), 0664), 0);
       },
       kErrorAccessDenied},
      {"writable by others",
       [&](const std::string& p) {
         box.WriteFile(p, "records");
         ASSERT_EQ(chmod(box.Path(p).c_str(), 0646), 0);
       },
       kErrorAccessDenied},
      {"a FIFO, which must not hang the reader",
       [&](const std::string& p) { ASSERT_EQ(mkfifo(box.Path(p).c_str(), 0600), 0); },
       kErrorAccessDenied},
      {"a directory", [&](const std::string& p) { box.MakeDir(p); }, kErrorAccessDenied},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rel = "case" + std::to_string(n++);
    c.make(rel);
    std::string bytes = "left alone";
    EXPECT_EQ(ReadOwnCacheFile(box.Path(rel), 100, bytes), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(bytes, box.ReadFile(rel));
    } else {
      EXPECT_EQ(bytes, "");
    }
    EXPECT_EQ(OwnCacheFileStands(box.Path(rel)), c.rc == 0 || c.rc == kTooLong);
  }
}

// A file of /proc says it is empty and never ends: the reading stops one
// byte past the size it gave, at once.
TEST(OwnCacheFile, AFileThatHoldsMoreThanItsSizeIsRefusedAtOnce) {
  struct stat st;
  ASSERT_EQ(stat("/proc/self/pagemap", &st), 0);
  ASSERT_EQ(st.st_size, 0);
  const auto started = std::chrono::steady_clock::now();
  std::string bytes;
  const int rc = ReadOwnCacheFile("/proc/self/pagemap", size_t{1} << 30, bytes);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(bytes, "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// An unprivileged user takes its own file and root's, but not root's file
// made writable for it.
TEST(OwnCacheFile, TheUsersOwnAndRootsAreTrusted) {
  Sandbox box;
  ASSERT_EQ(chmod(box.Path("").c_str(), 0777), 0);
  box.WriteFile("roots", "root");
  box.WriteFile("open", "open");
  ASSERT_EQ(chmod(box.Path("open").c_str(), 0666), 0);
  EXPECT_TRUE(AsNobody([&] {
    std::string bytes;
    const bool own = WriteOwnFile(box.Path("mine"), "mine") == 0 &&
                     ReadOwnCacheFile(box.Path("mine"), 100, bytes) == 0 && bytes == "mine";
    const bool roots = ReadOwnCacheFile(box.Path("roots"), 100, bytes) == 0 && bytes == "root";
    const bool open = ReadOwnCacheFile(box.Path("open"), 100, bytes) == kErrorAccessDenied;
    return own && roots && open;
  }));
}

}  // namespace
}  // namespace pdk
