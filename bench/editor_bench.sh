#!/bin/sh
# Times the built-in editor loading and saving a file of 1,000,000 lines
# against `cp` of the same file, the floor for reading and writing it once;
# then the load and save of one line of 100 MB, which the load cuts into
# pieces of 256 columns in one pass.
# Usage: bench/editor_bench.sh BUILD_DIR [LINES]
set -e
build=${1:-build}
lines=${2:-1000000}
bench="$build/editor_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target editor_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-editor-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Lines like source text: a tab, words and numbers, 30 to 60 bytes.
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "\tline %d of the file,%s\n", i, substr("  some more words here", 1, i % 23) }' >"$work/big.txt"
wc -lc "$work/big.txt"

. "$(dirname "$0")/best_time.sh"

"$bench" --parts "$work" big.txt
cp_us=$(best cp "$work/big.txt" "$work/copy.txt")
load_us=$(best "$bench" --load-only "$work" big.txt)
edit_us=$(best "$bench" "$work" big.txt)
peak=$( (command -v /usr/bin/time >/dev/null && /usr/bin/time -f %M "$bench" "$work" big.txt 2>&1 >/dev/null) || echo "?")
echo "cp:                         $cp_us us"
echo "editor, load and close:     $load_us us"
echo "editor, load, edit, save:   $edit_us us (peak memory ${peak} KiB; file $(( $(wc -c <"$work/big.txt") / 1024 )) KiB)"
awk -v a="$edit_us" -v b="$cp_us" 'BEGIN { printf "ratio load+save / cp: %.2f\n", a / b }'
head -c 100000000 /dev/zero | tr '\0' 'a' >"$work/long.txt"
printf 'one line of 100 MB:         '
"$bench" --parts "$work" long.txt
