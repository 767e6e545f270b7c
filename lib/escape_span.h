// An escape of the program's text (the mark 0x7F and two capital hex digits,
// standing for one host byte) is one character wherever text is edited: the
// cursor steps over it whole and a deletion takes all of it. Used by the
// dialog fields, the command line and the editor.
#pragma once

#include <cstddef>
#include <string_view>

namespace pdk {

// The length of an escape: the mark and two digits.
inline constexpr size_t kEscapeLength = 3;

// True when an escape begins at `pos`.
bool EscapeAt(std::string_view text, size_t pos);

// The characters of `text` around `pos`: [begin, end) of the one that holds
// the byte at `pos` (the whole escape when `pos` lies inside one, else the
// byte alone). A `pos` at or past the end is a character of its own.
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
};
TextSpan CharacterSpan(std::string_view text, size_t pos);

// `pos` moved back to the start of the character that holds it.
inline size_t CharacterStart(std::string_view text, size_t pos) {
  return CharacterSpan(text, pos).begin;
}
// The start of the character after the one at `pos`.
inline size_t NextCharacter(std::string_view text, size_t pos) {
  return CharacterSpan(text, pos).end;
}
// The start of the character before `pos` (0 stays 0).
inline size_t PreviousCharacter(std::string_view text, size_t pos) {
  return pos == 0 ? 0 : CharacterSpan(text, pos - 1).begin;
}

// Where a character still being typed starts that ends at `end`: a
// character CP437 lacks comes as the key records of its escapes, so until
// its last record is in, the text ends in the escapes of a UTF-8 sequence
// not yet complete, or in a mark whose digits are still to come. `end` when
// the text ends in no such character.
size_t PendingCharacterStart(std::string_view text, size_t end);

}  // namespace pdk
