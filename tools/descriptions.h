// File descriptions: a directory's FILES.BBS gives a line of text per file,
// shown in the lower part of an information panel opposite the panel the
// user works in. The cursor moves and the Ctrl+I switch call this.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// The description that `line` (CP437) gives the file `key` (its name in
// capitals): the rest of the line after the name, without blanks and NULs
// at either end, when the line begins with the name in capitals; false
// when it is another file's line.
bool DescriptionFromLine(std::string_view line, std::string_view key, std::string& description);

// Blanks the description rows of the information panel opposite the
// active panel (36 cells of each row from 18 to ScreenRows - 3); nothing
// when the other panel is not the information panel.
void ClearDescriptionArea(Shell& sh);

// Shows the description of the entry under the active panel's cursor in
// the information panel opposite: when that panel is one and the active
// panel lists a FILES.BBS (found whatever its case, read by its stored
// name, UTF-8 or CP437), the area is cleared and the first line that
// begins with the entry's name is written into it as host text, 36 cells
// a row cut between characters, over the cells' own colours. A FILES.BBS
// that cannot be read leaves the area blank.
void ShowDescription(Shell& sh);

// The Ctrl+I switch: descriptions on (and shown) or off (and the area
// blanked).
void ToggleDescriptions(Shell& sh);

}  // namespace pdk
