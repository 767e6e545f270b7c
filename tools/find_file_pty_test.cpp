// Find file in the real program on a pseudo-terminal: Alt+F7, a pattern
// and Enter search the drive; picking a hit's line changes the panel to its
// directory with the cursor on the first entry.

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/trim.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// Alt+F7 as xterm sends it.
const std::string kPtyAltF7 = "\x1b[18;3~";

TEST(FindFilePty, AltF7FindsAFileAndPickingItsLineEntersItsDirectory) {
  RunningPandek r;
  std::filesystem::create_directories(r.Work() + "/alpha/beta");
  std::filesystem::create_directories(r.Work() + "/gamma");
  for (const char* f : {"/alpha/beta/needle.txt", "/gamma/other.txt", "/zzz.txt"}) {
    std::FILE* file = std::fopen((r.Work() + f).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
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
  // The status line names the entry under the cursor: the first one.
  const int status = r.options.rows - 4;
  EXPECT_TRUE(r.pty.WaitUntil([&] { return TrimEnd(r.pty.Screen().Text(status, 1, 38)) == ".."; },
                              kPtyTimeoutMs))
      << r.pty.Screen().Dump();
}

}  // namespace
}  // namespace pdk
