// The viewer in the real program on a pseudo-terminal: what a file's bytes
// become on the terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

const std::string kF3 = "\x1bOR";
const std::string kCtrlPgDn = "\x1b[6;5~";

// What the emulator shows for the bytes `from` to `to` of the file, each
// as its glyph (NUL a blank), blank-filled to 80 cells.
std::string Glyphs(int from, int to) {
  std::string out;
  for (int b = from; b <= to; ++b) out.push_back(b == 0 ? ' ' : static_cast<char>(b));
  out.resize(80, ' ');
  return out;
}

TEST(ViewerPty, EveryByteOfABinaryFileReachesTheTerminalAsAGlyph) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  WriteHostFile(r.Work() + "/bin.dat", bytes);
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains("bin.dat"); }, kPtyTimeoutMs));
  const size_t from = r.pty.Output().size();
  r.pty.Write(kF3);
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return r.pty.Screen().Text(0, 0, 80).find("View bin.dat") != std::string::npos; },
      kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  // LF (10) and CR (13) end lines: 0 to 9 (the tab, 9, expanded), 11 and
  // 12, then 14 to 255.
  EXPECT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Text(3, 0, 80) == Glyphs(14, 93); },
                              kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_EQ(r.pty.Screen().Text(1, 0, 80), Glyphs(0, 8));
  EXPECT_EQ(r.pty.Screen().Text(2, 0, 80), Glyphs(11, 12));
  EXPECT_EQ(r.pty.Screen().Text(4, 0, 80), Glyphs(1, 0));  // nothing more
  r.pty.Write(kCtrlPgDn);
  EXPECT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Text(3, 0, 80) == Glyphs(190, 255); },
                              kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  // The bytes went out as text: no bell, no raw control byte but the
  // escape sequences of the screen.
  EXPECT_EQ(r.pty.Screen().bells, 0);
  const std::string out = r.pty.Output().substr(from);
  for (char c : out) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || u == 0x1b || u == '\r' || u == '\n') << "byte " << int(u);
    if (HasFailure()) break;
  }
  r.Esc();
  EXPECT_TRUE(r.Prompt());
}

TEST(ViewerPty, F3OnAFifoSaysWhyItIsNotShown) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  ASSERT_EQ(mkfifo((r.Work() + "/pipe").c_str(), 0644), 0);
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains("pipe"); }, kPtyTimeoutMs));
  r.pty.Write(kF3);
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return r.pty.Screen().Contains("Can't view pipe: Not a regular file"); },
      kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write("\r");
  EXPECT_TRUE(r.Prompt());
}

}  // namespace
}  // namespace pdk
