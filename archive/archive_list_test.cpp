/*
 * Tests the archive readers against real files in the sandbox's drive C:, some packed by the
 * host's own archivers and some built byte by byte. The fixture writes a few small files and sets
 * one fixed date on them, so the tests can compare names, sizes, dates and totals with known
 * values. Listing calls take the archive name, and some also the kind, as variables they may
 * change, so the tests set these afresh before a call and check them after it. The ZIP, ARJ and
 * ARC tests also cut an archive at each length and list what is left. The archivers named in the
 * shell commands must be installed, or the assertions around them fail.
 */
#include "archive/archive_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_test_bytes.h"
#include "testsupport/host_files.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Runs `command` with /bin/sh in the host directory `dir`; true on exit 0.
bool RunIn(const std::string& dir, const std::string& command) {
  // The parentheses make the redirection cover a whole chain such as "a && b", not just its last
  // command. The directory stands in single quotes, so it must not contain one itself.
  const std::string line = "cd '" + dir + "' && (" + command + ") >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// The sandbox's drive C: with a few files dated 7 May 1993, 9:05.
class ArchiveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    c = t.DriveC();
    WriteHostFile(c + "/docs/readme.txt", "hello\n");
    WriteHostFile(c + "/a.txt", std::string(10, 'a'));
    WriteHostFile(c + "/b.txt", std::string(2000, 'b'));
    WriteHostFile(c + "/\xC3\xA4.txt", "umlaut");
    // The dates are set after the writes because a write sets a new modification time, and
    // creating readme.txt changes that of docs too. A failure here is fatal, so the test body does
    // not run on files with wrong dates.
    ASSERT_TRUE(
        RunIn(c, "touch -d '1993-05-07 09:05' docs docs/readme.txt a.txt b.txt '\xC3\xA4.txt'"));
  }

  // Keeps the order of the listing, so comparing the result checks the order of the members as
  // well as their names.
  std::vector<std::string> Names(const ArchiveListing& listing) {
    std::vector<std::string> names;
    for (const ArchiveMember& m : listing.members) names.push_back(m.name);
    return names;
  }

  // An empty listing passes without a single check, so callers compare the names first.
  void ExpectDated(const ArchiveListing& listing) {
    for (const ArchiveMember& m : listing.members) {
      SCOPED_TRACE(m.name);
      EXPECT_EQ(FormatDosDate(m.date), "7.05.93");
      EXPECT_EQ(FormatDosTime(m.time), "9.05");
    }
  }

  // Every cut of the file lists no more members than the whole does.
  void ExpectCutsAreSafe(const std::string& file, int format, size_t members) {
    // The loop stops one byte short of the full size, so only truncated copies are tried. The
    // assertion on an empty read matters because the loop would otherwise run zero times and pass.
    const std::string bytes = ReadHostFile(c + "/" + file);
    ASSERT_FALSE(bytes.empty());
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // The vector ends exactly at the cut, so a read beyond it leaves the buffer instead of
      // quietly finding the rest of the archive. It is declared before the source and so outlives
      // it.
      const std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      SpanArchiveBytes source(copy);
      int kind = 0;
      size_t got = 0;
      // ARJ has a byte reader of its own that returns a listing directly. The general one may
      // return nothing, and then the count stays 0, which is a valid result for a cut file.
      if (format == kFormatArj) {
        got = ListArjBytes(source).members.size();
      } else if (auto listing = ListArchiveBytes(source, format, kind)) {
        got = listing->members.size();
      }
      EXPECT_LE(got, members) << file << " cut at " << cut;
    }
  }

  TestShell t;
  std::string c;
};

