/*
 * Turns host names and text, which may hold any bytes, into CP437 program text and back, splits
 * DOS paths and matches wildcard patterns. A character stays plain when its CP437 code converts
 * back to it; otherwise ToProgram writes its bytes as escapes, which is what lets
 * ProgramTextToHost restore the original bytes. Names take the stricter route: more characters are
 * escaped on the way out, and ProgramNameToHost checks both before and after decoding.
 * MatchPattern works on the program form, so it leans on CharacterLength to step over escapes.
 */
#include "platform/host_path.h"

#include <cstdint>

#include "platform/cp437.h"

namespace pdk {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // small letters are not an escape: the mark then stands for itself
}

// The CP437 code that shows `cp` and converts back to exactly `cp`, or -1.
int RoundTripCode(char32_t cp) {
  auto code = UnicodeToCp437(cp);
  // A plain mark could be read back as the start of an escape, and a plain NUL is refused in
  // names, so both go out as escapes.
  if (!code || *code == 0x00 || static_cast<char>(*code) == kEscapeMark) return -1;
  if (Cp437ToUnicode(*code) != cp) return -1;
  return *code;
}

std::string ToProgram(std::string_view host, bool isName) {
  std::string out;
  out.reserve(host.size());
  // [first, last) is the name without its outer blanks: " a b " gives 1 and 4, so the blanks at 0
  // and 4 are escaped and the one at 2 stays. A name of blanks alone gives first == last == size,
  // which escapes them all.
  size_t first = 0;
  size_t last = host.size();
  if (isName) {
    while (first < host.size() && host[first] == ' ') ++first;
    while (last > first && host[last - 1] == ' ') --last;
  }
  size_t i = 0;
  while (i < host.size()) {
    uint8_t byte = static_cast<uint8_t>(host[i]);
    if (byte < 0x80) {
      bool special = false;
      if (isName) {
        // Left plain, these would read as a separator, a drive colon or a wildcard.
        special = byte == '\\' || byte == ':' || byte == '*' || byte == '?' ||
                  (byte == ' ' && (i < first || i >= last));
      }
      if (special || RoundTripCode(byte) < 0) {
        AppendEscapedBytes(out, host.substr(i, 1));
      } else {
        out.push_back(static_cast<char>(byte));
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    int len = DecodeUtf8(host, i, cp);
    int code = len > 0 ? RoundTripCode(cp) : -1;
    if (code < 0) {
      // Bytes that are no UTF-8 are escaped one at a time, so decoding resumes at the very next
      // byte and good text after a bad one survives.
      int n = len > 0 ? len : 1;
      AppendEscapedBytes(out, host.substr(i, static_cast<size_t>(n)));
      i += n;
    } else {
      out.push_back(static_cast<char>(code));
      i += len;
    }
  }
  return out;
}

// Works on CP437 codes, not UTF-8. Other accented letters keep their case: é (0x82) and É (0x90)
// stay different.
char FoldCase(char c) {
  uint8_t u = static_cast<uint8_t>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u == 0x84) return static_cast<char>(0x8E);  // ä
  if (u == 0x94) return static_cast<char>(0x99);  // ö
  if (u == 0x81) return static_cast<char>(0x9A);  // ü
  return c;
}

// The bytes of the name's character at `pos`: a run of escapes that spells
// one UTF-8 character is one character, as is any other escape or byte.
size_t CharacterLength(std::string_view name, size_t pos) {
  auto escapedByte = [&](size_t at) {
    if (at + 2 >= name.size() || name[at] != kEscapeMark) return -1;
    const int high = HexValue(name[at + 1]);
    const int low = HexValue(name[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
  };
  if (escapedByte(pos) < 0) return 1;
  std::string bytes;
  // Adds escaped bytes until they decode. For E4 B8 AD the first two rounds are incomplete and the
  // third gives length 3, so the result is 9. A run that breaks off or turns invalid counts its
  // first escape alone, 3.
  for (size_t at = pos; bytes.size() < 4; at += 3) {
    const int byte = escapedByte(at);
    if (byte < 0) break;
    bytes.push_back(static_cast<char>(byte));
    char32_t cp = 0;
    const int length = DecodeUtf8(bytes, 0, cp);
    if (length > 0) return 3 * static_cast<size_t>(length);
    if (length < 0) break;
  }
  return 3;
}

}  // namespace

void AppendEscapedBytes(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    // Where char is signed, a byte from 0x80 up would otherwise shift to a negative index into
    // kHex.
    const auto byte = static_cast<uint8_t>(c);
    out.push_back(kEscapeMark);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
}

std::string HostNameToProgram(std::string_view host) {
  return ToProgram(host, true);
}

std::string HostTextToProgram(std::string_view host) {
  return ToProgram(host, false);
}

std::string ProgramTextToHost(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscapeMark && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      // "5C" gives 5 * 16 + 12 = 92, the backslash. With the loop's own step, i then moves past
      // all three characters.
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
      continue;
    }
    AppendCp437AsUtf8(out, static_cast<uint8_t>(text[i]));
  }
  return out;
}

bool ProgramNameToHost(std::string_view name, std::string& host) {
  host.clear();
  if (name.empty()) return false;
  // Separators are refused as written, yet an escaped backslash passes, because a host name may
  // hold one.
  for (char c : name) {
    if (c == '\0' || c == '/' || c == '\\') return false;
  }
  host = ProgramTextToHost(name);
  if (host.empty() || host == "." || host == "..") return false;
  // Escapes can spell NUL or "/", which shows only after decoding. When this fails, host still
  // holds the decoded text, so use it only after true.
  for (char c : host) {
    if (c == '\0' || c == '/') return false;
  }
  return true;
}

DosPathParts SplitDosPath(std::string_view path) {
  DosPathParts parts;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = FoldCase(path[0]);
    // Without a letter before it the colon is no drive mark: "1:x" stays whole as a component.
    if (letter >= 'A' && letter <= 'Z') {
      parts.drive = letter - 'A' + 1;
      path.remove_prefix(2);
    }
  }
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) parts.absolute = true;
  size_t start = 0;
  // The end of the path counts as a separator, which closes the last component. Empty ones are
  // dropped, so doubled or trailing separators add nothing.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.components.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool IsShortName(std::string_view host) {
  if (host == "." || host == "..") return true;
  size_t dot = host.find('.');
  std::string_view base = host.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
  // A leading dot leaves the base empty, so ".profile" is no short name, while "NOTES." passes
  // with an empty extension.
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  for (char c : host) {
    uint8_t u = static_cast<uint8_t>(c);
    if (u < 0x20 || u == ' ' || u >= 0x80) return false;
  }
  return true;
}

bool HasWildcards(std::string_view name) {
  size_t cut = name.find_last_of("\\/");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchPattern(std::string_view pattern, std::string_view name) {
  // "*.*" needs this shortcut: the loop below would demand a dot in the name.
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy match with one backtrack point: linear in practice, never
  // exponential however many stars the pattern holds.
  // "?" and the star's steps take a whole character, so neither starts
  // inside the escapes of one.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first takes nothing; starP and starN remember where to resume.
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last star takes one more character and the rest is tried again. With
      // "r*e" and "readme", the first "e" uses up the pattern at "a", so the star grows until the
      // final "e" matches.
      p = starP + 1;
      starN += CharacterLength(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FitsHostBytes(std::string_view text, size_t maxBytes) {
  // Length alone cannot accept a text: 0x81 is one character but two host bytes, C3 BC.
  return text.size() <= 3 * maxBytes && ProgramTextToHost(text).size() <= maxBytes;
}

}  // namespace pdk
