// The hooks through which the panels of core reach the information panel
// and the descriptions of tools/. The program and the test shell put them
// into every Shell they build.
#pragma once

#include "core/panel_hooks.h"

namespace pdk {

// The hooks of this program's tools; the record lives as long as the program.
const PanelHooks& ToolPanelHooks();

}  // namespace pdk
