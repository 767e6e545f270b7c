// The end-to-end harness: runs the real `pandek` (or a shell that starts it)
// on a pseudo-terminal inside a sandbox, feeds it bytes and resizes, and reads
// its screen through a real terminal emulator. It answers the terminal
// queries the program sends.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/sandbox.h"
#include "testsupport/vterm_screen.h"

namespace pdk {

struct PtyOptions {
  std::string program;            // absolute path; empty: build/pandek
  std::vector<std::string> args;  // after the program name
  // The child's whole environment besides TERM, LANG, PATH and HOME. Must
  // hold PANDEK_DRIVES and PANDEK_HOME, all inside `sandbox`. An entry named
  // TERM, LANG or PATH replaces the default; HOME is always the sandbox.
  std::vector<std::pair<std::string, std::string>> env;
  std::string sandbox;
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  bool kitty = false;  // answer the keyboard probe as a kitty terminal
};

// The options for running in `sandbox` with its own home and one drive.
PtyOptions SandboxedOptions(const Sandbox& sandbox);

class PtyHarness {
 public:
  PtyHarness() = default;
  ~PtyHarness();
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // Starts the program (build/pandek unless `options.program` names
  // another) in the sandbox. Refuses (false, `error`) unless PANDEK_DRIVES
  // and PANDEK_HOME lie inside the sandbox and the sandbox inside the
  // temporary directory.
  bool Start(const PtyOptions& options, std::string& error);

  // Sends bytes as typed (or pasted) on the terminal.
  void Write(std::string_view bytes);
  // Changes the terminal's size; the child gets SIGWINCH.
  void Resize(int rows, int cols);
  // Reads what the program wrote for up to `ms` milliseconds.
  void Pump(int ms);
  // Reads output until `done` holds or `timeoutMs` passed.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
  // Waits until the screen shows `cp437Text` somewhere.
  bool WaitForText(std::string_view cp437Text, int timeoutMs);

  const VtermScreen& Screen() const { return *screen_; }
  // Every byte the program wrote, in order.
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

  // True while the terminal's modes make Ctrl+C and Ctrl+\ signals (the
  // cooked modes a command runs with), false while the program has it raw.
  bool SignalKeysOn() const;

  // Sends a signal to the program.
  void Signal(int sig);
  // Waits for the program to end (reading its output meanwhile).
  bool WaitExit(int timeoutMs);
  bool Exited() const { return exited_; }
  // The wait status once Exited(): WIFEXITED and WIFSIGNALED apply.
  int WaitStatus() const { return status_; }

 private:
  void AnswerQueries();
  bool CheckExit();

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool kitty_ = false;
  std::string output_;
  size_t answered_ = 0;
  std::unique_ptr<VtermScreen> screen_;
};

}  // namespace pdk