TEST_F(ArchiveFiles, ZipListsDirectoriesPathsAndHostNamesFromTheCentralDirectory) {
  // With -r the directory gets an entry of its own ahead of the file in it, which is why "docs/"
  // is expected as the first member.
  ASSERT_TRUE(RunIn(c, "zip -q -r x.zip docs a.txt '\xC3\xA4.txt'"));
  std::string name = "x.zip";
  int kind = kArchiveZip;
  const ArchiveListing listing = ListArchive(t.sh, name, kind);
  EXPECT_EQ(name, "x.zip");
  EXPECT_EQ(kind, kArchiveZip);
  EXPECT_EQ(Names(listing),
            (std::vector<std::string>{"docs/", "docs/readme.txt", "a.txt", "\x84.txt"}));
  EXPECT_EQ(listing.members[0].attributes, kFileDirectory);
  EXPECT_EQ(listing.members[1].attributes, 0);
  // The shown name is converted to CP437, where the umlaut is the single byte 84 hex, while the
  // stored name keeps the two UTF-8 bytes from the archive.
  EXPECT_EQ(listing.members[3].stored, "\xC3\xA4.txt");
  EXPECT_EQ(listing.members[1].size, 6);
  // The directory adds nothing, so the total is 22.
  EXPECT_EQ(listing.totalBytes, 6 + 10 + 6);
  ExpectDated(listing);
  ExpectCutsAreSafe("x.zip", kFormatZip, 4);

  // Made on DOS, the same bytes are CP437 characters, unless flag bit 11
  // says they are UTF-8.
  std::string bytes = ReadHostFile(c + "/x.zip");
  // Searching from the end finds the central directory header of the last member, the one with the
  // umlaut. Local headers have another signature, and the patches below rely on offsets from this
  // one.
  const size_t last = bytes.rfind("PK\x01\x02");
  ASSERT_NE(last, std::string::npos);
  bytes[last + 5] = 0;  // host system of "made by"
  SpanArchiveBytes dos(bytes);
  auto fromDos = ListArchiveBytes(dos, kFormatZip, kind);
  ASSERT_TRUE(fromDos);
  ASSERT_EQ(fromDos->members.size(), 4u);
  // The two bytes now count as CP437 already, so they come through unchanged as two characters.
  EXPECT_EQ(fromDos->members[3].name, "\xC3\xA4.txt");
  // The flags are a little-endian word at offset 8 of the header, so bit 11 is bit 3 of the byte
  // at offset 9, which is 0x08. The host byte is still 0, which shows that the flag outweighs it.
  bytes[last + 9] |= 0x08;  // flag bit 11
  SpanArchiveBytes flagged(bytes);
  auto utf8 = ListArchiveBytes(flagged, kFormatZip, kind);
  ASSERT_TRUE(utf8);
  ASSERT_EQ(utf8->members.size(), 4u);
  EXPECT_EQ(utf8->members[3].name, "\x84.txt");
}

TEST_F(ArchiveFiles, ZipWrittenToAPipeAndZip64ListEveryMember) {
  // Written to a pipe, the sizes follow the data in descriptors.
  ASSERT_TRUE(RunIn(c, "zip -q - a.txt b.txt docs/readme.txt | cat > dd.zip"));
  // -fz forces Zip64 records even though these files are far too small to need them.
  ASSERT_TRUE(RunIn(c, "zip -q -fz z64.zip a.txt b.txt docs/readme.txt"));
  for (std::string file : {"dd.zip", "z64.zip"}) {
    SCOPED_TRACE(file);
    int kind = kArchiveZip;
    const ArchiveListing listing = ListArchive(t.sh, file, kind);
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"a.txt", "b.txt", "docs/readme.txt"}));
    ASSERT_EQ(listing.members.size(), 3u);
    EXPECT_EQ(listing.members[1].size, 2000);
    EXPECT_EQ(listing.totalBytes, 10 + 2000 + 6);
    ExpectDated(listing);
    ExpectCutsAreSafe(file, kFormatZip, 3);
  }
}

