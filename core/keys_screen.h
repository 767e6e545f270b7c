// The key diagnostics screen (`pandek --keys`): shows, for every key, shift
// and mouse event, the bytes the terminal sent, the key record and the shift
// state, for bug reports and for end-to-end tests of the key decoder.
// Called by the program's start-up in place of the file manager.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace pdk {

// The raw bytes of an event in readable form: ESC as \e, other controls as
// ^X, bytes outside printable ASCII as \xNN.
std::string EscapeRawBytes(std::string_view raw);

// The raw bytes of an event as the screen shows them, in the program's
// form: a UTF-8 character that is safe to show as the character itself (its
// escapes, drawn as text), everything else as EscapeRawBytes writes it (a
// control, a bidirectional or other invisible format character, a byte
// that is no UTF-8).
std::string RawBytesAsText(std::string_view raw);

// The log line for one input event, in the program's form (its bytes as
// RawBytesAsText shows them, cut to 80 cells); `status` is the shift state
// the console reports after it (for keys).
std::string FormatTraceLine(const InputTrace& trace, uint16_t status);

// Runs the screen until Esc is pressed twice in a row. Returns 0.
int RunKeysScreen(Console& con);

}  // namespace pdk
