/*
 * Counts line starts over consecutive blocks and looks lines up by binary search, which works
 * because Feed appends marks in rising line order.
 */
#include "lib/line_index.h"

#include <algorithm>

namespace pdk {

void LineIndex::Feed(std::string_view bytes) {
  ForEachLineStart(bytes, scanned_, pendingCr_, [this](uint64_t start) {
    ++lines_;
    const Mark& last = marks_.back();
    if (lines_ - last.line >= kLinesPerMark || start - last.offset >= kBytesPerMark) {
      marks_.push_back({lines_, start});
    }
    return true;
  });
  // Advanced last, since the scan above needs the offset of this block's first byte.
  scanned_ += bytes.size();
}

LineIndex::Mark LineIndex::Nearest(uint64_t line) const {
  auto it = std::upper_bound(marks_.begin(), marks_.end(), line,
                             [](uint64_t l, const Mark& m) { return l < m.line; });
  return it == marks_.begin() ? marks_.front() : *(it - 1);
}

}  // namespace pdk
