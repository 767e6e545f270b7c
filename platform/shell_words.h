// What the shell makes of one word the user typed: whether it holds shell
// syntax beyond a word (operators, redirections, subshells, command
// substitution) or expansions (parameters), and the expansion itself, run
// by the shell with nothing but printf. Used by the command line's "cd".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// How the shell reads `text` (program text). A backslash outside quotes
// escapes the character after it, as in the shell.
struct ShellReading {
  // A control operator, redirection, subshell or command substitution
  // outside single quotes: the text is a command, not a word.
  bool operators = false;
  // Of those, a command substitution ("$(" or a backquote), and anything
  // else (`control`).
  bool substitution = false;
  bool control = false;
  // A parameter expansion ("$" outside single quotes).
  bool expands = false;
};
ShellReading ReadShellText(std::string_view text);

// Has /bin/sh expand `hostText` (host bytes, as typed) with `printf '%s\0'`
// in the directory `cwdFd`: its own session, no terminal, nothing on
// standard input, its errors discarded. `words` gets the resulting words.
// Refuses (87) text for which ReadShellText finds operators, so the shell
// never runs anything but printf. 0, or the code of the failure; a shell
// that reports an error (an unfinished quote) gives 87 too.
int ExpandShellWords(int cwdFd, std::string_view hostText, std::vector<std::string>& words);

}  // namespace pdk
