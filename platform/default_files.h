// The default PANDEK.INI and PANDEK.HLP built into the program, written
// into a new program home on the first run (program_home.cpp).
#pragma once

#include <string>

namespace pdk {

// A commented initialisation file that works on a fresh Linux machine.
// `editor` and `viewer` are the commands to configure, `tempDir` the
// temporary directory (host paths and commands, UTF-8).
std::string DefaultIniText(const std::string& editor, const std::string& viewer,
                           const std::string& tempDir);
// The help file; its [Main] topic describes the keys.
std::string DefaultHelpText();

}  // namespace pdk
