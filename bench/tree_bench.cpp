// Scans the tree of one directory as the directory tree's scan does (mapped
// as drive C:) and prints the number of directories found. Run by
// tree_bench.sh, which times it against `find -type d` of the same tree.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_system.h"
#include "platform/system.h"
#include "tools/directory_tree.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] != '/' ||
      (argc == 3 && std::strcmp(argv[2], "--hidden") != 0)) {
    std::fprintf(stderr, "usage: tree_bench /absolute/directory [--hidden]\n");
    return 2;
  }
  const auto system = BenchSystem(argv[1]);
  // Without --hidden the panels' default: hidden directories left out, which
  // reads each directory's stored attributes.
  const auto lines = pdk::ScanDirectoryTree(*system, argc == 3);
  std::printf("%zu directories\n", lines.size());
  return 0;
}
