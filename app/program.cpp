/*
 * Parses the command line and runs one mode, whose result becomes the process exit code. Help,
 * version and shell-init text goes to standard output without starting a terminal, while the key
 * screen and the file manager each start a TerminalConsole and stop it before returning. The file
 * manager keeps its exit message and code in AppState, which outlives the console, so they can be
 * reported on the normal screen. Usage errors return 2; a terminal that cannot start returns 1.
 */
#include "app/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_loop.h"
#include "app/panel_hooks.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "core/keys_screen.h"
#include "core/program_version.h"
#include "core/shell.h"
#include "core/shell_init.h"
#include "platform/clock.h"
#include "platform/drive_map.h"
#include "platform/system.h"
#include "platform/terminal_console.h"

namespace pdk {

namespace {

// Takes the terminal; false (with the reason printed) when there is none.
bool StartTerminal(TerminalConsole& con) {
  std::string error;
  if (con.Start(TerminalSetupFromEnvironment(), error)) return true;
  std::fprintf(stderr, "pandek: %s\n", error.c_str());
  return false;
}

int RunKeys() {
  SystemClock clock;
  TerminalConsole con(clock);
  if (!StartTerminal(con)) return 1;
  const int rc = RunKeysScreen(con);
  con.Stop();
  return rc;
}

int RunShellInit(const char* shell) {
  const std::string script = ShellInitScript(shell);
  // An empty script is how ShellInitScript reports a shell it does not know. The complaint goes to
  // standard error, because standard output is meant to be evaluated by the calling shell.
  if (script.empty()) {
    std::fprintf(stderr, "pandek: --shell-init takes bash, zsh or fish, not %s\n", shell);
    return 2;
  }
  std::fputs(script.c_str(), stdout);
  return 0;
}

// Printed by --help on standard output and by each usage error on standard error.
constexpr const char* kSynopsis =
    "Usage: pandek [DIR]\n"
    "       pandek --shell-init bash|zsh|fish\n"
    "       pandek --keys | --help | --version\n";

constexpr const char* kDetails =
    "\n"
    "Paneldeck, a two-panel file manager for the terminal. The active panel\n"
    "starts in DIR, or where the initialisation file or the shell says.\n"
    "\n"
    "  --shell-init SHELL  print a shell function that changes to the active\n"
    "                      panel's directory after a confirmed quit\n"
    "  --keys              show what the terminal sends for each key\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Environment: PANDEK_HOME (the program home with PANDEK.INI), PANDEK_DRIVES\n"
    "(drive letters, e.g. C=/,H=/home/ann), PANDEK_CWD_FILE (receives the\n"
    "directory at a confirmed quit).\n";

// The format must hold exactly one %s, which arg fills. Returns 2 so that callers can return the
// result directly.
int UsageError(const char* format, const char* arg) {
  std::fprintf(stderr, format, arg);
  std::fputs(kSynopsis, stderr);
  std::fputs("Try 'pandek --help' for more.\n", stderr);
  return 2;
}

int RunFileManager(std::string_view directoryArgument) {
  SystemClock clock;
  const SystemOptions options = SystemOptions::FromEnvironment();
  System sys(options);
  // Relative to where the shell stood, as every program's arguments are.
  const std::string startDirectory = AbsoluteHostPath(directoryArgument, options.startDir);
  // Before the screen takes the terminal, so they stay on its normal screen.
  for (const std::string& error : sys.DriveMapErrors()) {
    std::fprintf(stderr, "pandek: PANDEK_DRIVES: %s; the entry is left out\n", error.c_str());
  }
  // Declared outside the block below because ExitMessage and ExitCode are read after the console
  // is gone.
  AppState st;
  {
    TerminalConsole con(clock);
    if (!StartTerminal(con)) return 1;
    SystemRandom random;
    Shell sh{st, con, sys, clock, random, &ToolPanelHooks()};
    // If start-up does not finish with kDone, the main loop is skipped and the message and code
    // left in st are reported below.
    if (StartUp(sh, startDirectory) == kDone) MainLoop(sh);
    con.Stop();
  }
  // The terminal is back on its normal screen: the console lines go there.
  if (!st.ExitMessage.empty()) {
    // A farewell goes to standard output, a failure to standard error, and a final newline is
    // added only if the message lacks one.
    std::FILE* out = st.ExitCode == 0 ? stdout : stderr;
    std::fputs(st.ExitMessage.c_str(), out);
    if (st.ExitMessage.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
  }
  return st.ExitCode;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  bool keys = false;
  bool options = true;
  const char* startDirectory = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && std::strcmp(arg, "--") == 0) {
      // Everything after the first "--" is taken as a directory, so "-- -x" names a directory
      // called -x.
      options = false;
    } else if (options && std::strcmp(arg, "--help") == 0) {
      // Help acts as soon as it is reached, so later arguments are not checked: "--help --bogus"
      // still returns 0.
      std::fputs(kSynopsis, stdout);
      std::fputs(kDetails, stdout);
      return 0;
    } else if (options && std::strcmp(arg, "--version") == 0) {
      std::printf("pandek (Paneldeck) %.*s\n", static_cast<int>(kProgramVersion.size()),
                  kProgramVersion.data());
      return 0;
    } else if (options && std::strcmp(arg, "--keys") == 0) {
      // Only remembered here, so the remaining arguments are still checked: "--keys --bogus" is a
      // usage error.
      keys = true;
    } else if (options && std::strcmp(arg, "--shell-init") == 0) {
      // The shell name is the next argument; without this check argv[i + 1] would be the null
      // pointer that ends argv.
      if (i + 1 >= argc)
        return UsageError("pandek: --shell-init needs a shell: %s\n", "bash, zsh or fish");
      return RunShellInit(argv[i + 1]);
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      return UsageError("pandek: unknown option: %s\n", arg);
    } else if (startDirectory != nullptr) {
      return UsageError("pandek: only one directory can be given, not also %s\n", arg);
    } else {
      startDirectory = arg;
    }
  }
  if (keys) return RunKeys();
  return RunFileManager(startDirectory != nullptr ? startDirectory : "");
}

}  // namespace pdk
