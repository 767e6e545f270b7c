/*
 * Parses tab-separated fixture lines into terminal, key, sent bytes and expected events.
 * LoadKeyFixtures splits the columns and passes the third through UnescapeFixtureBytes.
 */
#include "testsupport/key_fixtures.h"

#include <fstream>
#include <sstream>

namespace pdk {

std::string UnescapeFixtureBytes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end of the text is kept as it is.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char c = text[++i];
    if (c == 'e') {
      out.push_back('\x1b');
    } else if (c == 'r') {
      out.push_back('\r');
    } else if (c == 'n') {
      out.push_back('\n');
    } else if (c == 't') {
      out.push_back('\t');
    } else if (c == 'x' && i + 2 < text.size()) {
      // Two characters must follow the x and be hex digits, since stoi throws if it finds none.
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      // Any other escaped character stands for itself, which is how a double backslash becomes
      // one.
      out.push_back(c);
    }
  }
  return out;
}

std::vector<KeyFixture> LoadKeyFixtures(const std::string& fileName) {
  std::vector<KeyFixture> all;
  std::ifstream in(std::string(PDK_SOURCE_DIR) + "/testdata/keys/" + fileName);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before anything is skipped, so it matches the line number in the file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // "?" lines record what a terminal sends without a key to compare with.
    if (cols.size() != 4 || cols[3] == "?") continue;
    KeyFixture f{fileName, number, cols[0], cols[1], UnescapeFixtureBytes(cols[2]), {}};
    size_t pos = 0;
    // For "key 3B00; shift 0008" the ends are 8 and 20; pos goes to 10, then to 22, past the size,
    // and the loop stops.
    while (pos <= cols[3].size()) {
      size_t end = cols[3].find("; ", pos);
      if (end == std::string::npos) end = cols[3].size();
      f.events.push_back(cols[3].substr(pos, end - pos));
      pos = end + 2;
    }
    all.push_back(std::move(f));
  }
  return all;
}

}  // namespace pdk
