/*
 * Checks how DOS-form names, drives and current directories behave, mostly by calling the System
 * services and comparing their return codes and paths. The service tests map drives to directories
 * of a temporary Sandbox tree, so a host path can be predicted from its sandbox name; map parsing
 * is checked on DriveMap directly. Steps within a test depend on their order: a relative name is
 * taken from whatever drive and directory the earlier calls left current. Some tests also remove,
 * rename or create host directories while the System is running, to separate what it holds open
 * from what it looks up again.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/system.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// Reads a whole file through the services.
std::string ReadAll(System& sys, std::string_view name, int& code) {
  HFile f = 0;
  uint16_t action = 0;
  code = sys.DosOpen(name, f, action, 0, 0, kFileOpen, kOpenAccessReadOnly | kOpenShareDenyWrite);
  // An empty result can also be an empty file, so callers look at `code` to tell the two apart.
  if (code != kNoError) return {};
  // One read of at most 4096 bytes; a longer file would come back cut.
  std::string out(4096, '\0');
  size_t n = 0;
  code = sys.DosRead(f, out.data(), out.size(), n);
  out.resize(n);
  sys.DosClose(f);
  return out;
}

TEST(DriveMap, PathsRoundTripBetweenDosAndHostForms) {
  Sandbox box;
  box.MakeDir("x/home/ann/src");
  box.MakeDir("x/etc");
  box.MakeDir("elsewhere");
  // H's root lies inside C's, so one host directory has two DOS names. Starting in x/home/ann
  // makes H: current with "ann" as its directory, which the cases without a leading backslash rely
  // on.
  auto sys = box.MakeSystem("C=x,H=x/home", "x/home/ann");
  const std::string x = box.Path("x");

  struct Case {
    std::string dos;
    int code;
    std::string host;  // expected host path
    std::string back;  // expected DOS form of that host path
  };
  // In a DOS form, byte 7F and two hex digits stand for one host byte: 7F "5C" is a backslash
  // inside a name, not a separator. The literals are split because a C++ hex escape swallows every
  // hex digit after it. The last case spells ".." this way and is refused, while a plain ".." is
  // worked out. Names such as "a\b" are not created, so conversion does not need them to exist.
  const Case cases[] = {
      {"C:\\etc", 0, x + "/etc", "C:\\etc"},
      {"C:/etc/", 0, x + "/etc", "C:\\etc"},
      {"C:\\home\\ann", 0, x + "/home/ann", "H:\\ann"},  // the longer root wins
      {"H:src", 0, x + "/home/ann/src", "H:\\ann\\src"},
      {"src", 0, x + "/home/ann/src", "H:\\ann\\src"},
      {"..\\..\\..\\..", 0, x + "/home", "H:\\"},  // ".." stops at the root
      {"C:\\..\\etc", 0, x + "/etc", "C:\\etc"},
      {"C:\\a\x7F"
       "5Cb\\c\x7F"
       "3Ad",
       0, x + "/a\\b/c:d",
       "C:\\a\x7F"
       "5Cb\\c\x7F"
       "3Ad"},
      {"C:\\\x7F"
       "E4\x7F"
       "B8\x7F"
       "AD",
       0, x + "/\xE4\xB8\xAD",
       "C:\\\x7F"
       "E4\x7F"
       "B8\x7F"
       "AD"},
      {"Q:\\x", kErrorInvalidDrive, "", ""},
      {"C:\\\x7F"
       "2E\x7F"
       "2E\\etc",
       kErrorInvalidName, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    std::string host;
    ASSERT_EQ(sys->DosPathToHost(c.dos, host), c.code);
    if (c.code != 0) continue;
    EXPECT_EQ(host, c.host);
    std::string dos;
    ASSERT_EQ(sys->HostPathToDos(host, dos), 0);
    EXPECT_EQ(dos, c.back);
  }
  std::string dos;
  EXPECT_EQ(sys->HostPathToDos(box.Path("elsewhere"), dos), kErrorPathNotFound);
  EXPECT_EQ(sys->HostPathToDos(box.Path("xyz"), dos),
            kErrorPathNotFound);  // "x" is no prefix of "xyz"
  EXPECT_EQ(sys->StartDirectory(), "H:\\ann");
}

TEST(DriveMap, EntriesThatDoNotParseAreReportedAndLeftOut) {
  Sandbox box;
  DriveMap map("D=" + box.Root() + ", C= /tmp,CC=/,C=,,q=" + box.Root() + ":fat,E=:fat,");
  // Bits 3 and 16 are D and Q, so a lower-case letter is accepted. C stays unmapped: the fallback
  // to C: = / is for a map with no valid entry.
  EXPECT_EQ(map.Bitmap(), (1u << 3) | (1u << 16));
  // Six entries have text and two of them are good; the empty ones between and after commas are
  // passed over without an error.
  ASSERT_EQ(map.Errors().size(), 4u);
  // The blank before the entry is gone from the quoted text, but the one after "=" is kept. Only
  // the quoted start is compared, so the reason can be reworded.
  EXPECT_EQ(map.Errors()[0].substr(0, 9), "\"C= /tmp\"");
  EXPECT_EQ(map.Errors()[1].substr(0, 6), "\"CC=/\"");
  EXPECT_EQ(map.Errors()[2].substr(0, 4), "\"C=\"");
  EXPECT_EQ(map.Errors()[3].substr(0, 8), "\"E=:fat\"");
  EXPECT_TRUE(DriveMap("C=/").Errors().empty());
}

TEST(DriveMap, StartDirectoryUnderNoRootStartsInTheFirstDrive) {
  Sandbox box;
  box.MakeDir("d");
  box.MakeDir("outside");
  // E is listed before D, yet D is expected below: "first" goes by letter, not by position in the
  // map.
  auto sys = box.MakeSystem("E=c,D=d", "outside");
  EXPECT_EQ(sys->StartDirectory(), "D:\\");
}

TEST(DriveMap, DrivesSelectAndReportTheirCurrentDirectories) {
  Sandbox box;
  box.MakeDir("d/sub");
  box.MakeDir("floppy");
  auto sys = box.MakeSystem("A=floppy:fat,C=c,D=d,N=gone");
  uint16_t drive = 0;
  uint32_t map = 0;
  sys->DosQCurDisk(drive, map);
  EXPECT_EQ(drive, 3);
  // A, C, D and N. N counts although its root "gone" does not exist yet.
  EXPECT_EQ(map, (1u << 0) | (1u << 2) | (1u << 3) | (1u << 13));
  // Preset to a wrong number so that a call that writes nothing is noticed.
  uint8_t diskettes = 9;
  sys->DosDevConfig(diskettes, 2);
  EXPECT_EQ(diskettes, 1);

  EXPECT_EQ(sys->DosSelectDisk(2), kErrorInvalidDrive);
  EXPECT_EQ(sys->DosChDir("D:\\sub"), 0);  // another drive's directory: the current drive stays
  std::string path;
  // Drive 0 means the current drive, still C: at its root, and a root is reported as an empty
  // path.
  EXPECT_EQ(sys->DosQCurDir(0, path), 0);
  EXPECT_EQ(path, "");
  EXPECT_EQ(sys->DosQCurDir(4, path), 0);
  EXPECT_EQ(path, "sub");
  EXPECT_EQ(sys->DosChDir("D:nope"), kErrorPathNotFound);

  // A root that does not exist is a drive that is not ready.
  EXPECT_EQ(sys->DosSelectDisk(14), 0);
  EXPECT_EQ(sys->DosQCurDir(0, path), kErrorNotReady);
  EXPECT_EQ(sys->LastResult(), kErrorNotReady);
  FsAllocate alloc;
  EXPECT_EQ(sys->DosQFSInfo(0, 1, alloc), kErrorNotReady);
  box.MakeDir("gone");  // the medium arrives
  // The same query now succeeds without a new map or another select, so readiness is tested at
  // each call and not fixed at start.
  EXPECT_EQ(sys->DosQCurDir(0, path), 0);

  EXPECT_EQ(sys->DosQFSInfo(3, 1, alloc), 0);
  EXPECT_GT(alloc.cUnit * alloc.cSectorUnit * alloc.cbSector, 0u);
  EXPECT_LE(alloc.cUnitAvail, alloc.cUnit);
  FsInfo label;
  EXPECT_EQ(sys->DosQFSInfo(3, 2, label), 0);
  EXPECT_EQ(sys->DosQFSInfo(3, 3, label), kErrorInvalidLevel);

  // Drives mapped :fat take only 8.3 names, and say so before anything is made.
  EXPECT_FALSE(sys->AcceptsLongNames("A:\\"));
  EXPECT_TRUE(sys->AcceptsLongNames("C:\\"));
  HFile f = 0;
  uint16_t action = 0;
  // Fifteen characters plus a six-character extension exceed 8.3. The check on the host afterwards
  // catches a refusal that comes only after the file was created.
  EXPECT_EQ(sys->DosOpen("A:\\123456789012345.666666", f, action, 0, kFileArchived, 0x12,
                         kOpenAccessReadWrite | kOpenShareDenyReadWrite),
            kErrorFilenameExcedRange);
  EXPECT_FALSE(box.Exists("floppy/123456789012345.666666"));
  EXPECT_EQ(sys->DosMkDir("A:\\LONGDIRNAME"), kErrorFilenameExcedRange);
  EXPECT_EQ(sys->DosMkDir("A:\\SHORT"), 0);
}

// A drive whose root went while one of its directories is current: a call
// on a name there fails as a drive that is not ready, not as a missing file.
TEST(DriveMap, NamesUnderAHeldDirectoryOfAVanishedRootAreNotReady) {
  Sandbox box;
  box.WriteFile("e/x/f", "data");
  auto sys = box.MakeSystem("C=c,E=e");
  ASSERT_EQ(sys->DosSelectDisk(5), 0);
  ASSERT_EQ(sys->DosChDir("E:\\x"), 0);
  // Taken while the root still exists, these two codes are the contrast: a missing name and a
  // missing parent differ here, but both must give way to "not ready" once the root is gone.
  ASSERT_EQ(sys->DosDelete("nothing"), kErrorFileNotFound);
  ASSERT_EQ(sys->DosDelete("no\\thing"), kErrorPathNotFound);
  std::filesystem::remove_all(box.Path("e"));
  uint16_t attr = 0;
  HFile f = 0;
  uint16_t action = 0;
  EXPECT_EQ(sys->DosDelete("f"), kErrorNotReady);
  EXPECT_EQ(sys->DosQFileMode("f", attr), kErrorNotReady);
  EXPECT_EQ(sys->DosSetFileMode("f", kFileNormal), kErrorNotReady);
  EXPECT_EQ(sys->DosOpen("new", f, action, 0, 0, kFileCreate, kOpenAccessReadWrite),
            kErrorNotReady);
  EXPECT_EQ(sys->DosOpenReplace("new", f, action, 0, 0, 0), kErrorNotReady);
  EXPECT_EQ(sys->DosMove("f", "g"), kErrorNotReady);
  std::string path;
  EXPECT_EQ(sys->DosQCurDir(0, path), kErrorNotReady);
  box.MakeDir("e/x");  // the medium is back
  box.WriteFile("e/x/f", "new");
  // The new e/x is a different directory from the removed one, so this works only if the drive has
  // stopped using its old descriptor.
  EXPECT_EQ(sys->DosDelete("f"), kNoError);
  EXPECT_FALSE(box.Exists("e/x/f"));
}

TEST(DriveMap, RenamedDirectoryKeepsThePanelInIt) {
  Sandbox box;
  box.WriteFile("c/work/mine.txt", "mine");
  auto sys = box.MakeSystem();
  ASSERT_EQ(sys->DosChDir("work"), 0);
  // Behind the program: the directory is renamed and a new one takes its name.
  ASSERT_EQ(rename(box.Path("c/work").c_str(), box.Path("c/moved").c_str()), 0);
  box.WriteFile("c/work/mine.txt", "stranger");
  box.WriteFile("c/work/other.txt", "stranger");
  int code = 0;
  // A relative name goes through the held descriptor, which stays with the directory when its name
  // changes. Looking "work" up again would give "stranger".
  EXPECT_EQ(ReadAll(*sys, "mine.txt", code), "mine");
  EXPECT_EQ(ReadAll(*sys, "other.txt", code), "");
  EXPECT_EQ(code, kErrorFileNotFound);
  HDir dir = kHdirSystem;
  FileFindBuf buf;
  uint16_t count = 1;
  std::vector<std::string> names;
  for (int rc = sys->DosFindFirst("*.*", dir, 0x37, buf, count); rc == 0;
       rc = sys->DosFindNext(dir, buf, count)) {
    names.push_back(buf.achName);
  }
  // The search must use the held directory too; "other.txt" in this list would mean that it had
  // gone by name.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "mine.txt"}));
  // An absolute path names what is there now.
  EXPECT_EQ(ReadAll(*sys, "C:\\work\\other.txt", code), "stranger");
}

TEST(DriveMap, LinkedDirectoryIsEnteredLogically) {
  Sandbox box;
  box.MakeDir("c/real/inner");
  box.MakeDir("c/other");
  // The target is relative to c/other, so the link leads to c/real/inner.
  ASSERT_EQ(symlink("../real/inner", box.Path("c/other/link").c_str()), 0);
  auto sys = box.MakeSystem();
  ASSERT_EQ(sys->DosChDir("other\\link"), 0);
  std::string path;
  sys->DosQCurDir(0, path);
  EXPECT_EQ(path, "other\\link");
  // The last logical component is dropped. Following the host's own ".." from the linked directory
  // would lead to c/real instead.
  ASSERT_EQ(sys->DosChDir(".."), 0);
  sys->DosQCurDir(0, path);
  EXPECT_EQ(path, "other");  // back where we came from, not to "real"
}

}  // namespace
}  // namespace pdk
