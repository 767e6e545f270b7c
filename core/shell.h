// The context every modal routine takes first: the shared state and the
// platform services it draws and works through.
#pragma once

#include "core/app_state.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace pdk {

class System;

struct Shell {
  AppState& st;
  Console& con;
  System& sys;
  Clock& clock;
};

}  // namespace pdk
