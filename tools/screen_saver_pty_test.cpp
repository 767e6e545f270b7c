// The screen saver in the real program on a pseudo-terminal: a click on the
// top-right cell blanks the screen, and a key brings every cell back; the
// key itself does nothing else.

#include <gtest/gtest.h>

#include <string>

#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// Every cell's glyph and colours below the menu bar, whose clock may move
// on meanwhile.
std::string CellsBelowTheMenuBar(const VtermScreen& screen) {
  std::string out;
  for (int row = 1; row < screen.Rows(); ++row) {
    for (int col = 0; col < screen.Cols(); ++col) {
      const EmuCell c = screen.CellAt(row, col);
      out += static_cast<char>(c.ch);
      out += static_cast<char>(c.fg + 2);
      out += static_cast<char>(c.bg + 2);
    }
  }
  return out;
}

bool BlankButForStars(const VtermScreen& screen) {
  for (int row = 0; row < screen.Rows(); ++row) {
    for (const char c : screen.Text(row, 0, screen.Cols())) {
      if (c != ' ' && c != '*' && c != '\xF9' && c != '\xFA') return false;
    }
  }
  return true;
}

TEST(ScreenSaverPty, ClickOnTheTopRightCellStartsItAndAKeyEndsIt) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  const std::string before = CellsBelowTheMenuBar(r.pty.Screen());
  r.pty.Write(SgrClick(1, 80));
  ASSERT_TRUE(r.pty.WaitUntil([&] { return BlankButForStars(r.pty.Screen()); }, kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write("x");
  ASSERT_TRUE(r.Prompt());
  EXPECT_EQ(CellsBelowTheMenuBar(r.pty.Screen()), before) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Contains("    Left    Files")) << r.pty.Screen().Dump();
}

}  // namespace
}  // namespace pdk
