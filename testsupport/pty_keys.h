// The bytes a terminal sends for keys, clicks and pastes, as the end-to-end
// tests type them on the pseudo-terminal: xterm's forms, the Linux console's
// where named so, and the kitty keyboard protocol's through KittyKey.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// Control characters as typed.
inline const std::string kPtyEsc = "\x1b";
inline const std::string kPtyEnter = "\r";
inline const std::string kPtyTab = "\t";
inline const std::string kPtyCtrlC = "\x03";
inline const std::string kPtyCtrlE = "\x05";
inline const std::string kPtyCtrlL = "\x0c";
inline const std::string kPtyCtrlO = "\x0f";
inline const std::string kPtyCtrlU = "\x15";
inline const std::string kPtyCtrlZ = "\x1a";
inline const std::string kPtyCtrlBackslash = "\x1c";
// Alt+Enter (Esc before the key) and Ctrl+Enter (modifyOtherKeys form).
inline const std::string kPtyAltEnter = "\x1b\r";
inline const std::string kPtyCtrlEnter = "\x1b[27;5;13~";

// The cursor and editing keys.
inline const std::string kPtyUp = "\x1b[A";
inline const std::string kPtyDown = "\x1b[B";
inline const std::string kPtyRight = "\x1b[C";
inline const std::string kPtyLeft = "\x1b[D";
inline const std::string kPtyHome = "\x1b[H";
inline const std::string kPtyEnd = "\x1b[F";
inline const std::string kPtyIns = "\x1b[2~";
inline const std::string kPtyPgUp = "\x1b[5~";
inline const std::string kPtyPgDn = "\x1b[6~";
inline const std::string kPtyCtrlUp = "\x1b[1;5A";
// Keypad 8 with NumLock on, in the application keypad mode.
inline const std::string kPtyPad8 = "\x1bOx";

// Function keys.
inline const std::string kPtyF1 = "\x1bOP";
inline const std::string kPtyF3 = "\x1bOR";
inline const std::string kPtyF5 = "\x1b[15~";
inline const std::string kPtyF6 = "\x1b[17~";
inline const std::string kPtyF7 = "\x1b[18~";
inline const std::string kPtyF8 = "\x1b[19~";
inline const std::string kPtyF10 = "\x1b[21~";
inline const std::string kPtyShiftF5 = "\x1b[15;2~";
inline const std::string kPtyCtrlF1 = "\x1b[1;5P";
inline const std::string kPtyCtrlF6 = "\x1b[17;5~";
inline const std::string kPtyAltF1 = "\x1b[1;3P";
// F1 and F5 as the Linux console sends them.
inline const std::string kPtyLinuxF1 = "\x1b[[A";
inline const std::string kPtyLinuxF5 = "\x1b[[E";

// The kitty keyboard protocol: CSI code [; modifiers [: event]] u, the
// modifiers one more than their bits and the event 1 press, 3 release.
inline constexpr int kKittyEsc = 27;
inline constexpr int kKittyPad8 = 57407;
inline constexpr int kKittyPadUp = 57419;
inline constexpr int kKittyLeftCtrl = 57442;
inline constexpr int kKittyLeftAlt = 57443;
inline constexpr int kKittyPlain = 1;  // modifiers: none
inline constexpr int kKittyAlt = 3;
inline constexpr int kKittyCtrl = 5;
inline constexpr int kKittyNumLock = 129;
inline constexpr int kKittyRelease = 3;
// 0 leaves the modifiers (and the event) out.
inline std::string KittyKey(int code, int modifiers = 0, int event = 0) {
  std::string out = "\x1b[" + std::to_string(code);
  if (modifiers != 0) out += ";" + std::to_string(modifiers);
  if (event != 0) out += ":" + std::to_string(event);
  return out + "u";
}

// SGR mouse reports at a 1-based cell: button 0 is the left one, 65 the
// wheel turned down.
inline constexpr int kSgrLeft = 0;
inline constexpr int kSgrWheelDown = 65;
inline std::string SgrPress(int row1, int col1, int button = kSgrLeft) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col1) + ";" +
         std::to_string(row1) + "M";
}
inline std::string SgrRelease(int row1, int col1, int button = kSgrLeft) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col1) + ";" +
         std::to_string(row1) + "m";
}
// A left click: press and release.
inline std::string SgrClick(int row1, int col1) {
  return SgrPress(row1, col1) + SgrRelease(row1, col1);
}

// The terminal's answers to the program's queries at start-up: its primary
// device attributes and the kitty keyboard flags.
inline const std::string kPtyDeviceAttributes = "\x1b[?62c";
inline const std::string kPtyKittyFlags = "\x1b[?0u";

// `text` as one bracketed paste.
inline std::string Pasted(std::string_view text) {
  return "\x1b[200~" + std::string(text) + "\x1b[201~";
}

}  // namespace pdk
