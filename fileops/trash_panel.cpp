/*
 * Looks up the trash directory for the active panel's path, then shows it by an ordinary directory
 * change.
 */
#include "fileops/trash_panel.h"

#include <string>

#include "core/app_state.h"
#include "core/command_run.h"
#include "core/windows.h"
#include "platform/error_text.h"
#include "platform/trash_can.h"

namespace pdk {

void TrashPanelKey(Shell& sh) {
  PanelState& p = sh.st.Active();
  if (p.mode != PanelMode::kList) return;
  std::string files;
  // A failed lookup returns before the change, so the panel stays where it was.
  if (const int rc = TrashFilesDirectory(sh.sys, p.path, files); rc != kNoError) {
    ShowMessage(sh, "Can't open the trash: " + ErrorText(rc));
    return;
  }
  ChangeDriveAndDirectory(sh, files);
}

}  // namespace pdk
