#include "lib/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdk {
namespace {

std::vector<uint64_t> StartsFedInTwo(std::string_view text, size_t cut) {
  std::vector<uint64_t> starts = {0};
  bool pendingCr = false;
  auto add = [&](uint64_t s) {
    starts.push_back(s);
    return true;
  };
  ForEachLineStart(text.substr(0, cut), 0, pendingCr, add);
  ForEachLineStart(text.substr(cut), cut, pendingCr, add);
  return starts;
}

// LF, CR LF and a lone CR each end a line, wherever the bytes are cut in
// two (a CR LF cut between its bytes too), with and without a CR in the
// block.
TEST(LineIndex, LineEndsOfEachKindAcrossAnyCut) {
  const struct {
    std::string text;
    std::vector<uint64_t> starts;
  } cases[] = {
      {"ab\ncd\n", {0, 3, 6}}, {"ab\r\ncd", {0, 4}}, {"ab\rcd\r\r\n", {0, 3, 6, 8}},
      {"\n\n", {0, 1, 2}},     {"no end", {0}},
  };
  for (const auto& c : cases) {
    for (size_t cut = 0; cut <= c.text.size(); ++cut) {
      EXPECT_EQ(StartsFedInTwo(c.text, cut), c.starts) << c.text << " cut at " << cut;
    }
  }
}

// Kept starts come every 1024 lines, and sooner after a long line, so any
// line is within that many lines and a mebibyte of one.
TEST(LineIndex, KeepsAStartEveryThousandLinesAndAfterLongLines) {
  LineIndex index;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "x\n";  // lines 1 to 3000, 2 bytes each
  text += std::string(3 << 20, 'y') + "\n";      // line 3001, 3 MiB
  text += "last";                                // line 3002
  for (size_t at = 0; at < text.size(); at += 4096) index.Feed(text.substr(at, 4096));
  EXPECT_EQ(index.Scanned(), text.size());
  EXPECT_EQ(index.LinesKnown(), 3002u);
  const LineIndex::Mark mark = index.Nearest(2500);
  EXPECT_EQ(mark.line, 2049u);
  EXPECT_EQ(mark.offset, 2 * 2048u);
  const LineIndex::Mark last = index.Nearest(3002);
  EXPECT_EQ(last.line, 3002u);
  EXPECT_EQ(last.offset, text.size() - 4);
  EXPECT_EQ(index.Nearest(1).offset, 0u);
}

}  // namespace
}  // namespace pdk
