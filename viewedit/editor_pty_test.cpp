// The editor in the real program on a pseudo-terminal: a UTF-8 file edited
// by graphemes, typed in another script, and saved byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

const std::string kF2 = "\x1bOQ";
const std::string kF4 = "\x1bOS";
const std::string kF7 = "\x1b[18~";
const std::string kBackspace = "\x7f";

TEST(EditorPty, AChangedCjkLineIsSavedExactlyAndEveryOtherLineAsItWas) {
  RunningPandek r("\n[EXTERNAL]\nEDITOR vi\n");
  const std::string first = "first line \xD0\x9F\xD1\x80\xD0\xB8\n";  // Cyrillic
  const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n";   // three CJK
  const std::string rest =
      "e\xCC\x81"
      "cole \xF0\x9F\x98\x80\n"  // a combining mark, an emoji
      "\tlast\r\n";              // a tab and another line end
  WriteHostFile(r.Work() + "/doc.txt", first + cjk + rest);
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains("doc.txt"); }, kPtyTimeoutMs));
  r.pty.Write(kF4);
  const VtermScreen& vt = r.pty.Screen();
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return vt.Utf8Text(2, 0, 7) == "\u65e5\u672c\u8a9e "; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.Utf8Text(1, 0, 16), "first line \u041f\u0440\u0438  ");
  EXPECT_EQ(vt.Utf8Text(3, 0, 9), "e\u0301cole \U0001F600 ");
  // End puts the cursor behind the three wide characters, in cell 7.
  r.pty.Write(kPtyDown + kPtyEnd);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(0, 1, 12) == "R 2     C 7 "; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.CursorRow(), 2);
  EXPECT_EQ(vt.CursorCol(), 6);
  // Backspace takes the last CJK character whole; a Cyrillic one typed on
  // the terminal goes in behind the two left.
  r.pty.Write(kBackspace);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(0, 1, 12) == "R 2     C 5 "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("\xD0\x96");  // Zhe
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(0, 1, 12) == "R 2     C 6 "; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.Utf8Text(2, 0, 6), "\u65e5\u672c\u0416 ");
  EXPECT_EQ(vt.CursorCol(), 5);
  r.pty.Write(kF2);
  r.pty.Write(kPtyEsc);
  EXPECT_TRUE(r.Prompt());
  const std::string saved = ReadHostFile(r.Work() + "/doc.txt");
  const std::string changed = "\xE6\x97\xA5\xE6\x9C\xAC\xD0\x96\n";
  EXPECT_EQ(saved, first + changed + rest);
  // Every other line byte for byte, as cmp sees it.
  WriteHostFile(r.Work() + "/expected.txt", first + changed + rest);
  const std::string cmp = "cmp '" + r.Work() + "/doc.txt' '" + r.Work() + "/expected.txt'";
  EXPECT_EQ(std::system(cmp.c_str()), 0);
}

// At 200 columns the editor shows 200 columns of a line: typing at column
// 150 puts the text there without scrolling the view, and it is saved.
TEST(EditorPty, AWideTerminalEditsAtColumn150WithoutScrolling) {
  RunningPandek r("\n[EXTERNAL]\nEDITOR vi\n");
  r.options.rows = 50;
  r.options.cols = 200;
  std::string line;
  for (int i = 0; i < 149; ++i) line.push_back(static_cast<char>('0' + i % 10));
  WriteHostFile(r.Work() + "/wide.txt", line + "\nsecond\n");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains("wide.txt"); }, kPtyTimeoutMs));
  r.pty.Write(kF4);
  const VtermScreen& vt = r.pty.Screen();
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(2, 0, 7) == "second "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kPtyEnd);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(0, 1, 14) == "R 1     C 150 "; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.CursorRow(), 1);
  EXPECT_EQ(vt.CursorCol(), 149);
  r.pty.Write("HERE");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(0, 1, 14) == "R 1     C 154 "; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.CursorCol(), 153);
  EXPECT_EQ(vt.Text(1, 0, 200), line + "HERE" + std::string(47, ' '));
  // The status row spans the width, the insert mark five columns from its
  // right end.
  EXPECT_EQ(vt.CellAt(0, 199).bg, vt.CellAt(0, 0).bg);
  EXPECT_NE(vt.CellAt(0, 199).bg, vt.CellAt(1, 199).bg);
  EXPECT_EQ(vt.Text(0, 194, 1), "I");
  r.pty.Write(kF2);
  r.pty.Write(kPtyEsc);
  EXPECT_TRUE(r.Prompt());
  EXPECT_EQ(ReadHostFile(r.Work() + "/wide.txt"), line + "HERE\nsecond\n");
}

// On a terminal: Ctrl+Z takes back the word typed last, Alt+Backspace the
// one before, Ctrl+R puts one forward again; F7 finds a text further down.
TEST(EditorPty, UndoRedoAndSearchOnATerminal) {
  RunningPandek r("\n[EXTERNAL]\nEDITOR vi\n");
  WriteHostFile(r.Work() + "/u.txt", "top\nmiddle\nneedle here\n");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyDown);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().Contains("u.txt"); }, kPtyTimeoutMs));
  r.pty.Write(kF4);
  const VtermScreen& vt = r.pty.Screen();
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(3, 0, 12) == "needle here "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("one two ");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 12) == "one two top "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kPtyCtrlZ);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 8) == "one top "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("\x1b\x7f");  // Alt+Backspace
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 4) == "top "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("\x12");  // Ctrl+R
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 8) == "one top "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kF7);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Contains("Search for:"); }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write("here" + kPtyEnter);
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return vt.Text(0, 1, 12) == "R 3     C 8 " && vt.CursorRow() == 3; }, kPtyTimeoutMs))
      << vt.Dump();
  EXPECT_EQ(vt.CursorRow(), 3);
  EXPECT_EQ(vt.CursorCol(), 7);
  // Undone back to the file as read: Esc closes without a question.
  r.pty.Write(kPtyCtrlZ);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return vt.Text(1, 0, 4) == "top "; }, kPtyTimeoutMs))
      << vt.Dump();
  r.pty.Write(kPtyEsc);
  EXPECT_TRUE(r.Prompt()) << vt.Dump();
  EXPECT_EQ(ReadHostFile(r.Work() + "/u.txt"), "top\nmiddle\nneedle here\n");
}

}  // namespace
}  // namespace pdk
