/*
 * Narrows a view from its ends and copies only what remains; text made up of padding alone gives
 * an empty string.
 */
#include "lib/trim.h"

namespace pdk {

namespace {

bool IsPad(char c) {
  return c == ' ' || c == '\0';
}

}  // namespace

std::string TrimEnd(std::string_view text) {
  while (!text.empty() && IsPad(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string TrimBoth(std::string_view text) {
  while (!text.empty() && IsPad(text.front())) text.remove_prefix(1);
  return TrimEnd(text);
}

}  // namespace pdk
