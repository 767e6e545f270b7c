/*
 * Checks the listing code at three levels: the pure helpers for extensions, packed dates and sort
 * keys; the sorting and BuildEntries on lists made in memory; and ScanDirectory on real files. The
 * scan tests build a tree through TestShell, set sort mode, direction and visibility, and only
 * then scan, because a scan reads those settings once as it starts. Results are mostly compared by
 * the stored names, since the display names may have their case folded. The last fixture takes a
 * copy of the panel while the early view is up and holds it against the finished list.
 */
#include "core/directory_scan.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "lib/ascii_case.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

using Names = std::vector<std::string>;

// The names the host itself reports, "." and ".." included, read past the code under test. A
// directory that cannot be opened gives an empty set. Being a set, two listings compare equal
// whatever order readdir returns.
std::set<std::string> HostListing(const std::string& dir) {
  std::set<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) out.insert(e->d_name);
  closedir(d);
  return out;
}

TEST(NameExtension, FirstDotUnlessRefusedThenLastDot) {
  // The rules are asked only about the text after the first dot. For "report.final.pdf" that is
  // "final.pdf", which is refused, so the last dot decides and gives "pdf"; "tar.gz" is accepted
  // whole.
  auto rules = [](std::string_view e) { return e == "tar.gz" || e == "txt"; };
  struct Case {
    const char* name;
    const char* withRules;
    const char* plain;
  } cases[] = {
      {"readme", "", ""},           {"a.txt", "txt", "txt"},
      {"x.tar.gz", "tar.gz", "gz"}, {"report.final.pdf", "pdf", "pdf"},
      {"trailing.", "", ""},        {".profile", "profile", "profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameExtension(c.name, rules), c.withRules);
    // Without rules the last dot always decides, so "x.tar.gz" gives just "gz". In "trailing." the
    // last dot is the final character, and the text after it is empty rather than out of range.
    EXPECT_EQ(NameExtension(c.name), c.plain);
  }
}

TEST(PackedDateTime, FormatsRightAligned) {
  // 5 March 1993 and 15 March 2001, 9:05 and 23:59.
  const uint16_t d1 = static_cast<uint16_t>(((1993 - 1980) << 9) | (3 << 5) | 5);
  // The year counts from 1980 in the top seven bits, the month sits in the four bits above the
  // five of the day. Here 21 << 9, 3 << 5 and 15 add up to 10863, and 2001 % 100 is shown as "01"
  // with its leading zero.
  const uint16_t d2 = static_cast<uint16_t>(((2001 - 1980) << 9) | (3 << 5) | 15);
  EXPECT_EQ(FormatPackedDate(d1), " 5.03.93");
  EXPECT_EQ(FormatPackedDate(d2), "15.03.01");
  // Hours start at bit 11 and minutes at bit 5; the low five bits, the seconds halved, are left
  // zero and are not shown. Only the hour gives up its leading zero for a blank.
  EXPECT_EQ(FormatPackedTime(static_cast<uint16_t>((9 << 11) | (5 << 5))), " 9.05");
  EXPECT_EQ(FormatPackedTime(static_cast<uint16_t>((23 << 11) | (59 << 5))), "23.59");
}

TEST(SortKeys, WholeNameAndWideSizesOrder) {
  FileEntry a, b;
  // Camera files share their first twelve characters.
  a.fileName = "IMG_20240101_000002.jpg";
  // The two names differ only in their 19th character, past the sixteen bytes that a KeyPrefix
  // holds, so the key has to carry the whole name for them to be told apart.
  b.fileName = "IMG_20240101_000001.jpg";
  EXPECT_GT(BuildSortKey(a, SortMode::kName, false), BuildSortKey(b, SortMode::kName, false));
  a.size = 5'000'000'000;
  b.size = 999'999'999'999;
  // Both sizes need more than 32 bits. Right-aligned in 20 characters, the first has ten blanks
  // before its digits and the second eight, so the ninth character decides: a blank against a "9",
  // and a blank has the smaller code.
  EXPECT_LT(BuildSortKey(a, SortMode::kSize, false), BuildSortKey(b, SortMode::kSize, false));
  FileEntry dir;
  dir.fileName = "zeta";
  dir.attributes = kFileDirectory;
  FileEntry hidden;
  hidden.fileName = ".cache";
  // Both bits are set on purpose: the key first gets the directory marker and then the hidden one
  // over it, so a hidden directory sorts among the hidden entries and not among the directories.
  hidden.attributes = kFileHidden | kFileDirectory;
  FileEntry up;
  up.fileName = "..";
  up.attributes = kFileDirectory;
  // The cast matters for the markers 0xFE and 0xFF: where char is signed they would be negative
  // numbers and never equal the unsigned constants.
  EXPECT_EQ(static_cast<uint8_t>(BuildSortKey(dir, SortMode::kName, false)[0]), kKeyDirectory);
  EXPECT_EQ(static_cast<uint8_t>(BuildSortKey(dir, SortMode::kName, true)[0]),
            kKeyDirectoryDescending);
  EXPECT_EQ(static_cast<uint8_t>(BuildSortKey(hidden, SortMode::kName, true)[0]), kKeyHidden);
  EXPECT_EQ(static_cast<uint8_t>(BuildSortKey(up, SortMode::kSize, false)[0]), kKeyParent);
  // A descending sort puts the greatest key first, so the parent needs the highest marker there to
  // stay on top, while the hidden marker keeps its low value and sinks to the end.
  EXPECT_EQ(static_cast<uint8_t>(BuildSortKey(up, SortMode::kSize, true)[0]), kKeyParentDescending);
}

// The explicit range stack must survive lists that drive a quicksort deep,
// and the order must be the keys' order.
TEST(SortEntries, LongAndAdversarialListsSortByKey) {
  // A fixed seed gives the same random list on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  struct Case {
    const char* name;
    std::function<std::string(int)> key;
  } cases[] = {
      {"random", [&](int) { return std::to_string(rng() % 100000); }},
      {"all equal", [](int) { return std::string("same"); }},
      {"ascending", [](int i) { return std::to_string(1000000 + i); }},
      {"descending", [](int i) { return std::to_string(2000000 - i); }},
      {"organ pipe", [](int i) { return std::to_string(1000000 + std::abs(i - 15000)); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState panel;
    // Only the keys are set. The names stay empty, so entries with equal keys are full ties for
    // the comparison, which is what makes the "all equal" list stop both scans of the partition at
    // every element. "organ pipe" falls from 1015000 to 1000000 in the middle and rises again.
    for (int i = 0; i < 30000; ++i) panel.entries.emplace_back().sortKey = c.key(i);
    std::vector<std::string> expect;
    // The expected keys are copied from the panel instead of being asked of c.key again, because
    // the random case would draw new numbers on a second call.
    for (const FileEntry& e : panel.entries) expect.push_back(e.sortKey);
    std::sort(expect.begin(), expect.end());
    SortEntries(panel, 1, panel.entryCount());
    std::vector<std::string> got;
    for (const FileEntry& e : panel.entries) got.push_back(e.sortKey);
    EXPECT_EQ(got, expect);
    // This sort starts from the ascending list just made, so it also covers input that is in
    // exactly the reverse order.
    SortEntriesDescending(panel, 1, panel.entryCount());
    std::reverse(expect.begin(), expect.end());
    got.clear();
    for (const FileEntry& e : panel.entries) got.push_back(e.sortKey);
    EXPECT_EQ(got, expect);
  }
}

TEST(SortEntries, SortsOnlyTheGivenRange) {
  PanelState panel;
  for (const char* k : {"d", "c", "b", "a", "0"}) panel.entries.emplace_back().sortKey = k;
  // The first index is 1-based: 2 with a count of 3 covers "c", "b" and "a". The "0" at the end is
  // smaller than all of them and would move to the front if the range ran one too far.
  SortEntries(panel, 2, 3);
  Names got;
  for (const FileEntry& e : panel.entries) got.push_back(e.sortKey);
  EXPECT_EQ(got, (Names{"d", "a", "b", "c", "0"}));
}

// An entry as a directory search would hand it over: the stored name is set, while the display
// name and the sort key are left for BuildEntries to fill in.
FileEntry Found(std::string name, uint16_t attributes = 0, int64_t size = 0) {
  FileEntry e;
  e.fileName = std::move(name);
  e.attributes = attributes;
  e.size = size;
  return e;
}

Names ExactNames(const std::vector<FileEntry>& entries) {
  Names out;
  for (const FileEntry& e : entries) out.push_back(e.fileName);
  return out;
}

// Keys that are equal ("README.TXT" and "readme.txt" by name, equal sizes)
// are ordered by the exact name, whatever order the search gave them in.
TEST(BuildEntries, EqualKeysFollowTheExactNameInEveryOrder) {
  // The three spellings share the key of "README.TXT", so their bytes decide, capitals before
  // small letters. With all sizes equal "a" joins the tie too: its code 0x61 lies between "R"
  // (0x52) and "r" (0x72), hence its place before "readme.txt" in the size case.
  const std::vector<FileEntry> found = {Found("readme.txt", 0, 7), Found("README.TXT", 0, 7),
                                        Found("ReadMe.txt", 0, 7), Found("a", 0, 7)};
  struct Case {
    SortMode mode;
    bool descending;
    Names expect;
  } cases[] = {
      {SortMode::kName, false, {"..", "a", "README.TXT", "ReadMe.txt", "readme.txt"}},
      {SortMode::kName, true, {"..", "readme.txt", "ReadMe.txt", "README.TXT", "a"}},
      {SortMode::kSize, false, {"..", "README.TXT", "ReadMe.txt", "a", "readme.txt"}},
      {SortMode::kExtension, false, {"..", "a", "README.TXT", "ReadMe.txt", "readme.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << static_cast<int>(c.mode) << (c.descending ? " descending" : ""));
    std::vector<FileEntry> order = found;
    do {
      // BuildEntries reorders its list and adds a "..", so it works on a copy; the permutation
      // must go on from the four found entries alone.
      std::vector<FileEntry> entries = order;
      EntryOptions options;
      options.sortMode = c.mode;
      options.descending = c.descending;
      BuildEntries(entries, options);
      EXPECT_EQ(ExactNames(entries), c.expect);
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](auto& a, auto& b) { return a.fileName < b.fileName; }));
  }
}

// Only ".." is the parent: "..." and "..foo" are hidden directories, left
// out at a root only when hidden entries are, and a list holding them still
// gets its own "..".
TEST(BuildEntries, OnlyDotDotIsTheParent) {
  const uint16_t hiddenDir = kFileDirectory | kFileHidden;
  for (bool root : {false, true}) {
    SCOPED_TRACE(root ? "root" : "subdirectory");
    std::vector<FileEntry> entries = {Found("...", hiddenDir), Found("..foo", hiddenDir),
                                      Found("file"), Found(".", kFileDirectory)};
    EntryOptions options;
    options.root = root;
    options.showHidden = true;
    // The same tail holds for both runs: the hidden marker 0x02 is below the blank that leads a
    // plain file's key, and of the two hidden names "..." comes first because a dot has a smaller
    // code than "F". The "." is dropped in either case.
    const Names tail = {"...", "..foo", "file"};
    BuildEntries(entries, options);
    Names expect = root ? Names{} : Names{".."};
    expect.insert(expect.end(), tail.begin(), tail.end());
    EXPECT_EQ(ExactNames(entries), expect);
    for (const FileEntry& e : entries) {
      if (e.fileName == "..") continue;
      EXPECT_NE(static_cast<uint8_t>(e.sortKey[0]), kKeyParent) << e.fileName;
    }
  }
  std::vector<FileEntry> dotsFirst = {Found("..foo", hiddenDir), Found("x")};
  // With the default options hidden entries are left out, so "..foo" is gone before the list is
  // checked for a parent. The added ".." is appended behind "x" and reaches the front only through
  // the sort.
  BuildEntries(dotsFirst, {});
  EXPECT_EQ(ExactNames(dotsFirst), (Names{"..", "x"}));
}

TEST(BuildEntries, DisplayNamesTotalsAndTheSyntheticParent) {
  // "Дача" and "Дом" in the program's form: their escapes keep their digits.
  const std::string dacha =
      "\x7F"
      "D0\x7F"
      "94\x7F"
      "D0\x7F"
      "B0\x7F"
      "D1\x7F"
      "87\x7F"
      "D0\x7F"
      "B0";
  // The literals are broken after every \x7F because a hex escape takes in all hex digits that
  // follow it: written together, \x7FD0 would be read as one number too large for a char.
  const std::string dom =
      "\x7F"
      "D0\x7F"
      "94\x7F"
      "D0\x7F"
      "BE\x7F"
      "D0\x7F"
      "BC";
  std::vector<FileEntry> entries = {Found("Docs", kFileDirectory), Found("README.TXT", 0, 5),
                                    Found("big.iso", 0, 5'000'000'000), Found(dacha + ".TXT", 0, 0),
                                    Found(dom + "x", kFileDirectory)};
  entries[0].date = 0x1234;
  EntryOptions options;
  // Unsorted, the entries keep their indexes, so those below can be addressed by the position they
  // were given.
  options.sortMode = SortMode::kUnsorted;
  EXPECT_EQ(BuildEntries(entries, options), 5'000'000'005);
  // Unsorted: the search's order, the added ".." last with the first
  // entry's date.
  EXPECT_EQ(ExactNames(entries),
            (Names{"Docs", "README.TXT", "big.iso", dacha + ".TXT", dom + "x", ".."}));
  EXPECT_EQ(entries[0].name, "DOCS");
  EXPECT_EQ(entries[1].name, "readme.txt");
  EXPECT_EQ(entries[3].name, dacha + ".txt");
  // The directory's "x" turns into a capital while the digits of the escapes before it are stepped
  // over; in the file above, only the extension changes for the same reason.
  EXPECT_EQ(entries[4].name, dom + "X");
  EXPECT_EQ(entries[5].date, entries[0].date);
  EXPECT_FALSE(entries[5].undated);

  // With nothing in the list there is no entry to borrow a date from, so the parent is marked
  // undated and its date prints as eight blanks, which keeps the column's width.
  std::vector<FileEntry> none;
  BuildEntries(none, {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0].undated);
  EXPECT_EQ(EntryDate(none[0]), "        ");
}

struct ScanFixture : ::testing::Test {
  TestShell t{{.colours = true, .panels = TestPanels::kOnC}};

  // Paths here are relative to the sandbox, where "c" serves as drive C. The sizes 9, 10 and 100
  // would come out as 10, 100, 9 if compared as plain text, and two files share the size 10 to
  // make a tie. The dot names appear only with ShowHidden on.
  void SetUp() override {
    t.MakeDir("c/sub/Docs");
    t.MakeDir("c/sub/.git");
    t.MakeFile("c/sub/readme", 10);
    t.MakeFile("c/sub/b.cc", 20);
    t.MakeFile("c/sub/a.c", 9);
    t.MakeFile("c/sub/Report.final.pdf", 10);
    t.MakeFile("c/sub/z.txt", 100);
    t.MakeFile("c/sub/.hidden", 1);
  }
};

TEST_F(ScanFixture, RootHasNoParentSubdirectoryHasItFirst) {
  t.ScanInto("C:\\");
  const Names root = t.FileNames();
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
  EXPECT_NE(std::find(root.begin(), root.end(), "sub"), root.end());
  t.ScanInto("C:\\sub");
  ASSERT_FALSE(t.FileNames().empty());
  EXPECT_EQ(t.FileNames().front(), "..");
  EXPECT_EQ(t.Names().front(), "..");
}

TEST_F(ScanFixture, OrdersBySortModeWithMarkers) {
  struct Case {
    const char* name;
    SortMode mode;
    bool descending;
    bool showHidden;
    Names expect;
  } cases[] = {
      {"name, hidden off",
       SortMode::kName,
       false,
       false,
       {"..", "Docs", "a.c", "b.cc", "readme", "Report.final.pdf", "z.txt"}},
      {"name, hidden after the directories",
       SortMode::kName,
       false,
       true,
       {"..", "Docs", ".git", ".hidden", "a.c", "b.cc", "readme", "Report.final.pdf", "z.txt"}},
      {"extension: none first, c before cc, the last extension counts",
       SortMode::kExtension,
       false,
       false,
       {"..", "Docs", "readme", "a.c", "b.cc", "Report.final.pdf", "z.txt"}},
      {"size: 9 before 10, directories first by name",
       SortMode::kSize,
       false,
       false,
       {"..", "Docs", "a.c", "Report.final.pdf", "readme", "b.cc", "z.txt"}},
      {"descending: parent, directories, files, hidden (directories too) last",
       SortMode::kName,
       true,
       true,
       {"..", "Docs", "z.txt", "Report.final.pdf", "readme", "b.cc", "a.c", ".hidden", ".git"}},
  };
  // In the descending case the markers run 0xFF for "..", 0xFE for "Docs", a blank for the plain
  // files and 0x02 for the hidden ones, so the names go backwards within each group but the parent
  // stays first. The extension case files "Report.final.pdf" under "pdf", as sort keys ask for the
  // extension without any rules.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.st.Active().sortMode = c.mode;
    t.st.SortDescending = c.descending;
    t.st.ShowHidden = c.showHidden;
    t.ScanInto("C:\\sub");
    Names got = t.FileNames();
    // The two files of 10 bytes stand at indexes 3 and 4, behind "..", "Docs" and "a.c". Put in
    // byte order, "Report.final.pdf" comes first, as a capital "R" has the smaller code.
    if (c.mode == SortMode::kSize) {
      // Equal sizes have no order of their own.
      std::sort(got.begin() + 3, got.begin() + 5);
    }
    EXPECT_EQ(got, c.expect);
  }
}

TEST_F(ScanFixture, DateOrderUsesTheWholeDateAndShowsTwoYearDigits) {
  t.MakeDir("c/dates");
  t.MakeFile("c/dates/fifteenth", 1, 1993, 3, 15);
  t.MakeFile("c/dates/fifth", 1, 1993, 3, 5, 8, 30);
  t.MakeFile("c/dates/y2001", 1, 2001, 6, 1);
  t.MakeFile("c/dates/y1999", 1, 1999, 6, 1);
  t.MakeFile("c/dates/y1985", 1, 1985, 12, 31, 23, 59);
  t.MakeFile("c/dates/y2005", 1, 2005, 1, 1, 0, 0);
  // One minute later than its neighbour: the keys agree through "2005010100" and differ only in
  // the minutes, "00" against "01".
  t.MakeFile("c/dates/y2005late", 1, 2005, 1, 1, 0, 1);
  t.st.Active().sortMode = SortMode::kDate;
  t.ScanInto("C:\\dates");
  EXPECT_EQ(t.FileNames(),
            (Names{"..", "y1985", "fifth", "fifteenth", "y1999", "y2001", "y2005", "y2005late"}));
  // Entries count from 1, so the third is the one after ".." and "y1985". The reference points
  // into the panel's list, which the next scan throws away, so it must not be used beyond that.
  const FileEntry& fifth = t.st.Active().Entry(3);
  EXPECT_EQ(EntryDate(fifth), " 5.03.93");
  EXPECT_EQ(EntryTime(fifth), " 8.30");
  EXPECT_EQ(EntryDate(t.st.Active().Entry(2)), "31.12.85");
  t.st.SortDescending = true;
  t.ScanInto("C:\\dates");
  EXPECT_EQ(t.FileNames(),
            (Names{"..", "y2005late", "y2005", "y2001", "y1999", "fifteenth", "fifth", "y1985"}));
}

TEST_F(ScanFixture, DisplayCaseFoldsUnlessNamesKeepTheirCase) {
  t.ScanInto("C:\\sub");
  Names shown = t.Names();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "DOCS"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "report.final.pdf"), shown.end());
  // The stored name is the file system's, whatever is shown.
  Names files = t.FileNames();
  EXPECT_NE(std::find(files.begin(), files.end(), "Report.final.pdf"), files.end());

  // Display names are made while the list is built, so the setting shows only after another scan.
  t.st.KeepNameCase = true;
  t.ScanInto("C:\\sub");
  shown = t.Names();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Docs"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Report.final.pdf"), shown.end());
}

