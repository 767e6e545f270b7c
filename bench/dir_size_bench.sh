#!/bin/sh
# Times the directory size count (dir_size_bench, as Ctrl+X D counts) of a
# tree of 50,000 directories with a file in each leaf against `du -sb` of
# the same tree: paired runs (one of each in turn, warm cache), medians and
# their ratio; the byte counts must agree.
# Usage: bench/dir_size_bench.sh BUILD_DIR [COUNT]
set -e
build=${1:-build}
count=${2:-50000}
bench="$build/dir_size_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target dir_size_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-dir-size-bench.XXXXXX")
. "$(dirname "$0")/best_time.sh"
trap 'rm -rf "$work"' EXIT
mkdir "$work/root"
# As tree_bench.sh: 50 x 10 x 10 directories, then leaves up to COUNT, and
# a small file in each leaf directory.
(
  cd "$work/root"
  seq -f 'top%02g' 50 | xargs mkdir
  for t in top*; do seq -f "$t/mid%02g" 10 | xargs mkdir; done
  for m in top*/mid*; do seq -f "$m/low%02g" 10 | xargs mkdir; done
  made=$((50 + 500 + 5000))
  per=$(( (count - made + 5000 - 1) / 5000 ))
  [ "$per" -gt 0 ] && for l in top*/mid*/low*; do seq -f "$l/leaf%03g" "$per" | xargs mkdir; done
  for l in top*/mid*/low*; do echo "$l" > "$l/name.txt"; done
  true
)
echo "$(find "$work/root" -mindepth 1 -type d | wc -l) directories, $(find "$work/root" -type f | wc -l) files"

ours=$("$bench" "$work" root | cut -f1)
theirs=$(du -sb "$work/root" | cut -f1)
[ "$ours" = "$theirs" ] || { echo "bytes differ: dir_size_bench $ours, du -sb $theirs" >&2; exit 1; }
echo "bytes: $ours (both)"

time_us() { t0=$(now); "$@" >/dev/null; t1=$(now); echo $(( (t1 - t0) / 1000 )); }
pandek=""; du=""
for i in 1 2 3 4 5 6 7; do
  pandek="$pandek $(time_us "$bench" "$work" root)"
  du="$du $(time_us du -sb "$work/root")"
done
p=$(echo $pandek | tr ' ' '\n' | median)
d=$(echo $du | tr ' ' '\n' | median)
echo "dir_size_bench runs (us):$pandek"
echo "du -sb runs (us):        $du"
echo "dir_size_bench median: $p us"
echo "du -sb median:         $d us"
awk -v a="$p" -v b="$d" 'BEGIN { printf "ratio: %.2f\n", a / b }'
