// The time source: a monotonic millisecond counter, sleeping and the time of
// day. The program reads time only through a Clock, so tests can run on a
// virtual one (testsupport/fake_clock.h).
#pragma once

#include <cstdint>

namespace pdk {

// Local time of day and date, as the OS/2 date-time record.
struct DateTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
  int day = 1;
  int month = 1;
  int year = 1980;
  int weekday = 0;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps the full time.
  virtual void SleepMs(int ms) = 0;
  // The local date and time.
  virtual DateTime DosGetDateTime() = 0;
  // Seconds since the epoch, for values that must survive a restart.
  virtual int64_t UnixSeconds() = 0;
};

// The host's clock.
class SystemClock final : public Clock {
 public:
  int64_t MonotonicMs() override;
  void SleepMs(int ms) override;
  DateTime DosGetDateTime() override;
  int64_t UnixSeconds() override;
};

}  // namespace pdk
