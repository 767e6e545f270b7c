// The words for a result code: the one table every message that reports a
// failure takes its reason from. Used by the file operations, the archive
// panel, the viewer, the editor and the command line.
#pragma once

#include <string>

namespace pdk {

// The reason for `rc` in words ("Permission denied", "No space left on
// device"); a host error without a code of its own is described by the host.
// kNoError is "No error".
std::string ErrorText(int rc);

// The reason with its number after it: "Permission denied (5)".
std::string ErrorTextWithCode(int rc);

}  // namespace pdk
