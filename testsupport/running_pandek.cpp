/*
 * Prepares a sandbox and an initialisation file, then drives the program through the
 * pseudo-terminal harness. The constructor only writes files; a test may still change `options`
 * before Start launches the program and waits for its first prompt. The waiting helpers poll the
 * emulated screen or the sandbox for up to kPtyTimeoutMs, and on failure add a test failure with a
 * screen dump and return false, so the caller decides whether to go on.
 */
#include "testsupport/running_pandek.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"

namespace pdk {

// `options` takes its paths from `box`, which is declared before it and so is built first.
RunningPandek::RunningPandek(std::string_view extraIni) : options(SandboxedOptions(box)) {
  std::filesystem::create_directories(C() + "/tmp");
  std::filesystem::create_directories(Work());
  WriteHostFile(box.Root() + "/home/PANDEK.INI",
                "[EXTERNAL]\nTEMPPATH C:\\tmp\n[COLORS]\nSTROFG 0\nSTROBG 3\nMAINFG 11\n"
                "MAINBG 1\nSCBAFG 0\nSCBABG 3\n[STARTUP]\nLWPATH C:\\work\n" +
                    std::string(extraIni));
}

bool RunningPandek::Start() {
  std::string error;
  if (!pty.Start(options, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return Prompt();
}

bool RunningPandek::Exists(const std::string& name) const {
  return std::filesystem::exists(Work() + "/" + name);
}

std::string RunningPandek::PromptRow() const {
  return pty.Screen().Text(pty.Screen().Rows() - 2, 0, 80);
}

// The row must begin with the prompt and hold only blanks after it, so leftover typed text makes
// the wait go on. With `typed` "dir" the row must read C:\work>dir.
bool RunningPandek::Prompt(std::string_view path, std::string_view typed) {
  const std::string want = std::string(path) + ">" + std::string(typed);
  const bool ok = pty.WaitUntil(
      [&] {
        const std::string row = PromptRow();
        return pty.Screen().AltScreen() && row.compare(0, want.size(), want) == 0 &&
               row.find_first_not_of(' ', want.size()) == std::string::npos;
      },
      kPtyTimeoutMs);
  if (!ok) ADD_FAILURE() << "prompt " << want << " not shown:\n" << pty.Screen().Dump();
  return ok;
}

bool RunningPandek::Shown(std::string_view text) {
  const bool ok = pty.WaitForText(text, kPtyTimeoutMs);
  if (!ok) ADD_FAILURE() << text << " not shown:\n" << pty.Screen().Dump();
  return ok;
}

bool RunningPandek::Until(const std::function<bool()>& done) {
  const bool ok = pty.WaitUntil(done, kPtyTimeoutMs);
  if (!ok) ADD_FAILURE() << "not done:\n" << pty.Screen().Dump();
  return ok;
}

void RunningPandek::Run(std::string_view line) {
  pty.Write(line);
  pty.Write(kPtyEnter);
}

void RunningPandek::Esc() {
  pty.Write(kPtyEsc);
  // Longer than the decoder's 50 ms, so a key sent next is not joined to the Esc as an Alt
  // combination.
  pty.Pump(120);
}

// `flag` must be a name not yet used in the test; a file left by an earlier command would meet the
// first condition at once.
bool RunningPandek::CommandRunning(const std::string& flag) {
  const bool ok =
      pty.WaitUntil([&] { return Exists(flag) && !pty.Screen().AltScreen(); }, kPtyTimeoutMs);
  if (!ok) ADD_FAILURE() << "the command did not start:\n" << pty.Screen().Dump();
  return ok;
}

// A timeout of 0 still checks for the exit once and takes in pending output.
bool RunningPandek::Alive() {
  return !pty.WaitExit(0);
}

}  // namespace pdk
