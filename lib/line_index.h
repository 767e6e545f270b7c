// Where the lines of a large file start: fed the file's bytes in order (by
// the viewer, a block at a time while it waits for keys), it counts the
// lines and keeps a start now and then, so that any line is found by
// reading at most a mebibyte from a kept start.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace pdk {

// Calls `onStart(offset)` for each line start in `bytes`, the file's bytes
// from `base`: the offset after each LF, CR LF or lone CR. `pendingCr`
// carries a CR at the end of one call to the next (whether an LF follows
// it is known only then); it starts false. `onStart` returns false to stop.
template <typename OnStart>
void ForEachLineStart(std::string_view bytes, uint64_t base, bool& pendingCr, OnStart&& onStart) {
  size_t pos = 0;
  if (pendingCr && !bytes.empty()) {
    pendingCr = false;
    pos = bytes[0] == '\n' ? 1 : 0;
    if (!onStart(base + pos)) return;
  }
  const char* data = bytes.data();
  const size_t size = bytes.size();
  // Text without CR, by far the most common, goes at memchr's speed.
  if (std::memchr(data + pos, '\r', size - pos) == nullptr) {
    while (pos < size) {
      const void* lf = std::memchr(data + pos, '\n', size - pos);
      if (lf == nullptr) return;
      pos = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
      if (!onStart(base + pos)) return;
    }
    return;
  }
  for (; pos < size; ++pos) {
    if (data[pos] == '\n') {
      if (!onStart(base + pos + 1)) return;
    } else if (data[pos] == '\r') {
      if (pos + 1 == size) {
        pendingCr = true;
        return;
      }
      if (data[pos + 1] == '\n') ++pos;
      if (!onStart(base + pos + 1)) return;
    }
  }
}

class LineIndex {
 public:
  struct Mark {
    uint64_t line = 1;  // 1 for the file's first line
    uint64_t offset = 0;
  };

  // A start is kept every kLinesPerMark lines, and sooner when it lies
  // kBytesPerMark or more past the last kept one.
  static constexpr uint64_t kLinesPerMark = 1024;
  static constexpr uint64_t kBytesPerMark = 1 << 20;

  // The file's next bytes, from Scanned().
  void Feed(std::string_view bytes);
  // Bytes fed so far.
  uint64_t Scanned() const { return scanned_; }
  // Lines that start within the bytes fed (a line end as the last byte fed
  // counts the line after it).
  uint64_t LinesKnown() const { return lines_; }
  // The kept start nearest before line `line` (1-based; at most
  // LinesKnown()): from there the line is found by ForEachLineStart within
  // kBytesPerMark bytes and `line - mark.line` starts.
  Mark Nearest(uint64_t line) const;
  const std::vector<Mark>& Marks() const { return marks_; }

 private:
  std::vector<Mark> marks_{Mark{}};
  uint64_t scanned_ = 0;
  uint64_t lines_ = 1;
  bool pendingCr_ = false;
};

}  // namespace pdk
