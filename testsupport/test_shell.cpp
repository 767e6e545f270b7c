/*
 * Builds a whole program context on a sandbox, a headless console and a fake clock, and brings its
 * panels into known states. The constructor makes the directories, builds the System over them and
 * ties everything together in the Shell, through which the later steps scan and draw. Tests then
 * add files, scan a directory or move the cursor, and compare names or a dump of the screen with a
 * golden file.
 */
#include "testsupport/test_shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/panel_hooks.h"
#include "core/directory_scan.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "platform/cp437.h"
#include "testsupport/host_files.h"
#include "tools/info_panel.h"

namespace pdk {

void SetTestColours(AppState& st) {
  st.MAINFG = 11;
  st.MAINBG = 1;
  st.HEADFG = 14;
  st.SELIFG = 14;
  st.SELIBG = 1;
  st.SCBAFG = 0;
  st.SCBABG = 3;
  st.STROFG = 0;
  st.STROBG = 3;
  st.HPFSDI = 15;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer getenv gave. A
  // variable that was set but empty is restored as empty, not removed.
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

// Members are initialised in the order the class declares them, not in the order written here, so
// whatever an initialiser uses must be declared ahead of it. The lambda makes the directories
// first, so that the System finds them when it is built.
TestShell::TestShell(const TestShellOptions& o)
    : con(clock, o.rows, o.cols),
      home_(o.home),
      sys([&]() -> System& {
        for (std::string_view d : o.dirs) box.MakeDir(d);
        return system_.emplace(box.Options(o.drives, o.start, o.home));
      }()),
      sh{st, con, sys, clock, random, &ToolPanelHooks()} {
  st.ScreenRows = o.rows;
  st.ScreenCols = o.cols;
  if (o.colours) SetTestColours(st);
  // As start-up leaves them on a console other than the Linux one, with no
  // order from the initialisation file.
  st.CompatKeyboard = true;
  // Counted from the fake clock's present time; 300 idle seconds put the deadline 300000 ms ahead.
  // The cast makes the product 64 bits wide.
  st.IdleDeadlineMs = clock.MonotonicMs() + int64_t{st.IdleSeconds} * 1000;
  for (PanelState& p : st.panels) p.sortMode = SortMode::kName;
  // Without an open mouse the console drops mouse events.
  con.MouOpen(st.MouseHandle);
  // kOnC only fills in the state and draws nothing, while kOpen also reads the directory and draws
  // both panels.
  if (o.panels == TestPanels::kOnC) {
    for (PanelState& p : st.panels) {
      p.mode = PanelMode::kList;
      p.drive = 3;
      p.path = "C:\\";
    }
  } else if (o.panels == TestPanels::kOpen) {
    OpenPanels();
  }
}

void TestShell::Remap(std::string_view drives, std::string_view start, std::string_view home) {
  home_ = home;
  // Built in the same place, so `sys` and the Shell's System stay good.
  system_.emplace(box.Options(drives, start, home));
}

void TestShell::MakeFile(std::string_view rel, size_t size, int year, int month, int day, int hour,
                         int minute) const {
  box.WriteFile(rel, std::string(size, 'x'));
  // The time is set last, because writing the file would stamp it with the present.
  SetHostFileTime(box.Path(rel), LocalHostTime(year, month, day, hour, minute));
}

void TestShell::OpenPanels() {
  st.ActivePanel = st.HomePanel = 1;
  st.Panel(1).mode = PanelMode::kList;
  st.Panel(2).mode = PanelMode::kInfo;
  DrawPanelFrame(sh);
  ReReadActivePanel(sh);
  DrawInfoPanel(sh, 1, 2);
}

void TestShell::ScanInto(std::string_view dosDir) {
  PanelState& p = st.Active();
  // `dosDir` must begin with a capital drive letter: "C:\\work" gives 3, but a small c would give
  // 35.
  p.drive = dosDir[0] - 'A' + 1;
  p.path = std::string(dosDir);
  sys.DosSelectDisk(static_cast<uint16_t>(p.drive));
  sys.DosChDir(dosDir);
  // The pattern names no drive or directory, so the disk and directory must be selected first.
  ScanDirectory(sh, "*.*");
}

std::vector<std::string> TestShell::Names() const {
  std::vector<std::string> out;
  for (const FileEntry& e : st.Active().entries) out.push_back(e.name);
  return out;
}

std::vector<std::string> TestShell::FileNames() const {
  std::vector<std::string> out;
  // EntryFileName counts entries from 1, hence the inclusive bound.
  for (int i = 1; i <= st.Active().entryCount(); ++i) out.push_back(EntryFileName(st, i));
  return out;
}

std::string GoldenScreen(const HeadlessConsole& con) {
  std::string out;
  char hex[4];
  for (int r = 1; r <= con.Rows(); ++r) {
    for (int c = 1; c <= con.Cols(); ++c) AppendCp437AsUtf8(out, con.Char(r, c));
    out += '\n';
    for (int c = 1; c <= con.Cols(); ++c) {
      std::snprintf(hex, sizeof hex, "%02X", con.Attr(r, c));
      out += hex;
    }
    out += '\n';
  }
  return out;
}

std::string CompareGolden(std::string_view name, const std::string& actual) {
  const std::string path = std::string(PDK_SOURCE_DIR) + "/testdata/golden/" + std::string(name);
  const char* update = std::getenv("PDK_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    // An updating run agrees with itself by definition, so it reports no difference.
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "no golden file " + path + " (run with PDK_UPDATE_GOLDEN=1)";
  std::ostringstream s;
  s << in.rdbuf();
  const std::string expected = s.str();
  if (expected == actual) return {};
  std::istringstream a(actual), e(expected);
  std::string la, le;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool ge = static_cast<bool>(std::getline(e, le));
    if (!ga && !ge) break;
    if (la != le || ga != ge) {
      return "line " + std::to_string(line) + " differs:\n  expected: " + le +
             "\n  actual:   " + la;
    }
  }
  // Reached when the lines agree and only the final newline differs, as in "a" against "a\n".
  return "files differ";
}

void TestShell::OpenLongAndRoot(int files) {
  char name[16];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    // The size equals the file's number, so f00.txt is empty and f02.txt holds two bytes.
    MakeFile(std::string("c/long/") + name, static_cast<size_t>(i));
  }
  MakeDir("c/long/sub");
  st.KeepNameCase = true;
  st.Panel(1).path = "C:\\long";
  st.Panel(2).path = "C:\\";
  st.ReReadPending = true;
  con.MouOpen(st.MouseHandle);
  DrawMenuBar(sh);
  // Panel 1 comes last so that it stays active, and the directory entered below is C:\long.
  for (int p : {2, 1}) {
    st.ActivePanel = p;
    DrawPanelFrame(sh);
  }
  DrawKeyBars(sh);
  EnterActiveDirectory(sh);
  DrawStartPanels(sh);
}

std::string CursorName(const TestShell& t) {
  return EntryFileName(t.st.Active(), t.st.Active().cursor);
}

void CursorTo(TestShell& t, std::string_view name) {
  PanelState& p = t.st.Active();
  for (int i = 1; i <= p.entryCount(); ++i) {
    if (EntryFileName(p, i) == name) {
      p.cursor = i;
      // Entry 1 lies on screen row 4, so this fits a list shown from its first entry. Nothing is
      // scrolled or redrawn here.
      p.cursorRow = i + 3;
      return;
    }
  }
  // The failure does not end the test, and the cursor stays where it was.
  ADD_FAILURE() << "no entry " << name;
}

}  // namespace pdk
