// The help page in the real program on a pseudo-terminal: F1 shows the
// shipped help file over the panels and Esc gives the panels back.

#include <gtest/gtest.h>

#include "platform/default_files.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

TEST(HelpViewerPty, F1ShowsTheHelpAndEscReturns) {
  RunningPandek r;
  WriteHostFile(r.box.Root() + "/home/PANDEK.HLP", DefaultHelpText());
  ASSERT_TRUE(r.Start());
  const std::string panels = r.pty.Screen().Text(2, 0, 80);
  r.pty.Write(kPtyF1);
  ASSERT_TRUE(r.pty.WaitForText("F1  This help page", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Contains(" Help ")) << r.pty.Screen().Dump();
  // The key names are yellow on grey.
  const EmuCell key = r.pty.Screen().CellAt(1, 6);
  EXPECT_EQ(key.fg, 14);
  EXPECT_EQ(key.bg, 7);
  r.Esc();
  ASSERT_TRUE(r.Prompt());
  EXPECT_FALSE(r.pty.Screen().Contains("This help page")) << r.pty.Screen().Dump();
  EXPECT_EQ(r.pty.Screen().Text(2, 0, 80), panels);
  EXPECT_TRUE(r.Alive());
}

}  // namespace
}  // namespace pdk
