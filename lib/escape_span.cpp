/*
 * Finds the edges of characters in program text, where an escape counts as one. CharacterSpan
 * looks back from a byte for the escape that covers it, and PendingCharacterStart looks back from
 * the end for a character only partly typed; both rest on EscapeAt.
 */
#include "lib/escape_span.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

bool IsCapitalHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool EscapeAt(std::string_view text, size_t pos) {
  return pos + 2 < text.size() && text[pos] == kEscapeMark && IsCapitalHexDigit(text[pos + 1]) &&
         IsCapitalHexDigit(text[pos + 2]);
}

TextSpan CharacterSpan(std::string_view text, size_t pos) {
  if (pos >= text.size()) return {pos, pos + 1};
  // A digit is never a mark, so the escape holding `pos` is the one whose
  // mark lies at most two bytes before it.
  for (size_t back = 0; back < kEscapeLength && back <= pos; ++back) {
    if (EscapeAt(text, pos - back)) return {pos - back, pos - back + kEscapeLength};
  }
  return {pos, pos + 1};
}

size_t PendingCharacterStart(std::string_view t, size_t end) {
  // A UTF-8 sequence has at most four bytes, so four escapes. The farthest start is tried first:
  // when the text ends in "⌂E6⌂97", the result is the mark of E6, not that of 97.
  for (size_t back = std::min<size_t>(4 * kEscapeLength, end); back > 0; --back) {
    const size_t from = end - back;
    if (t[from] != kEscapeMark) continue;
    std::string bytes;
    size_t i = from;
    for (; i + kEscapeLength <= end && EscapeAt(t, i); i += kEscapeLength) {
      bytes += static_cast<char>(std::stoi(std::string(t.substr(i + 1, 2)), nullptr, 16));
    }
    const size_t rest = end - i;
    const bool partial = rest > 0;
    if (partial &&
        (rest > 2 || t[i] != kEscapeMark || (rest == 2 && !IsCapitalHexDigit(t[i + 1])))) {
      continue;
    }
    char32_t cp = 0;
    if (bytes.empty() ? partial : DecodeUtf8(bytes, 0, cp) == 0) return from;
  }
  return end;
}

}  // namespace pdk
