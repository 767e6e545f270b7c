// The information panel: a panel that shows, instead of a file list, facts
// about the panel the user works in and about the host (system version, free
// memory, drive size and free space, session kind, file system, directory
// summary, volume label). The shell core draws it after start-up, panel
// switches, directory changes and file operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// Draws the page into panel `panel` (1 or 2) about the active panel: the
// whole page when `full` is not 0, otherwise only the directory summary and the
// volume label rows (`full` 0).
void DrawInfoPanel(Shell& sh, int full, int panel);

// The volume label of drive `drive` ("C:"), empty when it has none or
// cannot be queried.
std::string VolumeLabel(Shell& sh, std::string_view drive);

// The name of a host file system by its statfs magic number, or the number
// in hexadecimal when it is not one the program knows.
std::string FileSystemName(uint32_t magic);

}  // namespace pdk
