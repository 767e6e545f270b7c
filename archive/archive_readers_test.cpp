/*
 * Builds small archives in memory, wraps their bytes in a span source and checks what the
 * directory readers list from them, so no archiver or file on disk is involved. The layouts of the
 * generic reader go through one entry point chosen by format number, while SQZ has its own. A
 * shared helper compares names, sizes, attributes and the total; dates, times and stored names are
 * checked beside it. Later tests turn to damaged input: links that run backwards and archives cut
 * at every length. A span source only views its bytes, so each archive buffer is a named variable
 * that outlives its source.
 */
#include "archive/archive_readers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_test_bytes.h"
#include "platform/system.h"

namespace pdk {
namespace {

using namespace std::string_literals;

// A DOS date holds years since 1980 from bit 9 up, the month in bits 5 to 8 and the day below: 13
// * 512 + 5 * 32 + 7 = 6823.
constexpr uint16_t kDate070593 = ((1993 - 1980) << 9) | (5 << 5) | 7;
// Hours start at bit 11 and minutes at bit 5, so 09:05 is 18432 + 160 = 18592. The low five bits
// count seconds in twos and are zero here.
constexpr uint16_t kTime0905 = (9 << 11) | (5 << 5);

// What a listed member must look like. Plain files leave out the attributes, which then must be 0.
struct Expected {
  std::string name;
  int64_t size;
  uint16_t attributes = 0;
};

// A wrong member count ends only this helper, before the loop could index past the shorter list;
// the calling test carries on. The total is summed from the expected sizes, so a skipped member
// that still counted towards totalBytes would show up.
void ExpectMembers(const ArchiveListing& listing, const std::vector<Expected>& expected) {
  ASSERT_EQ(listing.members.size(), expected.size());
  int64_t total = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(listing.members[i].name, expected[i].name);
    EXPECT_EQ(listing.members[i].size, expected[i].size);
    EXPECT_EQ(listing.members[i].attributes, expected[i].attributes);
    total += expected[i].size;
  }
  EXPECT_EQ(listing.totalBytes, total);
}

TEST(ArchiveReaders, KindFromSignatureNeedsMoreThanThirtyBytes) {
  struct Case {
    std::string head;
    uint64_t size;
    int kind;
  };
  // The file size is passed apart from the head, so the limit between 30 and 31 bytes is tested
  // with four bytes of data. The LZH head needs the s suffix, because a plain literal would end at
  // its zero byte. The last row has a head shorter than the ZIP signature although the size says
  // 100.
  const Case cases[] = {
      {"PK\x03\x04", 31, kArchiveZip},      {"PK\x03\x04", 30, kArchiveNone},
      {"\x15\x00-lh5-"s, 100, kArchiveLzh}, {"\x60\xEA", 100, kArchiveArj},
      {"\x1A\x08", 100, kArchiveArc},       {"\x1A\x09", 100, kArchiveArc},
      {"\x1A\x02", 100, kArchiveNone},      {"ZOO 2.10", 100, kArchiveZoo},
      {"HLSQZ1", 100, kArchiveSqz},         {"MZ", 100, kArchiveNone},
      {"PK\x03", 100, kArchiveNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const std::span<const uint8_t> head(reinterpret_cast<const uint8_t*>(c.head.data()),
                                        c.head.size());
    EXPECT_EQ(KindFromSignature(head, c.size), c.kind);
  }
}

TEST(ArchiveReaders, LzhLevelsZeroOneAndTwoKeepTheirDirectories) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    // The third entry has a directory but no name: it must be listed as the directory itself, with
    // a closing slash, size 0 and the directory bit.
    const std::string bytes = LzhArchive(
        level,
        {{"", "TOP.TXT", "hello"}, {"docs", "readme.txt", "0123456789"}, {"docs/sub", "", ""}});
    SpanArchiveBytes source(bytes);
    int kind = 0;
    const auto listing = ListArchiveBytes(source, kFormatLzh, kind);
    ASSERT_TRUE(listing);
    EXPECT_EQ(kind, kArchiveLzh);
    // Level 0 has no directory field: the test writes the path into its name.
    ExpectMembers(*listing,
                  {{"TOP.TXT", 5}, {"docs/readme.txt", 10}, {"docs/sub/", 0, kFileDirectory}});
    EXPECT_EQ(listing->members[0].date, kDate070593);
    EXPECT_EQ(listing->members[0].time, kTime0905);
  }
}

TEST(ArchiveReaders, ArcAndPakListEveryMemberAndEndAtMethodZero) {
  // The last member has only two bytes of data; method 1 is the short header.
  const std::string arc =
      ArcArchive({{"A.TXT", 8, "abcdefgh"}, {"B.TXT", 1, "xy"}, {"C.TXT", 11, "zz"}});
  SpanArchiveBytes source(arc);
  int kind = 0;
  const auto listing = ListArchiveBytes(source, kFormatArc, kind);
  ASSERT_TRUE(listing);
  EXPECT_EQ(kind, kArchiveArc);
  ExpectMembers(*listing, {{"A.TXT", 8}, {"B.TXT", 2}, {"C.TXT", 2}});
  EXPECT_EQ(listing->members[2].date, kDate070593);
  EXPECT_EQ(listing->members[2].time, kTime0905);

  // An empty archive (end marker first) is no archive.
  SpanArchiveBytes empty(std::string_view("\x1A\x00", 2));
  // The view above is given its length of 2 because the zero method byte would otherwise end the
  // string early.
  EXPECT_FALSE(ListArchiveBytes(empty, kFormatArc, kind));
}

