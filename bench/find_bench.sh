#!/bin/sh
# Times DosFindFirst/DosFindNext over a directory of 100,000 entries against
# `ls -f` of the same directory. Usage: bench/find_bench.sh BUILD_DIR [COUNT]
set -e
build=${1:-build}
count=${2:-100000}
bench="$build/find_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target find_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-find-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/dir"
(cd "$work/dir" && seq -f 'file%06g.txt' "$count" | xargs touch)

. "$(dirname "$0")/best_time.sh"

"$bench" "$work/dir"
ls -f "$work/dir" | wc -l | sed 's/$/ entries from ls -f/'
find_us=$(best "$bench" "$work/dir")
ls_us=$(best ls -f "$work/dir")
echo "DosFindFirst/DosFindNext: $find_us us"
echo "ls -f:                    $ls_us us"
awk -v a="$find_us" -v b="$ls_us" 'BEGIN { printf "ratio: %.2f\n", a / b }'
