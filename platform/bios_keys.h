// The PC keyboard as the BIOS reports it: every key with the record (scan
// code and character) it gives alone, with Shift, with Ctrl and with Alt.
// The key decoder builds its records from it; tests and the headless console
// use it to script the keys a real keyboard would give.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/console.h"

namespace pdk {

// The physical keys of the PC keyboard (US layout). The keypad keys are
// their own keys: NumLock decides whether they type digits or navigate.
// clang-format off
enum class PcKey : uint8_t {
  kNone,
  kEsc,
  k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kEnter,
  kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kQuote, kBackquote, kBackslash,
  kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kSpace,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  // The grey navigation block.
  kInsert, kHome, kPgUp, kDelete, kEnd, kPgDn, kUp, kLeft, kDown, kRight,
  // The numeric keypad.
  kPad0, kPad1, kPad2, kPad3, kPad4, kPad5, kPad6, kPad7, kPad8, kPad9, kPadPeriod,
  kPadSlash, kPadStar, kPadMinus, kPadPlus, kPadEnter,
};
// clang-format on

// One key's records, each scan code << 8 | character; 0 where the PC gives
// nothing for that combination. For a keypad key `normal` and `shift` are
// the NumLock-off columns; NumLock swaps them.
struct BiosKey {
  PcKey key;
  const char* name;  // "F1", "A", "Up", "Pad7", "Enter" ...
  uint16_t normal;
  uint16_t shift;
  uint16_t ctrl;
  uint16_t alt;
  bool numLockSwaps;
};

// Every key of the PC keyboard, in PcKey order.
std::span<const BiosKey> BiosKeyTable();
// The table row of `key`; null for PcKey::kNone.
const BiosKey* FindBiosKey(PcKey key);
// The key named `name` as in the table (case-insensitive); kNone when unknown.
PcKey PcKeyByName(std::string_view name);
// The key of the main block that types ASCII `ch`, and whether Shift is
// needed for it; kNone for characters no single key types (controls).
PcKey PcKeyForChar(char ch, bool* shifted = nullptr);
// The record `key` gives with the modifiers `state` (kShiftLeft/Right,
// kShiftCtrl, kShiftAlt, kShiftNumLock): the Alt column wins over Ctrl, Ctrl
// over Shift. fsState is `state`. Empty when the PC gives no key for it.
std::optional<KbdKeyInfo> BiosKeyRecord(PcKey key, uint16_t state);

}  // namespace pdk