TEST(ArchiveReaders, ZooSkipsDeletedEntriesAndEndsAtAZeroOrBackwardLink) {
  const std::string zoo = ZooArchive(
      {{"ONE.TXT", 3, false}, {"GONE.TXT", 4, true}, {"TWO.TXT", 5, false}}, ZooEnd::kZeroLink);
  SpanArchiveBytes source(zoo);
  int kind = 0;
  auto listing = ListArchiveBytes(source, kFormatZoo, kind);
  ASSERT_TRUE(listing);
  EXPECT_EQ(kind, kArchiveZoo);
  // The deleted entry must be missing from the total too: 3 + 5 = 8, not 12.
  ExpectMembers(*listing, {{"ONE.TXT", 3}, {"TWO.TXT", 5}});
  EXPECT_EQ(listing->members[1].date, kDate070593);

  // A last entry linking back to the first must not list the archive forever.
  const std::string looped =
      ZooArchive({{"ONE.TXT", 3, false}, {"TWO.TXT", 5, false}}, ZooEnd::kBackLink);
  SpanArchiveBytes loopSource(looped);
  listing = ListArchiveBytes(loopSource, kFormatZoo, kind);
  ASSERT_TRUE(listing);
  ExpectMembers(*listing, {{"ONE.TXT", 3}, {"TWO.TXT", 5}});
}

TEST(ArchiveReaders, SqzPassesOverCommentBlocksAndHasNoMemberLimit) {
  std::vector<SqzFile> files = {{"DOCS\\README.TXT", 7}, {"B.TXT", 9}};
  const std::string sqz = SqzArchive(files, true);
  SpanArchiveBytes source(sqz);
  auto listing = ListSqzBytes(source);
  ASSERT_TRUE(listing);
  // The backslash is expected as byte 7F followed by its two hex digits, 5C. The literal is split
  // because a hex escape takes in every hex digit after it, so "\x7F5C" would be read as one
  // oversized value.
  ExpectMembers(*listing, {{"docs\x7F"
                            "5Creadme.txt",
                            7},
                           {"b.txt", 9}});
  // The stored name keeps the archive's own bytes, with capitals and backslash unchanged, since
  // archivers are given this form.
  EXPECT_EQ(listing->members[0].stored, "DOCS\\README.TXT");
  EXPECT_EQ(listing->members[0].date, kDate070593);
  EXPECT_EQ(listing->members[0].time, kTime0905);

  std::vector<SqzFile> many;
  for (int i = 0; i < 4100; ++i) many.push_back({"F" + std::to_string(i), 1});
  const std::string big = SqzArchive(many, false);
  SpanArchiveBytes bigSource(big);
  listing = ListSqzBytes(bigSource);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->members.size(), 4100u);
  EXPECT_EQ(listing->members.back().name, "f4099");

  // Differs from the signature only in its fifth byte, so a check of the first four would wrongly
  // accept it.
  SpanArchiveBytes notSqz(std::string_view("HLSQX and more"));
  EXPECT_FALSE(ListSqzBytes(notSqz));
}

// Every cut of an archive lists at most its members and never reads past the
// cut (the span source would fault under the sanitizers).
TEST(ArchiveReaders, TruncatedArchivesGiveAShorterListOrNone) {
  // A format of 0 selects the SQZ reader, which takes no format number.
  struct Case {
    const char* what;
    std::string bytes;
    int format;
    size_t members;
  };
  const Case cases[] = {
      {"lzh2", LzhArchive(2, {{"d", "a.txt", "aaaa"}, {"", "b.txt", "bb"}}), kFormatLzh, 2},
      {"lzh1", LzhArchive(1, {{"d", "a.txt", "aaaa"}, {"", "b.txt", "bb"}}), kFormatLzh, 2},
      {"arc", ArcArchive({{"A.TXT", 8, "abcd"}, {"B.TXT", 8, "ef"}}), kFormatArc, 2},
      {"zoo", ZooArchive({{"A", 1, false}, {"B", 2, false}}, ZooEnd::kZeroLink), kFormatZoo, 2},
      {"sqz", SqzArchive({{"A", 1}, {"B", 2}}, true), 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bound is inclusive: the last pass sees the whole archive and must find every member,
    // while a shorter cut may also give no listing at all.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      // Each cut gets its own buffer of exactly that size. A view into the full archive would hide
      // a read past the cut, as the bytes there would still be valid memory.
      const std::vector<uint8_t> copy(c.bytes.begin(), c.bytes.begin() + static_cast<long>(cut));
      SpanArchiveBytes source(copy);
      int kind = 0;
      const auto listing =
          c.format == 0 ? ListSqzBytes(source) : ListArchiveBytes(source, c.format, kind);
      if (listing) {
        EXPECT_LE(listing->members.size(), c.members) << cut;
      }
      if (cut == c.bytes.size()) {
        ASSERT_TRUE(listing);
        EXPECT_EQ(listing->members.size(), c.members);
      }
    }
  }
}

TEST(ArchiveReaders, UnixTimesPackInUtcWithoutAHost) {
  uint16_t date = 0;
  uint16_t time = 0;
  PackUnixTimeUtc(736765500, date, time);  // 1993-05-07 09:05:00 UTC
  EXPECT_EQ(date, kDate070593);
  EXPECT_EQ(time, kTime0905);
  // Both variables still hold the 1993 values, so the packer has to write each of them: year field
  // 0, month 1 and day 1 give 33, with time 0.
  PackUnixTimeUtc(0, date, time);  // before 1980: the first day DOS can hold
  EXPECT_EQ(date, (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

}  // namespace
}  // namespace pdk
