// The program's entry: reads the command line, builds the platform services
// and runs the chosen mode (the file manager, or a diagnostics screen).
// Called only by main().
#pragma once

namespace pdk {

// Runs the program; returns the process exit code.
int RunProgram(int argc, char** argv);

}  // namespace pdk
