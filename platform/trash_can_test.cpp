// The trash on real files, read back by the desktop's own tools: gio (with
// its trash backend on a session bus of the test's own) and trash-cli.

#include "platform/trash_can.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/system.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/sandbox.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// What `command` prints on its standard output, run by the shell.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

// gio's trash commands go through the trash backend of a bus of their own.
std::string Gio(const std::string& args) {
  return Output("dbus-run-session -- gio trash " + args + " 2>/dev/null");
}

struct TrashFixture {
  Sandbox box;
  ScopedEnv data{"XDG_DATA_HOME", box.Path("c/data")};
  std::unique_ptr<System> sys = box.MakeSystem();
  std::string Work(const std::string& name) const { return box.Path("c/work/" + name); }
  std::string Home(const std::string& rel) const { return box.Path("c/data/Trash/" + rel); }
  TrashFixture() { box.MakeDir("c/work"); }
};

TEST(TrashCan, PathsArePercentEncodedAndComeBack) {
  EXPECT_EQ(EncodeTrashPath("/a b/%x/ä"), "/a%20b/%25x/%C3%A4");
  EXPECT_EQ(DecodeTrashPath("/a%20b/%25x/%C3%A4"), "/a b/%x/ä");
  EXPECT_EQ(DecodeTrashPath("%2"), "%2");  // a cut escape stays as written
}

