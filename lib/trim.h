// Trimming of blanks and NULs, used wherever fixed-width or padded text is
// turned back into a name or a value.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// `text` without trailing blanks and NULs.
std::string TrimEnd(std::string_view text);
// `text` without leading and trailing blanks and NULs.
std::string TrimBoth(std::string_view text);

}  // namespace pdk