TEST_F(ScanFixture, LongNamesAreListedAndNothingIsCreated) {
  const std::string longName(120, 'L');
  t.MakeFile("c/sub/" + longName, 3);
  t.MakeFile("c/sub/zz_after", 4);
  // Taken after the files are made and before the scan, so any difference afterwards comes from
  // the scan.
  const auto before = HostListing(t.box.Path("c/sub"));
  t.ScanInto("C:\\sub");
  EXPECT_EQ(HostListing(t.box.Path("c/sub")), before);
  const Names files = t.FileNames();
  EXPECT_NE(std::find(files.begin(), files.end(), longName), files.end());
  EXPECT_NE(std::find(files.begin(), files.end(), "zz_after"), files.end());
  EXPECT_FALSE(t.st.Active().shortNames);
  int64_t total = 0;
  for (const FileEntry& e : t.st.Active().entries) total += e.size;
  EXPECT_EQ(t.st.Active().totalBytes, total);
  // The seven visible files add up to 156 bytes. The one byte of ".hidden" is not counted, because
  // the entry is dropped before the sizes are summed, and the directories add nothing.
  EXPECT_EQ(total, 10 + 20 + 9 + 10 + 100 + 3 + 4);
}

TEST(ScanShortNames, FatDriveSplitsNamesAndKeepsTheStoredOne) {
  TestShell t({.drives = "C=c,A=floppy:fat", .colours = true, .panels = TestPanels::kOnC});
  t.MakeDir("floppy/Docs");
  t.MakeFile("floppy/README.TXT", 5);
  t.MakeFile("floppy/NOEXT", 5);
  t.ScanInto("A:\\");
  PanelState& p = t.st.Active();
  EXPECT_TRUE(p.shortNames);
  // A root has no "..", which leaves the three entries made above.
  ASSERT_EQ(p.entryCount(), 3);
  EXPECT_EQ(p.Entry(1).name, "DOCS");
  EXPECT_EQ(p.Entry(2).name, "noext");
  // "readme" is filled up to nine characters with three blanks, so the extension starts at
  // position 10. "noext" has no dot and is shown without padding.
  EXPECT_EQ(p.Entry(3).name, "readme   txt");
  EXPECT_EQ(EntryFileName(p, 3), "README.TXT");
  // A name of 15 and 6 characters does not fit the 8.3 shape; finding out which names the drive
  // keeps must not leave such a file behind.
  EXPECT_FALSE(t.box.Exists("floppy/123456789012345.666666"));
}

