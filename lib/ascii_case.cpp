/*
 * Maps each byte of a copied text through one range test, ignoring the locale.
 */
#include "lib/ascii_case.h"

namespace pdk {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

}  // namespace pdk
