/*
 * Turns the command line into one of three runs and returns the exit code: the key screen, the
 * printed shell function or the file manager. Both interactive runs take the terminal the same way
 * and return 1 when there is none. The file manager's state outlives its console, so a message and
 * exit code left in it are reported after the terminal is given back.
 */
#include "core/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_state.h"
#include "core/keys_screen.h"
#include "core/main_loop.h"
#include "core/shell.h"
#include "core/shell_init.h"
#include "core/startup.h"
#include "platform/clock.h"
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
  if (script.empty()) {
    std::fprintf(stderr, "pandek: --shell-init takes bash, zsh or fish, not %s\n", shell);
    return 2;
  }
  std::fputs(script.c_str(), stdout);
  return 0;
}

int RunFileManager() {
  SystemClock clock;
  System sys(SystemOptions::FromEnvironment());
  AppState st;
  {
    TerminalConsole con(clock);
    if (!StartTerminal(con)) return 1;
    Shell sh{st, con, sys, clock};
    // A start-up that does not return kDone skips the loop but still reaches Stop; its message and
    // code are reported from `st` below.
    if (StartUp(sh) == kDone) MainLoop(sh);
    con.Stop();
  }
  // The terminal is back on its normal screen: the console lines go there.
  if (!st.ExitMessage.empty()) {
    std::FILE* out = st.ExitCode == 0 ? stdout : stderr;
    std::fputs(st.ExitMessage.c_str(), out);
    if (st.ExitMessage.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
  }
  return st.ExitCode;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // Only noted here, so the remaining arguments are still checked: "--keys --other" returns 2
  // before the terminal is taken.
  bool keys = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keys") == 0) {
      keys = true;
      continue;
    }
    if (std::strcmp(argv[i], "--shell-init") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "pandek: --shell-init needs a shell: bash, zsh or fish\n");
        return 2;
      }
      return RunShellInit(argv[i + 1]);
    }
    std::fprintf(stderr, "pandek: unknown argument: %s\n", argv[i]);
    return 2;
  }
  if (keys) return RunKeys();
  return RunFileManager();
}

}  // namespace pdk
