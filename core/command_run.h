// Executing the command line: the line Enter executes, the directory change
// that Enter, the tree and "CD" share, running a command through the
// command processor (or in a session of its own with Alt held) and the
// main loop's command-line keys. Called by the main loop, the tree, the
// history, the user menu, make directory and the archive panel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"

namespace pdk {

// Enter on the command line: a line that is not empty goes into the history,
// is executed (ExecuteCommandText) and the line is emptied; an archive panel
// leaves the line alone. Returns false when the line is empty (the entry
// under the cursor is Enter's then), else true.
bool ExecuteCommandLine(Shell& sh);

// Executes `line` (program text, not empty) as Enter executes the command
// line, without the history: a "CD" line changes the active panel's
// directory, a drive line its drive, "fg" continues the stopped command and
// anything else runs through RunCommand. Returns 0, or non-zero when a
// directory or drive change was refused (the user has been told).
int ExecuteCommandText(Shell& sh, std::string_view line);

// Changes the active panel's directory to `target` (a path, "..", or empty
// for a re-read), re-reads and redraws the panel; going up puts the cursor
// on the directory that was left, and the directory left becomes the
// panel's previousPath. A target that cannot be entered (missing, not
// searchable) is refused with a message saying why and the panel stays as
// it was; a directory entered whose names cannot be read says so. Returns
// 0 or the refused change's code.
int ChangeDirectory(Shell& sh, std::string_view target);

// ChangeDirectory to `to`, a DOS path that may name a drive, making that
// drive current first (the panel follows it there); a change that fails
// leaves the panel's own drive current.
int ChangeDriveAndDirectory(Shell& sh, const std::string& to);

// Runs `command` (program text) through the command processor and waits,
// then re-reads the active panel unless a view key led here; a command that
// cannot be started gets a message saying why. With Alt held
// (and neither `viewer` nor FromHistory set) the command is started in a
// session of its own instead and the call returns at once. Returns the
// processor's start result (0 when it ran). A command that Ctrl+Z stops
// leaves the panels back with a message; "fg" continues it.
int RunCommand(Shell& sh, std::string_view command, bool viewer);

// Starts the program args[0] with the arguments as they are (no shell)
// and waits, with the panels saved and put back as RunCommand does for the
// view keys' commands (`viewer` set: no "press any key"). A program that
// cannot be started gets a message saying why. Returns the start result.
int RunProgram(Shell& sh, const std::vector<std::string>& args);

// Runs an archiver's command text through the command processor as
// RunCommand runs a view key's command (no "press any key"); `exitCode`
// gets its status. Returns the start result.
int RunArchiverCommand(Shell& sh, std::string_view command, int& exitCode);

// Continues the command that Ctrl+Z stopped last, as RunCommand runs one;
// a message says so when none is stopped.
void ResumeCommand(Shell& sh);

// The directory a "CD" line names, in DOS form: `target` with a "~" start
// (`fromHome`) replaced by the home directory. Empty when the home directory
// lies on no drive.
std::string CdTargetPath(Shell& sh, std::string_view target, bool fromHome);

// Puts the active panel's cursor on the entry named `name`: the exact name
// first, so that of "src" and "SRC" the one meant is found, else the first
// that matches without regard to case; an entry below the first page is
// scrolled to the last file row. Nothing changes when no entry matches.
void PutCursorOn(AppState& st, std::string_view name);

// Main-loop rows. Each takes the key from KeyChar/KeyScan.
// Ctrl+Enter: the quoted name of the cursor's entry onto the command line.
void CommandCtrlEnterKey(Shell& sh);
// Ctrl+E and Ctrl+Up: history recall.
void CommandHistoryKey(Shell& sh);
// The editing keys of the command line: the condition of their row and the
// action, which hands extended keys over as NUL and their scan code.
bool CommandEditKeyApplies(Shell& sh);
void CommandEditKey(Shell& sh);

}  // namespace pdk
