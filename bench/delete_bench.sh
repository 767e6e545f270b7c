#!/bin/sh
# Times the deletion of a tree of small files through the program's tree
# walk (delete_bench) against `rm -rf` of the same tree: medians of five
# runs, the tree made afresh and `sync` run before each.
# Usage: bench/delete_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]
set -e
build=${1:-build}
files=${2:-20000}
per=${3:-200}
bench="$build/delete_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target delete_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-delete-bench.XXXXXX")
. "$(dirname "$0")/best_time.sh"
trap 'rm -rf "$work"' EXIT

make_tree() { small_file_tree "$work/tree" "$files" "$per"; }

run() {  # prints the wall time in microseconds of deleting the tree with "$@"
  make_tree
  sync
  t0=$(now); "$@"; t1=$(now)
  [ ! -e "$work/tree" ] || { echo "the tree is still there after: $*" >&2; exit 1; }
  echo $(( (t1 - t0) / 1000 ))
}

make_tree
echo "$(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -type d | wc -l) directories"
rm -rf "$work/tree"
pandek=""; rm=""
for i in 1 2 3 4 5; do
  pandek="$pandek $(run "$bench" "$work" tree)"
  rm="$rm $(run rm -rf "$work/tree")"
done
p=$(echo $pandek | tr ' ' '\n' | median)
r=$(echo $rm | tr ' ' '\n' | median)
echo "delete_bench runs (us):$pandek"
echo "rm -rf runs (us):      $rm"
echo "delete_bench median: $p us"
echo "rm -rf median:       $r us"
awk -v a="$p" -v b="$r" 'BEGIN { printf "ratio: %.2f\n", a / b }'
