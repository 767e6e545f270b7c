// Deletes one directory tree through the delete command's tree walk, on a
// headless console, and says whether it is gone. Run by delete_bench.sh,
// which times it against `rm -rf` of the same tree.
#include <cstdio>
#include <exception>
#include <string>

#include "bench/bench_shell.h"
#include "fileops/file_prompts.h"
#include "fileops/tree_walk.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: delete_bench /absolute/parent name\n");
    return 2;
  }
  BenchShell bench(argv[1]);
  pdk::Shell& sh = bench.sh;
  int rc = 0;
  try {
    pdk::OpSession session(pdk::ScreenHooksWithoutCancel(sh, pdk::CopyMode::kDelete));
    rc = pdk::DeleteDirectoryTree({sh.sys, sh.clock}, session, argv[2]);
  } catch (const std::exception& e) {
    // A window waited for an answer: something could not be deleted.
    std::fprintf(stderr, "delete_bench: stopped at a message: %s\n%s", e.what(),
                 bench.con.Dump().c_str());
    return 1;
  }
  if (rc != 0) std::fprintf(stderr, "delete_bench: result %d\n", rc);
  return rc == 0 ? 0 : 1;
}
