// The command line under the panels: its editing keys, the prompt row, the
// history of executed lines and its recall keys, and the reading of what a
// line asks for (a directory change, a drive change or a command). The main
// loop hands it the editing keys; ExecuteCommandLine (core/command_run) executes it.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"
#include "lib/display_text.h"

namespace pdk {

// The most a command line holds, in host bytes: the longest single
// argument the host passes to a program (its MAX_ARG_STRLEN less the NUL),
// which is what the command processor gets the line as.
inline constexpr size_t kCommandLineHostBytes = 131071;

// How the command line's text is shown, which its cursor steps and
// columns follow.
inline constexpr DisplayMode kCommandLineDisplay = DisplayMode::kUnicode;

// The visible width of the command line: the prompt ("path>") and the text
// window fill the row, `ScreenCols` columns. The line itself may be longer;
// it scrolls sideways within the window.
int CommandWidth(const AppState& st);

// True when `text` fits on the command line (kCommandLineHostBytes in host
// form).
bool FitsCommandLine(std::string_view text);

// Keeps CommandPos within the line and on a character boundary, scrolls
// the window (CommandScroll, the line's offset at the window's first cell,
// moved by cells) so that the cursor is visible, and recomputes
// CommandColumn from the cells before the cursor.
void UpdateCommandColumn(AppState& st);

// Writes the prompt row (prompt, the visible part of CommandLine, blanks to
// the last column) and recomputes CommandColumn.
void RedrawCommandLine(Shell& sh);

// Empties the command line (CommandPos 1) and rewrites the prompt row.
void ClearCommandLine(Shell& sh);

// Applies the editing key in KeyChar/KeyScan to CommandLine: a character
// (every CP437 code from 32, the escape mark 0x7F included) is inserted at
// the cursor; a pasted one brings the whole rest of its paste with it. Text
// that does not fit is refused whole with a beep. Backspace (character 8);
// NUL with Del, Left, Right, Ctrl+Home and Ctrl+End. Other keys change
// nothing. Rewrites the prompt row.
void EditCommandLine(Shell& sh);

// True when KeyChar/KeyScan is a key EditCommandLine acts on (the extended
// keys also with 0xE0, as the grey keys come).
bool IsCommandLineEditKey(uint8_t keyChar, int keyScan);

// Adds `text` as the newest History entry unless FromHistory is set; the
// oldest falls off a full list.
void AddToHistory(AppState& st, std::string_view text);

// Ctrl+E (`prefixSearch` false): the next History entry replaces the line.
// Ctrl+Up (`prefixSearch` true): the next entry that starts with the text
// before CommandPos replaces it, the cursor staying where it was. Does
// nothing without History. Rewrites the prompt row.
void RecallHistory(Shell& sh, bool prefixSearch);

// Ctrl+Enter: appends `quotedName` and a blank to the command line (the
// line's leading blanks dropped); the cursor goes behind it. A name that
// does not fit is refused with a beep and the line stays as it was.
// Rewrites the prompt row.
void AppendToCommandLine(Shell& sh, std::string_view quotedName);

// Keyboard input mode back to what the program reads with (echo on, binary).
void RestoreKeyboardMode(Shell& sh);

// What an executed command line asks for.
struct CommandRequest {
  // kNoChange: a "cd" whose argument is a command's output ("cd $(...)"),
  // which the panel does not follow; `target` holds the argument.
  enum class Kind { kRun, kChangeDirectory, kChangeDrive, kNoChange };
  Kind kind = Kind::kRun;
  // kChangeDirectory: the target with its quotes removed; `fromHome` says
  // it is relative to the home directory (a leading "~" was removed, and
  // `target` is empty or starts with a separator). With `expand` the
  // target is the argument exactly as typed, for the shell to expand
  // (variables, "~user"); with `previous` ("cd -") it is empty.
  std::string target;
  bool fromHome = false;
  bool expand = false;
  bool previous = false;
  // kChangeDrive: the drive number (1 = A); 0 for a character that names
  // no drive.
  int drive = 0;
};

// Reads a command line: "CD target", "CD\..." and "CD.." change directory
// ("cd", "cd ~", "cd ~/x", "cd -" and quoted targets as in the shell); a
// letter and ":" changes drive; everything else, "CDPLAYER" included, is a
// command, and so is a "cd" line that holds shell operators ("cd x && make",
// "cd x; ls", a pipe, a redirection, a subshell); a "cd" of a command
// substitution alone is kNoChange.
CommandRequest ParseCommandLine(std::string_view text);

}  // namespace pdk
