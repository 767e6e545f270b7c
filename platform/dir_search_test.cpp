/*
 * Runs searches through System against real directories built in a Sandbox and holds the results
 * against what the host lists for itself. FindAll drains one search from DosFindFirst to
 * DosFindClose, and HostNames reads the disk past the code under test. The AwkwardDirectory tests
 * share a directory of difficult names together with the attributes each should report; the others
 * build small, long or dated directories of their own.
 */
#include "platform/dir_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/host_path.h"
#include "platform/system.h"
#include "testsupport/host_files.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// What a search should report for one entry; the fixture fills these in as it creates the files.
struct Entry {
  std::string host;  // name on disk
  uint16_t attr;     // expected attribute word
  bool link;
};

std::set<std::string> HostNames(const Sandbox& box, const std::string& rel) {
  std::set<std::string> names;
  DIR* d = opendir(box.Path(rel).c_str());
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  closedir(d);
  return names;
}

// Collects a whole search in order, dots included. A pattern that matches nothing gives an empty
// list, as both ending codes are accepted.
std::vector<FileFindBuf> FindAll(System& sys, std::string_view pattern, uint16_t mask) {
  std::vector<FileFindBuf> found;
  HDir dir = kHdirCreate;
  FileFindBuf buf;
  uint16_t count = 1;
  for (int rc = sys.DosFindFirst(pattern, dir, mask, buf, count); rc == 0;
       rc = sys.DosFindNext(dir, buf, count)) {
    EXPECT_EQ(count, 1);
    found.push_back(buf);
  }
  // Checked before DosFindClose, so that it is the code that ended the loop.
  EXPECT_TRUE(sys.LastResult() == kErrorNoMoreFiles || sys.LastResult() == kErrorFileNotFound);
  sys.DosFindClose(dir);
  return found;
}

class AwkwardDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    box.MakeDir("c/dir/sub");
    const std::string longName(200, 'L');
    // Among these are names that differ only in case, carry characters DOS paths reserve, are not
    // valid UTF-8 or run to 200 characters. Each file holds its own name, so its content tells
    // which one was opened.
    for (const std::string& name :
         std::vector<std::string>{"readme", "README", "new\nline", "back\\slash", "a:b", "*", "?",
                                  "trail ", "bad\xFF\xFE", std::string(longName), ".dotfile"}) {
      box.WriteFile("c/dir/" + name, "data of " + name);
      entries.push_back({name, name == ".dotfile" ? uint16_t(0x22) : uint16_t(0x20), false});
    }
    ASSERT_EQ(mkfifo(box.Path("c/dir/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("sub", box.Path("c/dir/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", box.Path("c/dir/dangling").c_str()), 0);
    entries.push_back({"fifo", kFileSystem, false});
    // Links are expected to show their target's attributes with the link flag set; "nowhere"
    // doesn't exist, so the dangling one shows none.
    entries.push_back({"dirlink", kFileDirectory, true});
    entries.push_back({"dangling", 0, true});
    entries.push_back({"sub", kFileDirectory, false});
    sys = box.MakeSystem();
    ASSERT_EQ(sys->DosChDir("dir"), 0);
  }

  Sandbox box;
  std::vector<Entry> entries;
  std::unique_ptr<System> sys;
};

TEST_F(AwkwardDirectory, EveryEntryIsListedOnceInTheProgramsForm) {
  std::vector<FileFindBuf> found = FindAll(*sys, "*.*", 0x37);
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0].achName, ".");
  EXPECT_EQ(found[1].achName, "..");
  EXPECT_EQ(found[0].attrFile & kFileDirectory, kFileDirectory);
  std::map<std::string, FileFindBuf> byName;
  // The first two are the dots, checked above. emplace refuses a second equal name, so "readme"
  // and "README" must stay apart.
  for (size_t i = 2; i < found.size(); ++i) {
    EXPECT_TRUE(byName.emplace(found[i].achName, found[i]).second) << "twice: " << found[i].achName;
  }
  EXPECT_EQ(byName.size(), entries.size());
  for (const auto& e : entries) {
    std::string program = HostNameToProgram(e.host);
    SCOPED_TRACE(program);
    auto it = byName.find(program);
    ASSERT_NE(it, byName.end());
    EXPECT_EQ(it->second.attrFile, e.attr);
    EXPECT_EQ(it->second.link, e.link);
    // Left in, these would break the name or be read as a separator, drive or wildcard when it is
    // passed back.
    for (char c : program) {
      EXPECT_TRUE(c != '\\' && c != ':' && c != '*' && c != '?' && c != '\n');
    }
    if (e.attr == 0x20 || e.attr == 0x22) {
      // "data of " is 8 bytes, so the file "readme" has 14.
      EXPECT_EQ(it->second.cbFile, 8 + e.host.size());
      EXPECT_NE(it->second.fdateLastWrite.packed, 0);
    } else if (e.attr & kFileDirectory) {
      EXPECT_EQ(it->second.cbFile, 0u);
    }
  }
  // The mask keeps directories, hidden and system entries out unless asked for.
  for (const auto& f : FindAll(*sys, "*.*", 0)) {
    EXPECT_EQ(f.attrFile & (kFileDirectory | kFileHidden | kFileSystem), 0) << f.achName;
  }
  // Patterns ignore case; an exact name does not.
  EXPECT_EQ(FindAll(*sys, "READ*", 0x37).size(), 2u);
  auto exact = FindAll(*sys, "README", 0x37);
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0].achName, "README");
  EXPECT_TRUE(FindAll(*sys, "Readme", 0x37).empty());
}

