// Changes the permission bits of one directory tree through the
// permissions window's engine, on a headless console: the bits `clear`
// (octal) taken from everything in it. Run by chmod_bench.sh, which times
// it against `chmod -R` of the same tree.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/bench_shell.h"
#include "fileops/file_prompts.h"
#include "fileops/permissions_work.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 4 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: chmod_bench /absolute/parent name clear-octal\n");
    return 2;
  }
  BenchShell bench(argv[1]);
  pdk::Shell& sh = bench.sh;
  const pdk::EntryChange change{
      .mode = {.clear = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 8))},
      .recursive = true};
  int rc = 0;
  int changed = 0;
  try {
    pdk::OpSession session(pdk::ScreenHooksWithoutCancel(sh, pdk::CopyMode::kChange));
    rc = pdk::ChangeEntry({sh.sys, sh.clock}, session, argv[2], true, change, changed);
  } catch (const std::exception& e) {
    // A window waited for an answer: something could not be changed.
    std::fprintf(stderr, "chmod_bench: stopped at a message: %s\n%s", e.what(),
                 bench.con.Dump().c_str());
    return 1;
  }
  if (rc != 0) std::fprintf(stderr, "chmod_bench: result %d\n", rc);
  return rc == 0 && changed > 0 ? 0 : 1;
}
