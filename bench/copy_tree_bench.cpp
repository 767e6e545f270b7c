// Copies one directory tree with the copy engine, as F5 does on a directory
// under the cursor (progress window and bar on a headless console), and
// says whether it went through. Run by copy_tree_bench.sh, which times it
// against `cp -r` of the same tree, and by count_first_bench.sh, which
// times the copy with its totals counted first (as F5 does) against the
// copy without (a last argument "nocount").
#include <cstdio>
#include <exception>
#include <string>

#include "bench/bench_shell.h"
#include "core/directory_scan.h"
#include "fileops/copy_dialog.h"
#include "fileops/file_prompts.h"

int main(int argc, char** argv) {
  const bool count = !(argc == 5 && std::string(argv[4]) == "nocount");
  if ((argc != 4 && argc != 5) || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: copy_tree_bench /absolute/parent NAME TARGET [nocount]\n");
    return 2;
  }
  BenchShell bench(argv[1]);
  pdk::Shell& sh = bench.sh;
  pdk::PanelState& p = bench.st.Active();
  p.drive = 3;
  p.path = "C:\\";
  pdk::ScanDirectory(sh, "*.*");
  for (int i = 1; i <= p.entryCount(); ++i) {
    if (p.Entry(i).fileName == argv[2]) p.cursor = i;
  }
  if (p.CursorEntry().fileName != argv[2]) {
    std::fprintf(stderr, "copy_tree_bench: no %s in %s\n", argv[2], argv[1]);
    return 2;
  }
  int rc = 0;
  try {
    // No cancel poll: the bench's console has no keys to give, and would
    // take the polls for a routine waiting on input that never comes.
    rc = pdk::ExecuteCopyMove(sh, pdk::CopyMode::kCopy, argv[3],
                              pdk::ScreenHooksWithoutCancel(sh, pdk::CopyMode::kCopy), count);
  } catch (const std::exception& e) {
    // A window waited for an answer: something could not be copied.
    std::fprintf(stderr, "copy_tree_bench: stopped at a message: %s\n%s", e.what(),
                 bench.con.Dump().c_str());
    return 1;
  }
  if (rc != 0) std::fprintf(stderr, "copy_tree_bench: result %d\n", rc);
  return rc == 0 ? 0 : 1;
}
