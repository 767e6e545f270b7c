// Start-up, which turns an empty process into the two-panel screen, and the
// confirmed quit, which writes the quit batch file and ends the program.
// Called by the program's entry and by the main loop (F10, Esc).
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// Builds the shared state, reads the initialisation file and draws the
// screen, ready for the main loop. A non-empty `startDirectory` (an
// absolute host path) is the active panel's directory. Returns kDone, or 1 when the program must
// end (the program home, the initialisation file or the start directory failed; `ExitRequested` is
// set with the message).
int StartUp(Shell& sh, std::string_view startDirectory = {});

// Asks "Do you want to quit the Paneldeck?". Any answer but Yes puts the
// screen back as it was and returns false. Yes writes the quit batch file and
// the PANDEK_CWD_FILE directory, clears the screen, asks the main loop to end
// with exit code 0 and the farewell line, and returns true. While the
// terminal is too small to show the question, it quits without asking.
bool Quit(Shell& sh);

// The quit batch file's name: `programPath` without its last six characters,
// followed by ".CMD".
std::string QuitBatchFileName(std::string_view programPath);

// The quit batch file's content for the directory `dir` (DOS form), lines
// ending in CR LF.
std::string QuitBatchText(std::string_view dir);

}  // namespace pdk
