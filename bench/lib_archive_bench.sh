#!/bin/sh
# Paired runs on a .tar.gz of COUNT members (100 directories of COUNT/100
# small files): listing it into the member tree against `tar -tzf` and
# `bsdtar -tf`, extracting it all against `tar -xzf`, each pair in
# alternating order, medians of PAIRS pairs; then entering a directory of
# the listed archive, and the top of an archive of COUNT members in one
# directory.
# Usage: bench/lib_archive_bench.sh BUILD_DIR [COUNT] [PAIRS]
set -e
build=${1:-build}
count=${2:-100000}
pairs=${3:-7}
bench="$build/lib_archive_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target lib_archive_bench)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdk-libarchive-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
per=$((count / 100))
mkdir -p "$work/src" "$work/flat"
(cd "$work/src" && for d in $(seq -f 'd%03g' 0 99); do
  mkdir "$d" && (cd "$d" && seq -f "member%06g.txt" "$per" | xargs -n 1000 sh -c 'for f; do echo "$f" > "$f"; done' _)
done)
tar -czf "$work/big.tar.gz" -C "$work/src" .
(cd "$work/flat" && seq -f 'f%06g' "$count" | xargs touch)
tar -czf "$work/flat.tar.gz" -C "$work/flat" .
rm -rf "$work/src" "$work/flat"

now() { date +%s%N; }
# Microseconds of one run of "$@".
once() { t0=$(now); "$@" >/dev/null; t1=$(now); echo $(( (t1 - t0) / 1000 )); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# pair NAME OURS-COMMAND -- THEIRS-COMMAND, each run with clean=$clean first
pair() {
  label=$1; ours=$2; theirs=$3
  o=""; t=""
  i=0
  while [ "$i" -lt "$pairs" ]; do
    if [ $((i % 2)) -eq 0 ]; then
      eval "$clean"; a=$(once sh -c "$ours"); eval "$clean"; b=$(once sh -c "$theirs")
    else
      eval "$clean"; b=$(once sh -c "$theirs"); eval "$clean"; a=$(once sh -c "$ours")
    fi
    o="$o $a"; t="$t $b"; i=$((i + 1))
  done
  om=$(echo $o | tr ' ' '\n' | median); tm=$(echo $t | tr ' ' '\n' | median)
  awk -v l="$label" -v a="$om" -v b="$tm" 'BEGIN { printf "%-28s ours %8d us, theirs %8d us, ratio %.2f\n", l, a, b, a / b }'
}

"$bench" list "$work" big.tar.gz
clean=":"
pair "list vs tar -tzf" "$bench list $work big.tar.gz" "tar -tzf $work/big.tar.gz"
pair "list vs bsdtar -tf" "$bench list $work big.tar.gz" "bsdtar -tf $work/big.tar.gz"
mkdir -p "$work/out"
clean="rm -rf $work/out && mkdir $work/out"
pair "extract vs tar -xzf" "$bench extract $work big.tar.gz out" "tar -xzf $work/big.tar.gz -C $work/out"
"$bench" enter "$work" big.tar.gz d050
"$bench" enter "$work" flat.tar.gz ""
