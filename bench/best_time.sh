# Sourced by the benchmark scripts: wall-clock timing, medians, and trees
# of small files.
now() { date +%s%N; }
best() {  # runs "$@" five times, prints the fastest wall time in microseconds
  b=""
  for i in 1 2 3 4 5; do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    t=$(( (t1 - t0) / 1000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}
median() {  # the median of the numbers on standard input, one a line
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
small_file_tree() {  # small_file_tree DIR FILES PER: FILES files of 100 bytes,
  # PER to a directory, in ten groups of directories below DIR (made anew)
  rm -rf "$1"
  mkdir -p "$1"
  _dirs=$(( ($2 + $3 - 1) / $3 ))
  _d=0
  while [ "$_d" -lt "$_dirs" ]; do
    _dir="$1/g$((_d % 10))/d$_d"
    mkdir -p "$_dir"
    _n=$(( $2 - _d * $3 )); [ "$_n" -gt "$3" ] && _n=$3
    head -c $(( _n * 100 )) /dev/urandom | (cd "$_dir" && split -b 100 -a 4 - f)
    _d=$((_d + 1))
  done
}