TEST(ScanLargeDirectory, FiveThousandEntriesMatchAnIndependentSort) {
  TestShell t({.colours = true, .panels = TestPanels::kOnC});
  t.MakeDir("c/big");
  std::mt19937 rng(42);
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
  std::set<std::string> made;
  std::set<std::string> upperMade;
  while (made.size() < 5000) {
    std::string name;
    const size_t len = 1 + rng() % 30;
    for (size_t i = 0; i < len; ++i) name += letters[rng() % letters.size()];
    // A leading dot would make the entry hidden and it would be missing from the list.
    if (name[0] == '.' || name.back() == '.' || name.back() == ' ') continue;
    // Names equal but for case would make the expected order ambiguous.
    if (!upperMade.insert(AsciiUpper(name)).second) continue;
    made.insert(name);
    // Every tenth name becomes a directory, 500 of the 5000, so both groups are large enough to be
    // sorted in earnest.
    if (made.size() % 10 == 0) {
      t.MakeDir("c/big/" + name);
    } else {
      // Sizes run from 0 to 49 bytes, so many files tie; that is why the size check below only
      // asks that sizes never fall.
      t.box.WriteFile("c/big/" + name, std::string(rng() % 50, 'x'));
    }
  }
  t.ScanInto("C:\\big");

  // Independently: ".." first, then directories by their capitals, then
  // files by their capitals.
  std::vector<std::pair<int, std::string>> expect;
  for (const std::string& m : made) {
    struct stat info;
    stat(t.box.Path("c/big/" + m).c_str(), &info);
    expect.push_back({S_ISDIR(info.st_mode) ? 0 : 1, m});
  }
  // Comparing in capitals is part of the expected order, not a convenience: "_" lies after "Z" but
  // before "a", so "ab" comes before "a_" here and would come after it in small letters.
  std::sort(expect.begin(), expect.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return AsciiUpper(a.second) < AsciiUpper(b.second);
  });
  Names want{".."};
  for (const auto& e : expect) want.push_back(e.second);
  EXPECT_EQ(t.FileNames(), want);

  // By size, the sizes of the files never go down.
  t.st.Active().sortMode = SortMode::kSize;
  t.ScanInto("C:\\big");
  // Starts below zero so that an empty file passes as the first one. Once a file has been seen, a
  // directory further down is an error.
  int64_t last = -1;
  bool inFiles = false;
  for (const FileEntry& e : t.st.Active().entries) {
    if (e.attributes & kFileDirectory) {
      EXPECT_FALSE(inFiles) << e.fileName;
      continue;
    }
    inFiles = true;
    EXPECT_GE(e.size, last) << e.fileName;
    last = e.size;
  }
}

