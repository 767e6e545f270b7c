/*
 * Converts in two passes: the first checks the whole input and looks for a multi-byte character,
 * and only then does the second decode, so one malformed sequence leaves all bytes as they are.
 */
#include "lib/text_encoding.h"

#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

bool IsUtf8WithHighCharacters(std::string_view bytes) {
  bool high = false;
  for (size_t pos = 0; pos < bytes.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(bytes, pos, cp);
    if (len <= 0) return false;
    if (len > 1) high = true;
    pos += static_cast<size_t>(len);
  }
  return high;
}

}  // namespace

std::string TextFileToCp437(std::string_view bytes) {
  // The mark is itself a three-byte character; left in place, it would make a plain ASCII file
  // count as one with high characters.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (!IsUtf8WithHighCharacters(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    char32_t cp = 0;
    // The first pass accepted these same bytes, so the length is positive here and the loop
    // advances.
    const auto len = static_cast<size_t>(DecodeUtf8(bytes, pos, cp));
    const std::optional<uint8_t> code = len > 1 ? UnicodeToCp437(cp) : std::optional<uint8_t>{};
    if (len == 1) {
      out += bytes[pos];
    } else if (code && *code != static_cast<uint8_t>(kEscapeMark)) {
      out += static_cast<char>(*code);
    } else {
      AppendEscapedBytes(out, bytes.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

}  // namespace pdk
