// Selecting and unselecting the files of the active panel by a pattern
// (keypad + and -): a small dialog asks for the pattern, the matching
// files are marked or unmarked and the selection totals kept right.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// A pattern split at its first "." into a name half and an extension
// half, in capitals (a to z); a half that held a "*" keeps only what came
// before it and is wild.
struct GroupPattern {
  std::string namePrefix;
  std::string extPrefix;
  bool nameWild = false;
  bool extWild = false;
};

// Parses `pattern`; false when it holds no "." (such a pattern matches
// nothing).
bool ParseGroupPattern(std::string_view pattern, GroupPattern& out);

// Whether the file name `name` matches: its name part (before its first
// ".") and extension part (after it) each begin with the wild half's text
// or equal the plain half's; letters compare without regard to case
// (a to z only).
bool MatchesGroup(const GroupPattern& pattern, std::string_view name);

// Marks (`select`) or unmarks every file of `panel` (never a directory)
// that `pattern` matches, keeping selectedCount and selectedBytes right.
void ApplyGroup(PanelState& panel, const GroupPattern& pattern, bool select);

// The dialog: asks for the pattern ("*.*" proposed) and applies it to the
// active panel. Returns kNothingDone for Esc or an empty pattern, else
// kDone (also for a pattern without "."). The caller redraws.
int SelectGroup(Shell& sh, bool select);

// The keypad + and - row: keypad + selects, keypad - unselects; unless the
// dialog was left, the active panel is redrawn from memory with its cursor
// bar and selection summary. KeyChar becomes NUL.
void SelectGroupKey(Shell& sh);
// Whether the key is keypad + with "+" or keypad - with "-".
bool SelectGroupKeyApplies(Shell& sh);

}  // namespace pdk
