// Find file in the real program on a pseudo-terminal: Alt+F7, a pattern
// and Enter search the drive; picking a hit's line changes the panel to its
// directory with the bar on the picked file; Esc stops a search that is
// reading big files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/name_corpus.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"
#include "testsupport/status_line.h"

namespace pdk {
namespace {

// Alt+F7 as xterm sends it.
const std::string kPtyAltF7 = "\x1b[18;3~";

void Touch(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

TEST(FindFilePty, AltF7FindsAFileAndPickingItsLineEntersItsDirectoryOnIt) {
  RunningPandek r;
  std::filesystem::create_directories(r.Work() + "/alpha/beta");
  std::filesystem::create_directories(r.Work() + "/gamma");
  for (const char* f : {"/alpha/beta/needle.txt", "/gamma/other.txt", "/zzz.txt"}) {
    Touch(r.Work() + f);
  }
  // Enough names before it that the file lies below the panel's first page.
  for (int i = 10; i < 40; ++i) Touch(r.Work() + "/alpha/beta/a" + std::to_string(i) + ".txt");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyAltF7);
  ASSERT_TRUE(r.pty.WaitForText("Filename:", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write("needle*");
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitForText("search text:", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitForText(" 1 Files found", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  ASSERT_TRUE(r.pty.WaitForText("C:\\work\\alpha\\beta", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.Prompt("C:\\work\\alpha\\beta"));
  EXPECT_FALSE(r.pty.Screen().Contains("Files found")) << r.pty.Screen().Dump();
  // The status line names the entry under the bar: the picked file, shown
  // on the panel's last row.
  const int status = r.options.rows - 4;
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return StatusNamePart(r.pty.Screen().Text(status, 1, 38)) == "needle.txt"; },
      kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_NE(r.pty.Screen().Text(status - 2, 1, 38).find("needle"), std::string::npos)
      << r.pty.Screen().Dump();
}

// Eight sparse files of 16 GB: reading them for a text takes half a minute.
// Esc ends the search at once, and the key typed before it is read by the
// search and dropped, never typed into the command line afterwards.
TEST(FindFilePty, EscStopsASearchThatReadsBigFiles) {
  RunningPandek r;
  std::filesystem::create_directories(r.Work() + "/big");
  for (int i = 0; i < 8; ++i) {
    const std::string path = r.Work() + "/big/huge" + std::to_string(i) + ".bin";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, int64_t{16} << 30), 0);
    close(fd);
  }
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyAltF7);
  ASSERT_TRUE(r.pty.WaitForText("Filename:", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write("*.bin");
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitForText("search text:", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write("needle");
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitForText("scanning:", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the big files
  r.pty.Write("x");
  const auto pressed = std::chrono::steady_clock::now();
  r.Esc();
  // No hit: the window closes as soon as the search ends.
  ASSERT_TRUE(r.pty.WaitUntil([&] { return !r.pty.Screen().Contains("Find File"); }, 2000))
      << r.pty.Screen().Dump();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - pressed);
  EXPECT_LT(took.count(), 1000);
  ASSERT_TRUE(r.Prompt("C:\\work"));
}

// Waits for the hit list after a search for `pattern` containing `text`.
bool SearchFor(RunningPandek& r, std::string_view pattern, std::string_view text) {
  r.pty.Write(kPtyAltF7);
  if (!r.pty.WaitForText("Filename:", kPtyTimeoutMs)) return false;
  r.pty.Write(pattern);
  r.pty.Write(kPtyEnter);
  if (!r.pty.WaitForText("search text:", kPtyTimeoutMs)) return false;
  r.pty.Write(text);
  r.pty.Write(kPtyEnter);
  return r.pty.WaitForText("Files found", kPtyTimeoutMs);
}

// Hits named in every script show as their characters, each cut by cells
// at the list's width; what could hide or reorder text shows as escapes;
// the window's frame stands in the same columns on every row.
TEST(FindFilePty, HitsOfEveryScriptShowAsTextInsideTheFrame) {
  RunningPandek r;
  std::map<std::string, std::string> corpus = CorpusNames();
  const std::string dir = r.Work() + "/" + corpus["cyrillic"];
  std::filesystem::create_directories(dir);
  std::string longCjk;
  for (int i = 0; i < 30; ++i) longCjk += "\u8a9e";
  const struct {
    std::string bytes;
    std::string shown;  // the line as the terminal shows it, blanks trimmed
  } hits[] = {
      {corpus["cjk"], "\u65e5\u672c\u8a9e.txt"},
      {corpus["hangul"], "\ud55c\uad6d\uc5b4"},
      {corpus["greek"], "\u0391\u03c1\u03c7\u03b5\u03af\u03b1.txt"},
      {corpus["decomposed-latin"], "e\u0301cole.txt"},
      {corpus["emoji"], "\U0001F600.txt"},
      {corpus["flag"], "\U0001F1EF\U0001F1F5"},
      {corpus["bidi-override"], "evil\u2302E2\u230280\u2302AEtxt.exe"},
      {corpus["c1-csi"], "\u2302C2\u23029B31m"},
      {corpus["invalid-latin1"], "caf\u2302E9.txt"},
      // 60 cells: the line holds 29 of the 30 and a blank.
      {longCjk, longCjk.substr(0, 29 * 3)},
  };
  for (const auto& h : hits) WriteHostFile(dir + "/" + h.bytes, "x");
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(SearchFor(r, "*", "")) << r.pty.Screen().Dump();
  const VtermScreen& vt = r.pty.Screen();
  const int rows = r.options.rows;
  // The list: 0-based rows 2 to rows - 3, text from column 6, 67 cells; the
  // frame's sides in columns 4 and 74.
  std::map<std::string, int> shown;
  for (int row = 2; row <= rows - 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(vt.CellAt(row, 4).ch, 0xBA) << vt.Dump();
    EXPECT_EQ(vt.CellAt(row, 74).ch, 0xBA) << vt.Dump();
    shown[TrimEnd(vt.Utf8Text(row, 6, 67))] = row;
  }
  EXPECT_TRUE(shown.count("C:\\work\\" + corpus["cyrillic"])) << vt.Dump();
  for (const auto& h : hits) {
    EXPECT_TRUE(shown.count("        " + h.shown)) << h.shown << "\n" << vt.Dump();
  }
  // The cut line ends in a blank, in the list's colours, not in half a
  // character.
  const int cut = shown["        " + longCjk.substr(0, 29 * 3)];
  EXPECT_EQ(vt.CellAt(cut, 72).cp, U' ');
  EXPECT_FALSE(vt.CellAt(cut, 72).rightHalf);
  EXPECT_EQ(UnsafeTerminalOutput(r.pty.Output()), "");
  r.Esc();
  ASSERT_TRUE(r.Prompt());
}

// Text typed in another script is looked for as the bytes typed.
TEST(FindFilePty, TypedCyrillicTextIsFoundInTheFiles) {
  RunningPandek r;
  WriteHostFile(r.Work() + "/letter.txt",
                "\u0414\u043e\u0431\u0440\u044b\u0439 \u0434\u0435\u043d\u044c");
  WriteHostFile(r.Work() + "/other.txt", "Good day");
  ASSERT_TRUE(r.Start());
  ASSERT_TRUE(SearchFor(r, "*.txt", "\u0434\u0435\u043d\u044c")) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.WaitForText(" 1 Files found", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.WaitForText("        letter.txt", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.Esc();
  ASSERT_TRUE(r.Prompt());
}

}  // namespace
}  // namespace pdk