TEST_F(ArchiveFiles, SelfExtractingProgramsAreSearchedInTheirWindows) {
  ASSERT_TRUE(RunIn(c, "zip -q x.zip a.txt b.txt"));
  ASSERT_TRUE(RunIn(c, "arj a -y x.arj docs/readme.txt a.txt"));
  // Gives exactly `size` bytes, for example 2 + 12098 for 12100. The size must be at least 2, as
  // the subtraction is unsigned and would wrap.
  auto stub = [](size_t size) { return "MZ" + std::string(size - 2, '\0'); };
  WriteHostFile(c + "/stub12k", stub(12100));
  WriteHostFile(c + "/stub4k", stub(4000));
  WriteHostFile(c + "/stub14k", stub(14100));
  // zip -A corrects the offsets in the archive for the stub placed in front of it, so this case
  // has valid offsets and the next one does not.
  ASSERT_TRUE(RunIn(c, "cat stub12k x.zip > ZSFX.EXE && zip -q -A ZSFX.EXE"));
  ASSERT_TRUE(RunIn(c, "cat stub12k x.zip > RAW.EXE"));  // offsets not adjusted
  ASSERT_TRUE(RunIn(c, "cat stub4k x.zip > EARLY.EXE"));
  ASSERT_TRUE(RunIn(c, "cat stub14k x.arj > ASFX.EXE"));
  struct Case {
    std::string file;
    int kind;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"ZSFX.EXE", kArchiveZip, {"a.txt", "b.txt"}},
      {"RAW.EXE", kArchiveZip, {"a.txt", "b.txt"}},
      {"EARLY.EXE", kArchiveUndecided, {}},  // the local header lies before the ZIP window
      // The generic walk passes over the ARJ main header and keeps paths.
      {"ASFX.EXE", kArchiveArj, {"docs/readme.txt", "a.txt"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    std::string name = k.file;
    // Set again for each file, because a successful listing replaces it with the kind it found.
    int kind = kArchiveUndecided;
    const ArchiveListing listing = ListArchive(t.sh, name, kind);
    // An emptied name is how the listing reports that it found no archive; the kind then stays
    // undecided.
    EXPECT_EQ(name, k.names.empty() ? "" : k.file);
    EXPECT_EQ(kind, k.kind);
    EXPECT_EQ(Names(listing), k.names);
    if (!k.names.empty()) ExpectDated(listing);
  }
}

TEST_F(ArchiveFiles, ArjReaderKeepsTheLastPartOfEachNameInSmallLetters) {
  WriteHostFile(c + "/docs/UPPER.TXT", "123");
  // This file was written after SetUp dated the others, so it needs the same date set here for
  // ExpectDated to hold.
  ASSERT_TRUE(RunIn(c, "touch -d '1993-05-07 09:05' docs/UPPER.TXT"));
  ASSERT_TRUE(RunIn(c, "arj a -y x.arj docs/readme.txt docs/UPPER.TXT b.txt"));
  ArchiveListing listing = ListArjArchive(t.sh, "x.arj");
  EXPECT_EQ(Names(listing), (std::vector<std::string>{"readme.txt", "upper.txt", "b.txt"}));
  ASSERT_EQ(listing.members.size(), 3u);
  // The archiver finds a member only by its name as stored.
  EXPECT_EQ(listing.members[1].stored, "docs/UPPER.TXT");
  EXPECT_EQ(listing.members[2].size, 2000);
  EXPECT_EQ(listing.totalBytes, 6 + 3 + 2000);
  ExpectDated(listing);
  ExpectCutsAreSafe("x.arj", kFormatArj, 3);

  // A directory header (file type 3) carries the directory attribute.
  std::string bytes = ReadHostFile(c + "/x.arj");
  // Each ARJ header starts with these two bytes. Starting at offset 4 passes over the main header
  // at 0 and finds the header of the first member.
  const size_t second = bytes.find("\x60\xEA", 4);
  ASSERT_NE(second, std::string::npos);
  // Two bytes of signature and two of header size come first, so offset 10 is the seventh byte of
  // the header proper, its file type. The header's checksum is not updated, so the listing
  // expected below depends on a reader that accepts the mismatch.
  bytes[second + 10] = 3;
  WriteHostFile(c + "/d.arj", bytes);
  listing = ListArjArchive(t.sh, "d.arj");
  ASSERT_FALSE(listing.members.empty());
  EXPECT_EQ(listing.members[0].attributes, kFileDirectory);
  EXPECT_TRUE(ListArjArchive(t.sh, "missing.arj").members.empty());

  // A name that ends in a separator has nothing to show: it is left out,
  // and its size with it.
  bytes = ReadHostFile(c + "/x.arj");
  const size_t name = bytes.find("docs/UPPER.TXT");
  ASSERT_NE(name, std::string::npos);
  // The name has 14 characters, so index 13 is its last one and the name becomes "docs/UPPER.TX/".
  // The length is unchanged, so nothing after it moves.
  bytes[name + 13] = '/';
  WriteHostFile(c + "/s.arj", bytes);
  listing = ListArjArchive(t.sh, "s.arj");
  EXPECT_EQ(Names(listing), (std::vector<std::string>{"readme.txt", "b.txt"}));
  EXPECT_EQ(listing.totalBytes, 6 + 2000);
}

TEST_F(ArchiveFiles, ArcArchivesOfTheArcToolList) {
  ASSERT_TRUE(RunIn(c, "arc a x.arc a.txt b.txt docs/readme.txt"));
  std::string name = "x.arc";
  int kind = kArchiveArc;
  const ArchiveListing listing = ListArchive(t.sh, name, kind);
  EXPECT_EQ(kind, kArchiveArc);
  EXPECT_EQ(Names(listing), (std::vector<std::string>{"a.txt", "b.txt", "readme.txt"}));
  EXPECT_EQ(listing.totalBytes, 10 + 2000 + 6);
  ExpectDated(listing);
  ExpectCutsAreSafe("x.arc", kFormatArc, 3);
}

TEST_F(ArchiveFiles, WrittenLzhZooSqzAndPakArchivesListFromFiles) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const std::string file = "l" + std::to_string(level) + ".lzh";
    WriteHostFile(c + "/" + file, LzhArchive(level, {{"docs", "readme.txt", "hello\n"},
                                                     {"", "a.txt", "aaaaaaaaaa"}}));
    EXPECT_TRUE(RunIn(c, "lha t " + file));  // a real LHA reader accepts what the test wrote
    std::string name = file;
    int kind = kArchiveLzh;
    const ArchiveListing listing = ListArchive(t.sh, name, kind);
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"docs/readme.txt", "a.txt"}));
    EXPECT_EQ(listing.totalBytes, 16);
    ExpectDated(listing);
  }
  WriteHostFile(c + "/x.zoo",
                ZooArchive({{"ONE.TXT", 3, false}, {"TWO.TXT", 5, false}}, ZooEnd::kZeroLink));
  WriteHostFile(c + "/x.pak", ArcArchive({{"P.TXT", 10, "pakpak"}, {"Q.TXT", 11, "q"}}));
  WriteHostFile(c + "/x.sqz", SqzArchive({{"S.TXT", 4}}, true));
  // `kind` is what the caller asks for and `found` what it must hold afterwards: a PAK file goes
  // in as kArchivePak and comes back as kArchiveArc.
  struct Case {
    std::string file;
    int kind;
    int found;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"x.zoo", kArchiveZoo, kArchiveZoo, {"ONE.TXT", "TWO.TXT"}},
      {"x.pak", kArchivePak, kArchiveArc, {"P.TXT", "Q.TXT"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    std::string name = k.file;
    int kind = k.kind;
    const ArchiveListing listing = ListArchive(t.sh, name, kind);
    EXPECT_EQ(kind, k.found);
    EXPECT_EQ(Names(listing), k.names);
    ExpectDated(listing);
  }
  std::string sqz = "x.sqz";
  const ArchiveListing listing = ListSqzArchive(t.sh, sqz);
  EXPECT_EQ(Names(listing), std::vector<std::string>{"s.txt"});
  EXPECT_EQ(sqz, "x.sqz");
  ExpectDated(listing);

  // Headers on both sides of the file's read blocks, and many of them.
  WriteHostFile(c + "/big.lzh",
                LzhArchive(2, {{"", "big", std::string(100000, 'x')}, {"", "after", "y"}}));
  std::vector<SqzFile> many;
  for (int i = 0; i < 5000; ++i) many.push_back({"F" + std::to_string(i), 40});
  WriteHostFile(c + "/many.sqz", SqzArchive(many, false));
  std::string lzh = "big.lzh";
  int kind = kArchiveLzh;
  // "after" is found only when the walk skips the 100000 data bytes of "big" exactly.
  EXPECT_EQ(Names(ListArchive(t.sh, lzh, kind)), (std::vector<std::string>{"big", "after"}));
  sqz = "many.sqz";
  const ArchiveListing manyListing = ListSqzArchive(t.sh, sqz);
  ASSERT_EQ(manyListing.members.size(), 5000u);
  // The last name shows that the walk reached the end in order, and that SQZ names are put in
  // small letters.
  EXPECT_EQ(manyListing.members.back().name, "f4999");
  EXPECT_EQ(manyListing.totalBytes, 5000 * 40);
}

