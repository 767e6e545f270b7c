#!/bin/sh
# Times a copy of one large file by the copy engine (copy_bench) against
# `cp`, five runs each, the target removed and the disks synced between
# runs (source warm in the cache), and prints the medians and the ratio of
# the throughputs.
#   bench/copy_bench.sh BUILD_DIR [SIZE_MIB] [DIR]
set -eu
build=${1:?usage: copy_bench.sh BUILD_DIR [SIZE_MIB] [DIR]}
mib=${2:-1024}
dir=${3:-$(mktemp -d "${TMPDIR:-/var/tmp}/copy-bench.XXXXXX")}
bench=$(cd "$build" && pwd)/copy_bench
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
head -c "$((mib * 1048576))" /dev/urandom > "$dir/source.bin"
cat "$dir/source.bin" > /dev/null

now() { date +%s.%N; }
median() { sort -n | sed -n 3p; }

run() {  # run NAME COMMAND...: five timed runs, one time a line
  name=$1
  shift
  for i in 1 2 3 4 5; do
    rm -f "$dir/target.bin"
    sync
    t0=$(now)
    "$@" > /dev/null
    t1=$(now)
    cmp -s "$dir/source.bin" "$dir/target.bin" || { echo "$name: wrong copy" >&2; exit 1; }
    echo "$t0 $t1" | awk '{ printf "%.3f\n", $2 - $1 }'
  done
}

cp_times=$(run cp cp "$dir/source.bin" "$dir/target.bin")
pd_times=$(run copy_bench "$bench" "$dir" 'C:\source.bin' 'C:\target.bin')
cp_median=$(echo "$cp_times" | median)
pd_median=$(echo "$pd_times" | median)
echo "cp:         $(echo $cp_times) s, median $cp_median s"
echo "copy_bench: $(echo $pd_times) s, median $pd_median s"
awk -v c="$cp_median" -v p="$pd_median" -v m="$mib" 'BEGIN {
  printf "throughput: cp %.0f MiB/s, copy engine %.0f MiB/s, ratio %.2f x cp\n", m / c, m / p, c / p
}'
