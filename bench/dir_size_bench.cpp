// Counts the size of the directory NAME of PARENT (mapped as drive C:) as
// Ctrl+X D does, through the count of the file-operations engine, and
// prints the bytes as `du -sb` does. Run by dir_size_bench.sh, which times
// it against `du -sb` of the same tree.
#include <cstdio>
#include <string>

#include "bench/bench_system.h"
#include "fileops/dir_size.h"
#include "platform/clock.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: dir_size_bench /absolute/parent NAME\n");
    return 2;
  }
  const auto system = BenchSystem(argv[1]);
  pdk::SystemClock clock;
  const pdk::OpContext cx{*system, clock};
  pdk::OpSession session(pdk::OpHooks{});
  pdk::DirSizeCount count(cx, session);
  pdk::DirSize size;
  if (count.Count(std::string("C:\\") + argv[2], size) != 0) {
    std::fprintf(stderr, "dir_size_bench: cannot count %s\n", argv[2]);
    return 1;
  }
  std::printf("%llu\t%s\n", static_cast<unsigned long long>(size.bytes), argv[2]);
  return 0;
}
