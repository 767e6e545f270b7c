// The initialisation file PANDEK.INI beside the program file. Start-up reads
// it once before the screen is built, and the configuration command reads it
// again after the user edited it.
#pragma once

#include <string_view>

#include "config/ini_parser.h"
#include "core/shell.h"

namespace pdk {

// The console lines of the three failures.
inline constexpr std::string_view kIniNotFoundSuffix = " not found!";
inline constexpr std::string_view kIniNoTempPath =
    "Please define a temporary path in the PANDEK.INI.";
inline constexpr std::string_view kIniTempPathMissing = "Temporary path does not exist.";
// The line after "... not found!": how to get the default files.
inline constexpr std::string_view kIniDefaultsHint =
    "The default files are written into a program home that is new or empty: set PANDEK_HOME "
    "to one, or move this directory's files away.";

// Reads the initialisation file named after `ProgramPath`, carries out its
// immediate actions (video mode, NumLock) and checks the temporary path.
// Returns kDone, or 1 after asking the program to end with exit code 1 and
// the failure's console line (file missing, no TEMPPATH, TEMPPATH not an
// existing directory).
int ReadIniFile(Shell& sh, IniChoices& choices);

}  // namespace pdk
