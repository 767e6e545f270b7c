// The names of the key records the program tests: scan codes of the PC
// keyboard and the characters that come with them. Every routine that looks
// at KeyScan, KeyChar or a key record uses these names, and the keypad rule
// (a keypad key with NumLock on types its digit) is decided in one place.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace pdk {

// Characters. An extended key (function and navigation keys) has character
// 0, or 0xE0 for the grey keys of an enhanced keyboard.
inline constexpr uint8_t kCharNone = 0x00;
inline constexpr uint8_t kCharExtended = 0xE0;
inline constexpr uint8_t kCharCtrlA = 0x01;
inline constexpr uint8_t kCharCtrlC = 0x03;
inline constexpr uint8_t kCharCtrlD = 0x04;
inline constexpr uint8_t kCharCtrlE = 0x05;
inline constexpr uint8_t kCharCtrlF = 0x06;
inline constexpr uint8_t kCharCtrlG = 0x07;
inline constexpr uint8_t kCharBackspace = 0x08;
inline constexpr uint8_t kCharTab = 0x09;  // also Ctrl+I
inline constexpr uint8_t kCharCtrlEnter = 0x0A;
inline constexpr uint8_t kCharCtrlL = 0x0C;
inline constexpr uint8_t kCharEnter = 0x0D;
inline constexpr uint8_t kCharCtrlO = 0x0F;
inline constexpr uint8_t kCharCtrlP = 0x10;
inline constexpr uint8_t kCharCtrlR = 0x12;
inline constexpr uint8_t kCharCtrlS = 0x13;
inline constexpr uint8_t kCharCtrlT = 0x14;
inline constexpr uint8_t kCharCtrlU = 0x15;
inline constexpr uint8_t kCharCtrlX = 0x18;
inline constexpr uint8_t kCharCtrlY = 0x19;
inline constexpr uint8_t kCharCtrlZ = 0x1A;
inline constexpr uint8_t kCharEsc = 0x1B;
inline constexpr uint8_t kCharCtrlBackslash = 0x1C;
inline constexpr uint8_t kCharSpace = 0x20;
// The house glyph: the escape mark of the program's form of a name.
inline constexpr uint8_t kCharHouse = 0x7F;

// Scan codes of the main block (US layout).
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScan1 = 0x02;
inline constexpr uint8_t kScanMinus = 0x0C;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F;
inline constexpr uint8_t kScanQ = 0x10;
inline constexpr uint8_t kScanE = 0x12;
inline constexpr uint8_t kScanR = 0x13;
inline constexpr uint8_t kScanY = 0x15;
inline constexpr uint8_t kScanU = 0x16;
inline constexpr uint8_t kScanO = 0x18;
inline constexpr uint8_t kScanP = 0x19;
inline constexpr uint8_t kScanLeftBracket = 0x1A;
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanA = 0x1E;
inline constexpr uint8_t kScanS = 0x1F;
inline constexpr uint8_t kScanD = 0x20;
inline constexpr uint8_t kScanF = 0x21;
inline constexpr uint8_t kScanG = 0x22;
inline constexpr uint8_t kScanL = 0x26;
inline constexpr uint8_t kScanSemicolon = 0x27;
inline constexpr uint8_t kScanBackslash = 0x2B;
inline constexpr uint8_t kScanZ = 0x2C;
inline constexpr uint8_t kScanX = 0x2D;
inline constexpr uint8_t kScanC = 0x2E;
inline constexpr uint8_t kScanB = 0x30;
inline constexpr uint8_t kScanM = 0x32;
inline constexpr uint8_t kScanSpace = 0x39;

// Function keys, alone and with Shift, Ctrl and Alt. F1 to F10 are
// consecutive in every column; F11 and F12 lie apart.
inline constexpr uint8_t kScanF1 = 0x3B;
inline constexpr uint8_t kScanF2 = 0x3C;
inline constexpr uint8_t kScanF3 = 0x3D;
inline constexpr uint8_t kScanF4 = 0x3E;
inline constexpr uint8_t kScanF5 = 0x3F;
inline constexpr uint8_t kScanF6 = 0x40;
inline constexpr uint8_t kScanF7 = 0x41;
inline constexpr uint8_t kScanF8 = 0x42;
inline constexpr uint8_t kScanF9 = 0x43;
inline constexpr uint8_t kScanF10 = 0x44;
inline constexpr uint8_t kScanShiftF1 = 0x54;
inline constexpr uint8_t kScanShiftF7 = 0x5A;
inline constexpr uint8_t kScanShiftF8 = 0x5B;
inline constexpr uint8_t kScanCtrlF1 = 0x5E;
inline constexpr uint8_t kScanAltF1 = 0x68;
inline constexpr uint8_t kScanF11 = 0x85;
inline constexpr uint8_t kScanF12 = 0x86;
inline constexpr uint8_t kScanShiftF11 = 0x87;
inline constexpr uint8_t kScanShiftF12 = 0x88;
inline constexpr uint8_t kScanCtrlF11 = 0x89;
inline constexpr uint8_t kScanCtrlF12 = 0x8A;
inline constexpr uint8_t kScanAltF11 = 0x8B;
inline constexpr uint8_t kScanAltF12 = 0x8C;

