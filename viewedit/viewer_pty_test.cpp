// The viewer in the real program on a pseudo-terminal: what a file's bytes
// become on the terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"
#include "testsupport/terminal_safety.h"

namespace pdk {
namespace {

const std::string kF3 = "\x1bOR";
const std::string kCtrlPgDn = "\x1b[6;5~";
const std::string kCtrlRight = "\x1b[1;5C";
const std::string kPtyF4 = "\x1bOS";

// Starts the program, puts the cursor on C:\work\`name` and views it with
// F3; returns the size of the terminal output before F3.
size_t ViewOnPty(RunningPandek& r, const std::string& name) {
  EXPECT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  EXPECT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains(name); }, kPtyTimeoutMs));
  const size_t from = r.pty.Output().size();
  r.pty.Write(kF3);
  const VtermScreen& vt = r.pty.Screen();
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return vt.Text(0, 0, vt.Cols()).find("View " + name) != std::string::npos; },
      kPtyTimeoutMs))
      << vt.Dump();
  return from;
}

// Fails the test when terminal output holds a character that could change
// how the terminal shows text, apart from the escape sequences' ESC and
// the line moves.
void ExpectOnlyText(std::string_view out) {
  for (size_t pos = 0; pos < out.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(out, pos, cp);
    ASSERT_GT(len, 0) << "not UTF-8 at " << pos;
    const bool allowed = cp == 0x1b || cp == '\r' || cp == '\n' || cp == '\b';
    ASSERT_TRUE(allowed || !MayChangeTheTerminal(cp)) << "U+" << std::hex << uint32_t(cp);
    pos += static_cast<size_t>(len);
  }
}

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

TEST(ViewerPty, AUtf8FileOfMixedScriptsShowsAsTextAtItsColumns) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  const std::string wideAtTheEdge = std::string(79, 'a') + "\u65e5";
  WriteHostFile(r.Work() + "/mixed.txt",
                "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440\n"  // Cyrillic
                "x\u65e5\u672c\u8a9ey\n"                                      // CJK
                "e\u0301cole\n"                                               // a combining mark
                "\U0001F600 ok\n"                                             // an emoji
                "evil\u202etxt.exe\n"                                         // a bidi override
                "\u65e5\t|\n" +  // a tab after a wide one
                    wideAtTheEdge +
                    "\n");
  const size_t from = ViewOnPty(r, "mixed.txt");
  const VtermScreen& vt = r.pty.Screen();
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.CellAt(7, 0).cp == U'a'; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.Utf8Text(1, 0, 12), "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440 ");
  struct At {
    int row;
    int col;
    char32_t cp;
    int width;
  };
  auto expectCells = [&](std::initializer_list<At> cells) {
    for (const At& a : cells) {
      const EmuCell cell = vt.CellAt(a.row, a.col);
      EXPECT_EQ(cell.cp, a.cp) << "row " << a.row << " col " << a.col << "\n" << vt.Dump();
      EXPECT_EQ(cell.width, a.width) << "row " << a.row << " col " << a.col;
      EXPECT_FALSE(cell.rightHalf) << "row " << a.row << " col " << a.col;
    }
  };
  expectCells({{2, 0, U'x', 1},
               {2, 1, U'\u65e5', 2},
               {2, 3, U'\u672c', 2},
               {2, 5, U'\u8a9e', 2},
               {2, 7, U'y', 1},
               {3, 1, U'c', 1},
               {4, 0, U'\U0001F600', 2},
               {4, 3, U'o', 1},
               {6, 0, U'\u65e5', 2},
               {6, 8, U'|', 1},
               {7, 78, U'a', 1},
               {7, 79, U' ', 1}});  // no half of the wide one at the edge
  EXPECT_EQ(vt.Utf8Text(3, 0, 6), "e\u0301cole ");
  EXPECT_EQ(vt.Text(5, 0, 21),
            "evil\x7F"
            "E2\x7F"
            "80\x7F"
            "AEtxt.exe ");
  // One cell to the right: the emoji's right half is a blank, the wide one
  // at the edge fits whole.
  r.pty.Write(kPtyRight);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.CellAt(2, 0).cp == U'\u65e5'; }, kPtyTimeoutMs))
      << vt.Dump();
  expectCells({{2, 0, U'\u65e5', 2}, {4, 0, U' ', 1}, {4, 2, U'o', 1}, {7, 78, U'\u65e5', 2}});
  // One more: the cut first half of a CJK character shows as a blank.
  r.pty.Write(kPtyRight);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.CellAt(2, 1).cp == U'\u672c'; }, kPtyTimeoutMs))
      << vt.Dump();
  expectCells({{2, 0, U' ', 1}, {2, 1, U'\u672c', 2}, {2, 5, U'y', 1}, {7, 77, U'\u65e5', 2}});
  EXPECT_EQ(vt.Utf8Text(1, 0, 10), "\u0438\u0432\u0435\u0442, \u043c\u0438\u0440 ");
  ExpectOnlyText(r.pty.Output().substr(from));
  r.Esc();
  EXPECT_TRUE(r.Prompt());
}