TEST_F(AwkwardDirectory, FilesOpenTheirOwnDataAndSpecialNodesRefuse) {
  for (const auto& e : entries) {
    std::string name = HostNameToProgram(e.host);
    SCOPED_TRACE(name);
    HFile f = 0;
    uint16_t action = 0;
    int rc =
        sys->DosOpen(name, f, action, 0, 0, kFileOpen, kOpenAccessReadOnly | kOpenShareDenyWrite);
    // A link to a directory is refused like the directory itself.
    if (e.host == "fifo" || e.host == "sub" || e.host == "dirlink") {
      EXPECT_EQ(rc, kErrorAccessDenied);  // at once: a FIFO is never opened
      continue;
    }
    if (e.host == "dangling") {
      EXPECT_EQ(rc, kErrorFileNotFound);
      continue;
    }
    ASSERT_EQ(rc, 0);
    char buf[512];
    size_t n = 0;
    ASSERT_EQ(sys->DosRead(f, buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), "data of " + e.host);
    sys->DosClose(f);
  }
}

// Comparing the complete host listing before and after each step shows that exactly one entry
// changed, however alike the names are.
TEST_F(AwkwardDirectory, EachEntryIsRenamedAndDeletedByItsFoundNameAlone) {
  std::vector<FileFindBuf> found = FindAll(*sys, "*.*", 0x37);
  for (size_t i = 2; i < found.size(); ++i) {
    const FileFindBuf& f = found[i];
    SCOPED_TRACE(f.achName);
    std::set<std::string> before = HostNames(box, "c/dir");
    std::string host;
    ASSERT_TRUE(ProgramNameToHost(f.achName, host));
    ASSERT_EQ(sys->DosMove(f.achName, "r-" + f.achName), 0);
    std::set<std::string> after = HostNames(box, "c/dir");
    before.erase(host);
    before.insert("r-" + host);
    EXPECT_EQ(after, before);

    // A link to a directory carries the directory attribute too, but is removed like a file.
    bool realDir = (f.attrFile & kFileDirectory) && !f.link;
    int rc = realDir ? sys->DosRmDir("r-" + f.achName) : sys->DosDelete("r-" + f.achName);
    ASSERT_EQ(rc, 0);
    before.erase("r-" + host);
    EXPECT_EQ(HostNames(box, "c/dir"), before);
    if (host == "dirlink") {
      // A deleted link leaves what it pointed to, even when that was renamed.
      EXPECT_TRUE(box.Exists("c/dir/r-sub") || box.Exists("c/dir/sub"));
    }
  }
  EXPECT_TRUE(HostNames(box, "c/dir").empty());
}

TEST(DirSearch, RootHasNoDotEntriesAndSearchesAreIndependent) {
  Sandbox box;
  box.WriteFile("c/one", "1");
  box.WriteFile("c/two", "2");
  auto sys = box.MakeSystem();
  std::vector<std::string> names;
  for (const auto& f : FindAll(*sys, "C:\\*", 0x37)) names.push_back(f.achName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));

  // Both searches are open at once and must not disturb each other. An exact name is used up by
  // its first result, so the next call gives no more files and a count of 0.
  HDir a = kHdirCreate, b = kHdirCreate;
  FileFindBuf fa, fb;
  uint16_t n = 1;
  ASSERT_EQ(sys->DosFindFirst("one", a, 0x37, fa, n), 0);
  ASSERT_EQ(sys->DosFindFirst("t*", b, 0x37, fb, n), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(fa.achName, "one");
  EXPECT_EQ(fb.achName, "two");
  EXPECT_EQ(sys->DosFindNext(a, fa, n), kErrorNoMoreFiles);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(sys->DosFindClose(a), 0);
  EXPECT_EQ(sys->DosFindClose(a), kErrorInvalidHandle);
  // The closed handle is set back to kHdirCreate, because a handle without a search would be
  // refused before the path is looked at.
  EXPECT_EQ(sys->DosFindFirst("C:\\nothere\\*.*", a = kHdirCreate, 0x37, fa, n),
            kErrorPathNotFound);
  EXPECT_EQ(sys->DosFindFirst("missing", a = kHdirCreate, 0x37, fa, n), kErrorFileNotFound);
}