// Function key n (1 to 10) alone, with Ctrl, with Alt.
constexpr uint8_t ScanF(int n) {
  return static_cast<uint8_t>(kScanF1 + n - 1);
}
constexpr uint8_t ScanCtrlF(int n) {
  return static_cast<uint8_t>(kScanCtrlF1 + n - 1);
}
constexpr uint8_t ScanAltF(int n) {
  return static_cast<uint8_t>(kScanAltF1 + n - 1);
}

// The navigation block and the keypad (the keypad keys share these codes).
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanPadMinus = 0x4A;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanPad5 = 0x4C;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanPadPlus = 0x4E;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanIns = 0x52;
inline constexpr uint8_t kScanDel = 0x53;
inline constexpr uint8_t kScanCtrlLeft = 0x73;
inline constexpr uint8_t kScanCtrlRight = 0x74;
inline constexpr uint8_t kScanCtrlEnd = 0x75;
inline constexpr uint8_t kScanCtrlPgDn = 0x76;
inline constexpr uint8_t kScanCtrlHome = 0x77;
inline constexpr uint8_t kScanCtrlPgUp = 0x84;
inline constexpr uint8_t kScanCtrlUp = 0x8D;
inline constexpr uint8_t kScanCtrlDown = 0x91;
inline constexpr uint8_t kScanCtrlIns = 0x92;
inline constexpr uint8_t kScanCtrlDel = 0x93;
inline constexpr uint8_t kScanPadEnter = 0xE0;  // keypad Enter: E0:0D
inline constexpr uint8_t kScanAltPadEnter = 0xA6;

// Alt+1 to Alt+0 (0x78 to 0x81), in the order of the keys.
inline constexpr uint8_t kScanAlt1 = 0x78;
inline constexpr uint8_t kScanAlt0 = 0x81;

// The digit (or '.') that the keypad key with scan code `scan` types with
// NumLock on; 0 for keys that are not on the keypad.
constexpr uint8_t KeypadDigit(int scan) {
  switch (scan) {
    case kScanIns:
      return '0';
    case kScanEnd:
      return '1';
    case kScanDown:
      return '2';
    case kScanPgDn:
      return '3';
    case kScanLeft:
      return '4';
    case kScanPad5:
      return '5';
    case kScanRight:
      return '6';
    case kScanHome:
      return '7';
    case kScanUp:
      return '8';
    case kScanPgUp:
      return '9';
    case kScanDel:
      return '.';
    default:
      return 0;
  }
}

// Keys of two strokes, Ctrl+X and then a letter, as the command table sees
// them: scan codes of the program's own, above every key's.
inline constexpr int kScanCtrlXBase = 0x400;
constexpr int CtrlXScan(char letter) {
  return kScanCtrlXBase + ((letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A');
}

// Whether the record (character `ch`, scan code `scan`) is the key `want`:
// the scan code matches and it is not the digit a keypad key types with
// NumLock on. The command table and every modal routine decide keys so.
constexpr bool IsKey(uint8_t ch, int scan, int want) {
  if (scan != want) return false;
  const uint8_t digit = KeypadDigit(want);
  return digit == 0 || ch != digit;
}
inline bool IsKey(const KbdKeyInfo& key, int want) {
  return IsKey(key.chChar, key.chScan, want);
}

// Whether the record is an extended key (function, navigation or Alt key).
constexpr bool IsExtendedChar(uint8_t ch) {
  return ch == kCharNone || ch == kCharExtended;
}

// An extended key record as the text editors take it: a function or
// navigation key (0), or 0xE0 with a scan code (a grey key; 0xE0 alone is
// the character alpha).
inline bool IsExtendedKey(const KbdKeyInfo& key) {
  return key.chChar == kCharNone || (key.chChar == kCharExtended && key.chScan != 0);
}

// The characters the text fields and the editor take as typed text: CP437
// 32 to 165 (ASCII and the accented letters) and the sharp s.
inline constexpr uint8_t kCharSharpS = 0xE1;
inline constexpr uint8_t kLastAccented = 0xA5;
constexpr bool IsTypedTextChar(uint8_t ch) {
  return (ch >= kCharSpace && ch <= kLastAccented) || ch == kCharSharpS;
}

}  // namespace pdk