TEST(ViewerPty, InvalidSequencesShowAsTodayAndTheRestAsItReads) {
  // Not UTF-8 from the start: every byte through the CP437 table.
  {
    RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
    WriteHostFile(r.Work() + "/latin.txt", "caf\xE9 ok\n\xD0\x9F\xD1\x80\nplain\n");
    const size_t from = ViewOnPty(r, "latin.txt");
    const VtermScreen& vt = r.pty.Screen();
    ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(3, 0, 6) == "plain "; }, kPtyTimeoutMs))
        << vt.Dump();
    EXPECT_EQ(vt.Text(1, 0, 8), "caf\xE9 ok ");
    EXPECT_EQ(vt.Text(2, 0, 5), "\xD0\x9F\xD1\x80 ");
    ExpectOnlyText(r.pty.Output().substr(from));
    r.Esc();
    EXPECT_TRUE(r.Prompt());
  }
  // UTF-8 where the viewer decides (its first read), a byte that is not
  // further on: that byte as its escape, the text around it as text.
  {
    RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
    std::string text;
    for (int i = 0; i < 600; ++i) {
      char line[40];
      std::snprintf(line, sizeof line, "\u0441\u0442\u0440\u043e\u043a\u0430 %03d\n", i);
      text += line;
    }
    ASSERT_GT(text.size(), 8192u + 300u);
    text += "bad \xFF byte, \u041f\u0440\u0438\u0432\u0435\u0442\nend\n";
    WriteHostFile(r.Work() + "/late.txt", text);
    const size_t from = ViewOnPty(r, "late.txt");
    const VtermScreen& vt = r.pty.Screen();
    ASSERT_TRUE(r.pty.WaitUntil(
        [&] { return vt.Utf8Text(1, 0, 11) == "\u0441\u0442\u0440\u043e\u043a\u0430 000 "; },
        kPtyTimeoutMs))
        << vt.Dump();
    r.pty.Write(kPtyEnd);
    const int last = vt.Rows() - 1;
    ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(last, 0, 4) == "end "; }, kPtyTimeoutMs))
        << vt.Dump();
    EXPECT_EQ(vt.Utf8Text(last - 1, 0, 21),
              "bad \u2302FF byte, \u041f\u0440\u0438\u0432\u0435\u0442 ");
    EXPECT_EQ(vt.Utf8Text(last - 2, 0, 11), "\u0441\u0442\u0440\u043e\u043a\u0430 599 ");
    ExpectOnlyText(r.pty.Output().substr(from));
    r.Esc();
    EXPECT_TRUE(r.Prompt());
  }
}

// Text that tells every column apart: the character at `i` spells i's
// last digit, its tens in the letter case of a run of ten.
std::string Ruler(int length) {
  std::string out;
  for (int i = 0; i < length; ++i)
    out.push_back(static_cast<char>((i / 10) % 2 ? 'a' + i % 10 : '0' + i % 10));
  return out;
}

