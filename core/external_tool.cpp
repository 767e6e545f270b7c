/*
 * Starts a configured command on one file, directly or through the command processor, and hands
 * back the start result.
 */
#include "core/external_tool.h"

#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/command_run.h"
#include "platform/system.h"

namespace pdk {

int RunExternalTool(Shell& sh, std::string_view command, std::string_view name) {
  int rc = kNoError;
  if (command.find('.') != std::string_view::npos) {
    rc = RunProgram(sh, {std::string(command), sh.sys.HostArgument(name)});
  } else {
    rc = RunCommand(sh, std::string(command) + " " + sh.sys.QuoteForShell(name), true);
  }
  // Done after either kind of start, since a child may change the mode.
  RestoreKeyboardMode(sh);
  return rc;
}

}  // namespace pdk
