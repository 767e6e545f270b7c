// What the panels show that a feature above core draws: the information
// panel and the description of the entry under the cursor. The program's
// top installs them in the Shell (app/panel_hooks.h); the panel drawing and
// the cursor moves call them instead of including the tools that draw them.
#pragma once

namespace pdk {

struct Shell;

struct PanelHooks {
  // Draws the information panel into panel `panel` (1 or 2): the whole page
  // when `full` is not 0, else its directory summary and volume label.
  void (*drawInfoPanel)(Shell& sh, int full, int panel) = nullptr;
  // Shows the description of the entry under the active panel's cursor in
  // the information panel opposite, when there is one to show.
  void (*showDescription)(Shell& sh) = nullptr;
};

}  // namespace pdk