// A file with blanks and "%" and a directory tree go in by rename, each
// with its .trashinfo; gio and trash-cli list them under their original
// paths, gio puts the file back, and our restore the tree.
TEST(TrashCan, RoundTripReadByGioAndTrashCli) {
  TrashFixture f;
  WriteHostFile(f.Work("a b%.txt"), "text");
  fs::create_directories(f.Work("tree/deep"));
  WriteHostFile(f.Work("tree/deep/x"), "x");
  struct stat before;
  ASSERT_EQ(lstat(f.Work("tree").c_str(), &before), 0);

  ASSERT_EQ(MoveToTrash(*f.sys, "C:\\work\\a b%.txt"), kNoError);
  ASSERT_EQ(MoveToTrash(*f.sys, "C:\\work\\tree"), kNoError);
  EXPECT_FALSE(fs::exists(f.Work("a b%.txt")));
  struct stat after;
  ASSERT_EQ(lstat(f.Home("files/tree").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // moved, not copied
  const std::string info = ReadHostFile(f.Home("info/a b%.txt.trashinfo"));
  EXPECT_NE(
      info.find("[Trash Info]\nPath=" + EncodeTrashPath(f.Work("a b%.txt")) + "\nDeletionDate="),
      std::string::npos)
      << info;

  const std::string listed = Gio("--list");
  EXPECT_NE(listed.find("\t" + f.Work("a b%.txt")), std::string::npos) << listed;
  EXPECT_NE(listed.find("\t" + f.Work("tree")), std::string::npos) << listed;
  const std::string cli = Output("trash-list 2>/dev/null");
  EXPECT_NE(cli.find(" " + f.Work("a b%.txt")), std::string::npos) << cli;
  EXPECT_NE(cli.find(" " + f.Work("tree")), std::string::npos) << cli;

  Gio("--restore 'trash:///a%20b%25.txt'");
  EXPECT_EQ(ReadHostFile(f.Work("a b%.txt")), "text");

  fs::remove_all(f.box.Path("c/work"));  // the parents come back too
  TrashedEntry entry;
  ASSERT_EQ(ReadTrashedEntry(*f.sys, "C:\\data\\Trash\\files\\tree", entry), kNoError);
  EXPECT_EQ(entry.original, f.Work("tree"));
  ASSERT_EQ(RestoreTrashed(entry, false), kNoError);
  EXPECT_EQ(ReadHostFile(f.Work("tree/deep/x")), "x");
  EXPECT_FALSE(fs::exists(f.Home("info/tree.trashinfo")));
  EXPECT_EQ(Gio("--list"), "");
}

// A second name of the same base gets its own entry; a restore onto a name
// that came back meanwhile is refused until told to replace it.
TEST(TrashCan, SameNameTwiceAndRestoreOverAnExistingName) {
  TrashFixture f;
  for (const char* text : {"one", "two"}) {
    WriteHostFile(f.Work("n.txt"), text);
    ASSERT_EQ(MoveToTrash(*f.sys, "C:\\work\\n.txt"), kNoError);
  }
  EXPECT_EQ(ReadHostFile(f.Home("files/n.txt")), "one");
  EXPECT_EQ(ReadHostFile(f.Home("files/n.txt.2")), "two");
  EXPECT_TRUE(fs::exists(f.Home("info/n.txt.2.trashinfo")));

  WriteHostFile(f.Work("n.txt"), "new");
  TrashedEntry entry;
  ASSERT_EQ(ReadTrashedEntry(*f.sys, "C:\\data\\Trash\\files\\n.txt.2", entry), kNoError);
  EXPECT_EQ(RestoreTrashed(entry, false), kErrorFileExists);
  EXPECT_EQ(ReadHostFile(f.Work("n.txt")), "new");
  EXPECT_TRUE(fs::exists(f.Home("files/n.txt.2")));
  ASSERT_EQ(RestoreTrashed(entry, true), kNoError);
  EXPECT_EQ(ReadHostFile(f.Work("n.txt")), "two");
}

// A file on another file system goes to .Trash-UID at its top, with a path
// relative to that top, by rename: nothing is copied to the home trash. A
// shared .Trash without the sticky bit, or a link in its place, is passed
// over; a sticky one is used.
TEST(TrashCan, AnotherFileSystemHasItsOwnTrashAtItsTop) {
  TrashFixture f;
  MountedFs mnt(f.box, "tmpfs", "size=4m", "c/work/mnt");
  if (!mnt.ok()) GTEST_SKIP() << "mounting needs root";
  const std::string top = f.Work("mnt");
  const std::string uid = std::to_string(getuid());
  fs::create_directories(top + "/sub");
  WriteHostFile(top + "/sub/f.txt", "f");
  fs::create_directories(top + "/.Trash");  // not sticky: not to be used
  ASSERT_EQ(MoveToTrash(*f.sys, "C:\\work\\mnt\\sub\\f.txt"), kNoError);
  EXPECT_EQ(ReadHostFile(top + "/.Trash-" + uid + "/files/f.txt"), "f");
  EXPECT_NE(
      ReadHostFile(top + "/.Trash-" + uid + "/info/f.txt.trashinfo").find("\nPath=sub/f.txt\n"),
      std::string::npos);
  EXPECT_FALSE(fs::exists(top + "/.Trash/" + uid));
  EXPECT_FALSE(fs::exists(f.Home("files")));
  TrashedEntry entry;
  ASSERT_EQ(ReadTrashedEntry(*f.sys, "C:\\work\\mnt\\.Trash-" + uid + "\\files\\f.txt", entry),
            kNoError);
  EXPECT_EQ(entry.original, top + "/sub/f.txt");
  EXPECT_TRUE(IsTrashFilesDirectory(*f.sys, "C:\\work\\mnt\\.Trash-" + uid + "\\files"));
  std::string dos;
  ASSERT_EQ(TrashFilesDirectory(*f.sys, "C:\\work\\mnt\\sub", dos), kNoError);
  EXPECT_EQ(dos, "C:\\work\\mnt\\.Trash-" + uid + "\\files");

  chmod((top + "/.Trash").c_str(), 01777);
  WriteHostFile(top + "/g.txt", "g");
  ASSERT_EQ(MoveToTrash(*f.sys, "C:\\work\\mnt\\g.txt"), kNoError);
  EXPECT_EQ(ReadHostFile(top + "/.Trash/" + uid + "/files/g.txt"), "g");

  fs::remove_all(top + "/.Trash");
  fs::create_directory_symlink(top + "/sub", top + "/.Trash");
  chmod((top + "/sub").c_str(), 01777);
  WriteHostFile(top + "/h.txt", "h");
  ASSERT_EQ(MoveToTrash(*f.sys, "C:\\work\\mnt\\h.txt"), kNoError);
  EXPECT_TRUE(fs::exists(top + "/.Trash-" + uid + "/files/h.txt"));
  EXPECT_FALSE(fs::exists(top + "/sub/" + uid));
}

// A disk too full for the .trashinfo leaves the file where it was, says
// why, and leaves no half-written .trashinfo behind.
TEST(TrashCan, AFullDiskDuringTheInfoLeavesTheFileInPlace) {
  TrashFixture f;
  MountedFs mnt(f.box, "tmpfs", "size=64k", "c/work/mnt");
  if (!mnt.ok()) GTEST_SKIP() << "mounting needs root";
  const std::string top = f.Work("mnt");
  const std::string uid = std::to_string(getuid());
  fs::create_directories(top + "/.Trash-" + uid + "/files");
  fs::create_directories(top + "/.Trash-" + uid + "/info");
  // A name long enough that its Path fills more than the page left.
  const std::string name(200, 'n');
  WriteHostFile(top + "/" + name, "keep");
  for (int i = 0;; ++i) {
    if (Output("dd if=/dev/zero of=" + top + "/fill" + std::to_string(i) + " bs=4k count=1 2>&1")
            .find("No space") != std::string::npos) {
      break;
    }
  }
  EXPECT_EQ(MoveToTrash(*f.sys, "C:\\work\\mnt\\" + name), kErrorDiskFull);
  EXPECT_EQ(ReadHostFile(top + "/" + name), "keep");
  EXPECT_TRUE(fs::is_empty(top + "/.Trash-" + uid + "/info"));
  EXPECT_TRUE(fs::is_empty(top + "/.Trash-" + uid + "/files"));
}

}  // namespace
}  // namespace pdk