TEST_F(ArchiveFiles, ASqzFileThatIsNoneSaysSo) {
  // The text matches the signature "HLSQZ" for four characters and differs in the fifth.
  WriteHostFile(c + "/bad.sqz", "HLSQ-not-really");
  std::string name = "bad.sqz";
  EXPECT_TRUE(ListSqzArchive(t.sh, name).members.empty());
  EXPECT_EQ(name, "");
  EXPECT_EQ(t.con.Text(12, 33, 14), "not a SQZ file");
  // In a wider screen on the centred 80 columns, under the message after it.
  TestShell wide({.cols = 120});
  WriteHostFile(wide.DriveC() + "/bad.sqz", "HLSQ-not-really");
  name = "bad.sqz";
  ListSqzArchive(wide.sh, name);
  // The 80 columns are centred in 120, which leaves 20 on the left, so column 33 becomes 53.
  EXPECT_EQ(wide.con.Text(12, 53, 14), "not a SQZ file");
  EXPECT_EQ(wide.con.OriginColumn(), 0);
}

TEST_F(ArchiveFiles, DetectArchiveKindByExtensionThenContents) {
  WriteHostFile(c + "/EMPTY.ZIP", "");
  // This file has 31 bytes and the next one 30, the length of a ZIP local header without its name.
  // The signature alone is not enough: the file must be longer than that header.
  WriteHostFile(c + "/X31.DAT", "PK\x03\x04" + std::string(27, 'x'));
  WriteHostFile(c + "/X30.DAT", "PK\x03\x04" + std::string(26, 'x'));
  // Only the last extension counts, and .BAK names no kind, so the contents decide: this file is
  // no archive, while the next one, with the ZIP signature, is.
  WriteHostFile(c + "/X.ZIP.BAK", std::string(40, 'x'));
  WriteHostFile(c + "/Z.ZIP.BAK", "PK\x03\x04" + std::string(40, 'x'));
  WriteHostFile(c + "/notes.pak", "p");
  WriteHostFile(c + "/arc.bin", "\x1A\x08" + std::string(40, 'x'));
  WriteHostFile(c + "/sq", "HLSQZ" + std::string(40, 'x'));
  WriteHostFile(c + "/report.v2.arc", "\x1A\x02" + std::string(40, 'x'));
  const std::pair<std::string, int> cases[] = {
      {"EMPTY.ZIP", kArchiveNone}, {"X31.DAT", kArchiveZip},   {"X30.DAT", kArchiveNone},
      {"X.ZIP.BAK", kArchiveNone}, {"Z.ZIP.BAK", kArchiveZip}, {"notes.pak", kArchivePak},
      {"arc.bin", kArchiveArc},    {"sq", kArchiveSqz},        {"missing.zip", kArchiveNone},
  };
  for (const auto& [file, kind] : cases) {
    SCOPED_TRACE(file);
    EXPECT_EQ(DetectArchiveKind(t.sh, file), kind);
  }
}

