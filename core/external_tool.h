// The user's external viewer and editor (and the editor of the
// configuration command): one rule decides whether the configured command
// starts directly or through the command processor. Called by the view and
// edit keys of the panels and by the configuration command.
#pragma once

#include <string_view>

#include "core/shell.h"

namespace pdk {

// Runs `command` (VIEWER or EDITOR as configured) on the file `name` (as
// the panel stores it, or a DOS path) and waits. A command holding "."
// names a program file: it starts directly with the file's host name as its
// one argument, exactly as stored, in the inherited environment. Any other
// command runs through the command processor with the name quoted for the
// shell (a leading "-" as "./-name"). The panels are saved and put back
// around it, the active panel re-read unless a view key led here, and the
// keyboard put back into the program's mode. Returns the start result.
int RunExternalTool(Shell& sh, std::string_view command, std::string_view name);

}  // namespace pdk
