// Quick search: Alt with a letter or digit in the panels opens a small
// window at the bottom of the active panel and moves the cursor to the
// first entry whose name begins with the letters typed since, letters of
// any script, compared in the program's form as the panel compares names.
// Called from the command table before any other row sees the key.
#pragma once

#include "core/shell.h"

namespace pdk {

// The character the Alt combination with scan code `scan` starts a search
// with ("QWERTYUIOP    ASDFGHJKL    #ZXCVBNM" from 0x10, "1234567890" from
// Alt+1), or a blank when the key starts none.
char QuickSearchStartChar(int scan);

// Whether the current key starts a quick search: an Alt combination
// (KeyChar NUL, Alt held) of a letter or a top-row digit, or a typed
// character outside ASCII with Alt held (a letter of another script).
bool QuickSearchApplies(Shell& sh);

// Runs the search started by the Alt key with scan code `scan`. Returns 0
// when the key starts none (nothing is opened), else the key to carry out:
// kScanEnter for Enter, kCharEsc (27) for Esc, or the scan code of the
// function or navigation key that ended the search. Extended keys other
// than those are ignored while the window is open.
int QuickSearch(Shell& sh, int scan);

// Runs the search started by Alt with the character whose first key record
// is `first` (CP437, or the mark of its escapes, the rest of which follow
// in the queue). Returns as QuickSearch.
int QuickSearchTyped(Shell& sh, uint8_t first);

// The command-table action: runs the search for KeyScan (or KeyChar, when
// a character started it) and returns its
// result, the key the table carries out next when positive; the shift state
// is read again, since the Alt that started the search is no longer part of
// the key that ended it.
int QuickSearchKey(Shell& sh);

}  // namespace pdk