TEST_F(ArchiveFiles, KindFromArchiveNameLeavesPakAndOtherEndingsAlone) {
  const std::pair<std::string, int> cases[] = {
      {"X.ZIP", kArchiveZip}, {"x.lzh", kArchiveLzh}, {"A.ARJ", kArchiveArj},
      {"A.ARC", kArchiveArc}, {"A.zoo", kArchiveZoo}, {"A.SQZ", kArchiveSqz},
      {"A.PAK", 42},          {"A.EXE", 42},          {"ZI", 42},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    // 42 marks a kind that was left alone. The call must return true exactly when it replaced it.
    int kind = 42;
    EXPECT_EQ(KindFromArchiveName(name, kind), expected != 42);
    EXPECT_EQ(kind, expected);
  }
}

TEST_F(ArchiveFiles, OpenArchiveOpensTheExactNameBeforeTryingExtensions) {
  ASSERT_TRUE(RunIn(c, "zip -q DATA.ZIP a.txt && cp DATA.ZIP OTHER.LZH.ZIP"));
  std::unique_ptr<ArchiveFile> file;
  ArchiveWalk walk;
  int error = 0;
  std::string name = "DATA";
  OpenArchive(t.sh, name, error, kArchiveUndecided, file, walk);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(name, "DATA.ZIP");
  EXPECT_TRUE(file);
  // A successful open leaves the walk at the first entry, ready to be read.
  EXPECT_EQ(ReadEntryName(walk), "a.txt");
  file.reset();

  // A file named exactly DATA is the one opened, archive or not.
  WriteHostFile(c + "/DATA", "not an archive at all, just words");
  name = "DATA";
  OpenArchive(t.sh, name, error, kArchiveZip, file, walk);
  EXPECT_EQ(error, kNotAnArchive);
  EXPECT_EQ(name, "DATA");
  EXPECT_FALSE(file);

  // Names are exact: "LOWER" does not find "lower.zip".
  ASSERT_TRUE(RunIn(c, "cp DATA.ZIP lower.zip"));
  name = "LOWER";
  OpenArchive(t.sh, name, error, kArchiveZip, file, walk);
  EXPECT_EQ(error, kNotAnArchive);
  EXPECT_EQ(name, "LOWER");

  // Nothing of the name: no "." is appended.
  name = "NOTHING";
  OpenArchive(t.sh, name, error, kArchiveZip, file, walk);
  EXPECT_EQ(error, kNotAnArchive);
  EXPECT_EQ(name, "NOTHING");

  // A kind without a layout of its own and a name that says none.
  name = "DATA.ZIP";
  std::string copy = "plain.dat";
  ASSERT_TRUE(RunIn(c, "cp DATA.ZIP plain.dat"));
  OpenArchive(t.sh, copy, error, kArchiveSqz, file, walk);
  EXPECT_EQ(error, kNotAnArchive);
  // The same file opens once the kind has a layout. This also shows that a successful open sets
  // the error back to 0 after the failure before it.
  OpenArchive(t.sh, copy, error, kArchiveZip, file, walk);
  EXPECT_EQ(error, 0);
}

