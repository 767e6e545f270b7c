/*
 * Checks the code page conversion in both directions and the three kinds of result of the UTF-8
 * decoder: a length, 0 for a cut-off character and -1 for malformed bytes.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace pdk {
namespace {

TEST(Cp437, GlyphsOfControlAndHighCodes) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x0D), U'\u266A');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
}

TEST(Cp437, EveryHighCodeRoundTrips) {
  for (int c = 0x80; c < 0x100; ++c) {
    SCOPED_TRACE(c);
    // Getting c itself back also proves that no two high codes share a glyph, as the reverse
    // lookup can return only one of them.
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(c)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c);
  }
  EXPECT_EQ(UnicodeToCp437(U'\u2302'), std::optional<uint8_t>(0x7F));
  EXPECT_FALSE(UnicodeToCp437(U'\u4E2D').has_value());
}

TEST(Cp437, Utf8DecodeRejectsMalformedInput) {
  char32_t cp = 0;
  EXPECT_EQ(DecodeUtf8("\xC3\x9F", 0, cp), 2);
  EXPECT_EQ(cp, U'\u00DF');
  // E4 announces three bytes and only two are here; more input could still complete it, unlike the
  // cases below.
  EXPECT_EQ(DecodeUtf8("\xE4\xB8", 0, cp), 0);       // incomplete
  EXPECT_EQ(DecodeUtf8("\xC0\xAF", 0, cp), -1);      // overlong
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80", 0, cp), -1);  // surrogate
  EXPECT_EQ(DecodeUtf8("\xFF", 0, cp), -1);
}

}  // namespace
}  // namespace pdk
