// Selecting and unselecting the files of the active panel by a pattern
// (keypad + and -): a small dialog asks for the pattern, the matching
// files are marked or unmarked and the selection totals kept right.
#pragma once

#include "core/shell.h"
#include "lib/name_pattern.h"

namespace pdk {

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
