/*
 * Checks the DOS-style file calls against real files: a test prepares a Sandbox on the host, makes
 * a System whose drive letters map to its directories, calls through that System, and then
 * compares the outcome with what the host itself reports through stat, readlink or the file's
 * bytes. OpenFile and CopyInBlocks carry the repeated open and copy steps. Tests that need a small
 * or unusual file system mount one under "mnt" and skip, or leave out that part, when mounting
 * fails. Handles matter to the order of steps, since an open file's share mode decides which later
 * opens and deletes succeed.
 */
#include "platform/file_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>

#include "platform/file_attributes.h"
#include "platform/system.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// Denies writers but not readers, so two opens in this mode can hold the same file together, while
// a kTargetMode open conflicts with it in both directions.
constexpr uint16_t kSourceMode = kOpenAccessReadOnly | kOpenShareDenyWrite;
constexpr uint16_t kTargetMode = kOpenAccessReadWrite | kOpenShareDenyReadWrite;
// Without kFileTruncate an existing file makes the open fail with kErrorFileExists; the two flags
// together accept both a missing and an existing name.
constexpr uint16_t kCreateOrReplace = kFileCreate | kFileTruncate;

// Returns the code of DosOpen and drops the action it reports. `size` is the initial size asked
// for; room for it is reserved, but the file's length stays 0 until something is written.
int OpenFile(System& sys, std::string_view name, HFile& f, uint16_t flag, uint16_t mode,
             uint64_t size = 0) {
  uint16_t action = 0;
  return sys.DosOpen(name, f, action, size, kFileArchived, flag, mode);
}

// Sharing conflicts must follow the file's identity, not its spelling: a relative name, an
// absolute one, one with dot components and a second hard link all reach the same inode. Otherwise
// copying a file onto itself under another name would truncate the source before it is read.
TEST(FileService, TargetOpenOfTheOpenSourceFailsUnderEveryFormOfItsName) {
  Sandbox box;
  box.WriteFile("c/dir/data.txt", "precious");
  ASSERT_EQ(link(box.Path("c/dir/data.txt").c_str(), box.Path("c/dir/hardlink").c_str()), 0);
  auto sys = box.MakeSystem();
  ASSERT_EQ(sys->DosChDir("dir"), 0);
  HFile src = 0;
  ASSERT_EQ(OpenFile(*sys, "data.txt", src, kFileOpen, kSourceMode), 0);
  for (const char* name : {"data.txt", "C:\\dir\\data.txt", "C:/dir/../dir/./data.txt", "hardlink",
                           "\\dir\\hardlink"}) {
    SCOPED_TRACE(name);
    HFile dst = 0;
    // The flags ask for truncation, so the conflict has to be found before the old contents are
    // touched; the read of "precious" after each refusal proves that order.
    EXPECT_EQ(OpenFile(*sys, name, dst, kCreateOrReplace, kTargetMode, 8), kErrorSharingViolation);
    EXPECT_EQ(box.ReadFile("c/dir/data.txt"), "precious");
  }
  // Readers that deny nothing the source needs may share it.
  HFile reader = 0;
  EXPECT_EQ(OpenFile(*sys, "hardlink", reader, kFileOpen, kSourceMode), 0);
  HFile writer = 0;
  // This open denies nothing itself. It fails because the handles already open, `src` and
  // `reader`, both deny writing.
  EXPECT_EQ(
      OpenFile(*sys, "data.txt", writer, kFileOpen, kOpenAccessWriteOnly | kOpenShareDenyNone),
      kErrorSharingViolation);
  EXPECT_EQ(sys->DosDelete("data.txt"), kErrorSharingViolation);
  // Both handles have to go before the next open can work: kTargetMode wants to write and denies
  // reading, so either remaining reader would still give a sharing violation.
  sys->DosClose(reader);
  sys->DosClose(src);
  HFile dst = 0;
  EXPECT_EQ(OpenFile(*sys, "data.txt", dst, kCreateOrReplace, kTargetMode), 0);
  sys->DosClose(dst);
  EXPECT_EQ(box.ReadFile("c/dir/data.txt"), "");
}

