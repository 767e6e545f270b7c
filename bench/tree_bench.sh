#!/bin/sh
# Times the directory tree's scan of a tree of 50,000 directories against
# `find -type d` of the same tree. Usage: bench/tree_bench.sh BUILD_DIR [COUNT]
set -e
build=${1:-build}
count=${2:-50000}
bench="$build/tree_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target tree_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-tree-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/root"
# 50 top-level directories of 10 each of 10 each, then leaves up to COUNT:
# a tree of several levels, as a drive has, not one flat directory.
(
  cd "$work/root"
  seq -f 'top%02g' 50 | xargs mkdir
  for t in top*; do seq -f "$t/mid%02g" 10 | xargs mkdir; done
  for m in top*/mid*; do seq -f "$m/low%02g" 10 | xargs mkdir; done
  made=$((50 + 500 + 5000))
  per=$(( (count - made + 5000 - 1) / 5000 ))
  [ "$per" -gt 0 ] && for l in top*/mid*/low*; do seq -f "$l/leaf%03g" "$per" | xargs mkdir; done
  true
)
echo "$(find "$work/root" -mindepth 1 -type d | wc -l) directories from find"

. "$(dirname "$0")/best_time.sh"

"$bench" "$work/root" --hidden
scan_all=$(best "$bench" "$work/root" --hidden)
scan_plain=$(best "$bench" "$work/root")
find_us=$(best find "$work/root" -type d)
echo "tree scan, hidden shown:      $scan_all us"
echo "tree scan, hidden left out:   $scan_plain us"
echo "find -type d:                 $find_us us"
awk -v a="$scan_all" -v c="$scan_plain" -v b="$find_us" \
  'BEGIN { printf "ratio (hidden shown): %.2f\nratio (hidden left out): %.2f\n", a / b, c / b }'
