// The file-name pattern of select group and find file: a pure rule over a
// name's host characters, with no panel and no screen behind it.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace pdk {

// A file-name pattern, matched against the whole name as the shell's
// patterns are: "*" any run of characters (dots included), "?" one
// character, "[...]" one character of a class ("a-z" a range, "!" or "^"
// first negates it, a "]" first is itself; a "[" without its "]" is
// itself). "*.*" and "*" alone match every name. Letters a to z match in
// either case, as the panels compare names; every other character only
// itself. A character is one of the name's host characters (a UTF-8
// sequence, or a byte that is not one), so "?" stands for an umlaut or a
// Chinese character alike.
class GroupPattern {
 public:
  explicit GroupPattern(std::string_view pattern = "*");
  bool Matches(std::string_view name) const;

 private:
  // One place of the pattern: a run of characters, one character, or one
  // character of the class in `set` (inclusive ranges of code points, a
  // lone character as a range of one).
  enum class Kind : uint8_t { kStar, kAny, kClass };
  struct Token {
    Kind kind = Kind::kAny;
    bool negated = false;
    std::vector<std::pair<uint32_t, uint32_t>> set;
  };
  std::vector<Token> tokens_;
  bool all_ = false;
};

}  // namespace pdk
