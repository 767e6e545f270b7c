// Copies one file with the copy engine, as F5 does (progress window and
// bar on a console that draws nowhere), and prints the time it took. Run by
// copy_bench.sh, which times it against `cp` on the same file.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_system.h"
#include "core/app_state.h"
#include "core/shell.h"
#include "fileops/copy_engine.h"
#include "fileops/file_prompts.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/system.h"

namespace {

// A console with no device: the engine draws into the grid and nothing
// leaves the process, so the figure is the copy's own.
class NullConsole final : public pdk::Console {
 public:
  explicit NullConsole(pdk::Clock& clock) : Console(clock, 25, 80) {}

 protected:
  void Present(const pdk::ScreenGrid&) override { ++presents; }
  void PumpInput(int) override {}

 public:
  long presents = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: copy_bench /absolute/directory SOURCE TARGET\n");
    return 2;
  }
  const std::unique_ptr<pdk::System> system = BenchSystem(argv[1]);
  pdk::System& sys = *system;
  pdk::SystemClock clock;
  NullConsole con(clock);
  pdk::AppState st;
  pdk::SystemRandom random;
  pdk::Shell sh{st, con, sys, clock, random};
  bool all = true;
  const auto start = std::chrono::steady_clock::now();
  pdk::OpSession session(pdk::ScreenHooks(sh, pdk::CopyMode::kCopy));
  const int rc =
      pdk::CopyOneFile({sh.sys, sh.clock}, session, argv[2], argv[3], pdk::CopyMode::kCopy, all);
  const auto end = std::chrono::steady_clock::now();
  std::printf("%.3f s, result %d, %ld screen updates\n",
              std::chrono::duration<double>(end - start).count(), rc, con.presents);
  return rc == 0 ? 0 : 1;
}
