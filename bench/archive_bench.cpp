// Lists one ZIP archive through ListArchive, as the archive panel reads it,
// and builds the panel's entries; prints the member count and total. Run by
// archive_bench.sh, which times it against `unzip -l` of the same archive.
#include <cstdio>
#include <string>

#include "archive/archive_list.h"
#include "bench/bench_shell.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: archive_bench /absolute/directory ARCHIVE\n");
    return 2;
  }
  BenchShell bench(argv[1]);
  pdk::Shell& sh = bench.sh;
  std::string name = argv[2];
  int kind = pdk::kArchiveZip;
  const pdk::ArchiveListing listing = pdk::ListArchive(sh, name, kind);
  if (name.empty()) {
    std::fprintf(stderr, "archive_bench: %s is not an archive\n", argv[2]);
    return 1;
  }
  const auto entries = pdk::ArchivePanelEntries(listing, pdk::SortMode::kName, false);
  std::printf("%zu members, %lld bytes, %zu panel entries\n", listing.members.size(),
              static_cast<long long>(listing.totalBytes), entries.size());
  return 0;
}
