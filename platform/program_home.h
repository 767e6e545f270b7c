// The program home (where PANDEK.INI, PANDEK.HLP and the quit batch file
// live), how it is found, and its first-run set-up with the default files.
// Used by System at start-up.
#pragma once

#include <string>

namespace pdk {

// The home's host path: PANDEK_HOME; else the executable's directory when
// it holds a PANDEK.INI; else $XDG_CONFIG_HOME/pandek (~/.config/pandek).
std::string FindProgramHome(const std::string& pandekHome, const std::string& executable,
                            const std::string& xdgConfigHome, const std::string& userHome);

// When `home` does not exist or is an empty directory, creates it (with its
// parents) and writes the default PANDEK.INI and PANDEK.HLP; EDITOR, VISUAL,
// PAGER and TMPDIR are taken only when they fit on one line of the file. A
// home that holds anything is left as it is. Returns 0, or the code of the
// failed step with `failure` naming the path and the reason.
int SetUpProgramHome(const std::string& home, std::string& failure);

}  // namespace pdk
