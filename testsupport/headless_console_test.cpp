#include "testsupport/headless_console.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/key_names.h"

namespace pdk {
namespace {

// An idle hook holds the checks of a window: one that no poll ever called
// fails the test, whether it is left in place, replaced or cleared.
TEST(HeadlessConsole, AnIdleHookThatIsNeverCalledFailsTheTest) {
  const char* const kNeverCalled = "an idle hook was set and never called";
  EXPECT_NONFATAL_FAILURE(
      {
        FakeClock clock;
        HeadlessConsole con(clock);
        con.SetIdleHook([](HeadlessConsole&) {});
      },
      kNeverCalled);
  EXPECT_NONFATAL_FAILURE(
      {
        FakeClock clock;
        HeadlessConsole con(clock);
        con.SetIdleHook([](HeadlessConsole&) {});
        con.SetIdleHook(nullptr);
      },
      kNeverCalled);
  // Input already queued is read without an idle poll.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeClock clock;
        HeadlessConsole con(clock);
        con.SetIdleHook([](HeadlessConsole&) {});
        con.PushKey(kCharEsc, kScanEsc);
        KbdKeyInfo key;
        con.KbdCharIn(key, kIoWait);
      },
      kNeverCalled);
}

TEST(HeadlessConsole, AnIdleHookCalledOnceMayBeReplacedOrLeft) {
  FakeClock clock;
  HeadlessConsole con(clock);
  int calls = 0;
  con.SetIdleHook([&](HeadlessConsole& c) {
    ++calls;
    c.PushKey(kCharEsc, kScanEsc);
  });
  KbdKeyInfo key;
  ASSERT_EQ(con.KbdCharIn(key, kIoWait), kNoError);
  EXPECT_EQ(calls, 1);
  con.SetIdleHook([&](HeadlessConsole& c) {
    ++calls;
    c.PushKey(kCharEnter, kScanEnter);
  });
  ASSERT_EQ(con.KbdCharIn(key, kIoWait), kNoError);
  EXPECT_EQ(key.chChar, kCharEnter);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace pdk
