#!/bin/sh
# Times find file over a tree searched in place (mapped as drive C:):
# by name against `find DIR -iname`, and by name and text against
# `grep -rl --include`. Usage:
#   bench/find_file_bench.sh BUILD_DIR [NAME_DIR [TEXT_DIR]]
# (defaults /usr and /usr/include).
set -e
build=${1:-build}
names=${2:-/usr}
texts=${3:-/usr/include}
bench="$build/find_file_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target find_file_bench)" >&2; exit 2; }

. "$(dirname "$0")/best_time.sh"

# grep ends with 1 when nothing matches.
grepl() { grep -rl --include="$1" -e "$2" "$3" || true; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# By name: a pattern with hits all over the tree, and one without any.
for pattern in '*.h' 'nosuchname.zz'; do
  echo "find file $names for $pattern: $("$bench" "$names" "$pattern")," \
    "find: $(find "$names" -iname "$pattern" | wc -l)"
  ours=$(best "$bench" "$names" "$pattern")
  theirs=$(best find "$names" -iname "$pattern")
  echo "  find file: $ours us   find -iname: $theirs us   ratio: $(ratio "$ours" "$theirs")"
done

# By name and text: a text in many files (found in the first block) and
# one in none (every file read to its end).
for text in 'extern' 'no such text in any header'; do
  echo "find file $texts for *.h containing '$text': $("$bench" "$texts" '*.h' "$text")," \
    "grep: $(grepl '*.h' "$text" "$texts" | wc -l)"
  ours=$(best "$bench" "$texts" '*.h' "$text")
  theirs=$(best grepl '*.h' "$text" "$texts")
  echo "  find file: $ours us   grep -rl: $theirs us   ratio: $(ratio "$ours" "$theirs")"
done
