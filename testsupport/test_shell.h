// A fresh Shell for a test: a new AppState, a headless console with its mouse
// open, a fake clock and a System on a sandbox of the test's own, whose only
// drive C: is the sandbox's "c" and whose program home is its "home".
#pragma once

#include <memory>
#include <string>

#include "core/shell.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/sandbox.h"

namespace pdk {

class TestShell {
 public:
  explicit TestShell(int rows = 25, int cols = 80);

  // Host paths of the sandbox, drive C: and the program home.
  const std::string& Root() const { return box.Root(); }
  std::string DriveC() const { return box.Path("c"); }
  std::string Home() const { return box.Path("home"); }

  Sandbox box;
  FakeClock clock;
  HeadlessConsole con;
  AppState st;

 private:
  std::unique_ptr<System> system_;

 public:
  System& sys;
  Shell sh;
};

}  // namespace pdk
