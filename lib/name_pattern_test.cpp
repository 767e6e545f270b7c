#include "lib/name_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_path.h"

namespace pdk {
namespace {

// An archive panel's member may hold a path: "*" runs over its separators.
TEST(GroupPattern, AMemberWithAPathIsMatchedWhole) {
  EXPECT_TRUE(GroupPattern("sub*.txt").Matches("sub/gamma.txt"));
  EXPECT_TRUE(GroupPattern("*gamma*").Matches("sub\\gamma.txt"));
  EXPECT_FALSE(GroupPattern("gamma*").Matches("sub/gamma.txt"));
}

// Many stars over a long name that does not match: no backtracking blow-up.
TEST(GroupPattern, ManyStarsOverALongNameStayFast) {
  const GroupPattern many("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
  EXPECT_FALSE(many.Matches(std::string(250, 'a')));
  EXPECT_TRUE(many.Matches(std::string(250, 'a') + "b"));
}

// Names and patterns of several scripts, both in the program's form as the
// panels and the pattern field hold them (escapes for what CP437 lacks,
// CP437 for what it has): a character is one however many bytes and
// escapes it takes, letters a to z alone match in either case.
TEST(GroupPattern, CharactersOfAnyScriptAreOneCharacterEach) {
  const struct {
    const char* pattern;  // UTF-8
    const char* name;     // UTF-8
    bool match;
  } cases[] = {
      {"*.txt", "日本語.txt", true},
      {"*.TXT", "Документы.txt", true},
      {"???.txt", "日本語.txt", true},  // three characters, nine bytes
      {"??.txt", "日本語.txt", false},
      {"????.txt", "日本語.txt", false},
      {"?", "😀", true},  // four bytes
      {"??", "😀", false},
      {"?.txt", "é.txt", true},         // held as CP437
      {"?ß?", "aßb", true},             // CP437 in the pattern too
      {"e?cole", "e\u0301cole", true},  // a combining mark is a character of its own
      {"日*", "日本語.txt", true},
      {"*語.*", "日本語.txt", true},
      {"*本", "日本語", false},
      {"Д*", "Документы", true},
      {"д*", "Документы", false},  // only a to z are folded
      {"ДОК*", "Документы", false},
      {"*ы", "Документы", true},
      {"[а-я]*", "документы", true},  // a class of Cyrillic letters
      {"[а-я]*", "Документы", false},
      {"[!日]*", "本", true},
      {"Σ?", "Σα", true},                   // Greek held as CP437
      {"???", "\u05e9\u05dc\u05d5", true},  // Hebrew, in logical order
      {"x?y", "x\xffy", true},              // a byte that is no UTF-8 is one character
      {"x??y", "x\xc3\x28y", true},         // and so is a broken sequence's lead
      {"*.*", "日本語", true},
      {"?*", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(GroupPattern(HostTextToProgram(c.pattern)).Matches(HostNameToProgram(c.name)),
              c.match);
  }
}

}  // namespace
}  // namespace pdk
