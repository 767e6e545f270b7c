#include "lib/text_search.h"

#include <gtest/gtest.h>

#include <string>

namespace pdk {
namespace {

constexpr uint64_t kBlock = TextSearcher::kBlockBytes;

// A range held in memory, read as a file would be.
struct MemoryRange {
  std::string bytes;
  int reads = 0;
  SearchRead Reader() {
    return [this](uint64_t offset, size_t length, std::string& out) {
      ++reads;
      out = offset < bytes.size() ? bytes.substr(offset, length) : "";
      return true;
    };
  }
};

TextSearcher Prepared(const SearchOptions& options) {
  TextSearcher s;
  std::string error;
  EXPECT_TRUE(s.Prepare(options, error)) << error;
  return s;
}

// Returns the hit's offset, or -1 when there is none.
int64_t FindOffset(const TextSearcher& s, MemoryRange& range, uint64_t from, bool backward) {
  SearchHit hit;
  const int rc = s.Find(range.Reader(), range.bytes.size(), from, backward, nullptr, hit);
  return rc == kSearchFound ? static_cast<int64_t>(hit.offset) : -1;
}

// A text placed so that it straddles a block boundary, starts on one, ends
// on one, or ends in the range's last byte, for each kind of search: found
// forward from the start and backward from the end.
TEST(TextSearcher, FindsATextAcrossAndAtBlockBoundariesBothWays) {
  const struct {
    SearchOptions options;
    std::string placed;
  } kinds[] = {
      {{"needle", SearchKind::kPlain, true, false, false}, "needle"},
      {{"NEEDLE", SearchKind::kPlain, false, false, false}, "needle"},
      {{"needle", SearchKind::kPlain, true, true, true}, "needle"},
      {{"ne+dl[a-e]", SearchKind::kRegex, true, false, false}, "needle"},
      {{"DE AD BE EF", SearchKind::kHex, false, false, false}, "\xDE\xAD\xBE\xEF"},
  };
  for (const auto& kind : kinds) {
    const uint64_t size = 3 * kBlock;
    const uint64_t n = kind.placed.size();
    for (const uint64_t at : {kBlock - 3, kBlock, kBlock - n, 2 * kBlock - 1, size - n}) {
      MemoryRange range{std::string(size, 'x')};
      range.bytes[at - 1] = ' ';
      if (at + n < size) range.bytes[at + n] = ' ';
      range.bytes.replace(at, n, kind.placed);
      if (at + n > size) range.bytes.resize(size);
      const TextSearcher s = Prepared(kind.options);
      const int64_t expect = at + n <= size ? static_cast<int64_t>(at) : -1;
      EXPECT_EQ(FindOffset(s, range, 0, false), expect) << kind.options.text << " at " << at;
      EXPECT_EQ(FindOffset(s, range, size, true), expect) << kind.options.text << " at " << at;
      // Past the hit forward, and before it backward, there is none.
      EXPECT_EQ(FindOffset(s, range, at + 1, false), -1);
      EXPECT_EQ(FindOffset(s, range, at, true), -1);
    }
  }
}

// Backward from a hit gives the one before it, across blocks; forward from
// a hit's next byte the one after it; overlapping hits are each found.
TEST(TextSearcher, StepsFromHitToHitInEitherDirection) {
  MemoryRange range{std::string(4 * kBlock, '.')};
  const uint64_t places[] = {5, kBlock - 1, 2 * kBlock + 7, 2 * kBlock + 9, 4 * kBlock - 2};
  for (uint64_t p : places) range.bytes.replace(p, 2, "ab");
  const TextSearcher s = Prepared({"ab", SearchKind::kPlain, true, false, false});
  std::vector<int64_t> forward;
  for (int64_t at = FindOffset(s, range, 0, false); at >= 0;
       at = FindOffset(s, range, at + 1, false)) {
    forward.push_back(at);
  }
  std::vector<int64_t> backward;
  for (int64_t at = FindOffset(s, range, range.bytes.size(), true); at >= 0;
       at = FindOffset(s, range, at, true)) {
    backward.insert(backward.begin(), at);
  }
  const std::vector<int64_t> expect = {
      5, static_cast<int64_t>(kBlock - 1), static_cast<int64_t>(2 * kBlock + 7),
      static_cast<int64_t>(2 * kBlock + 9), static_cast<int64_t>(4 * kBlock - 2)};
  EXPECT_EQ(forward, expect);
  EXPECT_EQ(backward, expect);
  MemoryRange three{"aaa"};
  const TextSearcher aa = Prepared({"aa", SearchKind::kRegex, true, false, false});
  EXPECT_EQ(FindOffset(aa, three, 3, true), 1);
  EXPECT_EQ(FindOffset(aa, three, 1, false), 1);
}

// Case and whole words, in bytes and in UTF-8 text; no hit is no hit.
TEST(TextSearcher, CaseAndWholeWordSwitches) {
  const struct {
    const char* text;
    bool matchCase;
    bool words;
    bool utf8;
    const char* bytes;
    int64_t expect;
  } cases[] = {
      {"Log", true, false, false, "a log, a Log", 9},
      {"Log", false, false, false, "a lOG, a Log", 2},
      {"log", false, true, false, "blog logs log.", 10},
      {"log", true, true, false, "blog logs", -1},
      {"ÉTÉ", false, false, true, "un été chaud", 3},
      {"été", false, true, true, "étés été", 7},
      {"ab", true, false, false, "a\nb", -1},
  };
  for (const auto& c : cases) {
    MemoryRange range{c.bytes};
    const TextSearcher s = Prepared({c.text, SearchKind::kPlain, c.matchCase, c.words, c.utf8});
    EXPECT_EQ(FindOffset(s, range, 0, false), c.expect) << c.text << " in " << c.bytes;
  }
}

// A regular expression works on lines: ^ and $ at each line's ends and `.`
// never a line end, while \n and \s match one, also across a block.
TEST(TextSearcher, RegularExpressionsAndLineEnds) {
  const struct {
    const char* pattern;
    int64_t expect;
  } cases[] = {
      {"^second", static_cast<int64_t>(kBlock) + 1},
      {"first$", static_cast<int64_t>(kBlock) - 5},
      {"first.second", -1},
      {"first\\nsecond", static_cast<int64_t>(kBlock) - 5},
      {"t\\s+s", static_cast<int64_t>(kBlock) - 1},
  };
  MemoryRange range{std::string(2 * kBlock, 'z')};
  range.bytes.replace(kBlock - 6, 14, " first\nsecond ");
  for (const auto& c : cases) {
    const TextSearcher s = Prepared({c.pattern, SearchKind::kRegex, true, false, false});
    EXPECT_EQ(FindOffset(s, range, 0, false), c.expect) << c.pattern;
    EXPECT_EQ(FindOffset(s, range, range.bytes.size(), true), c.expect) << c.pattern;
  }
}

TEST(TextSearcher, RefusesWhatCannotBeSearched) {
  const struct {
    SearchOptions options;
    const char* words;
  } cases[] = {
      {{"a(b", SearchKind::kRegex}, "missing closing parenthesis at character 4"},
      {{"DE A", SearchKind::kHex}, "Hexadecimal bytes are pairs of the digits 0-9 and A-F"},
      {{"GG", SearchKind::kHex}, "Hexadecimal bytes are pairs of the digits 0-9 and A-F"},
      {{"", SearchKind::kPlain}, "Nothing to search for"},
  };
  for (const auto& c : cases) {
    TextSearcher s;
    std::string error;
    EXPECT_FALSE(s.Prepare(c.options, error));
    EXPECT_EQ(error, c.words);
  }
  std::string bytes;
  EXPECT_TRUE(ParseHexBytes("deadBEEF 00", bytes));
  EXPECT_EQ(bytes, std::string("\xDE\xAD\xBE\xEF\x00", 5));
}

// The poll stops a long search between blocks and is told how far it got.
TEST(TextSearcher, APollStopsTheSearch) {
  MemoryRange range{std::string(8 * kBlock, 'q')};
  const TextSearcher s = Prepared({"absent", SearchKind::kPlain, true, false, false});
  uint64_t last = 0;
  SearchHit hit;
  const int rc = s.Find(
      range.Reader(), range.bytes.size(), 0, false,
      [&](uint64_t searched) {
        last = searched;
        return searched < 3 * kBlock;
      },
      hit);
  EXPECT_EQ(rc, kSearchCancelled);
  EXPECT_EQ(last, 3 * kBlock);
  EXPECT_EQ(range.reads, 3);
}

}  // namespace
}  // namespace pdk
