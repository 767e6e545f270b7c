// A complete context for tests of the panels and the main loop: a fresh
// AppState, a headless console, a fake clock and a System whose drives lie
// in a sandbox, with helpers to make files of a given size and time and to
// read a directory into a panel.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/shell.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/sandbox.h"

namespace pdk {

// The colours of a typical configuration, so that attributes differ.
void SetTestColours(AppState& st);

class PanelShell {
 public:
  // `drives` as for Sandbox::MakeSystem; the program starts on C: in "c".
  explicit PanelShell(std::string_view drives = "C=c", int rows = 25);

  // A file of `size` bytes below the sandbox, last written at the local time
  // given (year 1980 to 2107).
  void MakeFile(std::string_view rel, size_t size, int year = 2024, int month = 1, int day = 1,
                int hour = 12, int minute = 0) const;
  void MakeDir(std::string_view rel) const { sb.MakeDir(rel); }
  // Sets a host path's modification time (local time).
  void SetTime(std::string_view rel, int year, int month, int day, int hour, int minute) const;

  // Makes `dosDir` the current directory of its drive and of the active
  // panel, then reads it into the active panel.
  void ScanInto(std::string_view dosDir);
  // The display names of the active panel, in order.
  std::vector<std::string> Names() const;
  // The names as stored (EntryFileName), in order.
  std::vector<std::string> FileNames() const;

  FakeClock clock;
  HeadlessConsole con;
  Sandbox sb;
  std::unique_ptr<System> sys;
  AppState st;
  Shell sh;
};

// The screen for a golden file: each row as UTF-8 text, then a row of hex
// attributes.
std::string GoldenScreen(const HeadlessConsole& con);

// Compares `actual` with the golden file testdata/golden/`name`; with
// PDK_UPDATE_GOLDEN=1 in the environment the file is rewritten instead.
// Returns an empty text when they agree, else a description of the first
// difference.
std::string CompareGolden(std::string_view name, const std::string& actual);

}  // namespace pdk
