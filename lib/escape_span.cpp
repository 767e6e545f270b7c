#include "lib/escape_span.h"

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

}  // namespace pdk
