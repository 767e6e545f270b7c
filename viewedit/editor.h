// The built-in text editor: one file full-screen, line by line, with the
// closing question and saving through the replacing write. Opened by the
// edit key of a file-list panel.
#pragma once

#include <string_view>

#include "core/shell.h"

namespace pdk {

// Edits the file `name` (as the system opens it, the current directory
// applying) until the user closes the editor. A file that cannot be read is
// reported and not edited. A failed save is reported and editing goes on.
// Returns true when the file was saved at least once, so the caller re-reads
// the panel that shows it.
bool EditFile(Shell& sh, std::string_view name);

}  // namespace pdk
