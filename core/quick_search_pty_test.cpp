// Quick search in the real program: Alt with a letter as the kitty
// keyboard protocol reports it and as a legacy terminal sends it (Esc
// before the letter), letters of another script included.

#include <gtest/gtest.h>

#include <string>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"
#include "testsupport/status_line.h"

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
  std::string Status() const {
    return StatusNamePart(p.pty.Screen().Text(p.options.rows - 4, 1, 38));
  }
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

// Alt with a Cyrillic letter starts the search with it; more letters narrow
// it, Backspace takes one letter back (two bytes of it), and the window
// shows the letters as text. Cyrillic capitals are no small letters: the
// search passes over "Дача.txt".
TEST(QuickSearchPty, AltWithACyrillicLetterLandsOnTheName) {
  const struct {
    bool kitty;
    std::string altDe, o, r, backspace, m, esc;
  } terminals[] = {
      {false, kPtyEsc + "д", "о", "р", "\x7f", "м", ""},
      {true,
       KittyKey(kKittyLeftAlt, kKittyAlt) + KittyKey(0x434, kKittyAlt) +
           KittyKey(kKittyLeftAlt, kKittyPlain, kKittyRelease),
       KittyKey(0x43E), KittyKey(0x440), KittyKey(127), KittyKey(0x43C), KittyKey(kKittyEsc)},
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(t.kitty ? "kitty" : "Esc before the letter");
    RunningPandek p;
    for (const char* name : {"alpha.txt", "Дача.txt", "дом.txt", "дорога.txt"}) {
      WriteHostFile(p.Work() + "/" + name, "x");
    }
    p.options.kitty = t.kitty;
    ASSERT_TRUE(p.Start());
    const VtermScreen& vt = p.pty.Screen();
    const int row = p.options.rows - 4;
    auto echoed = [&](const std::string& text) {
      const bool shown = p.pty.WaitUntil(
          [&] {
            return vt.Utf8Text(row, 4, 1) == "\u2551" && TrimEnd(vt.Utf8Text(row, 6, 25)) == text;
          },
          kPtyTimeoutMs);
      EXPECT_TRUE(shown) << text << "\n" << vt.Dump();
      return shown;
    };
    ASSERT_TRUE(p.Until([&] { return StatusNamePart(vt.Utf8Text(row, 1, 38)) == ".."; }));
    p.pty.Write(t.altDe);
    ASSERT_TRUE(p.pty.WaitForText("QuickSearch", kPtyTimeoutMs)) << vt.Dump();
    ASSERT_TRUE(echoed("д"));
    p.pty.Write(t.o + t.r);
    ASSERT_TRUE(echoed("дор"));
    p.pty.Write(t.backspace);
    ASSERT_TRUE(echoed("до"));
    p.pty.Write(t.m);
    ASSERT_TRUE(echoed("дом"));
    if (t.kitty) {
      p.pty.Write(t.esc);
    } else {
      p.Esc();
    }
    EXPECT_TRUE(p.Until([&] { return StatusNamePart(vt.Utf8Text(row, 1, 38)) == "дом.txt"; }))
        << TrimEnd(vt.Utf8Text(row, 1, 38));
    EXPECT_FALSE(vt.Contains("QuickSearch"));
    EXPECT_TRUE(p.Prompt());  // nothing reached the command line
  }
}

}  // namespace
}  // namespace pdk
