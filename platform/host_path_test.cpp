/*
 * Checks the name conversions in both directions, path splitting, pattern matching and the 8.3
 * test through the public functions. Most tests run a table or a loop, tagging failures with the
 * case at hand. Expected values are spelt as raw CP437 or UTF-8 bytes where the encoding itself is
 * under test.
 */
#include "platform/host_path.h"

#include <gtest/gtest.h>

namespace pdk {
namespace {

TEST(HostPath, NamesRoundTripAndEscapeWhatWouldBeMisread) {
  struct Case {
    std::string host;
    std::string program;  // expected program form
  };
  // The literals are split after \x7F because a C++ hex escape takes in all hex digits that
  // follow; "\x7F5C" would be one oversized character.
  const Case cases[] = {
      {"readme", "readme"},
      {"README.TXT", "README.TXT"},
      {"back\\slash",
       "back\x7F"
       "5Cslash"},
      {"a:b",
       "a\x7F"
       "3Ab"},
      {"star*",
       "star\x7F"
       "2A"},
      {"what?",
       "what\x7F"
       "3F"},
      {" lead",
       "\x7F"
       "20lead"},
      {"trail ",
       "trail\x7F"
       "20"},
      {"in side", "in side"},
      {"new\nline",
       "new\x7F"
       "0Aline"},
      {"del\x7F",
       "del\x7F"
       "7F"},
      {"bad\xFF\xFE",
       "bad\x7F"
       "FF\x7F"
       "FE"},
      {"gr\xC3\xBCn", "gr\x81n"},  // ü is CP437 0x81
      {"\xE4\xB8\xAD",
       "\x7F"
       "E4\x7F"
       "B8\x7F"
       "AD"},  // 中 has no CP437 form
      {"\xE2\x8C\x82",
       "\x7F"
       "E2\x7F"
       "8C\x7F"
       "82"},                    // ⌂ itself is escaped
      {"\xE2\x98\xBA", "\x01"},  // ☺ is CP437 0x01
      {".profile", ".profile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::string program = HostNameToProgram(c.host);
    EXPECT_EQ(program, c.program);
    std::string back;
    // Stops the test on a refusal, since back would then not hold a usable name.
    ASSERT_TRUE(ProgramNameToHost(program, back));
    EXPECT_EQ(back, c.host);
  }
}

TEST(HostPath, EveryByteRoundTrips) {
  // NUL and "/" are left out because ProgramNameToHost refuses them. The "x" and "y" keep a blank
  // inside the name and stop "." from being the whole name; from 0x80 up, the lone byte is broken
  // UTF-8 and goes through the byte escape.
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    std::string host = "x" + std::string(1, static_cast<char>(b)) + "y";
    std::string back;
    ASSERT_TRUE(ProgramNameToHost(HostNameToProgram(host), back)) << b;
    EXPECT_EQ(back, host) << b;
  }
}

TEST(HostPath, RefusesNamesThatWouldActOnAnotherFile) {
  std::string host;
  EXPECT_FALSE(ProgramNameToHost("", host));
  EXPECT_FALSE(
      ProgramNameToHost("\x7F"
                        "2E\x7F"
                        "2E",
                        host));  // ".." spelt as escapes
  EXPECT_FALSE(
      ProgramNameToHost("a\x7F"
                        "2Fb",
                        host));  // "/" spelt as an escape
  EXPECT_FALSE(
      ProgramNameToHost("a\x7F"
                        "00",
                        host));
  // A mark without two capital hex digits stands for itself.
  ASSERT_TRUE(
      ProgramNameToHost("\x7F"
                        "zz",
                        host));
  // The mark turns into U+2302, three bytes in UTF-8, and "zz" follows unchanged.
  EXPECT_EQ(host, "\xE2\x8C\x82zz");
}

TEST(HostPath, SplitsDosPaths) {
  // Mixes both separators, a doubled one and a small drive letter: d gives 4, and the doubled
  // backslash adds no empty component.
  DosPathParts p = SplitDosPath("d:\\work/src\\\\x");
  EXPECT_EQ(p.drive, 4);
  EXPECT_TRUE(p.absolute);
  EXPECT_EQ(p.components, (std::vector<std::string>{"work", "src", "x"}));
  p = SplitDosPath("..\\y");
  EXPECT_EQ(p.drive, 0);
  EXPECT_FALSE(p.absolute);
  EXPECT_EQ(p.components, (std::vector<std::string>{"..", "y"}));
}

TEST(HostPath, PatternsMatchWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.gz", false},
      {"?eadme", "Readme", true},
      {"r*e", "readme", true},
      {"*a*b*c", "xaybzc", true},
      {"*a*b*c", "xaybz", false},
      {"\x84*",
       "\x8E"
       "x",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match);
  }
  // Host names in the program's form: a character is one however many
  // escapes it takes.
  const Case hostNames[] = {
      {"???.txt", "日本語.txt", true},
      {"?.txt", "日本語.txt", false},
      {"?", "😀", true},
      {"*?", "😀", true},
      {"*??", "😀", false},
      {"д?м*", "дом.txt", true},
      {"x?y", "x\xffy", true},    // a byte that is no UTF-8
      {"x?y", "x\xc3(y", false},  // a broken sequence's lead and "("
  };
  for (const auto& c : hostNames) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(MatchPattern(HostTextToProgram(c.pattern), HostNameToProgram(c.name)), c.match);
  }
  EXPECT_TRUE(HasWildcards("C:\\x\\*.c"));
  // The star sits in a directory component, and just the part after the last separator counts.
  EXPECT_FALSE(HasWildcards("C:\\x*\\y"));
}

TEST(HostPath, ShortNames) {
  EXPECT_TRUE(IsShortName("README.TXT"));
  EXPECT_TRUE(IsShortName("A"));
  // Base and extension are both too long, 15 and 6 characters against 8 and 3. The next two fail
  // on one rule each: a second dot, then a four-letter extension.
  EXPECT_FALSE(IsShortName("123456789012345.666666"));
  EXPECT_FALSE(IsShortName("a.b.c"));
  EXPECT_FALSE(IsShortName("NOTES.TEXT"));
}

}  // namespace
}  // namespace pdk
