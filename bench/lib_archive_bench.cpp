// The archive panel's work on an archive read through libarchive, without
// the screen: `list` reads the archive once into the member tree and builds
// the top directory's entries; `extract` also writes every member below
// TARGET as F5 of the whole archive does; `enter` lists once, then times
// going into DIR inside the archive (the best of 20, in microseconds).
// Run by lib_archive_bench.sh against tar and bsdtar.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive_tree.h"
#include "bench/bench_shell.h"
#include "platform/lib_archive.h"

int main(int argc, char** argv) {
  if (argc < 4 || argv[2][0] != '/') {
    std::fprintf(
        stderr, "usage: lib_archive_bench list|extract|enter /absolute/dir ARCHIVE [TARGET|DIR]\n");
    return 2;
  }
  const std::string mode = argv[1];
  BenchShell bench(argv[2]);
  pdk::Shell& sh = bench.sh;
  pdk::LibArchiveListing read;
  if (const int rc = pdk::ListLibArchive(sh.sys, argv[3], "", read); rc != 0) {
    std::fprintf(stderr, "lib_archive_bench: %s: %d\n", argv[3], rc);
    return 1;
  }
  // The tree stays until the process ends, as it stays while the panel
  // shows the archive: freeing it is no part of opening the archive.
  const auto& tree = *new std::shared_ptr<pdk::ArchiveTree>(pdk::BuildArchiveTree(std::move(read)));
  std::vector<std::pair<std::string, std::string>> stored;
  int64_t total = 0;
  const auto top = pdk::TreeDirectoryEntries(*tree, "", pdk::SortMode::kName, false, stored, total);
  if (mode == "list") {
    std::printf("%zu members, %zu at the top\n", tree->listing.members.size(), top.size());
    return 0;
  }
  if (mode == "enter" && argc == 5) {
    int64_t best = -1;
    size_t shown = 0;
    for (int i = 0; i < 20; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      const auto entries =
          pdk::TreeDirectoryEntries(*tree, argv[4], pdk::SortMode::kName, false, stored, total);
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
      shown = entries.size();
      if (best < 0 || us < best) best = us;
    }
    std::printf("%lld us to enter %s (%zu entries)\n", static_cast<long long>(best), argv[4],
                shown);
    return 0;
  }
  if (mode == "extract" && argc == 5) {
    std::vector<int> all;
    for (int at : tree->children.at("")) {
      pdk::MembersBelow(*tree, tree->Key(at), all);
    }
    std::vector<pdk::LibExtractItem> items;
    std::vector<std::string> refused;
    pdk::PlanTreeExtraction(*tree, all, 0, items, refused);
    pdk::LibExtractHooks hooks;
    const int rc = pdk::ExtractLibArchive(sh.sys, argv[3], argv[4], items, hooks);
    if (rc != 0 || !refused.empty()) {
      std::fprintf(stderr, "lib_archive_bench: extraction %d, %zu refused\n", rc, refused.size());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "lib_archive_bench: unknown mode %s\n", mode.c_str());
  return 2;
}
