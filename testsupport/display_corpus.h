// The corpus of names in every script (testdata/display/names.txt) and the
// check that what the program wrote to a terminal is safe to show: the
// end-to-end tests of every window that draws host names use both.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pdk {

// The names of the corpus, by label, as host bytes.
std::map<std::string, std::string> CorpusNames();

// Empty when `output` is UTF-8 all through and holds no C1 control and no
// bidirectional control; else what is wrong with it.
std::string UnsafeTerminalOutput(std::string_view output);

}  // namespace pdk
