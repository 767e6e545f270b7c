// The command history window: the lines executed on the command line,
// newest first, over the panels. Alt+F8 in the panels (and the Commands
// menu's "History") opens it, to run an earlier command again at once or to
// put it on the command line for editing.
#pragma once

#include <span>
#include <string>

#include "core/shell.h"

namespace pdk {

// HistoryList's result for Ctrl+Enter on entry i is kHistoryEdit + i.
inline constexpr int kHistoryEdit = 100;

// Shows the first `count` of `texts` (at most as many as there are) and
// lets the user move the bar: Enter or a click on an entry returns its
// number (from 1), Ctrl+Enter kHistoryEdit + its number, Esc 0. Clicks
// beside the entries are ignored. Leaves the text colour at STROFG on
// STROBG.
int HistoryList(Shell& sh, int count, std::span<const std::string> texts);

// The command table's Alt+F8 row: the condition (there is a history) and
// the action: an entry chosen with Enter runs at once as the command line
// runs it, without being added to the history again; one chosen with
// Ctrl+Enter is put on the command line, whole, for editing.
bool HistoryListKeyApplies(Shell& sh);
void HistoryListKey(Shell& sh);

}  // namespace pdk
