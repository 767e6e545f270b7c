// The history window in the real program on a pseudo-terminal: Alt+F8 runs
// an earlier command again at once.

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/trim.h"
#include "testsupport/name_corpus.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// Alt+F8 as xterm sends it.
const std::string kPtyAltF8 = "\x1b[19;3~";

// The terminal's alternate screen, which the program enters again when a
// command has ended.
constexpr std::string_view kEnterAlt = "\x1b[?1049h";

// Waits until C:\work's `name` reads `text` and the panels are back after
// output position `from`: keys typed while a command runs are dropped.
bool RanAndBack(RunningPandek& r, size_t from, const std::string& name, const std::string& text) {
  const std::string path = r.Work() + "/" + name;
  const bool ran = r.pty.WaitUntil(
      [&] {
        return r.pty.Output().find(kEnterAlt, from) != std::string::npos &&
               std::filesystem::exists(path) && ReadHostFile(path) == text;
      },
      kPtyTimeoutMs);
  EXPECT_TRUE(ran) << name << " does not read " << text;
  return ran && r.Prompt();
}

TEST(HistoryListPty, AltF8RunsAnEarlierCommandAgain) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  size_t from = r.pty.Output().size();
  r.Run("echo x >> again");
  ASSERT_TRUE(RanAndBack(r, from, "again", "x\n"));
  from = r.pty.Output().size();
  r.Run("echo y > other");
  ASSERT_TRUE(RanAndBack(r, from, "other", "y\n"));
  r.pty.Write(kPtyAltF8);
  ASSERT_TRUE(r.pty.WaitForText(" History ", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  from = r.pty.Output().size();
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(RanAndBack(r, from, "again", "x\nx\n"));
  // Run from the window, it was not added again: still two entries.
  r.pty.Write(kPtyAltF8);
  ASSERT_TRUE(r.pty.WaitForText(" History ", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  const std::string screen = r.pty.Screen().Dump();
  EXPECT_NE(screen.find("echo y > other"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("echo x >> again"), screen.rfind("echo x >> again")) << screen;
  r.Esc();
  EXPECT_TRUE(r.Prompt());
}

// Commands in Cyrillic show in the window as typed, a long one cut by
// cells inside the frame, and run again from there as typed.
TEST(HistoryListPty, ACyrillicCommandShowsAsTypedAndRunsAgain) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  std::string word, longWord;
  for (const char* c : {"\u043f", "\u0440", "\u0438", "\u0432", "\u0435", "\u0442"}) word += c;
  for (int i = 0; i < 40; ++i) longWord += "\u0436";
  const std::string first = "echo " + word + " >> " + word;
  const std::string second = "echo " + longWord + " > long";
  size_t from = r.pty.Output().size();
  r.Run(first);
  ASSERT_TRUE(RanAndBack(r, from, word, word + "\n"));
  from = r.pty.Output().size();
  r.Run(second);
  ASSERT_TRUE(RanAndBack(r, from, "long", longWord + "\n"));
  r.pty.Write(kPtyAltF8);
  ASSERT_TRUE(r.pty.WaitForText(" History ", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  const VtermScreen& vt = r.pty.Screen();
  // The labels from column 22 (0-based), 35 cells, between the frame's
  // sides in columns 19 and 59.
  int firstRow = -1;
  int secondRow = -1;
  for (int row = 0; row < r.options.rows; ++row) {
    const std::string label = TrimEnd(vt.Utf8Text(row, 22, 35));
    if (label == first) firstRow = row;
    if (label == "echo " + longWord.substr(0, 30 * 2)) secondRow = row;
  }
  ASSERT_GE(firstRow, 0) << vt.Dump();
  ASSERT_GE(secondRow, 0) << vt.Dump();
  for (int row : {firstRow, secondRow}) {
    EXPECT_EQ(vt.CellAt(row, 19).ch, 0xBA) << vt.Dump();
    EXPECT_EQ(vt.CellAt(row, 59).ch, 0xBA) << vt.Dump();
  }
  EXPECT_EQ(UnsafeTerminalOutput(r.pty.Output()), "");
  from = r.pty.Output().size();
  EXPECT_LT(secondRow, firstRow);  // the latest first, with the bar on it
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(RanAndBack(r, from, word, word + "\n" + word + "\n"));
}

}  // namespace
}  // namespace pdk
