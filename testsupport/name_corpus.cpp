/*
 * Reads a table of names whose bytes are spelled in hex, and scans terminal output for characters
 * that steer the display. The map by label is built from the list, so each call to either reads
 * the file afresh. The scan stands apart from the table and stops at its first finding.
 */
#include "testsupport/name_corpus.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

namespace pdk {

std::vector<CorpusName> ReadNameCorpus() {
  // When the file cannot be opened, the first getline fails and the list comes back empty, with no
  // error.
  std::ifstream in(std::string(PDK_SOURCE_DIR) + "/testdata/display/names.txt");
  std::vector<CorpusName> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    CorpusName name;
    std::string hex;
    fields >> name.label >> name.cells >> name.consoleCells >> hex;
    // Two hex digits make one byte: "c3a9" gives C3 A9. The bound `i + 1` leaves out an odd last
    // digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      name.host.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::map<std::string, std::string> CorpusNames() {
  std::map<std::string, std::string> names;
  // A label that occurs twice keeps the name of its later line.
  for (CorpusName& name : ReadNameCorpus()) names[name.label] = std::move(name.host);
  return names;
}

std::string UnsafeTerminalOutput(std::string_view written) {
  for (size_t pos = 0; pos < written.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(written, pos, cp);
    if (len <= 0) return "a byte that is not UTF-8 at offset " + std::to_string(pos);
    const bool c1 = cp >= 0x80 && cp <= 0x9F;
    const bool bidi = cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                      (cp >= 0x2066 && cp <= 0x2069);
    // C0 controls pass, since escape sequences begin with Esc. C2 9B decodes to U+009B and is
    // reported.
    if (c1 || bidi) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      return std::string(code) + " at offset " + std::to_string(pos);
    }
    pos += static_cast<size_t>(len);
  }
  return "";
}

}  // namespace pdk
