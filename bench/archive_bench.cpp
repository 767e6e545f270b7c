// Lists one ZIP archive through ListArchive, as the archive panel reads it,
// and builds the panel's entries; prints the member count and total. Run by
// archive_bench.sh, which times it against `unzip -l` of the same archive.
#include <cstdio>
#include <string>

#include "archive/archive_list.h"
#include "bench/bench_system.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: archive_bench /absolute/directory ARCHIVE\n");
    return 2;
  }
  const std::unique_ptr<pdk::System> system = BenchSystem(argv[1]);
  pdk::System& sys = *system;
  pdk::FakeClock clock;
  pdk::HeadlessConsole con(clock);
  pdk::AppState st;
  pdk::SystemRandom random;
  pdk::Shell sh{st, con, sys, clock, random};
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
