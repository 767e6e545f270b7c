#!/bin/sh
# Times the copy of a tree of small files by the copy engine with its
# totals counted first (as F5 does) against the same copy without the
# count, seven pairs in turn on the same tree, the target removed and the
# disks synced between runs; prints the medians and the median of the
# pairs' ratios (the target is at most 1.1).
#   bench/count_first_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]
set -eu
build=${1:?usage: count_first_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]}
files=${2:-20000}
per=${3:-200}
bench=$(cd "$build" && pwd)/copy_tree_bench
[ -x "$bench" ] || { echo "build it first: cmake --build $build --target copy_tree_bench" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/var/tmp}/count-first-bench.XXXXXX")
. "$(dirname "$0")/best_time.sh"
trap 'rm -rf "$dir"' EXIT
small_file_tree "$dir/src" "$files" "$per"
once() {  # once [nocount]: one timed run into a fresh dst/, its seconds
  rm -rf "$dir/dst"
  mkdir "$dir/dst"
  sync
  t0=$(date +%s.%N)
  "$bench" "$dir" src 'C:\dst' "$@" > /dev/null
  t1=$(date +%s.%N)
  diff -r "$dir/src" "$dir/dst/src" > /dev/null || { echo "wrong copy" >&2; exit 1; }
  echo "$t0 $t1" | awk '{ printf "%.3f\n", $2 - $1 }'
}
# The two take turns, so a machine whose speed drifts slows both alike; the
# ratio is taken pair by pair.
plain_times=""
count_times=""
ratios=""
for k in 1 2 3 4 5 6 7; do
  p=$(once nocount)
  c=$(once)
  plain_times="$plain_times $p"
  count_times="$count_times $c"
  ratios="$ratios $(awk -v c="$c" -v p="$p" 'BEGIN { printf "%.3f", c / p }')"
done
echo "without the count: $plain_times s, median $(echo $plain_times | tr ' ' '\n' | median) s"
echo "counted first:     $count_times s, median $(echo $count_times | tr ' ' '\n' | median) s"
echo "ratio, pair by pair: $ratios; median $(echo $ratios | tr ' ' '\n' | median) x"