TEST_F(ArchiveFiles, PanelEntriesSortByTheWholeNameAfterTheParent) {
  ASSERT_TRUE(
      RunIn(c,
            "mkdir -p long && touch -d '1993-05-07 09:05' long && "
            "echo 1 > long/name-that-is-long-2.txt && echo 22 > long/name-that-is-long-1.txt && "
            "zip -q -r x.zip long"));
  std::string name = "x.zip";
  int kind = kArchiveZip;
  const ArchiveListing listing = ListArchive(t.sh, name, kind);
  // The two long names differ only in the digit near their end, so an order based on a shortened
  // name could not tell them apart.
  const std::vector<FileEntry> entries = ArchivePanelEntries(listing, SortMode::kName, false);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "..");
  // The parent row has no member behind it and takes the date of the first one.
  EXPECT_EQ(entries[0].date, listing.members[0].date);
  EXPECT_EQ(entries[1].name, "long/");
  EXPECT_EQ(entries[2].name, "long/name-that-is-long-1.txt");
  // echo adds a line end, so "22" takes 3 bytes.
  EXPECT_EQ(entries[2].size, 3);
  EXPECT_EQ(entries[3].name, "long/name-that-is-long-2.txt");
}

TEST(FormatDosDateTime, TextForms) {
  // A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day below: 13 *
  // 512 + 5 * 32 + 7 = 6823.
  EXPECT_EQ(FormatDosDate(((1993 - 1980) << 9) | (5 << 5) | 7), "7.05.93");
  EXPECT_EQ(FormatDosDate(((2001 - 1980) << 9) | (12 << 5) | 17), "17.12.01");
  EXPECT_EQ(FormatDosTime((9 << 11) | (5 << 5)), "9.05");
  EXPECT_EQ(FormatDosTime((14 << 11) | (30 << 5)), "14.30");
  // A word read as a signed number counts as word + 65536.
  const int packed2100 = ((2100 - 1980) << 9) | (1 << 5) | 2;
  // The packed word is 61474, or -4062 as a signed 16-bit number. Dates from 2044 on set the top
  // bit and turn negative this way. The year shows only its last two digits, so 2100 gives "00".
  EXPECT_EQ(FormatDosDate(packed2100 - 65536), "2.01.00");
  const int time2359 = (23 << 11) | (59 << 5);
  EXPECT_EQ(FormatDosTime(time2359 - 65536), "23.59");
}

}  // namespace
}  // namespace pdk