// A large directory shows its first entries before it is read whole: they
// must be the whole list's first entries, field by field, whatever the
// status calls add (a hidden attribute kept by the program, links whose
// kind only the status tells).
struct EarlyScan : ::testing::Test {
  TestShell t{{.colours = true, .panels = TestPanels::kOnC}};
  // Whether the hidden attribute set in SetUp could be read back; without it "aaa_hidden" is an
  // ordinary file and the early view's handling of it cannot be tested.
  bool hiddenKept = false;

  void SetUp() override {
    t.MakeDir("c/many/zdir");
    t.MakeDir("c/many/...");
    // 1200 files put the directory above the 1000 names below which no early view is tried.
    for (int i = 0; i < 1200; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "c/many/f%04d.%s", i, i % 3 == 0 ? "txt" : "c");
      // The three cycles of different length give neighbouring files different sizes and dates, so
      // a field taken from the wrong entry shows up. Days stop at 28 to be valid in every month.
      t.MakeFile(name, static_cast<size_t>(i % 7), 2000 + i % 20, 1 + i % 12, 1 + i % 28);
    }
    t.MakeFile("c/many/.dot", 1);
    // By its name it would be the first plain file, and nothing in the name says it is hidden: the
    // early view has to drop it when its status arrives and fill the row with the next candidate.
    t.MakeFile("c/many/aaa_hidden", 1);
    t.MakeFile("c/many/README.TXT", 3);
    t.MakeFile("c/many/readme.txt", 3);
    // One link leads to a directory, one to a file and one nowhere. Three are far below one in
    // eight of the names, the share of unknown kinds at which FirstEntries gives up.
    ASSERT_EQ(symlink("zdir", t.box.Path("c/many/alink").c_str()), 0);
    ASSERT_EQ(symlink("f0001.c", t.box.Path("c/many/blink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", t.box.Path("c/many/cdangling").c_str()), 0);
    t.sys.DosSelectDisk(3);
    // ScanDirectory reads the current directory of the current drive, and the attribute call below
    // uses a bare name, so both depend on this.
    t.sys.DosChDir("C:\\many");
    t.sys.DosSetFileMode("aaa_hidden", kFileHidden);
    uint16_t mode = 0;
    hiddenKept = t.sys.DosQFileMode("aaa_hidden", mode) == kNoError && (mode & kFileHidden);
  }

