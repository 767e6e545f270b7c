// The test's own list of the characters that could change how a terminal
// shows text, kept apart from the display rules it checks. Used by the
// display tests and the display fuzz target.
#pragma once

namespace pdk {

// True for C0 and C1 controls, DEL, the bidirectional controls and the
// invisible format characters a grapheme must never hold.
inline bool MayChangeTheTerminal(char32_t cp) {
  const bool bidi = cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                    (cp >= 0x2066 && cp <= 0x2069);
  const bool invisible = cp == 0x200B || cp == 0x00AD || cp == 0xFEFF || cp == 0x2060 ||
                         (cp >= 0xE0000 && cp <= 0xE007F) || cp == 0x2028 || cp == 0x2029;
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || bidi || invisible;
}

}  // namespace pdk
