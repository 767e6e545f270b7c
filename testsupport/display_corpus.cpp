/*
 * Loads labelled test names, written as hex, into a map of raw bytes, and scans terminal output
 * one UTF-8 sequence at a time, stopping at the first one it refuses.
 */
#include "testsupport/display_corpus.h"

#include <fstream>
#include <sstream>

namespace pdk {

std::map<std::string, std::string> CorpusNames() {
  std::map<std::string, std::string> names;
  std::ifstream in(std::string(PDK_SOURCE_DIR) + "/testdata/display/names.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string label, cells, consoleCells, hex;
    fields >> label >> cells >> consoleCells >> hex;
    std::string bytes;
    // Two digits make one byte, so "c3a4" gives C3 A4; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    names[label] = bytes;
  }
  return names;
}

std::string UnsafeTerminalOutput(std::string_view output) {
  for (size_t i = 0; i < output.size();) {
    const auto b = static_cast<unsigned char>(output[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so 2. A stray continuation byte
    // such as 0x80 gives 0 and is refused.
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > output.size()) return "not UTF-8 at byte " + std::to_string(i);
    // The mask strips the length bits. For E2 80 8E it leaves 2, and the loop makes 0x80, then
    // 0x200E, a bidirectional mark.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(output[i + k]);
      if ((c & 0xC0) != 0x80) return "not UTF-8 at byte " + std::to_string(i);
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool c1 = cp >= 0x80 && cp <= 0x9F;
    const bool bidi = cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                      (cp >= 0x2066 && cp <= 0x2069);
    if (c1 || bidi) {
      std::ostringstream why;
      why << "U+" << std::hex << static_cast<uint32_t>(cp) << " at byte " << std::dec << i;
      return why.str();
    }
    i += static_cast<size_t>(len);
  }
  return {};
}

}  // namespace pdk
