// Quick search in the real program: Alt with a letter as the kitty
// keyboard protocol reports it and as a legacy terminal sends it (Esc
// before the letter).

#include <gtest/gtest.h>

#include <string>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

struct SearchPty {
  RunningPandek p;
  explicit SearchPty(bool kitty) {
    for (const char* name : {"alpha.txt", "beta.txt", "bravo.txt"}) {
      WriteHostFile(p.Work() + "/" + name, "x");
    }
    p.options.kitty = kitty;
  }
  std::string Status() const { return TrimEnd(p.pty.Screen().Text(p.options.rows - 4, 1, 38)); }
  bool WaitStatus(std::string_view text) {
    return p.pty.WaitUntil([&] { return Status() == text; }, kPtyTimeoutMs);
  }
  // Alt+B, then "r": the bar goes to beta, then to bravo; Esc ends it.
  void Search(const std::string& altB, const std::string& r, bool kittyEsc) {
    ASSERT_TRUE(p.Start());
    ASSERT_TRUE(WaitStatus(".."));
    p.pty.Write(altB);
    ASSERT_TRUE(p.pty.WaitForText("QuickSearch", kPtyTimeoutMs)) << p.pty.Screen().Dump();
    p.pty.Write(r);
    ASSERT_TRUE(p.pty.WaitUntil(
        [&] { return p.pty.Screen().Text(p.options.rows - 4, 6, 2) == "Br"; }, kPtyTimeoutMs))
        << p.pty.Screen().Dump();
    if (kittyEsc) {
      p.pty.Write(KittyKey(kKittyEsc));
    } else {
      p.Esc();
    }
    ASSERT_TRUE(WaitStatus("bravo.txt")) << p.pty.Screen().Dump();
    EXPECT_EQ(p.pty.Screen().Dump().find("QuickSearch"), std::string::npos);
    EXPECT_TRUE(p.Prompt());  // nothing reached the command line
  }
};

TEST(QuickSearchPty, AltLetterInAKittyTerminal) {
  SearchPty s(true);
  s.Search(KittyKey(kKittyLeftAlt, kKittyAlt) + KittyKey('b', kKittyAlt) +
               KittyKey(kKittyLeftAlt, kKittyPlain, kKittyRelease),
           KittyKey('r'), true);
}

TEST(QuickSearchPty, EscPrefixedAltInALegacyTerminal) {
  SearchPty s(false);
  s.Search(kPtyEsc + "b", "r", false);
}

}  // namespace
}  // namespace pdk
