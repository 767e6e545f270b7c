#!/bin/sh
# Times a recursive change of permission bits through the program's
# permissions work (chmod_bench) against `chmod -R` of the same tree, in
# paired runs: the tree made afresh and `sync` run before each, the two
# tools taking turns; medians of five pairs and their ratio.
# Usage: bench/chmod_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]
set -e
build=${1:-build}
files=${2:-20000}
per=${3:-200}
bench="$build/chmod_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target chmod_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-chmod-bench.XXXXXX")
. "$(dirname "$0")/best_time.sh"
trap 'rm -rf "$work"' EXIT

make_tree() {
  small_file_tree "$work/tree" "$files" "$per"
  chmod -R u=rwX,go=rX "$work/tree"
}

run() {  # prints the wall time in microseconds of taking go-r from the tree with "$@"
  make_tree
  sync
  t0=$(now); "$@"; t1=$(now)
  left=$(find "$work/tree" -perm /044 | wc -l)
  [ "$left" -eq 0 ] || { echo "$left entries keep go+r after: $*" >&2; exit 1; }
  echo $(( (t1 - t0) / 1000 ))
}

make_tree
echo "$(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -type d | wc -l) directories"
pandek=""; chmod=""
for i in 1 2 3 4 5; do
  pandek="$pandek $(run "$bench" "$work" tree 044)"
  chmod="$chmod $(run chmod -R go-r "$work/tree")"
done
p=$(echo $pandek | tr ' ' '\n' | median)
c=$(echo $chmod | tr ' ' '\n' | median)
echo "chmod_bench runs (us):$pandek"
echo "chmod -R runs (us):   $chmod"
echo "chmod_bench median: $p us"
echo "chmod -R median:    $c us"
awk -v a="$p" -v b="$c" 'BEGIN { printf "ratio: %.2f\n", a / b }'
