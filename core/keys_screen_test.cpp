#include "core/keys_screen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "testsupport/pty_harness.h"

namespace pdk {
namespace {

TEST(KeysScreenPty, Smoke) {
  PtySandbox box;
  PtyOptions o = SandboxedOptions(box);
  o.args = {"--keys"};
  PtyHarness h;
  std::string error;
  ASSERT_TRUE(h.Start(o, error)) << error;
  ASSERT_TRUE(h.WaitForText("Keyboard source: legacy", 3000)) << h.Screen().Dump();
  h.Write("\x1b[15~");
  ASSERT_TRUE(h.WaitForText("3F:00", 3000)) << h.Screen().Dump();
  std::printf("%s\n", h.Screen().Dump().c_str());
  h.Write("\x1b");
  h.Pump(100);
  h.Write("\x1b");
  ASSERT_TRUE(h.WaitExit(3000)) << h.Screen().Dump();
}

}  // namespace
}  // namespace pdk