// 3000 entries are enough to be described on several threads where the machine has them, and the
// result must still follow readdir's order, which is recorded first.
TEST(DirSearch, LongDirectoryGivesEveryEntryOnceInTheDirectorysOrder) {
  Sandbox box;
  box.MakeDir("c/big");
  for (int i = 0; i < 3000; ++i) {
    // Every hundredth name starts with a dot, giving 30 hidden files; sizes run from 0 to 6 so
    // that a mix-up between neighbours shows.
    std::string name = (i % 100 == 0 ? "." : "") + std::string("f") + std::to_string(i);
    box.WriteFile("c/big/" + name, std::string(static_cast<size_t>(i % 7), 'x'));
  }
  std::vector<std::string> order;
  DIR* d = opendir(box.Path("c/big").c_str());
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") order.push_back(n);
  }
  closedir(d);
  auto sys = box.MakeSystem();
  std::vector<FileFindBuf> found = FindAll(*sys, "C:\\big\\*.*", 0x37);
  ASSERT_EQ(found.size(), order.size() + 2);
  for (size_t i = 0; i < order.size(); ++i) {
    const FileFindBuf& f = found[i + 2];
    ASSERT_EQ(f.achName, order[i]);
    // Recovers the number: ".f100" skips two characters, "f7" one.
    int n = std::stoi(order[i].substr(order[i][0] == '.' ? 2 : 1));
    EXPECT_EQ(f.cbFile, static_cast<uint64_t>(n % 7));
    EXPECT_EQ(f.attrFile, order[i][0] == '.' ? 0x22 : 0x20);
  }
  // Mask 0x21 refuses directories and hidden entries: of 3002 results the two dots and 30 files
  // go, leaving 2970.
  EXPECT_EQ(FindAll(*sys, "C:\\big\\*", 0x21).size(), order.size() - 30);  // hidden left out
}

TEST(DirSearch, DatesArePackedInLocalTimeAndClamped) {
  Sandbox box;
  box.WriteFile("c/old", "");
  box.WriteFile("c/new", "");
  ASSERT_TRUE(SetHostFileTime(box.Path("c/new"), LocalHostTime(1993, 3, 5, 14, 7, 31)));
  ASSERT_TRUE(SetHostFileTime(box.Path("c/old"), {86400, 0}));
  auto sys = box.MakeSystem();
  auto f = FindAll(*sys, "new", 0x37);
  ASSERT_EQ(f.size(), 1u);
  // Years count from 1980 and seconds in twos: 1993 is 13, 31 seconds are 15.
  EXPECT_EQ(f[0].fdateLastWrite.packed, (13 << 9) | (3 << 5) | 5);
  EXPECT_EQ(f[0].ftimeLastWrite.packed, (14 << 11) | (7 << 5) | 15);
  f = FindAll(*sys, "old", 0x37);
  ASSERT_EQ(f.size(), 1u);
  // A day after the host's epoch lies before 1980, so it is raised to 1 January 1980.
  EXPECT_EQ(f[0].fdateLastWrite.packed, (0 << 9) | (1 << 5) | 1);
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// An exact name below a subdirectory is looked up by its whole path; what
// it answers must be what a search of its directory would.
TEST(DirSearch, ExactNamesBelowSubdirectoriesGiveTheirEntryOrTheRightCode) {
  Sandbox box;
  box.MakeDir("c/sub");
  box.WriteFile("c/sub/plain.txt", "abc");
  box.WriteFile("c/sub/.dotted", "");
  box.WriteFile("c/file", "");
  ASSERT_EQ(symlink("plain.txt", box.Path("c/sub/link").c_str()), 0);
  ASSERT_EQ(symlink("gone", box.Path("c/sub/dangling").c_str()), 0);
  auto sys = box.MakeSystem();
  struct Case {
    const char* name;
    int code;
    const char* found;
    uint16_t attributes;
    bool link;
  };
  // A missing file and a missing directory need different codes, and a file in the directory's
  // place counts as a missing path. The link reports its target's attributes, here the archive
  // bit.
  const Case cases[] = {
      {"C:\\sub\\plain.txt", kNoError, "plain.txt", kFileArchived, false},
      {"C:\\sub\\.dotted", kNoError, ".dotted", kFileArchived | kFileHidden, false},
      {"C:\\sub\\link", kNoError, "link", kFileArchived, true},
      {"C:\\sub\\dangling", kNoError, "dangling", 0, true},
      {"C:\\sub\\missing", kErrorFileNotFound, "", 0, false},
      {"C:\\nothere\\missing", kErrorPathNotFound, "", 0, false},
      {"C:\\file\\missing", kErrorPathNotFound, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDir dir = kHdirCreate;
    FileFindBuf buf;
    // Starts at 1, so that the 0 expected on failure must have been written by the call.
    uint16_t n = 1;
    EXPECT_EQ(sys->DosFindFirst(c.name, dir, 0x37, buf, n), c.code);
    if (c.code != kNoError) {
      EXPECT_EQ(n, 0);
      continue;
    }
    EXPECT_EQ(n, 1);
    EXPECT_EQ(buf.achName, c.found);
    EXPECT_EQ(buf.attrFile, c.attributes);
    EXPECT_EQ(buf.link, c.link);
    if (std::string_view(c.found) == "plain.txt") {
      EXPECT_EQ(buf.cbFile, 3u);
    }
    sys->DosFindClose(dir);
  }
}

}  // namespace
}  // namespace pdk
