// Code page 437, the character set of every screen cell and of all text
// inside the program, and its conversion to and from Unicode and UTF-8.
// Used by the terminal renderer, the key decoder and the name conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdk {

// The character a CP437 code is drawn as (control codes as their glyphs).
char32_t Cp437ToUnicode(uint8_t code);
// The CP437 code of a Unicode character; ASCII maps to itself, controls
// included. Empty when CP437 has no such character.
std::optional<uint8_t> UnicodeToCp437(char32_t cp);
// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Appends the glyph of a CP437 code as UTF-8.
void AppendCp437AsUtf8(std::string& out, uint8_t code);
// Decodes one UTF-8 character at `pos`: its length, 0 when the text ends
// inside a valid prefix, -1 when the bytes are not UTF-8 (overlong forms and
// surrogates included).
int DecodeUtf8(std::string_view in, size_t pos, char32_t& cp);

}  // namespace pdk
