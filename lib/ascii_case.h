// Capitals of the letters a to z, for the comparisons the program makes "in
// capitals" (extensions, typed letters, keywords of the initialisation
// file). Every other character, the national letters too, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// `c` in capitals when it is a letter a to z, else `c` itself.
char Upper(char c);

// `text` with a to z in capitals (nothing else changes).
std::string AsciiUpper(std::string_view text);

}  // namespace pdk
