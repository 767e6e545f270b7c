/*
 * Points PANDEK_CWD_FILE at entries of a sandbox and checks what WriteCwdFile leaves in them, and
 * that it returns at once where an open could block.
 */
#include "platform/cwd_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// The environment belongs to the whole process, so the destructor clears the variable before the
// next name or test.
struct CwdFileEnv {
  explicit CwdFileEnv(const std::string& path) { setenv("PANDEK_CWD_FILE", path.c_str(), 1); }
  ~CwdFileEnv() { unsetenv("PANDEK_CWD_FILE"); }
};

TEST(CwdFile, RegularFileGetsTheDirectoryExactly) {
  Sandbox box;
  // 27 bytes against the 11 written below: without truncation the old tail would remain.
  box.WriteFile("cwd", "an older and longer content");
  CwdFileEnv env(box.Path("cwd"));
  EXPECT_TRUE(WriteCwdFile("/srv/a dir\n"));
  EXPECT_EQ(box.ReadFile("cwd"), "/srv/a dir\n");
}

TEST(CwdFile, AnythingButAnExistingRegularFileIsLeftAlone) {
  Sandbox box;
  box.WriteFile("target", "kept");
  ASSERT_EQ(symlink(box.Path("target").c_str(), box.Path("link").c_str()), 0);
  ASSERT_EQ(mkfifo(box.Path("fifo").c_str(), 0600), 0);
  for (const char* name : {"missing", "link", "fifo"}) {
    SCOPED_TRACE(name);
    CwdFileEnv env(box.Path(name));
    EXPECT_FALSE(WriteCwdFile("/srv"));  // a FIFO without a reader: no wait
  }
  EXPECT_FALSE(box.Exists("missing"));
  EXPECT_EQ(box.ReadFile("target"), "kept");

  // A FIFO with a reader would open at once; it still gets nothing.
  const int reader = open(box.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    CwdFileEnv env(box.Path("fifo"));
    EXPECT_FALSE(WriteCwdFile("/srv"));
  }
  char buf[8];
  // 0 is end of file with no writer left, -1 an error; either way no byte came through.
  EXPECT_LE(read(reader, buf, sizeof buf), 0);
  close(reader);
}

}  // namespace
}  // namespace pdk
