// The user menu: the commands of the initialisation file's [MENU] section
// in a window over the panels. F2 in the panels (and the Files menu's
// "User menu") opens it; a chosen entry's lines run one after the other.
#pragma once

#include <string_view>

#include "core/shell.h"

namespace pdk {

// Opens the menu of MenuEntries and lets the user choose an entry with the
// arrows and Enter, its hot key (a capital letter exactly, or its function
// key) or a click on it; Esc or a click outside the entries closes it. The
// chosen entry's lines then run in order: "CD" lines and drive lines change
// the active panel's directory and drive, empty lines and other lines that
// begin with "CD" (CDROM) are skipped, the rest run through the command
// processor as written. A directory or drive change that is refused ends
// the entry there, so no later line runs in the wrong place. Returns the
// entry's number, or 0 when none was chosen.
int UserMenu(Shell& sh);

// True for a line that begins with "CD" in any case and is no directory
// change (CDROM): such a line is not run.
bool IsSkippedCdLine(std::string_view line);

// The command table's F2 row: the condition (entries are defined) and the
// action (the menu; after a run the active panel is read again, and
// clicks made meanwhile are dropped).
bool UserMenuKeyApplies(Shell& sh);
void UserMenuKey(Shell& sh);

}  // namespace pdk
