/*
 * Supplies a wrapper function as text for the user's shell to define, because a child process
 * cannot change its parent's directory: the program leaves the path in a temporary file and the
 * function does the cd.
 */
#include "core/shell_init.h"

namespace pdk {

std::string ShellInitScript(std::string_view shell) {
  // "command" reaches the program itself; a plain call would recurse into the function. An empty
  // file means no cd, and the program's status is returned.
  if (shell == "bash" || shell == "zsh") {
    return R"SH(# Paneldeck: after a confirmed quit, continue in the active panel's directory.
pandek() {
  local pandek_cwd_file pandek_status pandek_dir
  pandek_cwd_file="$(mktemp "${TMPDIR:-/tmp}/pandek-cwd.XXXXXX")" || return
  PANDEK_CWD_FILE="$pandek_cwd_file" command pandek "$@"
  pandek_status=$?
  # The x keeps the name's own trailing newlines from the substitution.
  pandek_dir="$(cat -- "$pandek_cwd_file"; printf x)"
  pandek_dir="${pandek_dir%x}"
  rm -f -- "$pandek_cwd_file"
  if [ -n "$pandek_dir" ] && [ "$pandek_dir" != "$PWD" ]; then
    cd -- "$pandek_dir" || return
  fi
  return $pandek_status
}
)SH";
  }
  // Here env avoids the recursion, and --no-trim-newlines does the work of the x above.
  if (shell == "fish") {
    return R"SH(# Paneldeck: after a confirmed quit, continue in the active panel's directory.
function pandek --description 'Paneldeck file manager'
    set -l tmp /tmp
    set -q TMPDIR; and set tmp $TMPDIR
    set -l pandek_cwd_file (mktemp "$tmp/pandek-cwd.XXXXXX"); or return
    env PANDEK_CWD_FILE="$pandek_cwd_file" pandek $argv
    set -l pandek_status $status
    set -l pandek_dir (cat -- "$pandek_cwd_file" | string collect --no-trim-newlines)
    rm -f -- "$pandek_cwd_file"
    if test -n "$pandek_dir"; and test "$pandek_dir" != "$PWD"
        builtin cd -- "$pandek_dir"; or return
    end
    return $pandek_status
end
)SH";
  }
  // The match is exact, so "/bin/bash" also ends here.
  return {};
}

}  // namespace pdk
