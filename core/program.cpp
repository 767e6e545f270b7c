#include "core/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/keys_screen.h"
#include "platform/clock.h"
#include "platform/terminal_console.h"

namespace pdk {

namespace {

int RunKeys() {
  SystemClock clock;
  TerminalConsole con(clock);
  std::string error;
  if (!con.Start(TerminalSetupFromEnvironment(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const int rc = RunKeysScreen(con);
  con.Stop();
  return rc;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  bool keys = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keys") == 0) {
      keys = true;
      continue;
    }
    std::fprintf(stderr, "pandek: unknown argument: %s\n", argv[i]);
    return 2;
  }
  if (keys) return RunKeys();
  std::fprintf(stderr, "pandek: the file manager is not built yet\n");
  return 1;
}

}  // namespace pdk