TEST(FileService, InitialSizeWithoutRoomFailsWith112AndLeavesNothing) {
  Sandbox box;
  MountedFs tmpfs(box, "tmpfs", "size=256k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  box.WriteFile("mnt/old", "old contents");
  auto sys = box.MakeSystem("C=c,T=mnt");
  HFile f = 0;
  // 8 << 20 is 8 MiB on a volume of 256 KiB, so the reservation fails at the open itself, before a
  // byte is written, and the new name must not stay behind.
  EXPECT_EQ(OpenFile(*sys, "T:\\big", f, kCreateOrReplace, kTargetMode, 8 << 20), kErrorDiskFull);
  EXPECT_FALSE(box.Exists("mnt/big"));
  // Replacing keeps the old file when the new one cannot fit.
  EXPECT_EQ(OpenFile(*sys, "T:\\old", f, kCreateOrReplace, kTargetMode, 8 << 20), kErrorDiskFull);
  EXPECT_EQ(box.ReadFile("mnt/old"), "old contents");
  // What fits is reserved, and the file stays empty until written.
  ASSERT_EQ(OpenFile(*sys, "T:\\fits", f, kCreateOrReplace, kTargetMode, 64 << 10), 0);
  FileStatus st;
  ASSERT_EQ(sys->DosQFileInfo(f, 1, st), 0);
  EXPECT_EQ(st.cbFile, 0u);
  // The length and the allocation are separate: cbFile is still 0 while cbFileAlloc already shows
  // the 64 KiB reserved.
  EXPECT_GE(st.cbFileAlloc, 64u << 10);
  // A write that runs out of room says so.
  std::string chunk(64 << 10, 'x');
  size_t written = 0;
  int rc = 0;
  // Eight chunks of 64 KiB make 512 KiB, twice the volume's size, so the failure must come before
  // the loop runs out; the bound keeps a write that wrongly succeeds from looping forever.
  for (int i = 0; i < 8 && rc == 0; ++i) rc = sys->DosWrite(f, chunk.data(), chunk.size(), written);
  EXPECT_EQ(rc, kErrorDiskFull);
  sys->DosClose(f);
}

// Copies `source` to a new `target` by DosCopyBlock in blocks of `block`
// bytes until a short count; the code of the first failure, else 0.
int CopyInBlocks(System& sys, std::string_view source, std::string_view target, size_t block,
                 bool& writeFailed) {
  HFile in = 0;
  HFile out = 0;
  if (int rc = OpenFile(sys, source, in, kFileOpen, kSourceMode); rc != 0) return rc;
  if (int rc = OpenFile(sys, target, out, kCreateOrReplace, kTargetMode); rc != 0) return rc;
  int rc = 0;
  size_t got = 0;
  // A count below `block` marks the end. When the length is an exact multiple of `block`, the last
  // full block is followed by one more call that copies 0 bytes. A failing call also ends the
  // loop, and both handles are still closed.
  do {
    rc = sys.DosCopyBlock(in, out, block, got, writeFailed);
  } while (rc == 0 && got == block);
  sys.DosClose(in);
  sys.DosClose(out);
  return rc;
}

TEST(FileService, CopyBlockCopiesWithinAndAcrossFileSystemsAndFilesMadeUpAsRead) {
  Sandbox box;
  std::string bytes;
  // The running decimal text does not repeat at block boundaries, so a block that is lost, doubled
  // or misplaced shows up. The length is just over 3 MiB: blocks of 1 MiB give three full ones and
  // a short tail, blocks of 65537 bytes give 47 and a tail.
  for (size_t i = 0; bytes.size() < (size_t{3} << 20) + 5; ++i) bytes += std::to_string(i * 7919);
  box.WriteFile("c/big", bytes);
  MountedFs tmpfs(box, "tmpfs", "size=16m");
  auto sys = box.MakeSystem("C=c,T=mnt,P=/proc");
  struct Case {
    const char* to;
    size_t block;
  } cases[] = {{"C:\\same", size_t{1} << 20}, {"C:\\odd", 65537}, {"T:\\other", size_t{1} << 20}};
  for (const Case& c : cases) {
    // Only the case across file systems needs the mount, so the others still run without it.
    if (c.to[0] == 'T' && !tmpfs.ok()) continue;
    SCOPED_TRACE(c.to);
    // Starts as true so that the check below also fails when DosCopyBlock succeeds but leaves the
    // flag unset.
    bool writeFailed = true;
    ASSERT_EQ(CopyInBlocks(*sys, "C:\\big", c.to, c.block, writeFailed), 0);
    EXPECT_FALSE(writeFailed);
    // `c.to + 3` steps over the drive, colon and backslash: "T:\other" becomes "mnt/other" on the
    // host, and "C:\odd" becomes "c/odd".
    const std::string host = std::string(c.to[0] == 'T' ? "mnt/" : "c/") + (c.to + 3);
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of text.
    EXPECT_TRUE(box.ReadFile(host) == bytes);
  }
  // A file that shows no length yet reads as text: every byte is copied.
  bool writeFailed = true;
  // Files under /proc report a size of 0 yet deliver text when read, so the copy must go by what
  // reads return and not by the size in the status.
  ASSERT_EQ(CopyInBlocks(*sys, "P:\\self\\status", "C:\\status", 4096, writeFailed), 0);
  EXPECT_TRUE(box.ReadFile("c/status").starts_with("Name:"));
  EXPECT_NE(box.ReadFile("c/status").find("\nPid:"), std::string::npos);
}

TEST(FileService, CopyBlockTellsWhichSideFailed) {
  Sandbox box;
  box.WriteFile("c/src", std::string(size_t{1} << 20, 's'));
  box.WriteFile("c/dst", "");
  MountedFs tmpfs(box, "tmpfs", "size=256k");
  auto sys = box.MakeSystem("C=c,T=mnt");
  HFile in = 0;
  HFile out = 0;
  size_t got = 0;
  bool writeFailed = false;
  ASSERT_EQ(OpenFile(*sys, "C:\\src", in, kFileOpen, kSourceMode), 0);
  // A target opened for reading only.
  ASSERT_EQ(OpenFile(*sys, "C:\\dst", out, kFileOpen, kOpenAccessReadOnly | kOpenShareDenyNone), 0);
  // The source is readable here, so the error belongs to the target: `writeFailed` is true and
  // nothing counts as copied.
  EXPECT_EQ(sys->DosCopyBlock(in, out, 4096, got, writeFailed), kErrorAccessDenied);
  EXPECT_TRUE(writeFailed);
  EXPECT_EQ(got, 0u);
  sys->DosClose(out);
  // A source opened for writing only cannot be read.
  sys->DosClose(in);
  ASSERT_EQ(OpenFile(*sys, "C:\\dst", in, kFileOpen, kOpenAccessWriteOnly | kOpenShareDenyNone), 0);
  ASSERT_EQ(OpenFile(*sys, "C:\\new", out, kCreateOrReplace, kTargetMode), 0);
  EXPECT_NE(sys->DosCopyBlock(in, out, 4096, got, writeFailed), 0);
  // The flag was left true by the earlier call, so this also shows that a failure on the reading
  // side clears it.
  EXPECT_FALSE(writeFailed);
  sys->DosClose(out);
  sys->DosClose(in);
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  // The room runs out part-way through a block.
  EXPECT_EQ(CopyInBlocks(*sys, "C:\\src", "T:\\full", size_t{1} << 20, writeFailed),
            kErrorDiskFull);
  EXPECT_TRUE(writeFailed);
}

// The host lets root write to a file of mode 0444, so the refusals below have to come from the
// service's own check of the read-only attribute. Reading and renaming remain allowed.
TEST(FileService, ReadOnlyIsEnforcedEvenForRootAndRenamingStillWorks) {
  Sandbox box;
  box.WriteFile("c/ro", "keep me");
  ASSERT_EQ(chmod(box.Path("c/ro").c_str(), 0444), 0);
  auto sys = box.MakeSystem();
  uint16_t attr = 0;
  ASSERT_EQ(sys->DosQFileMode("ro", attr), 0);
  EXPECT_EQ(attr & kFileReadOnly, kFileReadOnly);
  HFile f = 0;
  EXPECT_EQ(sys->DosDelete("ro"), kErrorAccessDenied);
  EXPECT_EQ(OpenFile(*sys, "ro", f, kFileOpen, kOpenAccessWriteOnly | kOpenShareDenyNone),
            kErrorAccessDenied);
  // Replacing counts as writing: a read-only target is refused and keeps its contents.
  EXPECT_EQ(OpenFile(*sys, "ro", f, kCreateOrReplace, kTargetMode), kErrorAccessDenied);
  EXPECT_EQ(box.ReadFile("c/ro"), "keep me");
  EXPECT_EQ(OpenFile(*sys, "ro", f, kFileOpen, kSourceMode), 0);
  sys->DosClose(f);
  EXPECT_EQ(sys->DosMove("ro", "ro2"), 0);
  // Attribute 0 clears read-only, which is what lets the delete that follows succeed.
  ASSERT_EQ(sys->DosSetFileMode("ro2", 0), 0);
  EXPECT_EQ(sys->DosDelete("ro2"), 0);
}

TEST(FileService, AttributesRoundTripWithExtendedAttributes) {
  Sandbox box;
  box.WriteFile("c/f", "x");
  // 0664 has write bits for both owner and group, so the later cases can tell whether clearing
  // read-only restores both or just the owner's.
  ASSERT_EQ(chmod(box.Path("c/f").c_str(), 0664), 0);
  // Probes with an attribute of its own whether the file system stores user extended attributes;
  // without them hidden, system and a cleared archived bit have nowhere to be kept.
  if (setxattr(box.Path("c/f").c_str(), "user.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "the sandbox's file system keeps no user extended attributes";
  }
  auto sys = box.MakeSystem();
  struct Case {
    uint16_t set;
    uint16_t expect;
  };
  // The order matters, as the cases act on one file in turn: the first takes the mode from 0664 to
  // 0444, the second must bring 0664 back, the third removes the write bits again and the fourth
  // restores them.
  const Case cases[] = {
      {kFileReadOnly | kFileArchived, kFileReadOnly | kFileArchived},
      {kFileHidden | kFileSystem, kFileHidden | kFileSystem},
      {kFileReadOnly | kFileHidden, kFileReadOnly | kFileHidden},
      {kFileArchived, kFileArchived},
      {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(sys->DosSetFileMode("f", c.set), 0);
    uint16_t attr = 0;
    ASSERT_EQ(sys->DosQFileMode("f", attr), 0);
    EXPECT_EQ(attr, c.expect);
    struct stat st;
    stat(box.Path("c/f").c_str(), &st);
    // Read-only removes every write bit; clearing it gives back the ones removed.
    EXPECT_EQ(st.st_mode & 0777, (c.set & kFileReadOnly) ? 0444u : 0664u);
    // The directory search reads the same stored bits.
    HDir dir = kHdirCreate;
    FileFindBuf buf;
    uint16_t count = 1;
    ASSERT_EQ(sys->DosFindFirst("f", dir, kFindAll, buf, count), 0);
    EXPECT_EQ(buf.attrFile, c.expect);
    sys->DosFindClose(dir);
  }
}

TEST(FileService, RamfsKeepsThePermissionPartAndSaysTheRestFailed) {
  Sandbox box;
  MountedFs ramfs(box, "ramfs", "");
  if (!ramfs.ok()) GTEST_SKIP() << "cannot mount a ramfs here (needs root)";
  box.WriteFile("mnt/f", "x");
  ASSERT_EQ(chmod(box.Path("mnt/f").c_str(), 0640), 0);
  auto sys = box.MakeSystem("C=c,R=mnt");
  // The call fails as a whole because hidden cannot be stored, yet the read-only part has taken
  // effect: 0640 has become 0440. Callers must not read the error as "nothing changed".
  EXPECT_EQ(sys->DosSetFileMode("R:\\f", kFileReadOnly | kFileHidden), kErrorAccessDenied);
  struct stat st;
  stat(box.Path("mnt/f").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0440u);
  uint16_t attr = 0;
  ASSERT_EQ(sys->DosQFileMode("R:\\f", attr), 0);
  // Archived shows up although it could not be stored: a file with no stored attributes reports it
  // by default, and hidden is simply lost.
  EXPECT_EQ(attr, kFileReadOnly | kFileArchived);
  // Nothing could be remembered: clearing gives the owner's write bit back.
  EXPECT_EQ(sys->DosSetFileMode("R:\\f", kFileArchived), 0);
  stat(box.Path("mnt/f").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Follows the steps of a file copy. The status is taken before the first read, and given to the
// target after the last write, because a later write would move the modification time again.
TEST(FileService, CopyLikeSequenceKeepsPermissionsAndNanosecondTimes) {
  Sandbox box;
  const mode_t modes[] = {0600, 0750, 0444};
  for (mode_t mode : modes) {
    SCOPED_TRACE(mode);
    box.WriteFile("c/script", "#!/bin/sh\necho hi\n");
    chmod(box.Path("c/script").c_str(), mode);
    const HostTime accessed{1234567890, 123456789}, written{1500000000, 987654321};
    ASSERT_TRUE(SetHostFileTime(box.Path("c/script"), written, accessed));
    auto sys = box.MakeSystem();
    HFile src = 0, dst = 0;
    ASSERT_EQ(OpenFile(*sys, "script", src, kFileOpen, kSourceMode), 0);
    FileStatus status;
    ASSERT_EQ(sys->DosQFileInfo(src, 1, status), 0);
    ASSERT_EQ(OpenFile(*sys, "copy", dst, kCreateOrReplace, kTargetMode, status.cbFile), 0);
    char buf[64];
    size_t n = 0, w = 0;
    ASSERT_EQ(sys->DosRead(src, buf, sizeof buf, n), 0);
    ASSERT_EQ(sys->DosWrite(dst, buf, n, w), 0);
    // The execute bits of 0750 can reach the copy only through `status`, since nothing else here
    // passes on anything of the source's mode.
    ASSERT_EQ(sys->DosSetFileInfo(dst, 1, status), 0);
    sys->DosClose(src);
    sys->DosClose(dst);
    // Set by name after the handles are closed; for the 0444 source this is the step that passes
    // on the read-only attribute.
    ASSERT_EQ(sys->DosSetFileMode("copy", status.attrFile), 0);
    struct stat a, b;
    stat(box.Path("c/script").c_str(), &a);
    stat(box.Path("c/copy").c_str(), &b);
    EXPECT_EQ(b.st_mode & 07777, a.st_mode & 07777);
    // The times the source had when the copy began (reading it may move its
    // access time since).
    EXPECT_EQ(b.st_mtim.tv_sec, written.sec);
    EXPECT_EQ(b.st_mtim.tv_nsec, written.nsec);
    EXPECT_EQ(b.st_atim.tv_sec, accessed.sec);
    EXPECT_EQ(b.st_atim.tv_nsec, accessed.nsec);
    EXPECT_EQ(box.ReadFile("c/copy"), box.ReadFile("c/script"));
    chmod(box.Path("c/copy").c_str(), 0600);
    // Removes the copy so that the next mode starts by creating the file, not by replacing one
    // whose permissions could carry over.
    unlink(box.Path("c/copy").c_str());
  }
}

TEST(FileService, DatesGivenAsWordsAreSetAndZeroWordsLeftAlone) {
  Sandbox box;
  box.WriteFile("c/f", "x");
  SetHostFileTime(box.Path("c/f"), {1500000000, 5});
  auto sys = box.MakeSystem();
  HFile f = 0;
  ASSERT_EQ(OpenFile(*sys, "f", f, kFileOpen, kOpenAccessReadWrite | kOpenShareDenyNone), 0);
  FileStatus status;
  // The date word holds years since 1980 above bit 9, the month above bit 5 and then the day, so
  // 13 stands for 1993. The time word counts seconds in twos, so its 15 means 30 seconds.
  status.fdateLastWrite.packed = (13 << 9) | (3 << 5) | 5;  // 5.3.1993 10:20:30
  status.ftimeLastWrite.packed = (10 << 11) | (20 << 5) | 15;
  ASSERT_EQ(sys->DosSetFileInfo(f, 1, status), 0);
  FileStatus back;
  ASSERT_EQ(sys->DosQFileInfo(f, 1, back), 0);
  sys->DosClose(f);
  EXPECT_EQ(back.fdateLastWrite.packed, status.fdateLastWrite.packed);
  EXPECT_EQ(back.ftimeLastWrite.packed, status.ftimeLastWrite.packed);
  // The access date and time words were left at zero, so the access time has to survive untouched,
  // down to its 5 nanoseconds.
  EXPECT_EQ(back.hostAccessSec, 1500000000);
  EXPECT_EQ(back.hostAccessNsec, 5);
}

TEST(FileService, ErrorsAndEdgesOfTheFileCalls) {
  Sandbox box;
  box.WriteFile("c/a", "a");
  box.WriteFile("c/b", "b");
  box.MakeDir("c/dir");
  auto sys = box.MakeSystem();
  HFile f = 0;
  EXPECT_EQ(OpenFile(*sys, "missing", f, kFileOpen, kSourceMode), kErrorFileNotFound);
  // A missing directory on the way gives a different code from a missing last component, for
  // opening and for creating alike.
  EXPECT_EQ(OpenFile(*sys, "nodir\\missing", f, kFileOpen, kSourceMode), kErrorPathNotFound);
  EXPECT_EQ(OpenFile(*sys, "nodir\\new", f, kCreateOrReplace, kTargetMode), kErrorPathNotFound);
  EXPECT_EQ(OpenFile(*sys, "a", f, kFileCreate, kTargetMode), kErrorFileExists);
  EXPECT_EQ(OpenFile(*sys, "dir", f, kFileOpen, kSourceMode), kErrorAccessDenied);
  EXPECT_EQ(sys->DosMove("a", "b"), kErrorFileExists);  // never replaces
  EXPECT_EQ(box.ReadFile("c/b"), "b");
  EXPECT_EQ(sys->DosMove("a", "dir\\a"), 0);
  EXPECT_EQ(sys->DosDelete("dir"), kErrorAccessDenied);
  EXPECT_EQ(sys->DosRmDir("dir"), kErrorAccessDenied);  // not empty
  EXPECT_EQ(sys->DosMkDir("dir"), kErrorFileExists);
  ASSERT_EQ(sys->DosChDir("dir"), 0);
  // An empty directory would not help here: the current directory is refused with its own code,
  // even when named by its full path.
  EXPECT_EQ(sys->DosRmDir("C:\\dir"), kErrorCurrentDirectory);
  EXPECT_EQ(sys->DosDelete("missing"), kErrorFileNotFound);
  EXPECT_EQ(sys->DosClose(99), kErrorInvalidHandle);

  // 64-bit file pointers.
  ASSERT_EQ(OpenFile(*sys, "sparse", f, kCreateOrReplace, kTargetMode), 0);
  uint64_t pos = 0;
  // 5 << 30 is 5 GiB, which does not fit in 32 bits. The single byte written there makes the
  // length 5 GiB + 1 and leaves a hole before it, so the test needs little disk space.
  ASSERT_EQ(sys->DosChgFilePtr(f, int64_t(5) << 30, kFileBegin, pos), 0);
  EXPECT_EQ(pos, uint64_t(5) << 30);
  size_t w = 0;
  ASSERT_EQ(sys->DosWrite(f, "z", 1, w), 0);
  ASSERT_EQ(sys->DosChgFilePtr(f, 0, kFileEnd, pos), 0);
  EXPECT_EQ(pos, (uint64_t(5) << 30) + 1);
  EXPECT_EQ(sys->DosChgFilePtr(f, -1, kFileBegin, pos), kErrorNegativeSeek);
  sys->DosClose(f);
}

TEST(FileService, LinksAreReadAndMadeExactly) {
  Sandbox box;
  auto sys = box.MakeSystem();
  // A space, a backslash and a byte that is not valid UTF-8: the text must pass through ReadLink
  // and MakeLink byte for byte, with no separator or character conversion.
  const std::string target = "../odd \\ name/\xFF";
  ASSERT_EQ(symlink(target.c_str(), box.Path("c/l1").c_str()), 0);
  std::string text;
  ASSERT_EQ(sys->ReadLink("l1", text), 0);
  ASSERT_EQ(sys->MakeLink(text, "l2"), 0);
  char buf[64];
  ssize_t n = readlink(box.Path("c/l2").c_str(), buf, sizeof buf);
  // readlink adds no terminating zero, so the length comes from its result; a failure gives an
  // empty string and a failed comparison.
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), target);
  EXPECT_EQ(sys->DosDelete("l2"), 0);
  FileSystemId a, b;
  ASSERT_EQ(sys->QueryFileSystem("C:\\", a), 0);
  // The target of l1 does not exist, yet the query must still answer with the device that holds
  // the link.
  ASSERT_EQ(sys->QueryFileSystem("l1", b), 0);
  EXPECT_EQ(a.device, b.device);
  EXPECT_FALSE(a.virtualFs);
}

// A special bit shares the place of an execute bit: lower case when execute is set too, upper case
// when it is not. So 04755 gives "rws" for the owner and 04644 gives "rwS", while 01776 ends in
// "T".
TEST(PermissionText, WritesTheModeAsALongListingDoes) {
  const struct {
    uint32_t mode;
    const char* text;
  } cases[] = {
      {S_IFREG | 0750, "-rwxr-x---"},  {S_IFREG | 0644, "-rw-r--r--"},
      {S_IFDIR | 01777, "drwxrwxrwt"}, {S_IFDIR | 01776, "drwxrwxrwT"},
      {S_IFREG | 04755, "-rwsr-xr-x"}, {S_IFREG | 04644, "-rwSr--r--"},
      {S_IFREG | 02755, "-rwxr-sr-x"}, {S_IFREG | 02745, "-rwxr-Sr-x"},
      {S_IFLNK | 0777, "lrwxrwxrwx"},  {S_IFIFO | 0600, "prw-------"},
      {S_IFCHR | 0620, "crw--w----"},  {S_IFSOCK | 0, "s---------"},
      {S_IFBLK | 0660, "brw-rw----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PermissionText(c.mode), c.text);
  }
}

TEST(FileService, EntryFactsTellModeOwnersAndWhereALinkLeads) {
  Sandbox box;
  box.WriteFile("c/plain", "x");
  ASSERT_EQ(chmod(box.Path("c/plain").c_str(), 04750), 0);
  // A user and group the databases do not know keep their numbers.
  box.WriteFile("c/stranger", "x");
  // Giving a file to another user needs root, as do the owner checks below, which expect new files
  // to belong to root.
  ASSERT_EQ(lchown(box.Path("c/stranger").c_str(), 54321, 54322), 0);
  ASSERT_EQ(symlink("plain", box.Path("c/to-plain").c_str()), 0);
  ASSERT_EQ(symlink("gone/away", box.Path("c/nowhere").c_str()), 0);
  auto sys = box.MakeSystem();
  EntryFacts f;
  ASSERT_EQ(sys->QueryEntryFacts("plain", f), 0);
  EXPECT_EQ(PermissionText(f.mode), "-rwsr-x---");
  EXPECT_EQ(f.owner, "root");
  EXPECT_EQ(f.group, "root");
  EXPECT_FALSE(f.link);
  ASSERT_EQ(sys->QueryEntryFacts("stranger", f), 0);
  EXPECT_EQ(f.owner, "54321");
  EXPECT_EQ(f.group, "54322");
  ASSERT_EQ(sys->QueryEntryFacts("to-plain", f), 0);
  EXPECT_TRUE(f.link);
  EXPECT_FALSE(f.dangling);
  EXPECT_EQ(f.linkText, "plain");
  // The mode is that of the link itself, not of "plain", which would read "-rwsr-x---".
  EXPECT_EQ(PermissionText(f.mode), "lrwxrwxrwx");
  ASSERT_EQ(sys->QueryEntryFacts("nowhere", f), 0);
  EXPECT_TRUE(f.dangling);
  EXPECT_EQ(f.linkText, "gone/away");
  EXPECT_EQ(sys->QueryEntryFacts("missing", f), kErrorFileNotFound);
  // The listing tells a link that leads nowhere apart from an empty file.
  HDir dir = kHdirCreate;
  FileFindBuf buf;
  uint16_t count = 1;
  ASSERT_EQ(sys->DosFindFirst("nowhere", dir, kFileNormal, buf, count), 0);
  EXPECT_TRUE(buf.link && buf.dangling);
  sys->DosFindClose(dir);
  // The closed search's handle must not be reused; kHdirCreate asks for a new one.
  dir = kHdirCreate;
  ASSERT_EQ(sys->DosFindFirst("to-plain", dir, kFileNormal, buf, count), 0);
  EXPECT_TRUE(buf.link && !buf.dangling);
  sys->DosFindClose(dir);
}

TEST(FileService, VirtualFileSystemsAreKnown) {
  Sandbox box;
  auto sys = box.MakeSystem("C=c,P=/proc,D=/dev");
  FileSystemId id;
  ASSERT_EQ(sys->QueryFileSystem("P:\\", id), 0);
  EXPECT_TRUE(id.virtualFs);
  // /dev shares tmpfs's magic number; only its mount type tells.
  std::ifstream mounts("/proc/self/mounts");
  std::string dev, dir, type, rest;
  std::string devType;
  // Reads device, directory and type, then drops the rest of the line. There is no early exit, so
  // the last entry for /dev wins, which is the mount that covers any earlier one.
  while (mounts >> dev >> dir >> type && std::getline(mounts, rest)) {
    if (dir == "/dev") devType = type;
  }
  ASSERT_EQ(sys->QueryFileSystem("D:\\", id), 0);
  // The expected answer depends on how this host mounts /dev; with some other type, or no entry at
  // all, only the success of the query is checked.
  if (devType == "devtmpfs") {
    EXPECT_TRUE(id.virtualFs);
  } else if (devType == "tmpfs") {
    EXPECT_FALSE(id.virtualFs);
  }
}

}  // namespace
}  // namespace pdk
