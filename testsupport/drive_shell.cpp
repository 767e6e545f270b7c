/*
 * Sets up a complete Shell over a sandbox for tests. The constructor prepares state, console and
 * system but draws nothing; OpenPanels then reads and draws both panels, and Names reports what
 * the active one holds.
 */
#include "testsupport/drive_shell.h"

#include "core/panel_render.h"
#include "testsupport/panel_shell.h"
#include "tools/info_panel.h"

namespace pdk {

namespace {

std::unique_ptr<System> MakeSystem(const Sandbox& box, std::string_view drives,
                                   std::initializer_list<std::string_view> dirs,
                                   std::string_view start) {
  // Made before the system, so the start directory can already exist when it is resolved.
  for (std::string_view d : dirs) box.MakeDir(d);
  return box.MakeSystem(drives, start);
}

}  // namespace

// Members are built in declaration order: the sandbox comes before the system made from it, and sh
// comes last because it refers to the others.
DriveShell::DriveShell(std::string_view drives, std::initializer_list<std::string_view> dirs,
                       std::string_view start, int rows)
    : con(clock, rows), sys(MakeSystem(box, drives, dirs, start)), sh{st, con, *sys, clock} {
  st.ScreenRows = rows;
  SetTestColours(st);
  st.CompatKeyboard = true;
  for (int p : {1, 2}) st.Panel(p).sortMode = SortMode::kName;
  con.MouOpen(st.MouseHandle);
}

void DriveShell::OpenPanels() {
  st.ActivePanel = st.HomePanel = 1;
  st.Panel(1).mode = PanelMode::kList;
  st.Panel(2).mode = PanelMode::kInfo;
  DrawPanelFrame(sh);
  ReReadActivePanel(sh);
  DrawInfoPanel(sh, 1, 2);
}

std::vector<std::string> DriveShell::Names() const {
  std::vector<std::string> out;
  const PanelState& p = st.Active();
  // Panel entries are numbered from 1.
  for (int i = 1; i <= p.entryCount(); ++i) out.push_back(EntryFileName(p, i));
  return out;
}

}  // namespace pdk
