// A virtual clock for tests: time moves only when the program sleeps or
// waits, or when a test advances it. Beside it the scripted random source,
// so that what depends on chance is as certain as what depends on time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/random_source.h"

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

// Gives the values of its script in order and starts over at its end; 0
// while no script is set.
class ScriptedRandom final : public RandomSource {
 public:
  double NextUniform() override;

  void Script(std::vector<double> values) {
    values_ = std::move(values);
    next_ = 0;
  }
  // How many values were taken so far.
  size_t draws = 0;

 private:
  std::vector<double> values_;
  size_t next_ = 0;
};

}  // namespace pdk
