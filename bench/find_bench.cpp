// Lists one directory through DosFindFirst/DosFindNext, as a panel scan
// does, and prints the number of entries found. Run by find_bench.sh, which
// times it against `ls -f` of the same directory.
#include <cstdio>
#include <string>

#include "bench/bench_system.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: find_bench /absolute/directory [pattern]\n");
    return 2;
  }
  const auto system = BenchSystem(argv[1]);
  pdk::System& sys = *system;
  pdk::HDir dir = pdk::kHdirSystem;
  pdk::FileFindBuf buf;
  uint16_t count = 1;
  long entries = 0;
  unsigned long long bytes = 0;
  for (int rc = sys.DosFindFirst(argc == 3 ? argv[2] : "*.*", dir, pdk::kFindAll, buf, count);
       rc == 0; rc = sys.DosFindNext(dir, buf, count)) {
    ++entries;
    bytes += buf.cbFile;
  }
  sys.DosFindClose(dir);
  std::printf("%ld entries, %llu bytes\n", entries, bytes);
  return 0;
}
