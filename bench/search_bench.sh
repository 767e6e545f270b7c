#!/bin/sh
# Times the viewer's search of a text absent from a file of 1 GiB against
# `grep -c`, and of a regular expression against `grep -cE`, the file read
# from the page cache in both. Usage: bench/search_bench.sh BUILD_DIR [MIB]
set -e
build=${1:-build}
mib=${2:-1024}
bench="$build/search_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target search_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-search-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Lines of log-like text, each different enough that no shortcut applies.
seq -f 'line %09g of the log, status ok, nothing to report here at all' 1 200000 >"$work/block"
: >"$work/big.log"
while [ "$(stat -c %s "$work/big.log")" -lt $((mib * 1048576)) ]; do cat "$work/block" >>"$work/big.log"; done
cat "$work/big.log" >/dev/null

. "$(dirname "$0")/best_time.sh"
# grep's status is 1 when it counts no line; the count is what is timed.
grep_count() { grep "$@" || true; }

plain="absent-needle"
regex="status (failed|error) [0-9]+"
"$bench" "$work" big.log plain "$plain"
"$bench" "$work" big.log regex "$regex"
s_us=$(best "$bench" "$work" big.log plain "$plain")
g_us=$(best grep_count -c "$plain" "$work/big.log")
r_us=$(best "$bench" "$work" big.log regex "$regex")
e_us=$(best grep_count -cE "$regex" "$work/big.log")
echo "file: $(stat -c %s "$work/big.log") bytes"
echo "viewer search, plain: $s_us us   grep -c:  $g_us us"
awk -v a="$s_us" -v b="$g_us" 'BEGIN { printf "plain ratio: %.2f\n", a / b }'
echo "viewer search, regex: $r_us us   grep -cE: $e_us us"
awk -v a="$r_us" -v b="$e_us" 'BEGIN { printf "regex ratio: %.2f\n", a / b }'
