// The replacing write: new contents beside the target, put in its place by
// one rename, and the target untouched by every failure before that.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// Reads the host directory itself, not through System, so a leftover temporary shows up. readdir
// gives names in no fixed order, hence the sort before lists are compared. A directory that cannot
// be opened gives the same empty list as an empty one.
std::vector<std::string> HostNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Drops the action word: these tests judge by the code, the handle and what the host then holds. A
// size of 0 asks for no room in advance.
int Replace(System& sys, std::string_view name, HFile& f, uint64_t size = 0, uint16_t flags = 0) {
  uint16_t action = 0;
  return sys.DosOpenReplace(name, f, action, size, kFileArchived, flags);
}

// Gives back the code alone; the count is dropped, so a short write that reported 0 would show up
// only where the contents are compared.
int WriteAll(System& sys, HFile f, std::string_view text) {
  size_t written = 0;
  return sys.DosWrite(f, text.data(), text.size(), written);
}

// The old text has 28 bytes and the new one 3, so a tail left over from the old contents could not
// go unseen. Mode 0751 keeps the owner's write bit; without it the replacing open would be
// refused, as ro.txt is further down.
TEST(ReplacingWrite, TargetKeepsItsContentsUntilTheCommitAndItsModeOwnerAndXattrsAfter) {
  Sandbox box;
  box.WriteFile("c/doc.txt", "old contents that are longer");
  std::string host = box.Path("c/doc.txt");
  ASSERT_EQ(chmod(host.c_str(), 0751), 0);
  // Giving a file to another owner needs privilege on the host; without it the test stops here.
  ASSERT_EQ(chown(host.c_str(), 65534, 65534), 0);
  // Some file systems take no user attributes. The result is kept so that the check at the end
  // runs only where there was something to preserve.
  bool xattrs = setxattr(host.c_str(), "user.note", "kept", 4, 0) == 0;
  auto sys = box.MakeSystem();
  HFile f = 0;
  ASSERT_EQ(Replace(*sys, "C:\\doc.txt", f, 3), 0);
  ASSERT_EQ(WriteAll(*sys, f, "new"), 0);
  // Read while the handle is still open and the new text already written: the target's name must
  // still lead to the old bytes.
  EXPECT_EQ(box.ReadFile("c/doc.txt"), "old contents that are longer");
  ASSERT_EQ(sys->DosCommitReplace(f), 0);
  EXPECT_EQ(box.ReadFile("c/doc.txt"), "new");
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  if (xattrs) {
    // getxattr adds no terminator. The zeroed buffer is longer than the four bytes stored, so the
    // string comparison finds its end.
    char value[8] = {};
    EXPECT_EQ(getxattr(host.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(HostNames(box.Path("c")), std::vector<std::string>{"doc.txt"});
  // The handle is gone with the commit.
  EXPECT_EQ(sys->DosClose(f), kErrorInvalidHandle);
}

// Two handles are open at once, one over an existing file and one for a new name, since dropping
// them has different results: the first must leave the old text, the second no file.
TEST(ReplacingWrite, CloseWithoutCommitLeavesTheOldTargetOrNoFileAndNoLitter) {
  Sandbox box;
  // ramfs has no block counts: the room check must not refuse every reservation there.
  MountedFs ramfs(box, "ramfs", "");
  for (const char* dir : {"c", "mnt"}) {
    // Where the mount fails only this round is left out; the ordinary directory is still tested.
    if (std::string(dir) == "mnt" && !ramfs.ok()) continue;
    SCOPED_TRACE(dir);
    box.WriteFile(std::string(dir) + "/keep.txt", "old");
    // C: is mapped to the directory of the round, so the same program paths serve both.
    auto sys = box.MakeSystem(std::string("C=") + dir);
    HFile a = 0, b = 0;
    ASSERT_EQ(Replace(*sys, "C:\\keep.txt", a, 10), 0);
    ASSERT_EQ(Replace(*sys, "C:\\fresh.txt", b, 10), 0);
    // Nine bytes go into a reservation of ten, so the handles are closed with their contents
    // unfinished.
    WriteAll(*sys, a, "half-writ");
    WriteAll(*sys, b, "half-writ");
    // Whatever stands beside the target meanwhile has a temporary 8.3 name.
    for (const std::string& n : HostNames(box.Path(dir))) {
      // Twelve characters are eight, the dot and three. A replacing write that shows no extra name
      // at all passes this loop too.
      if (n != "keep.txt") {
        EXPECT_TRUE(n.size() == 12 && n.ends_with(".TMP")) << n;
      }
    }
    EXPECT_EQ(sys->DosClose(a), 0);
    EXPECT_EQ(sys->DosClose(b), 0);
    EXPECT_EQ(box.ReadFile(std::string(dir) + "/keep.txt"), "old");
    EXPECT_EQ(HostNames(box.Path(dir)), std::vector<std::string>{"keep.txt"});
    // A new file committed there appears under its own name only.
    ASSERT_EQ(Replace(*sys, "C:\\fresh.txt", b), 0);
    WriteAll(*sys, b, "made");
    ASSERT_EQ(sys->DosCommitReplace(b), 0);
    EXPECT_EQ(box.ReadFile(std::string(dir) + "/fresh.txt"), "made");
    EXPECT_EQ(HostNames(box.Path(dir)), (std::vector<std::string>{"fresh.txt", "keep.txt"}));
    // A new name that another program takes meanwhile is not replaced.
    ASSERT_EQ(Replace(*sys, "C:\\late.txt", b), 0);
    WriteAll(*sys, b, "ours");
    // Written straight on the host, after the open found the name free. The clash can therefore be
    // noticed only by the commit, which has to refuse instead of renaming over the newcomer.
    box.WriteFile(std::string(dir) + "/late.txt", "theirs");
    EXPECT_EQ(sys->DosCommitReplace(b), kErrorFileExists);
    EXPECT_EQ(box.ReadFile(std::string(dir) + "/late.txt"), "theirs");
    // Three names and no fourth: the refused commit took its own temporary away.
    EXPECT_EQ(HostNames(box.Path(dir)),
              (std::vector<std::string>{"fresh.txt", "keep.txt", "late.txt"}));
  }
}

// The read handle on src.txt denies writing and stays open through the whole table, so the sharing
// rows have something to collide with.
TEST(ReplacingWrite, RefusesBeforeAnyByteAsTheReplacingOpenDoes) {
  Sandbox box;
  box.WriteFile("c/ro.txt", "read only");
  box.WriteFile("c/src.txt", "source");
  box.MakeDir("c/sub");
  ASSERT_EQ(chmod(box.Path("c/ro.txt").c_str(), 0444), 0);
  // A second name for the same file: the sharing check has to go by the file, not by the spelling
  // of its path.
  ASSERT_EQ(link(box.Path("c/src.txt").c_str(), box.Path("c/hard").c_str()), 0);
  box.MakeDir("f");
  // F: is mapped with the fat option, where a name must fit 8.3. In longer-name.text both parts
  // are too long, 11 and 4 characters.
  auto sys = box.MakeSystem("C=c,F=f:fat");
  HFile src = 0;
  uint16_t action = 0;
  ASSERT_EQ(sys->DosOpen("C:\\src.txt", src, action, 0, 0, kFileOpen,
                         kOpenAccessReadOnly | kOpenShareDenyWrite),
            0);
  // Three rows reach the one held file: by its name, by the hard link and through a "." component.
  // A row added here must also leave both directories as the listings at the end expect them.
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"C:\\ro.txt", kErrorAccessDenied},
      {"C:\\sub", kErrorAccessDenied},
      {"C:\\src.txt", kErrorSharingViolation},
      {"C:\\hard", kErrorSharingViolation},
      {"C:\\.\\src.txt", kErrorSharingViolation},
      {"C:\\none\\x.txt", kErrorPathNotFound},
      {"F:\\longer-name.text", kErrorFilenameExcedRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HFile f = 0;
    EXPECT_EQ(Replace(*sys, c.name, f, 6), c.code);
    // A refused open must hand out no handle, so there is nothing to close in this loop.
    EXPECT_EQ(f, 0);
  }
  sys->DosClose(src);
  EXPECT_EQ(box.ReadFile("c/ro.txt"), "read only");
  EXPECT_EQ(box.ReadFile("c/src.txt"), "source");
  // Neither a temporary nor x.txt may have appeared, which shows that the refusals came before
  // anything was created.
  EXPECT_EQ(HostNames(box.Path("c")),
            (std::vector<std::string>{"hard", "ro.txt", "src.txt", "sub"}));
  EXPECT_TRUE(HostNames(box.Path("f")).empty());
}

// Of the 256 KiB, the old file takes 150 and leaves at most 106. Another 150 beside it cannot fit,
// though it would fit if the old contents were given up first.
TEST(ReplacingWrite, LackOfRoomAndFailedWritesLeaveTheOldTarget) {
  Sandbox box;
  MountedFs tmpfs(box, "tmpfs", "size=256k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  box.WriteFile("mnt/old", std::string(150 << 10, 'o'));
  auto sys = box.MakeSystem("C=mnt");
  HFile f = 0;
  // The new contents need room beside the old ones.
  EXPECT_EQ(Replace(*sys, "C:\\old", f, 150 << 10), kErrorDiskFull);
  // Room reserved for less than what is then written: the write runs out.
  ASSERT_EQ(Replace(*sys, "C:\\old", f, 10), 0);
  std::string chunk(64 << 10, 'n');
  int rc = 0;
  // The first 64 KiB fit into the 106 left, the second would make 128 and run out. Four rounds
  // would need the whole file system, so the loop cannot end with success.
  for (int i = 0; i < 4 && rc == 0; ++i) rc = WriteAll(*sys, f, chunk);
  EXPECT_EQ(rc, kErrorDiskFull);
  sys->DosClose(f);
  EXPECT_EQ(box.ReadFile("mnt/old"), std::string(150 << 10, 'o'));
  EXPECT_EQ(HostNames(box.Path("mnt")), std::vector<std::string>{"old"});
  // A fault in the middle and a commit that fails keep it too.
  sys->SetFaultHook({FaultPlan(FileCall::kWrite, 2, kErrorHostBase + 5, "C:\\old")});
  // Opened after the plan was installed, because the hook learns a handle's name at its open; a
  // plan for one path misses handles opened earlier. The open is a different call and does not
  // count towards the second write.
  ASSERT_EQ(Replace(*sys, "C:\\old", f, 4), 0);
  EXPECT_EQ(WriteAll(*sys, f, "ab"), 0);
  EXPECT_EQ(WriteAll(*sys, f, "cd"), kErrorHostBase + 5);
  sys->DosClose(f);
  // Installing a plan drops the earlier one with its counts and handle names, so the file is
  // opened afresh below. The commit counts as a move.
  sys->SetFaultHook({FaultPlan(FileCall::kMove, 1, kErrorAccessDenied, "C:\\old")});
  ASSERT_EQ(Replace(*sys, "C:\\old", f, 4), 0);
  EXPECT_EQ(WriteAll(*sys, f, "abcd"), 0);
  // No DosClose follows: a commit ends the handle even when it fails.
  EXPECT_EQ(sys->DosCommitReplace(f), kErrorAccessDenied);
  sys->ClearFaultHook();
  EXPECT_EQ(box.ReadFile("mnt/old"), std::string(150 << 10, 'o'));
  EXPECT_EQ(HostNames(box.Path("mnt")), std::vector<std::string>{"old"});
}

// On a tmpfs the room is counted, not reserved page by page; a file
// rewritten in place counts the room its old contents already take.
TEST(ReplacingWrite, RoomOnATmpfsIsCheckedWithTheOldContentsCounted) {
  Sandbox box;
  MountedFs tmpfs(box, "tmpfs", "size=256k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  box.WriteFile("mnt/a", std::string(150 << 10, 'o'));
  // With a second name on the file, the flag to keep hard links makes a difference: the rewrite
  // has to happen in place.
  ASSERT_EQ(link(box.Path("mnt/a").c_str(), box.Path("mnt/b").c_str()), 0);
  auto sys = box.MakeSystem("C=mnt");
  HFile f = 0;
  // 106 KiB free and the 150 the old contents hold make 256, still short of 300.
  EXPECT_EQ(Replace(*sys, "C:\\a", f, 300 << 10, kReplaceKeepHardLinks), kErrorDiskFull);
  // The same 150 KiB under a new name can count on nothing but the free 106.
  EXPECT_EQ(Replace(*sys, "C:\\new", f, 150 << 10), kErrorDiskFull);
  EXPECT_EQ(HostNames(box.Path("mnt")), (std::vector<std::string>{"a", "b"}));
  // 200 KiB exceed the free room, but 150 of them are already there, so just 50 more are needed.
  ASSERT_EQ(Replace(*sys, "C:\\a", f, 200 << 10, kReplaceKeepHardLinks), 0);
  EXPECT_EQ(WriteAll(*sys, f, std::string(200 << 10, 'n')), 0);
  ASSERT_EQ(sys->DosCommitReplace(f), 0);
  // Read through the other name: had the commit put a new file in place, b would still show the
  // old text.
  EXPECT_EQ(box.ReadFile("mnt/b"), std::string(200 << 10, 'n'));
}

TEST(ReplacingWrite, LinksAreKeptOrReplacedAsAsked) {
  Sandbox box;
  box.WriteFile("c/real.txt", "old text");
  ASSERT_EQ(symlink("real.txt", box.Path("c/link.txt").c_str()), 0);
  box.WriteFile("c/a", "shared old contents");
  ASSERT_EQ(link(box.Path("c/a").c_str(), box.Path("c/b").c_str()), 0);
  auto sys = box.MakeSystem();
  HFile f = 0;
  // Through a symbolic link: the file it leads to gets the text.
  ASSERT_EQ(Replace(*sys, "C:\\link.txt", f), 0);
  WriteAll(*sys, f, "new text");
  ASSERT_EQ(sys->DosCommitReplace(f), 0);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether it had been
  // replaced by a plain file.
  ASSERT_EQ(lstat(box.Path("c/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(box.ReadFile("c/real.txt"), "new text");
  // Kept hard links: rewritten in place, cut to what was written.
  ASSERT_EQ(Replace(*sys, "C:\\a", f, 3, kReplaceKeepHardLinks), 0);
  // Three bytes go over "sha" of "shared old contents", and the rest stays until the commit cuts
  // the file to length 3.
  WriteAll(*sys, f, "new");
  EXPECT_EQ(box.ReadFile("c/b"), "newred old contents");  // in place, not yet cut
  ASSERT_EQ(sys->DosCommitReplace(f), 0);
  EXPECT_EQ(box.ReadFile("c/a"), "new");
  EXPECT_EQ(box.ReadFile("c/b"), "new");
  // Without the flag the name gets a file of its own.
  ASSERT_EQ(Replace(*sys, "C:\\a", f), 0);
  WriteAll(*sys, f, "mine");
  ASSERT_EQ(sys->DosCommitReplace(f), 0);
  EXPECT_EQ(box.ReadFile("c/a"), "mine");
  // The old file lives on under b with its last text, so the rename gave a a file of its own.
  EXPECT_EQ(box.ReadFile("c/b"), "new");
  EXPECT_EQ(HostNames(box.Path("c")), (std::vector<std::string>{"a", "b", "link.txt", "real.txt"}));
}

// The attribute is handed to the commit, after the writing, so a file can end up read-only
// although it was written through this handle.
TEST(ReplacingWrite, CommitAppliesTheAttributeWord) {
  Sandbox box;
  auto sys = box.MakeSystem();
  HFile f = 0;
  ASSERT_EQ(Replace(*sys, "C:\\copy.txt", f), 0);
  WriteAll(*sys, f, "x");
  uint16_t attr = kFileReadOnly | kFileArchived;
  ASSERT_EQ(sys->DosCommitReplace(f, &attr), 0);
  uint16_t got = 0;
  ASSERT_EQ(sys->DosQFileMode("C:\\copy.txt", got), 0);
  EXPECT_EQ(got & (kFileReadOnly | kFileArchived), kFileReadOnly | kFileArchived);
}

// The four refusals come first and share one source, so the three reads after them show that no
// refusal moved or changed anything.
TEST(ReplacingWrite, MoveReplaceIsOneRenameOrNothing) {
  Sandbox box;
  box.WriteFile("c/from", "moving");
  box.WriteFile("c/to", "old target");
  box.WriteFile("c/ro", "read only");
  ASSERT_EQ(chmod(box.Path("c/ro").c_str(), 0444), 0);
  box.MakeDir("c/dir");
  auto sys = box.MakeSystem();
  EXPECT_EQ(sys->DosMoveReplace("from", "ro"), kErrorAccessDenied);
  EXPECT_EQ(sys->DosMoveReplace("from", "dir"), kErrorAccessDenied);
  HFile held = 0;
  uint16_t action = 0;
  ASSERT_EQ(sys->DosOpen("to", held, action, 0, 0, kFileOpen, kOpenAccessReadOnly), 0);
  // The handle merely reads and denies nothing, yet an open target may not be replaced.
  EXPECT_EQ(sys->DosMoveReplace("from", "to"), kErrorSharingViolation);
  sys->DosClose(held);
  // Without a path the plan matches whatever move comes next.
  sys->SetFaultHook({FaultPlan(FileCall::kMove, 1, kErrorAccessDenied)});
  EXPECT_EQ(sys->DosMoveReplace("from", "to"), kErrorAccessDenied);
  sys->ClearFaultHook();
  EXPECT_EQ(box.ReadFile("c/from"), "moving");
  EXPECT_EQ(box.ReadFile("c/to"), "old target");
  EXPECT_EQ(box.ReadFile("c/ro"), "read only");
  ASSERT_EQ(sys->DosMoveReplace("from", "to"), 0);
  EXPECT_FALSE(box.Exists("c/from"));
  EXPECT_EQ(box.ReadFile("c/to"), "moving");
  // With no target to replace, the call is a plain rename.
  ASSERT_EQ(sys->DosMoveReplace("to", "new"), 0);
  EXPECT_EQ(box.ReadFile("c/new"), "moving");
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// While held, the new files of one directory go into the directory opened
// for the first of them; released, nothing stays open and names lead where
// their paths do. Relative names are never held.
TEST(ReplacingWrite, HeldTargetDirectoriesLastOneCommandAndKeepNothingOpen) {
  Sandbox box;
  box.WriteFile("c/one/keep", "");
  box.WriteFile("c/two/keep", "");
  auto sys = box.MakeSystem();
  // Gives the first code that failed at the open or at the commit. A failed write would show up in
  // the contents read back.
  auto write = [&](std::string_view name, std::string_view text) {
    HFile f = 0;
    int rc = Replace(*sys, name, f, text.size());
    if (rc != 0) return rc;
    WriteAll(*sys, f, text);
    return sys->DosCommitReplace(f);
  };
  sys->HoldTargetDirectories(true);
  ASSERT_EQ(write("C:\\one\\a", "1"), 0);
  EXPECT_EQ(DescriptorsOn(box.Path("c/one")), 1);
  // The directory moves away and another takes its name, so a file created through the open
  // descriptor and one created by path land in different places.
  ASSERT_EQ(rename(box.Path("c/one").c_str(), box.Path("c/moved").c_str()), 0);
  ASSERT_EQ(mkdir(box.Path("c/one").c_str(), 0755), 0);
  ASSERT_EQ(write("C:\\one\\b", "2"), 0);
  EXPECT_EQ(box.ReadFile("c/moved/b"), "2");
  ASSERT_EQ(sys->DosChDir("\\two"), 0);
  // f and g have no directory part, so a directory held for the first would catch the second as
  // well. Each must land in the current directory of its moment.
  ASSERT_EQ(write("f", "3"), 0);
  ASSERT_EQ(sys->DosChDir("\\moved"), 0);
  ASSERT_EQ(write("g", "4"), 0);
  EXPECT_EQ(box.ReadFile("c/two/f"), "3");
  EXPECT_EQ(box.ReadFile("c/moved/g"), "4");
  ASSERT_EQ(sys->DosChDir("\\"), 0);  // the drive's current directory is held too
  EXPECT_EQ(DescriptorsOn(box.Path("c/moved")), 1);
  sys->HoldTargetDirectories(false);
  EXPECT_EQ(DescriptorsOn(box.Path("c/moved")), 0);
  // The same path as before, now looked up afresh: it leads to the new directory instead of the
  // moved one.
  ASSERT_EQ(write("C:\\one\\c", "5"), 0);
  EXPECT_EQ(box.ReadFile("c/one/c"), "5");
  EXPECT_EQ(DescriptorsOn(box.Path("c/one")), 0);
}

}  // namespace
}  // namespace pdk
