// A virtual clock for tests: time moves only when the program sleeps or
// waits, or when a test advances it.
#pragma once

#include "platform/clock.h"

namespace pdk {

class FakeClock final : public Clock {
 public:
  int64_t MonotonicMs() override { return nowMs_; }
  void SleepMs(int ms) override { Advance(ms); }
  // Starts at 2026-03-14 12:00:00 local time.
  DateTime DosGetDateTime() override;
  int64_t UnixSeconds() override { return startUnix_ + nowMs_ / 1000; }

  void Advance(int64_t ms) {
    if (ms > 0) nowMs_ += ms;
  }
  // Sets the time of day the clock shows now.
  void SetTimeOfDay(int hours, int minutes, int seconds);

 private:
  int64_t nowMs_ = 0;
  int64_t dayStartMs_ = 12LL * 3600 * 1000;  // time of day at nowMs_ == 0
  int64_t startUnix_ = 1773489600;           // 2026-03-14 12:00:00 UTC
};

}  // namespace pdk
