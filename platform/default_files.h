// The default PANDEK.INI and PANDEK.HLP built into the program, written
// into a new program home on the first run (program_home.cpp).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pdk {

// One colour of the default file's [COLORS] section.
struct DefaultColour {
  std::string_view key;
  int value;
  std::string_view comment;
};

// The twelve colours the default file sets, in the file's order. Start-up
// takes them for every colour a file leaves out.
inline constexpr std::array<DefaultColour, 12> kDefaultColours = {{
    {"MAINFG", 11, "names in the panels"},
    {"MAINBG", 1, "background of the panels"},
    {"HEADFG", 14, "column headings of the panels"},
    {"SELIFG", 14, "names of selected entries"},
    {"SELIBG", 1, "background of selected entries"},
    {"SCBAFG", 0, "text of the cursor bar"},
    {"SCBABG", 3, "background of the cursor bar"},
    {"STROFG", 7, "command line and other text outside the panels"},
    {"STROBG", 0, "its background"},
    {"VIEWFG", 11, "text of the built-in viewer and editor"},
    {"VIEWBG", 1, "their background"},
    {"HPFSDI", 15, "names of directories"},
}};

// A commented initialisation file that works on a fresh Linux machine.
// `editor` and `viewer` are the commands to configure, `tempDir` the
// temporary directory (host paths and commands, UTF-8).
std::string DefaultIniText(const std::string& editor, const std::string& viewer,
                           const std::string& tempDir);
// The help file; its [Main] topic describes the keys.
std::string DefaultHelpText();

}  // namespace pdk
