// Ctrl+X T: the trash shown in the active panel, as the directory of its
// entries; the status line then tells where the entry under the cursor
// came from (panel_render), F8 there deletes for good and Ctrl+X R puts
// entries back (delete_command).
#pragma once

#include "core/shell.h"

namespace pdk {

// Changes the active panel to the files directory of the trash for its
// directory's file system (the home trash unless that file system has one
// of its own), making the home trash when it is missing; a trash that
// cannot be had is reported with the reason.
void TrashPanelKey(Shell& sh);

}  // namespace pdk
