// The fixed colour attributes of the windows and screens, each named once
// after its colours (background * 16 + foreground). Colours the user sets in
// the initialisation file come from the state through MakeAttr instead.
#pragma once

#include <cstdint>

namespace pdk {

inline constexpr uint8_t kWhiteOnBlack = 0x07;
inline constexpr uint8_t kYellowOnBlack = 0x0E;
inline constexpr uint8_t kWhiteOnBlue = 0x17;
inline constexpr uint8_t kBrightWhiteOnBlue = 0x1F;
inline constexpr uint8_t kBlackOnCyan = 0x30;
inline constexpr uint8_t kBrightWhiteOnCyan = 0x3F;
inline constexpr uint8_t kBrightWhiteOnRed = 0x4F;
inline constexpr uint8_t kBlackOnWhite = 0x70;
inline constexpr uint8_t kYellowOnWhite = 0x7E;

}  // namespace pdk
