// Searches one file as the viewer's F7 does (FindInFile over the System,
// the same blocks and matching) and prints whether and where it found the
// text. Run by search_bench.sh, which times it against grep on the same file.
// Usage: search_bench DIR FILE plain|regex TEXT
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_system.h"
#include "lib/text_search.h"
#include "viewedit/viewer.h"

int main(int argc, char** argv) {
  if (argc != 5 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: search_bench /absolute/dir file plain|regex text\n");
    return 2;
  }
  const auto system = BenchSystem(argv[1]);
  pdk::SearchOptions options;
  options.text = argv[4];
  options.kind =
      std::strcmp(argv[3], "regex") == 0 ? pdk::SearchKind::kRegex : pdk::SearchKind::kPlain;
  options.matchCase = true;
  options.utf8 = true;
  pdk::TextSearcher searcher;
  std::string error;
  if (!searcher.Prepare(options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  pdk::SearchHit hit;
  uint64_t size = 0;
  int rc = 0;
  const int result = pdk::FindInFile(*system, argv[2], searcher, 0, false, nullptr, hit, size, rc);
  if (result == pdk::kSearchFound) {
    std::printf("found at %llu\n", static_cast<unsigned long long>(hit.offset));
  } else {
    std::printf("not found in %llu bytes (%d)\n", static_cast<unsigned long long>(size), result);
  }
  return result == pdk::kSearchReadFailed ? 1 : 0;
}
