// The history window in the real program on a pseudo-terminal: Alt+F8 runs
// an earlier command again at once.

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace pdk
