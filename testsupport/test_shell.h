// A fresh Shell for a test: a new AppState, a headless console with its mouse
// open, a fake clock and a System whose drives lie in a sandbox of the test's
// own, with helpers to make files of a given size and time, to read a
// directory into a panel and to compare the screen with a golden file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/sandbox.h"

namespace pdk {

// How the panels stand when the test begins.
enum class TestPanels {
  kFresh,  // as a new AppState leaves them, for start-up to set
  kOnC,    // both list "C:\", not yet read
  kOpen,   // as TestShell::OpenPanels leaves them
};

struct TestShellOptions {
  std::string_view drives = "C=c";  // as Sandbox::MakeSystem takes them
  // Sandbox directories made before the System ("c" always exists).
  std::vector<std::string_view> dirs = {};
  std::string_view start = "c";    // the current directory, below the sandbox
  std::string_view home = "home";  // the program home, below the sandbox
  int rows = 25;
  int cols = 80;
  bool colours = false;  // SetTestColours
  TestPanels panels = TestPanels::kFresh;
};

// The colours of a typical configuration, so that attributes differ.
void SetTestColours(AppState& st);

// Sets an environment variable for its lifetime and puts back what was
// there before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class TestShell {
 public:
  explicit TestShell(const TestShellOptions& options = {});

  // Host paths of the sandbox, drive C: and the program home.
  const std::string& Root() const { return box.Root(); }
  std::string DriveC() const { return box.Path("c"); }
  std::string Home() const { return box.Path(home_); }

  // Builds the System afresh, in the same place, on another map, start and
  // home; the state and the screen stay.
  void Remap(std::string_view drives, std::string_view start, std::string_view home);

  // A file of `size` bytes below the sandbox, last written at the local time
  // given (year 1980 to 2107).
  void MakeFile(std::string_view rel, size_t size, int year = 2024, int month = 1, int day = 1,
                int hour = 12, int minute = 0) const;
  void MakeDir(std::string_view rel) const { box.MakeDir(rel); }

  // Reads the current directory into the left panel, the right panel showing
  // the information page, and draws both.
  void OpenPanels();
  // Panel 1 on C:\long (".." , "sub" and `files` files f00.txt ... of 0,
  // 1, 2 ... bytes), panel 2 on C:\, the whole screen drawn as start-up
  // draws it; names keep their case and the mouse is open.
  void OpenLongAndRoot(int files);
  // Makes `dosDir` the current directory of its drive and of the active
  // panel, then reads it into the active panel.
  void ScanInto(std::string_view dosDir);
  // The display names of the active panel, in order.
  std::vector<std::string> Names() const;
  // The names as stored (EntryFileName), in order.
  std::vector<std::string> FileNames() const;

  Sandbox box;
  // The user's cache directory lies in the sandbox while the shell lives.
  ScopedEnv cacheHome{"XDG_CACHE_HOME", box.Path("cache")};
  // The home trash lies in the sandbox, on drive C.
  ScopedEnv dataHome{"XDG_DATA_HOME", box.Path("c/data")};
  FakeClock clock;
  ScriptedRandom random;
  HeadlessConsole con;
  AppState st;

 private:
  std::string home_;
  std::optional<System> system_;

 public:
  System& sys;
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

// The name of the entry under the active panel's cursor.
std::string CursorName(const TestShell& t);

// Puts the cursor on the entry `name` of the active panel; a test failure
// when it has none.
void CursorTo(TestShell& t, std::string_view name);

}  // namespace pdk
