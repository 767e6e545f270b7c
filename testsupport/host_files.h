// Host files for end-to-end tests that run the real program in a
// Sandbox: writing the files it is to find and reading what it left.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// Writes `text` to the host file `path`, making its directories.
void WriteHostFile(const std::string& path, std::string_view text);
// The host file's content; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace pdk
