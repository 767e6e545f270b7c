// A fresh Shell for a test: a new AppState, a headless console, a fake clock
// and a System whose only drive C: is a sandbox directory of the test's own,
// with the program home inside it.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/pty_harness.h"

namespace pdk {

class TestShell {
 public:
  explicit TestShell(int rows = 25, int cols = 80);

  // The sandbox's host path and the host paths of drive C: and the home.
  const std::string& Root() const { return sandbox_.Path(); }
  std::string DriveC() const { return Root() + "/c"; }
  std::string Home() const { return Root() + "/home"; }
  // Writes a host file below the sandbox (directories made as needed).
  void WriteFile(std::string_view relative, std::string_view bytes) const;
  // A host file's content below the sandbox; empty when missing.
  std::string ReadFile(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;

 private:
  PtySandbox sandbox_;
  SystemOptions Options() const;

 public:
  FakeClock clock;
  HeadlessConsole con;
  AppState st;
  System sys;
  Shell sh;
};

}  // namespace pdk
