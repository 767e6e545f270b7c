// Selecting and unselecting the files of the active panel by a pattern
// (keypad + and -): a small dialog asks for the pattern, the matching
// files are marked or unmarked and the selection totals kept right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shell.h"

namespace pdk {

// A file-name pattern, matched against the whole name as the shell's
// patterns are: "*" any run of characters (dots included), "?" one
// character, "[...]" one character of a class ("a-z" a range, "!" or "^"
// first negates it, a "]" first is itself; a "[" without its "]" is
// itself). "*.*" and "*" alone match every name. Letters a to z match in
// either case, as the panels compare names; every other character only
// itself. A character is one of the name's host characters (a UTF-8
// sequence, or a byte that is not one), so "?" stands for an umlaut or a
// Chinese character alike. Select group and find file match through this.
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

// Marks (`select`) or unmarks every file of `panel` (never a directory)
// that `pattern` matches, keeping selectedCount and selectedBytes right.
void ApplyGroup(PanelState& panel, const GroupPattern& pattern, bool select);

// The dialog: asks for the pattern ("*.*" proposed) and applies it to the
// active panel. Returns kNothingDone for Esc or an empty pattern, else
// kDone. The caller redraws.
int SelectGroup(Shell& sh, bool select);

// The keypad + and - row: keypad + selects, keypad - unselects; unless the
// dialog was left, the active panel is redrawn from memory with its cursor
// bar and selection summary. KeyChar becomes NUL.
void SelectGroupKey(Shell& sh);
// Whether the key is keypad + with "+" or keypad - with "-".
bool SelectGroupKeyApplies(Shell& sh);

}  // namespace pdk
