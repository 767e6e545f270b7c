// The one-line text field of the dialogs (copy target, new directory name,
// select pattern, find): edited in place from the cell where the caller
// left the screen cursor, until Enter, Esc or F10.
#pragma once

#include <cstddef>
#include <string>

#include "core/shell.h"
#include "lib/display_text.h"

namespace pdk {

// How the editing ended.
inline constexpr int kFieldEnter = 0;
inline constexpr int kFieldEsc = -1;
inline constexpr int kFieldF10 = 10;

// The most a path field holds, in host bytes (the host's longest path).
inline constexpr size_t kHostPathMaxBytes = 4095;

// A field's size: `width` cells on the screen, a view that scrolls with the
// cursor over text of at most `maxChars` characters as the screen shows
// them (a grapheme, or an escape of a byte that is no UTF-8, is one), and,
// when `maxHostBytes` is not 0, at most that many bytes in host form.
// `display` is how the screen shows the text, which the cursor's steps and
// columns follow. A `masked` field (a password) shows each character as
// one "*", keeps blanks at its end (they belong to the text) and keeps the
// cursor within the text.
struct FieldSize {
  int width = 1;
  size_t maxChars = 1;
  size_t maxHostBytes = 0;
  DisplayMode display = DisplayMode::kUnicode;
  bool masked = false;

  // A field that holds exactly what its cells show.
  static FieldSize Fixed(int w) { return {w, static_cast<size_t>(w), 0}; }
  // A field for a host path: a target cut to the cells would name another
  // place.
  static FieldSize HostPath(int w) { return {w, 3 * kHostPathMaxBytes, kHostPathMaxBytes}; }
};

// Edits `text` in the field that starts at the screen cursor. Typed
// characters (CP437 32 to 165 and 225) are inserted or overwrite by
// `insertMode`, which Ins toggles; a paste goes in whole or is refused with
// a beep. While `firstKeyReplaces` is set the text is highlighted and the
// first plain key empties it; any first key clears the switch. The switches
// are the caller's and keep their state between calls. `exitCode` becomes
// kFieldEnter, kFieldEsc or kFieldF10; `text` is returned without trailing
// blanks and the cursor hidden.
void EditField(Shell& sh, const FieldSize& size, std::string& text, int& exitCode,
               bool& firstKeyReplaces, bool& insertMode);

}  // namespace pdk
