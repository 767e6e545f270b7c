// Make directory and delete in the real program on a pseudo-terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/directory_scan.h"
#include "lib/ascii_case.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// The 0-based row whose left panel shows the cursor bar's colours, or -1.
int BarRow(const RunningPandek& r) {
  for (int row = 3; row <= r.options.rows - 6; ++row) {
    if (r.pty.Screen().CellAt(row, 1).bg == 3) return row;
  }
  return -1;
}

std::string BarText(const RunningPandek& r) {
  const int row = BarRow(r);
  return row < 0 ? std::string() : r.pty.Screen().Text(row, 1, 12);
}

TEST(DeleteCommandPty, F7MakesTheDirectoryAndPutsTheCursorOnIt) {
  RunningPandek r;
  for (int i = 0; i < 5; ++i) WriteHostFile(r.Work() + "/f" + std::to_string(i) + ".txt", "x");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.pty.WaitForText("Create the directory", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write("made" + kPtyEnter);
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return AsciiUpper(BarText(r)).starts_with("MADE "); }, kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_TRUE(fs::is_directory(r.Work() + "/made"));
  EXPECT_EQ(r.pty.Screen().Dump().find("Create the directory"), std::string::npos);
}

// Names typed in F7 in Cyrillic and Japanese reach the host byte for byte,
// as the shell's ls lists them; Backspace takes one letter, not one byte,
// and the bar goes to the new directory, its name shown as typed.
TEST(DeleteCommandPty, F7TakesNamesOfAnyScriptAsTyped) {
  RunningPandek r("ORIGHPFS Y\n");
  ASSERT_TRUE(r.Start());
  for (const std::string name : {"日本語", "Папка"}) {
    SCOPED_TRACE(name);
    r.pty.Write(kPtyF7);
    ASSERT_TRUE(r.Shown("Create the directory"));
    r.pty.Write(name + "x\x7f" + kPtyEnter);
    ASSERT_TRUE(r.Until([&] {
      const int row = BarRow(r);
      return row >= 0 && r.pty.Screen().Utf8Text(row, 1, 12).starts_with(name + " ");
    })) << r.pty.Screen().Dump();
    EXPECT_FALSE(r.pty.Screen().Contains("Create the directory"));
  }
  r.Run("LC_ALL=C ls > list.txt");
  EXPECT_TRUE(r.Until([&] {
    return ReadHostFile(r.Work() + "/list.txt") == "list.txt\nПапка\n日本語\n";
  })) << ReadHostFile(r.Work() + "/list.txt");
}

TEST(DeleteCommandPty, F8DeletesTheSelectionAfterTheQuestion) {
  RunningPandek r;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteHostFile(r.Work() + "/" + name, "x");
  ASSERT_TRUE(r.Start());
  // "..", a.txt, b.txt, c.txt: a.txt and b.txt selected with Ins.
  r.pty.Write(kPtyDown + kPtyIns + kPtyIns);
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return AsciiUpper(BarText(r)).starts_with("C.TXT"); }, kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write(kPtyF8);
  ASSERT_TRUE(r.pty.WaitForText(" 2 selected files?", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_NE(r.pty.Screen().Dump().find("Do you want to delete"), std::string::npos);
  r.pty.Write("y");
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return r.pty.Screen().Dump().find("Do you want to delete") == std::string::npos; },
      kPtyTimeoutMs));
  ASSERT_TRUE(r.pty.WaitUntil([&] { return !r.Exists("b.txt"); }, kPtyTimeoutMs));
  EXPECT_FALSE(r.Exists("a.txt"));
  EXPECT_TRUE(r.Exists("c.txt"));
  // The panel is read again: the deleted names are gone from it.
  EXPECT_TRUE(r.pty.WaitUntil(
      [&] { return AsciiUpper(r.pty.Screen().Dump()).find("A.TXT") == std::string::npos; },
      kPtyTimeoutMs))
      << r.pty.Screen().Dump();
}

}  // namespace
}  // namespace pdk
