// Copies one directory tree with the copy engine, as F5 does on a directory
// under the cursor (progress window and bar on a headless console), and
// says whether it went through. Run by copy_tree_bench.sh, which times it
// against `cp -r` of the same tree.
#include <cstdio>
#include <exception>
#include <string>

#include "bench/bench_system.h"
#include "platform/random_source.h"
#include "core/app_state.h"
#include "core/directory_scan.h"
#include "core/shell.h"
#include "fileops/copy_engine.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"

int main(int argc, char** argv) {
  if (argc != 4 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: copy_tree_bench /absolute/parent NAME TARGET\n");
    return 2;
  }
  const std::unique_ptr<pdk::System> sys = BenchSystem(argv[1]);
  pdk::FakeClock clock;
  pdk::HeadlessConsole con(clock);
  pdk::AppState st;
  pdk::SystemRandom random;
  pdk::Shell sh{st, con, *sys, clock, random};
  pdk::PanelState& p = st.Active();
  p.drive = 3;
  p.path = "C:\\";
  pdk::ScanDirectory(sh, "*.*");
  for (int i = 1; i <= p.entryCount(); ++i) {
    if (p.Entry(i).fileName == argv[2]) p.cursor = i;
  }
  if (p.CursorEntry().fileName != argv[2]) {
    std::fprintf(stderr, "copy_tree_bench: no %s in %s\n", argv[2], argv[1]);
    return 2;
  }
  int rc = 0;
  try {
    rc = pdk::ExecuteCopyMove(sh, pdk::CopyMode::kCopy, argv[3]);
  } catch (const std::exception& e) {
    // A window waited for an answer: something could not be copied.
    std::fprintf(stderr, "copy_tree_bench: stopped at a message: %s\n%s", e.what(),
                 con.Dump().c_str());
    return 1;
  }
  if (rc != 0) std::fprintf(stderr, "copy_tree_bench: result %d\n", rc);
  return rc == 0 ? 0 : 1;
}