// At 200 columns a row shows 200 characters from the offset: a line of 200
// whole, and the rightmost offset shows the 256th character in the last
// column. The CP437 and the UTF-8 path draw the same cells.
TEST(ViewerPty, AWideTerminalShowsEveryColumnAndScrollsToTheLineLimit) {
  const std::string shortLine = Ruler(199) + "Z";
  const std::string fullLine = Ruler(255) + "Y";
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "CP437");
    RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
    r.options.rows = 50;
    r.options.cols = 200;
    // A Cyrillic word makes the file UTF-8 text; a byte that is not UTF-8
    // keeps it CP437.
    const std::string first = utf8 ? "\u041f\u0440\u0438" : "caf\xE9";
    WriteHostFile(r.Work() + "/wide.txt", first + "\n" + shortLine + "\n" + fullLine + "\n");
    ViewOnPty(r, "wide.txt");
    const VtermScreen& vt = r.pty.Screen();
    ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(2, 0, 200) == shortLine; }, kPtyTimeoutMs))
        << vt.Dump();
    EXPECT_EQ(vt.Text(3, 0, 200), fullLine.substr(0, 200));
    // The title row spans the width in the title colours.
    EXPECT_EQ(vt.CellAt(0, 199).bg, vt.CellAt(0, 0).bg);
    EXPECT_NE(vt.CellAt(0, 199).bg, vt.CellAt(1, 199).bg);
    r.pty.Write(kPtyRight);
    ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(2, 0, 200) == shortLine.substr(1) + " "; },
                                kPtyTimeoutMs))
        << vt.Dump();
    EXPECT_EQ(vt.Text(3, 0, 200), fullLine.substr(1, 200));
    // The rightmost offset: 256 - 200 + 1.
    r.pty.Write(kCtrlPgDn);
    ASSERT_TRUE(
        r.pty.WaitUntil([&] { return vt.Text(3, 0, 200) == fullLine.substr(56); }, kPtyTimeoutMs))
        << vt.Dump();
    EXPECT_EQ(vt.Text(2, 0, 200), shortLine.substr(56) + std::string(56, ' '));
    // Right and Ctrl+Right go no further; Left comes back by one.
    r.pty.Write(kPtyRight + kCtrlRight + kPtyLeft);
    ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(3, 0, 200) == fullLine.substr(55, 200); },
                                kPtyTimeoutMs))
        << vt.Dump();
    r.Esc();
    EXPECT_TRUE(r.Prompt());
  }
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

namespace pdk {
namespace {

// The screen row (0-based) whose text holds `text`, or -1.
int RowWith(const VtermScreen& vt, const std::string& text) {
  for (int row = 1; row < vt.Rows(); ++row) {
    if (vt.Text(row, 0, vt.Cols()).find(text) != std::string::npos) return row;
  }
  return -1;
}

// F7 asks for the text and shows the next hit on a row, its cells in the
// inverted colours; Shift+F7 goes on to the next, and with the backward
// switch (Alt+B in the window) F7 goes back to the first.
TEST(ViewerPty, F7FindsAndMarksTheTextAndShiftF7GoesOn) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  std::string text;
  for (int i = 1; i <= 3000; ++i) {
    text += "row " + std::to_string(i);
    if (i == 1200) text += " a café";
    if (i == 1500) text += " the Needle one";
    if (i == 2500) text += " needle two";
    text += "\n";
  }
  WriteHostFile(r.Work() + "/log.txt", text);
  ViewOnPty(r, "log.txt");
  const VtermScreen& vt = r.pty.Screen();
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("NEEDLE\r");
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return RowWith(vt, "row 1500 the Needle one") > 0; }, kPtyTimeoutMs))
      << vt.Dump();
  const int row = RowWith(vt, "row 1500 the Needle one");
  const int col = static_cast<int>(vt.Text(row, 0, vt.Cols()).find("Needle"));
  const EmuCell plain = vt.CellAt(row, 0);
  for (int c = col; c < col + 6; ++c) {
    EXPECT_EQ(vt.CellAt(row, c).bg, plain.fg) << c;
    EXPECT_EQ(vt.CellAt(row, c).fg, plain.bg) << c;
  }
  EXPECT_EQ(vt.CellAt(row, col + 6).bg, plain.bg);
  r.pty.Write("\x1b[18;2~");  // Shift+F7
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return RowWith(vt, "row 2500 needle two") > 0; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs));
  r.pty.Write(
      "\x1b"
      "b");  // Alt+B: backward
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("[x] Backward"); }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("\r");
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return RowWith(vt, "row 1500 the Needle one") > 0; }, kPtyTimeoutMs))
      << vt.Dump();
  // Away from the hit, the search starts from the screen's top again.
  r.pty.Write(kPtyHome);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 6) == "row 1 "; }, kPtyTimeoutMs));
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs));
  r.pty.Write(
      "\x1b"
      "b");  // Alt+B: forward again
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("[ ] Backward"); }, kPtyTimeoutMs));
  r.pty.Write("\r");
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return RowWith(vt, "row 1500 the Needle one") == 4; }, kPtyTimeoutMs))
      << vt.Dump();
  // A text beyond ASCII, typed as the terminal sends it, is offered again
  // as it was typed.
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs));
  r.pty.Write(
      "\x1b"
      "b");  // Alt+B: backward
  r.pty.Write("CAFÉ\r");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return RowWith(vt, "row 1200 a caf") == 4; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kPtyF7);
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] {
        return vt.Utf8Text(RowWith(vt, "Search for:") + 1, 0, vt.Cols()).find("CAFÉ") !=
               std::string::npos;
      },
      kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(
      "\x1b"
      "b\x1b");  // forward again, and no search
  // A text that is not there says so.
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs));
  r.pty.Write("absent\r");
  EXPECT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Not found: absent"); }, kPtyTimeoutMs))
      << vt.Dump();
}

