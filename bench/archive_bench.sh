#!/bin/sh
# Times the listing of a ZIP archive of 100,000 members (ListArchive and the
# panel's entries) against `unzip -l` of the same archive.
# Usage: bench/archive_bench.sh BUILD_DIR [COUNT]
set -e
build=${1:-build}
count=${2:-100000}
bench="$build/archive_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target archive_bench)" >&2; exit 2; }
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "needs zip and unzip" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-archive-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/dir"
(cd "$work/dir" && seq -f 'member%06g.txt' "$count" | xargs touch)
# Names from a list on standard input, stored (nothing to compress).
(cd "$work/dir" && ls -f | grep -v '^\.' | zip -q -0 -@ ../big.zip)

. "$(dirname "$0")/best_time.sh"

"$bench" "$work" big.zip
unzip -l "$work/big.zip" | tail -1 | sed 's/$/ (unzip -l)/'
ours=$(best "$bench" "$work" big.zip)
theirs=$(best unzip -l "$work/big.zip")
echo "ListArchive: $ours us"
echo "unzip -l:    $theirs us"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio: %.2f\n", a / b }'
