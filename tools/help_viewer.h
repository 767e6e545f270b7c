// The help page: the lines of one topic of the help file beside the program
// file, shown on one fixed page with the key names highlighted. F1 in the
// panels opens it on the topic "Main".
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// The topic F1 shows.
inline constexpr std::string_view kMainHelpTopic = "Main";

// The help file's name: `programPath` with its last three characters
// replaced by "HLP".
std::string HelpFileName(std::string_view programPath);

// Shows the text lines of the sections headed "[" + topic + "]" (case
// counts; lines before the first header never show) in a window of rows 1
// to 24, columns 5 to 75, and waits for a key or a click. Lines beyond the
// page are left out and each line is cut at the page's right edge. Without
// the file the page says "Helpfile not found!". The screen is as before
// afterwards and the text colour STROFG on STROBG.
void ShowHelp(Shell& sh, std::string_view topic);

// The F1 key: the help page on the topic "Main".
void HelpKey(Shell& sh);

}  // namespace pdk