// Writes `text` at `offset` of the file `path`, which it leaves as large as
// it was when the text ends inside it.
void WriteAt(const std::string& path, uint64_t offset, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(text.size()));
  close(fd);
}

// Alt+F8 in a sparse file of 4 GiB with a few lines: a line number, an
// offset and a percentage each put their line on the first text row. The
// first screen comes at once: counting the whole file's lines takes
// seconds here, and goes on while the keys are served.
TEST(ViewerPty, AltF8GoesToALineAnOffsetOrAPercentageOfAHugeFile) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  const std::string path = r.Work() + "/huge.dat";
  const uint64_t size = 4ull << 30;
  WriteHostFile(path, "line one\nline two\nline three\n");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
  WriteAt(path, 0x1F000 - 1, "\nat 1F000\n");
  WriteAt(path, size / 2 - 1, "\nhalf way\n");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains("huge.dat"); }, kPtyTimeoutMs));
  const auto start = std::chrono::steady_clock::now();
  r.pty.Write(kF3);
  const VtermScreen& vt = r.pty.Screen();
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(3, 0, 10) == "line three"; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  const struct {
    const char* typed;
    const char* top;
  } cases[] = {
      {"3", "line three"}, {"0x1F000", "at 1F000"}, {"50%", "half way"},
      {"5", "at 1F000"},   {"2", "line two"},
  };
  for (const auto& c : cases) {
    r.pty.Write("\x1b[19;3~");  // Alt+F8
    ASSERT_TRUE(
        r.pty.WaitUntil([&] { return vt.Contains("Line, n% or 0xOffset:"); }, kPtyTimeoutMs))
        << vt.Dump();
    r.pty.Write(std::string(c.typed) + "\r");
    const std::string top = c.top;
    EXPECT_TRUE(r.pty.WaitUntil(
        [&] {
          return !vt.Contains("Line, n% or") && vt.Text(1, 0, static_cast<int>(top.size())) == top;
        },
        kPtyTimeoutMs))
        << c.typed << "\n"
        << vt.Dump();
  }
  r.pty.Write("\x1b[19;3~");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Line, n% or 0xOffset:"); }, kPtyTimeoutMs));
  r.pty.Write("12x\r");
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return vt.Contains("Not a line number, a percentage or an offset: 12x"); },
      kPtyTimeoutMs))
      << vt.Dump();
}

// F4 shows offset, 16 bytes and their characters per row, the last row of
// a file whose size is no multiple of 16 short; End, Alt+F8 and F7 work on
// the rows, and F4 again gives the text back at the same place.
TEST(ViewerPty, F4ShowsTheBytesInHexWithAShortLastRowAndTurnsBack) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i % 251));
  bytes.replace(0, 6, "Hello\n");
  WriteHostFile(r.Work() + "/blob.bin", bytes);
  ViewOnPty(r, "blob.bin");
  const VtermScreen& vt = r.pty.Screen();
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 5) == "Hello"; }, kPtyTimeoutMs));
  r.pty.Write(kPtyF4);
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] {
        return vt.Text(1, 0, 75) ==
               "00000000: 48 65 6C 6C 6F 0A 06 07-08 09 0A 0B 0C 0D 0E 0F  Hello" +
                   std::string("\x0A\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 11);
      },
      kPtyTimeoutMs))
      << vt.Dump();
  // 1000 bytes: 62 whole rows and 8 bytes at 0x3E0 (992 % 251 = 239).
  r.pty.Write(kPtyEnd);
  const int last = vt.Rows() - 1;
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] {
        return vt.Text(last, 0, 75) == "000003E0: EF F0 F1 F2 F3 F4 F5 F6 " + std::string(25, ' ') +
                                           "\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6" + std::string(8, ' ');
      },
      kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("\x1b[19;3~");  // Alt+F8
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Line, n% or 0xOffset:"); }, kPtyTimeoutMs));
  r.pty.Write("0x205\r");
  EXPECT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 10) == "00000200: "; }, kPtyTimeoutMs))
      << vt.Dump();
  // The hex bytes 0x2A 0x2B lie at 0x2A and 0x125 (0x2A + 251) and on.
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs));
  r.pty.Write(
      "\x1b"
      "x");  // Alt+X: hexadecimal
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("[x] Hex"); }, kPtyTimeoutMs));
  r.pty.Write("2A 2B\r");
  // From the top row, 0x200: the next is at 0x2A + 2 * 251 = 0x220, shown
  // three rows down, its two bytes' cells inverted.
  const int row = 4;
  auto inverted = [&](int col) { return vt.CellAt(row, col).bg == vt.CellAt(row, 0).fg; };
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return vt.Text(row, 0, 15) == "00000220: 2A 2B" && inverted(10) && inverted(14); },
      kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_FALSE(inverted(15));
  EXPECT_FALSE(inverted(9));
  r.pty.Write(kPtyHome);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 10) == "00000000: "; }, kPtyTimeoutMs));
  r.pty.Write(kPtyF4);
  EXPECT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 6) == "Hello "; }, kPtyTimeoutMs))
      << vt.Dump();
}

