#include "lib/text_search.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pdk {

namespace {

// Bytes read before a block so that a word boundary, a look-behind or a
// line start at the block's first byte is judged as in the whole range.
constexpr uint64_t kBehind = 256;

bool IsContinuation(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A plain text as a pattern that matches it alone: ASCII punctuation is
// escaped, other bytes stand for themselves. (The compiler's literal mode
// refuses Unicode properties, which case folding and word edges need.)
std::string QuotePattern(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<uint8_t>(c);
    if (u < 0x20 || u == 0x7F) {
      static const char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[u >> 4];
      out += kDigits[u & 15];
    } else if (u < 0x80 && !std::isalnum(u)) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

struct TextSearcher::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  ~Compiled() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

TextSearcher::TextSearcher() = default;
TextSearcher::~TextSearcher() = default;
TextSearcher::TextSearcher(TextSearcher&&) noexcept = default;
TextSearcher& TextSearcher::operator=(TextSearcher&&) noexcept = default;

bool ParseHexBytes(std::string_view text, std::string& bytes) {
  bytes.clear();
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (high >= 0) return false;
      continue;
    }
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return high < 0 && !bytes.empty();
}

bool TextSearcher::Prepare(const SearchOptions& options, std::string& error) {
  compiled_.reset();
  literal_.clear();
  useRegex_ = false;
  utf8_ = options.utf8 && options.kind != SearchKind::kHex;
  if (options.text.empty()) {
    error = "Nothing to search for";
    return false;
  }
  if (options.kind == SearchKind::kHex) {
    if (!ParseHexBytes(options.text, literal_)) {
      error = "Hexadecimal bytes are pairs of the digits 0-9 and A-F";
      return false;
    }
    overlap_ = literal_.size();
    return true;
  }
  // A plain text that needs neither case folding nor word edges is found
  // by the C library's memmem, the fastest way through a large file.
  if (options.kind == SearchKind::kPlain && options.matchCase && !options.wholeWords) {
    literal_ = options.text;
    overlap_ = literal_.size();
    return true;
  }
  uint32_t flags = PCRE2_MULTILINE;
  const std::string pattern =
      options.kind == SearchKind::kPlain ? QuotePattern(options.text) : options.text;
  if (!options.matchCase) flags |= PCRE2_CASELESS;
  if (utf8_) flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (options.wholeWords) pcre2_set_compile_extra_options(context, PCRE2_EXTRA_MATCH_WORD);
  int code = 0;
  PCRE2_SIZE at = 0;
  auto compiled = std::make_unique<Compiled>();
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                 flags, &code, &at, context);
  pcre2_compile_context_free(context);
  if (compiled->code == nullptr) {
    PCRE2_UCHAR words[256];
    pcre2_get_error_message(code, words, sizeof words);
    error = std::string(reinterpret_cast<const char*>(words)) + " at character " +
            std::to_string(at + 1);
    return false;
  }
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  compiled_ = std::move(compiled);
  useRegex_ = true;
  // A folded literal may take up to three bytes more per character.
  overlap_ = options.kind == SearchKind::kPlain ? 4 * options.text.size() + 16 : kRegexSpan;
  return true;
}

// The first (or with `last` the last) hit in `buf` that starts in
// [start, stop); the bytes before `start` are context only.
bool TextSearcher::MatchAt(std::string_view buf, size_t start, size_t stop, bool notEol, bool last,
                           SearchHit& hit) const {
  bool found = false;
  if (!useRegex_) {
    const char* base = buf.data();
    size_t at = start;
    while (at < stop && at < buf.size()) {
      const void* p = memmem(base + at, buf.size() - at, literal_.data(), literal_.size());
      if (p == nullptr) break;
      const size_t pos = static_cast<size_t>(static_cast<const char*>(p) - base);
      if (pos >= stop) break;
      hit = {pos, literal_.size()};
      found = true;
      if (!last) break;
      at = pos + 1;
    }
    return found;
  }
  uint32_t flags = PCRE2_NOTEMPTY;
  if (notEol) flags |= PCRE2_NOTEOL;
  size_t at = start;
  while (at < stop && at <= buf.size()) {
    const int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(buf.data()),
                               buf.size(), at, flags, compiled_->data, nullptr);
    if (rc < 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(compiled_->data);
    if (ov[0] >= stop) break;
    hit = {ov[0], ov[1] - ov[0]};
    found = true;
    if (!last) break;
    at = ov[0] + 1;
    while (utf8_ && at < buf.size() && IsContinuation(buf[at])) ++at;
  }
  return found;
}

bool TextSearcher::FindIn(std::string_view bytes, size_t from, SearchHit& hit) const {
  if (!useRegex_ && literal_.empty()) return false;
  return MatchAt(bytes, from, bytes.size(), false, false, hit);
}

int TextSearcher::Find(const SearchRead& read, uint64_t size, uint64_t from, bool backward,
                       const SearchPoll& poll, SearchHit& hit) const {
  if (!useRegex_ && literal_.empty()) return kSearchNotFound;
  std::string buf;
  bool ended = false;  // a read came back short: the range ends sooner
  // Reads [start - context, stop + overlap) and looks for a hit starting
  // in [start, stop).
  auto block = [&](uint64_t start, uint64_t stop, bool last, int& result) {
    const uint64_t ctx = start - std::min(start, kBehind);
    const uint64_t end = std::min(size, stop + overlap_);
    if (!read(ctx, static_cast<size_t>(end - ctx), buf)) {
      result = kSearchReadFailed;
      return true;
    }
    ended = ctx + buf.size() < std::min(size, stop);
    if (buf.size() <= start - ctx) return false;
    const bool notEol = ctx + buf.size() < size;
    SearchHit h;
    if (MatchAt(buf, static_cast<size_t>(start - ctx), static_cast<size_t>(stop - ctx), notEol,
                last, h)) {
      hit = {ctx + h.offset, h.length};
      result = kSearchFound;
      return true;
    }
    return false;
  };
  int result = kSearchNotFound;
  if (!backward) {
    for (uint64_t pos = from; pos < size;) {
      if (poll && !poll(pos - from)) return kSearchCancelled;
      const uint64_t stop = std::min(size, pos + kBlockBytes);
      if (block(pos, stop, false, result)) return result;
      if (ended) break;
      pos = stop;
    }
    return kSearchNotFound;
  }
  for (uint64_t pos = std::min(from, size); pos > 0;) {
    if (poll && !poll(std::min(from, size) - pos)) return kSearchCancelled;
    const uint64_t start = pos - std::min(pos, kBlockBytes);
    if (block(start, pos, true, result)) return result;
    pos = start;
  }
  return kSearchNotFound;
}

}  // namespace pdk
