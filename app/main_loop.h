// The main loop: waits for input or the next due moment, keeps the clock and
// the key bars up to date, turns clicks into keys and dispatches each key
// through the command table. Start-up enters it; it returns only when the
// program is asked to end.
#pragma once

#include "core/shell.h"

namespace pdk {

// KeyScan when no key was read: no row of the table accepts it.
inline constexpr int kNoKeyScan = 0x100;

// Runs turns until st.ExitRequested; returns st.ExitCode.
int MainLoop(Shell& sh);
// One turn: wait for input or the next due moment (the clock's next minute,
// the screen saver's deadline), then clock, resize, key, shift state, mouse
// and dispatch.
void MainLoopTurn(Shell& sh);
// How long the loop may wait for input now, in milliseconds.
int MainLoopWaitMs(Shell& sh);

}  // namespace pdk