// F9 follows the file's end as the test appends to it, until a key; what
// is appended after that key stays unseen until the viewer is asked.
TEST(ViewerPty, F9FollowsAGrowingFileUntilAKey) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  const std::string path = r.Work() + "/grow.log";
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "entry " + std::to_string(i) + "\n";
  WriteHostFile(path, text);
  ViewOnPty(r, "grow.log");
  const VtermScreen& vt = r.pty.Screen();
  const int last = vt.Rows() - 1;
  r.pty.Write("\x1b[20~");  // F9
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("any key stops"); }, kPtyTimeoutMs))
      << vt.Dump();
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(last, 0, 9) == "entry 100"; }, kPtyTimeoutMs));
  for (int i = 1; i <= 3; ++i) {
    FILE* f = std::fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "appended %d\n", i);
    std::fclose(f);
    const std::string want = "appended " + std::to_string(i);
    EXPECT_TRUE(r.pty.WaitUntil([&] { return vt.Text(last, 0, 10) == want; }, kPtyTimeoutMs))
        << vt.Dump();
  }
  r.pty.Write("x");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return !vt.Contains("any key stops"); }, kPtyTimeoutMs))
      << vt.Dump();
  FILE* f = std::fopen(path.c_str(), "a");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "unseen\n");
  std::fclose(f);
  r.pty.Pump(600);
  EXPECT_EQ(vt.Text(last, 0, 10), "appended 3");
  EXPECT_TRUE(vt.Text(0, 0, vt.Cols()).find("View grow.log") != std::string::npos);
}

// A search through a sparse file of 4 GiB (seconds of reading here) shows
// how far it got and stops at Esc, the viewer still open; the search text
// is kept, so the next viewer's Shift+F7 looks for it at once.
TEST(ViewerPty, ALongSearchShowsProgressAndStopsAtEscAndItsTextIsKept) {
  RunningPandek r("\n[EXTERNAL]\nVIEWER less\n");
  const std::string path = r.Work() + "/zeros.img";
  WriteHostFile(path, "start of the image\n");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(4ull << 30)), 0);
  WriteHostFile(r.Work() + "/small.txt", "one\ntwo marker here\n");
  ASSERT_TRUE(r.Start());
  const VtermScreen& vt = r.pty.Screen();
  r.pty.Write(kPtyDown + kPtyDown);  // small.txt, then zeros.img
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("zeros.img"); }, kPtyTimeoutMs));
  r.pty.Pump(100);
  r.pty.Write(kF3);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("View zeros.img"); }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs));
  r.pty.Write("marker\r");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Searching... "); }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("\x1b");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return !vt.Contains("Searching... "); }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_FALSE(vt.Contains("Not found"));
  EXPECT_TRUE(vt.Contains("View zeros.img"));
  r.pty.Write("\x1b");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return !vt.Contains("View zeros.img"); }, kPtyTimeoutMs));
  r.pty.Write(kPtyUp);
  r.pty.Pump(100);
  r.pty.Write(kF3);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("View small.txt"); }, kPtyTimeoutMs));
  r.pty.Write("\x1b[18;2~");  // Shift+F7
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] {
        const int row = RowWith(vt, "two marker here");
        return row > 0 && vt.CellAt(row, 4).bg == vt.CellAt(row, 0).fg;
      },
      kPtyTimeoutMs))
      << vt.Dump();
}

}  // namespace
}  // namespace pdk
