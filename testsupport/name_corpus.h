// The corpus of host names in every script (testdata/display/names.txt)
// for the display tests, and the check that what a terminal was sent holds
// nothing that could change how it shows text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

struct CorpusName {
  std::string label;
  int cells = 0;         // cells on a terminal
  int consoleCells = 0;  // cells on the Linux console
  std::string host;      // the name's host bytes
};

// The names of the corpus, in the file's order.
std::vector<CorpusName> ReadNameCorpus();
// The names of the corpus, by label, as host bytes.
std::map<std::string, std::string> CorpusNames();

// Empty when `written` (what a terminal was sent) is well-formed UTF-8 that
// holds no C1 control and no bidirectional control; otherwise what is
// wrong with it.
std::string UnsafeTerminalOutput(std::string_view written);

}  // namespace pdk
