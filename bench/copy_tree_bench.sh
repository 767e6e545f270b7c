#!/bin/sh
# Times the copy of a tree of small files by the copy engine (F5 on a
# directory) against `cp -r`, seven runs each in turn on the same tree, the
# target removed and the disks synced between runs, and prints the medians
# and the median of the pairs' ratios.
#   bench/copy_tree_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]
set -eu
build=${1:?usage: copy_tree_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]}
files=${2:-20000}
per=${3:-200}
bench=$(cd "$build" && pwd)/copy_tree_bench
[ -x "$bench" ] || { echo "build it first: cmake --build $build --target copy_tree_bench" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/var/tmp}/copy-tree-bench.XXXXXX")
. "$(dirname "$0")/best_time.sh"
trap 'rm -rf "$dir"' EXIT
small_file_tree "$dir/src" "$files" "$per"
once() {  # once COMMAND...: one timed run into a fresh dst/, its seconds
  rm -rf "$dir/dst"
  mkdir "$dir/dst"
  sync
  t0=$(date +%s.%N)
  "$@" > /dev/null
  t1=$(date +%s.%N)
  diff -r "$dir/src" "$dir/dst/src" > /dev/null || { echo "$1: wrong copy" >&2; exit 1; }
  echo "$t0 $t1" | awk '{ printf "%.3f\n", $2 - $1 }'
}
# Both make dst/src: the engine puts a directory's tree below the target.
# The two take turns, so a machine whose speed drifts slows both alike; the
# ratio is taken pair by pair.
cp_times=""
pd_times=""
ratios=""
for k in 1 2 3 4 5 6 7; do
  c=$(once cp -r "$dir/src" "$dir/dst/")
  p=$(once "$bench" "$dir" src 'C:\dst')
  cp_times="$cp_times $c"
  pd_times="$pd_times $p"
  ratios="$ratios $(awk -v c="$c" -v p="$p" 'BEGIN { printf "%.3f", p / c }')"
done
echo "cp -r:           $cp_times s, median $(echo $cp_times | tr ' ' '\n' | median) s"
echo "copy_tree_bench: $pd_times s, median $(echo $pd_times | tr ' ' '\n' | median) s"
echo "ratio, pair by pair: $ratios; median $(echo $ratios | tr ' ' '\n' | median) x cp -r"
