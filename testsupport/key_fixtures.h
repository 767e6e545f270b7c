// The recorded key fixtures (testdata/keys/*.keys): what real terminals sent
// for each key, and the events the program must make of it. Read by the
// end-to-end tests of the key diagnostics screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdk {

struct KeyFixture {
  std::string file;
  int line = 0;
  std::string terminal;
  std::string key;
  std::string bytes;                // as the terminal sent them
  std::vector<std::string> events;  // "key 3B00", "shift 0008", "pasted 1E61" ...
};

// The C escapes of the fixture files: \e, \xNN, \\, \r, \n, \t.
std::string UnescapeFixtureBytes(std::string_view text);
// Every line of testdata/keys/`fileName` that has an expectation.
std::vector<KeyFixture> LoadKeyFixtures(const std::string& fileName);

}  // namespace pdk
