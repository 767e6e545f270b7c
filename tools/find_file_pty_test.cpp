// Find file in the real program on a pseudo-terminal: Alt+F7, a pattern
// and Enter search the drive; picking a hit's line changes the panel to its
// directory with the bar on the picked file; Esc stops a search that is
// reading big files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lib/trim.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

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
      [&] { return TrimEnd(r.pty.Screen().Text(status, 1, 38)) == "needle.txt"; }, kPtyTimeoutMs))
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

}  // namespace
}  // namespace pdk
