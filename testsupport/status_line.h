// The parts of a file panel's status line as a test reads them: the name
// (with a link's " -> target") at the left, the entry's permissions, owner
// and group at the right.
#pragma once

#include <regex>
#include <string>
#include <string_view>

#include "lib/trim.h"

namespace pdk {

// The status line without the facts at its right, trimmed.
inline std::string StatusNamePart(std::string_view line) {
  static const std::regex kFacts(
      R"((.*?) +[-dlcbps][-r][-w][-xsS][-r][-w][-xsS][-r][-w][-xtT]( [^ ]+){0,2} *$)");
  const std::string text(line);
  std::smatch m;
  if (std::regex_match(text, m, kFacts)) return std::string(TrimEnd(m[1].str()));
  return std::string(TrimEnd(text));
}

// The facts at the status line's right ("-rw-r--r-- root root"), empty
// when it shows none.
inline std::string StatusFactsPart(std::string_view line) {
  const std::string text(TrimEnd(line));
  const std::string name = StatusNamePart(text);
  if (name.size() == text.size()) return {};
  const size_t start = text.find_first_not_of(' ', name.size());
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace pdk
