#include "app/enter_key.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "archive/archive_list.h"
#include "archive/archive_panel.h"
#include "core/command_line.h"
#include "core/command_run.h"
#include "core/directory_scan.h"
#include "lib/ascii_case.h"
#include "lib/trim.h"
#include "platform/key_names.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr std::array<std::string_view, 4> kProgramExtensions = {"EXE", "COM", "CMD", "BAT"};

bool IsProgramExtension(std::string_view ext) {
  const std::string upper = AsciiUpper(ext);
  return std::find(kProgramExtensions.begin(), kProgramExtensions.end(), upper) !=
         kProgramExtensions.end();
}

// The first rule, in table order, for `ext`; rule extensions compare
// without regard to case.
const ExtensionRule* FindRule(const AppState& st, std::string_view ext) {
  const std::string upper = AsciiUpper(ext);
  for (const ExtensionRule& r : st.ExtensionRules) {
    if (AsciiUpper(r.extension) == upper) return &r;
  }
  return nullptr;
}

// A file of the panel as a command: by its path, since a bare name would be
// looked up in PATH. A leading "-" already comes back as "./-name".
std::string PathCommand(Shell& sh, std::string_view name) {
  const std::string quoted = sh.sys.QuoteForShell(name);
  return name.front() == '-' ? quoted : "./" + quoted;
}

}  // namespace

void EnterAction(Shell& sh) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (ExecuteCommandLine(sh)) return;
  if (panel.entryCount() == 0 || panel.cursor < 1 || panel.cursor > panel.entryCount()) return;
  const FileEntry& entry = panel.CursorEntry();
  const std::string name = EntryFileName(panel, panel.cursor);
  if (entry.attributes & kFileDirectory) {
    if (panel.mode == PanelMode::kArchive) {
      if (ArchiveEnterDirectory(sh, name)) return;
      if (name == "..") ChangeDirectory(sh, "..");
      return;
    }
    ChangeDirectory(sh, name);
    return;
  }
  if (panel.mode == PanelMode::kArchive) return;

  const std::string_view ruleExt =
      NameExtension(name, [&](std::string_view e) { return FindRule(st, e) != nullptr; });
  if (const ExtensionRule* rule = FindRule(st, ruleExt); rule != nullptr && !ruleExt.empty()) {
    RunCommand(sh, rule->command + " " + sh.sys.QuoteForShell(name), false);
  } else if (sh.sys.IsProgram(name) ||
             IsProgramExtension(NameExtension(name, IsProgramExtension))) {
    RunCommand(sh, PathCommand(sh, name), false);
  } else if (const int kind = DetectArchiveKind(sh, name); kind > 0) {
    st.ArchiveType = kind;
    OpenArchivePanel(sh, name);
  }
  ClearCommandLine(sh);
}

void CommandEnterKey(Shell& sh) {
  AppState& st = sh.st;
  // Ctrl+Enter (character 10) has a row of its own.
  if (st.CtrlHeld || st.KeyChar == '/' || st.KeyChar == kCharCtrlEnter) return;
  // Alt+Enter arrives as its own key where no live shift state is known.
  if (st.KeyScan == kScanAltPadEnter) st.AltHeld = true;
  st.KeyChar = 0;
  st.KeyScan = 0;
  EnterAction(sh);
}

}  // namespace pdk
