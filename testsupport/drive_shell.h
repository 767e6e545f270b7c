// A Shell for tests of drive and directory changes: a sandbox with the drives
// a test maps (some of them roots that do not exist), a headless console, a
// fake clock and the left panel open as the active file list.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "core/shell.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/sandbox.h"

namespace pdk {

class DriveShell {
 public:
  // Maps `drives` (Sandbox::MakeSystem's form) after creating the sandbox
  // directories `dirs`, and starts in `start`.
  explicit DriveShell(std::string_view drives = "C=c",
                      std::initializer_list<std::string_view> dirs = {"c"},
                      std::string_view start = "c", int rows = 25);

  // Reads the current directory into the left panel, the right panel showing
  // the information page, and draws both.
  void OpenPanels();
  // The active panel's entry names in display order.
  std::vector<std::string> Names() const;

  Sandbox box;
  FakeClock clock;
  HeadlessConsole con;
  AppState st;
  std::unique_ptr<System> sys;
  Shell sh;
};

}  // namespace pdk
