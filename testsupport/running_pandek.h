// The real pandek on a pseudo-terminal for end-to-end tests: a sandbox
// whose drive C: holds C:\work and C:\tmp, a PANDEK.INI that starts the
// left panel in C:\work, and helpers that wait for the prompt, type command
// lines and tell whether a command runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "testsupport/pty_harness.h"
#include "testsupport/sandbox.h"

namespace pdk {

// How long an end-to-end step may take before the test fails.
inline constexpr int kPtyTimeoutMs = 5000;

struct RunningPandek {
  // `extraIni` is appended to the [STARTUP] section of the file.
  explicit RunningPandek(std::string_view extraIni = "");

  // Starts the program and waits for the prompt of C:\work.
  bool Start();
  std::string C() const { return box.Root() + "/c"; }
  std::string Work() const { return C() + "/work"; }
  // Whether C:\work holds `name`.
  bool Exists(const std::string& name) const;
  // The command-line row.
  std::string PromptRow() const;
  // Waits until the panels show the prompt `path` ">" followed by `typed`
  // only; a failure is added to the test with the screen.
  bool Prompt(std::string_view path = "C:\\work", std::string_view typed = "");
  // Waits until the screen shows `text`, or until `done` holds; a failure
  // is added to the test with the screen.
  bool Shown(std::string_view text);
  bool Until(const std::function<bool()>& done);
  // Types a command line and Enter.
  void Run(std::string_view line);
  // A lone Esc: the decoder takes it as Esc once 50 ms passed without more.
  void Esc();
  // Waits until the program has left its screen to a command that is now
  // running: the command touches `flag` (in C:\work) first.
  bool CommandRunning(const std::string& flag);
  bool Alive();

  Sandbox box;
  PtyOptions options;
  PtyHarness pty;
};

}  // namespace pdk
