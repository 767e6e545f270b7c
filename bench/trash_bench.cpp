// Moves one directory tree to the trash as F8 does with TRASH Y, on a
// headless console. Run by trash_bench.sh, which times it against
// `gio trash` of the same tree.
#include <cstdio>
#include <string>

#include "bench/bench_shell.h"
#include "platform/error_text.h"
#include "platform/trash_can.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: trash_bench /absolute/parent name\n");
    return 2;
  }
  BenchShell bench(argv[1]);
  const int rc = pdk::MoveToTrash(bench.sh.sys, argv[2]);
  if (rc != 0) std::fprintf(stderr, "trash_bench: %s\n", pdk::ErrorTextWithCode(rc).c_str());
  return rc == 0 ? 0 : 1;
}
