// The context every modal routine takes first: the shared state and the
// platform services it draws and works through (time and chance included).
#pragma once

#include "core/app_state.h"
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
};

}  // namespace pdk
