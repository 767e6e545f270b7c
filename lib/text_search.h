// Finding a text in a byte range too large to hold: plain text (with or
// without case, whole words or not), a regular expression, or hexadecimal
// bytes. Pure: the caller supplies the reads and a poll for cancelling, so
// the viewer and the editor search their own stores with the same matching.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pdk {

enum class SearchKind { kPlain, kRegex, kHex };

struct SearchOptions {
  std::string text;  // as typed: the words, the expression, or "DE AD BE EF"
  SearchKind kind = SearchKind::kPlain;
  bool matchCase = false;
  bool wholeWords = false;
  // The bytes are UTF-8 text: case and words follow Unicode and a hit never
  // begins inside a character. Otherwise every byte is a character.
  bool utf8 = false;
};

struct SearchHit {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Results of TextSearcher::Find.
constexpr int kSearchFound = 0;
constexpr int kSearchNotFound = -1;
constexpr int kSearchCancelled = -4;
constexpr int kSearchReadFailed = 1;

// Fills `out` with up to `length` bytes from `offset`; false when the bytes
// cannot be read. Fewer bytes than asked mean the range ends there.
using SearchRead = std::function<bool(uint64_t offset, size_t length, std::string& out)>;
// Called before each block with the bytes searched so far; false stops.
using SearchPoll = std::function<bool(uint64_t searched)>;

class TextSearcher {
 public:
  TextSearcher();
  ~TextSearcher();
  TextSearcher(TextSearcher&&) noexcept;
  TextSearcher& operator=(TextSearcher&&) noexcept;

  // Prepares `options`; false with `error` in words (the expression's
  // fault and where, or hexadecimal that is not pairs of digits).
  bool Prepare(const SearchOptions& options, std::string& error);

  // The first hit in [0, size) that starts at or after `from` (forward), or
  // the last that starts before `from` (backward), read in blocks of
  // kBlockBytes. A hit may span any block or line boundary. A regular
  // expression works on lines (^ and $ match at each line's ends, `.` never
  // matches a line end, \n and \s do) and its hit is at most kRegexSpan
  // bytes long: a longer one is cut there. Returns kSearchFound with `hit`,
  // kSearchNotFound, kSearchCancelled when `poll` said stop, or
  // kSearchReadFailed.
  int Find(const SearchRead& read, uint64_t size, uint64_t from, bool backward,
           const SearchPoll& poll, SearchHit& hit) const;

  // The first hit in `bytes` alone that starts at or after `from`; for a
  // buffer that is whole (an editor's line, say).
  bool FindIn(std::string_view bytes, size_t from, SearchHit& hit) const;

  static constexpr uint64_t kRegexSpan = 64 * 1024;
  static constexpr uint64_t kBlockBytes = 1 << 20;

 private:
  struct Compiled;
  bool MatchAt(std::string_view buf, size_t start, size_t stop, bool notEol, bool last,
               SearchHit& hit) const;
  std::unique_ptr<Compiled> compiled_;
  std::string literal_;    // searched with memmem when not empty
  bool useRegex_ = false;  // searched with the compiled pattern
  bool utf8_ = false;
  uint64_t overlap_ = 0;  // bytes read past a block for a hit that crosses it
};

// Parses "DE AD BE EF" (blanks optional between pairs) into bytes; false
// when a digit is missing or not hexadecimal, or there are none.
bool ParseHexBytes(std::string_view text, std::string& bytes);

}  // namespace pdk
