// A shell on a headless console over BenchSystem, for the benchmarks that
// run one modal routine of the program on a directory: its windows draw
// into the grid and go nowhere, and a question they wait on ends the run
// (HeadlessConsole throws when input runs out).
#pragma once

#include <memory>
#include <string>

#include "bench/bench_system.h"
#include "core/app_state.h"
#include "core/shell.h"
#include "platform/random_source.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"

struct BenchShell {
  explicit BenchShell(const std::string& dir) : system(BenchSystem(dir)) {}
  std::unique_ptr<pdk::System> system;
  pdk::FakeClock clock;
  pdk::HeadlessConsole con{clock};
  pdk::AppState st;
  pdk::SystemRandom random;
  pdk::Shell sh{st, con, *system, clock, random};
};
