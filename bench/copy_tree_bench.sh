#!/bin/sh
# Times the copy of a tree of small files by the copy engine (F5 on a
# directory) against `cp -r`, five runs each on the same tree, the target
# removed and the disks synced between runs, and prints the medians and
# their ratio.
#   bench/copy_tree_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]
set -eu
build=${1:?usage: copy_tree_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY]}
files=${2:-20000}
per=${3:-200}
bench=$(cd "$build" && pwd)/copy_tree_bench
[ -x "$bench" ] || { echo "build it first: cmake --build $build --target copy_tree_bench" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/var/tmp}/copy-tree-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
# FILES files of 100 bytes, PER_DIRECTORY to a directory, under ten groups.
i=0
while [ "$i" -lt "$files" ]; do
  d="$dir/src/g$((i / per % 10))/d$((i / per))"
  mkdir -p "$d"
  j=0
  while [ "$j" -lt "$per" ] && [ "$i" -lt "$files" ]; do
    printf '%0100d' "$i" > "$d/f$j.txt"
    i=$((i + 1))
    j=$((j + 1))
  done
done
median() { sort -n | sed -n 3p; }
run() {  # run COMMAND...: five timed runs, one time a line
  for k in 1 2 3 4 5; do
    rm -rf "$dir/dst"
    mkdir "$dir/dst"
    sync
    t0=$(date +%s.%N)
    "$@" > /dev/null
    t1=$(date +%s.%N)
    diff -r "$dir/src" "$dir/dst/src" > /dev/null || { echo "$1: wrong copy" >&2; exit 1; }
    echo "$t0 $t1" | awk '{ printf "%.3f\n", $2 - $1 }'
  done
}
# Both make dst/src: the engine puts a directory's tree below the target.
cp_times=$(run cp -r "$dir/src" "$dir/dst/")
pd_times=$(run "$bench" "$dir" src 'C:\dst')
cp_median=$(echo "$cp_times" | median)
pd_median=$(echo "$pd_times" | median)
echo "cp -r:           $(echo $cp_times) s, median $cp_median s"
echo "copy_tree_bench: $(echo $pd_times) s, median $pd_median s"
awk -v c="$cp_median" -v p="$pd_median" 'BEGIN { printf "ratio: %.2f x cp -r\n", p / c }'
