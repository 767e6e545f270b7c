// The history window in the real program on a pseudo-terminal: Alt+F8 runs
// an earlier command again at once.

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// Alt+F8 as xterm sends it.
const std::string kPtyAltF8 = "\x1b[19;3~";

TEST(HistoryListPty, AltF8RunsAnEarlierCommandAgain) {
  RunningPandek r;
  ASSERT_TRUE(r.Start());
  r.Run("echo x >> again");
  ASSERT_TRUE(r.Prompt());
  r.Run("true");
  ASSERT_TRUE(r.Prompt());
  r.pty.Write(kPtyAltF8);
  ASSERT_TRUE(r.pty.WaitForText(" History ", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return std::filesystem::file_size(r.Work() + "/again") == 4; },
                              kPtyTimeoutMs));
  ASSERT_TRUE(r.Prompt());
  // Run from the window, it was not added again: still two entries.
  r.pty.Write(kPtyAltF8);
  ASSERT_TRUE(r.pty.WaitForText(" History ", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  const std::string screen = r.pty.Screen().Dump();
  EXPECT_NE(screen.find("true"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("echo x >> again"), screen.rfind("echo x >> again")) << screen;
  r.Esc();
  EXPECT_TRUE(r.Prompt());
}

}  // namespace
}  // namespace pdk
