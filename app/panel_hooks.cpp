/*
 * Gathers the information panel and description functions of tools/ into one constant record for
 * core's panels.
 */
#include "app/panel_hooks.h"

#include "tools/descriptions.h"
#include "tools/info_panel.h"

namespace pdk {

const PanelHooks& ToolPanelHooks() {
  static constexpr PanelHooks kHooks{.drawInfoPanel = DrawInfoPanel,
                                     .showDescription = ShowDescription};
  return kHooks;
}

}  // namespace pdk
