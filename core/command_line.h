// The command line under the panels: its editing keys, the prompt row, the
// history of executed lines and its recall keys, and the reading of what a
// line asks for (a directory change, a drive change or a command). The main
// loop hands it the editing keys; EnterAction (core/command_run) executes it.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// The editable width of the command line: the prompt ("path>") and the text
// fill exactly 80 columns.
int CommandWidth(const AppState& st);

// Recomputes CommandColumn from CommandPos and the active panel's prompt.
void UpdateCommandColumn(AppState& st);

// Writes the prompt row (prompt, CommandLine, blanks to 80 columns) and
// recomputes CommandColumn.
void RedrawCommandLine(Shell& sh);

// Empties the command line (CommandPos 1) and rewrites the prompt row.
void ClearCommandLine(Shell& sh);

// Applies the editing key in KeyChar/KeyScan to CommandLine: a printable
// character (codes 32 to 165 and 225) is inserted, a full line beeps; 8
// Backspace; NUL with 0x53 Del, 0x4B Left, 0x4D Right, 0x77 Ctrl+Home, 0x75
// Ctrl+End. Other keys change nothing. Rewrites the prompt row.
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
// line's leading blanks dropped), cut to fit the row; the cursor goes behind
// it. Rewrites the prompt row.
void AppendToCommandLine(Shell& sh, std::string_view quotedName);

// Keyboard input mode back to what the program reads with (echo on, binary).
void RestoreKeyboardMode(Shell& sh);

// What an executed command line asks for.
struct CommandRequest {
  enum class Kind { kRun, kChangeDirectory, kChangeDrive };
  Kind kind = Kind::kRun;
  // kChangeDirectory: the target with its quotes removed; `fromHome` says
  // it is relative to the home directory (a leading "~" was removed, and
  // `target` is empty or starts with a separator).
  std::string target;
  bool fromHome = false;
  // kChangeDrive: the drive number (1 = A); 0 for a character that names
  // no drive.
  int drive = 0;
};

// Reads a command line: "CD target", "CD\..." and "CD.." change directory
// ("cd", "cd ~", "cd ~/x" and quoted targets as in the shell); a letter and
// ":" changes drive; everything else, "CDPLAYER" included, is a command.
CommandRequest ParseCommandLine(std::string_view text);

}  // namespace pdk
