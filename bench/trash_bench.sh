#!/bin/sh
# Times moving a tree of small files to the trash (trash_bench, the code
# F8 runs with TRASH Y) against `gio trash` of the same tree: paired runs,
# a fresh tree for each, medians and their ratio. The home trash is a
# directory of the run's own (XDG_DATA_HOME), on the tree's file system.
# Usage: bench/trash_bench.sh BUILD_DIR [FILES] [PER_DIRECTORY] [RUNS]
set -e
build=${1:-build}
files=${2:-20000}
per=${3:-200}
runs=${4:-7}
bench="$build/trash_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target trash_bench)" >&2; exit 2; }
command -v gio >/dev/null || { echo "gio (libglib2.0-bin) is needed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-trash-bench.XXXXXX")
. "$(dirname "$0")/best_time.sh"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

make_tree() { small_file_tree "$work/tree" "$files" "$per"; }

run() {  # prints the wall time in microseconds of trashing the tree with "$@"
  make_tree
  sync
  t0=$(now); "$@" 2>/dev/null; t1=$(now)
  [ ! -e "$work/tree" ] || { echo "the tree is still there after: $*" >&2; exit 1; }
  rm -rf "$XDG_DATA_HOME/Trash"
  echo $(( (t1 - t0) / 1000 ))
}

make_tree
echo "$(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -type d | wc -l) directories"
rm -rf "$work/tree"
mkdir -p "$XDG_DATA_HOME"
pandek=""; gio=""
i=0
while [ "$i" -lt "$runs" ]; do
  pandek="$pandek $(run "$bench" "$work" tree)"
  gio="$gio $(run gio trash "$work/tree")"
  i=$((i + 1))
done
p=$(echo $pandek | tr ' ' '\n' | median)
g=$(echo $gio | tr ' ' '\n' | median)
echo "trash_bench runs (us):$pandek"
echo "gio trash runs (us):  $gio"
echo "trash_bench median: $p us"
echo "gio trash median:   $g us"
awk -v a="$p" -v b="$g" 'BEGIN { printf "ratio: %.2f\n", a / b }'
