// `pandek --shell-init SHELL`: the shell function that runs pandek with
// PANDEK_CWD_FILE set and afterwards changes to the directory the program
// left. Printed by the program's entry; installed by the user.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// The function for `shell` ("bash", "zsh" or "fish"); empty for any other.
std::string ShellInitScript(std::string_view shell);

}  // namespace pdk
