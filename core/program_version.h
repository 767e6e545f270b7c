// The program's version, as the information panel, the farewell line of the
// quit and `--version` show it.
#pragma once

#include <string_view>

namespace pdk {

// The version, and the farewell line that ends with it.
inline constexpr std::string_view kProgramVersion = "0.80wb";
inline constexpr std::string_view kFarewellLine = " The Paneldeck V 0.80wb";
static_assert(kFarewellLine.ends_with(kProgramVersion));

}  // namespace pdk