  // Scans with an early view of `rows`; returns how often it was shown and
  // what the panel held then.
  int Scan(int rows, std::vector<FileEntry>& shown) {
    int calls = 0;
    const EarlyView early{rows, [&] {
                            ++calls;
                            // The list is copied because ScanDirectory empties the panel as soon
                            // as this call returns.
                            shown = t.st.Active().entries;
                          }};
    ScanDirectory(t.sh, "*.*", &early);
    return calls;
  }
};

TEST_F(EarlyScan, FirstEntriesAreTheWholeListsFirst) {
  if (!hiddenKept) GTEST_SKIP() << "no extended attributes here";
  for (SortMode mode : {SortMode::kName, SortMode::kExtension}) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << static_cast<int>(mode) << (descending ? " descending" : ""));
      t.st.Active().sortMode = mode;
      t.st.SortDescending = descending;
      std::vector<FileEntry> shown;
      // 21 rows make FirstEntries describe 37 candidates at first, the sixteen extra standing in
      // for entries that turn out to be hidden.
      ASSERT_EQ(Scan(21, shown), 1);
      const std::vector<FileEntry>& all = t.st.Active().entries;
      ASSERT_EQ(shown.size(), 21u);
      ASSERT_GT(all.size(), shown.size());
      for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(all[k].fileName);
        EXPECT_EQ(shown[k].fileName, all[k].fileName);
        EXPECT_EQ(shown[k].name, all[k].name);
        EXPECT_EQ(shown[k].size, all[k].size);
        EXPECT_EQ(shown[k].date, all[k].date);
        EXPECT_EQ(shown[k].time, all[k].time);
        EXPECT_EQ(shown[k].attributes, all[k].attributes);
        EXPECT_EQ(shown[k].link, all[k].link);
      }
      const Names names = t.FileNames();
      EXPECT_EQ(std::count(names.begin(), names.end(), "aaa_hidden"), 0);
      if (!descending && mode == SortMode::kName) {
        // "alink" counts as a directory through its target and so comes before "zdir"; "blink"
        // leads the files, a place "aaa_hidden" would hold if it were listed.
        EXPECT_EQ(Names(names.begin(), names.begin() + 4), (Names{"..", "alink", "zdir", "blink"}));
      }
    }
  }
}

TEST_F(EarlyScan, ListsThatCannotBeKnownEarlyAreReadWhole) {
  std::vector<FileEntry> shown;
  t.st.Active().sortMode = SortMode::kName;
  t.st.ShowHidden = true;  // a stored hidden bit could move any entry up
  EXPECT_EQ(Scan(21, shown), 0);
  const Names whole = t.FileNames();
  t.st.ShowHidden = false;
  t.st.Active().sortMode = SortMode::kDate;
  // A date order cannot be worked out from the names, so the early view is not even tried.
  EXPECT_EQ(Scan(21, shown), 0);
  t.st.Active().sortMode = SortMode::kName;
  // All candidates, about 1200, fit in the first batch, and the next step starts past their end
  // with rows still unfilled, so FirstEntries gives up and the list is read whole.
  EXPECT_EQ(Scan(5000, shown), 0);  // more rows than entries
  // Read early or not, the list is the same.
  t.st.ShowHidden = true;
  ScanDirectory(t.sh, "*.*");
  EXPECT_EQ(t.FileNames(), whole);
}

}  // namespace
}  // namespace pdk
