# Sourced by the benchmark scripts: wall-clock timing of a command.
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
