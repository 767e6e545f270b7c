// Drive selection: which drives exist, the small window of drive letters that
// picks one for a panel, the switch of a panel to a drive with its "Drive
// not ready" report, and whether a panel can stand in a directory. Used by
// Alt+F1/Alt+F2, the Left and Right menus, a drive typed on the command
// line, Ctrl+R, start-up and the initialisation file.
#pragma once

#include <string>

#include "core/shell.h"

namespace pdk {

// The most drives the letter window can show between columns 2 and 78.
inline constexpr int kMaxListedDrives = 18;

// Rebuilds DriveList with every drive the system lets the program select,
// in order (at most kMaxListedDrives); the current drive stays current.
void ProbeDrives(Shell& sh);

// The drive-letter window for ActivePanel: Left/Right move, a letter or a
// click or Enter chooses, Esc leaves everything as it was. A choice switches
// the panel to that drive (SwitchDrive) and shows the status line.
void SelectDrive(Shell& sh);

// Puts ActivePanel on drive `newDrive` (1 = A) and re-reads it. When the
// drive's directory cannot be read, "Drive not ready" is shown and the panel
// stays on `oldDrive`, re-read. The panel becomes a file list either way. For
// a panel other than HomePanel the home panel's drive and directory are made
// current again afterwards.
void SwitchDrive(Shell& sh, int newDrive, int oldDrive);

// Main-loop row for Alt+F1 (panel 1) and Alt+F2 (panel 2): the drive window
// for that panel.
void DriveSelectKey(Shell& sh);

// True when a panel can stand in `dosPath` on `drive` (1 = A): the drive is
// mapped and ready and the directory can be entered. Leaves every drive's
// current directory as it was.
bool CanEnterDirectory(Shell& sh, int drive, const std::string& dosPath);

}  // namespace pdk
