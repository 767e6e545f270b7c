// Telling the calling shell where to go after a confirmed quit: the shell
// function of `pandek --shell-init` names a file in PANDEK_CWD_FILE, which
// may lie outside every mapped drive, and reads the directory back from it.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// Writes `hostDirectory` (host bytes, no line end) into the regular file
// named by PANDEK_CWD_FILE, replacing its content; never waits (a FIFO or a
// device there is left alone). Does nothing when the variable is unset or
// empty; returns false when the file could not be written.
bool WriteCwdFile(std::string_view hostDirectory);

}  // namespace pdk
