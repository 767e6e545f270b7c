// The context every modal routine takes first: the shared state, the
// platform services it draws and works through (time and chance included)
// and the hooks the program's top installs.
#pragma once

#include "core/app_state.h"
#include "core/panel_hooks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/random_source.h"

namespace pdk {

class System;

struct Shell {
  AppState& st;
  Console& con;
  System& sys;
  Clock& clock;
  RandomSource& random;
  // The drawing of what the panels show from above core; none in a Shell
  // that shows no information panel.
  const PanelHooks* hooks = nullptr;
};

}  // namespace pdk
