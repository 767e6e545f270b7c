/*
 * Derives the date and time from the virtual milliseconds and plays back scripted random values.
 */
#include "testsupport/fake_clock.h"

namespace pdk {

DateTime FakeClock::DosGetDateTime() {
  const int64_t ms = dayStartMs_ + nowMs_;
  const int64_t dayMs = ms % (24LL * 3600 * 1000);
  DateTime dt;
  dt.hours = static_cast<int>(dayMs / 3600000);
  dt.minutes = static_cast<int>(dayMs / 60000 % 60);
  dt.seconds = static_cast<int>(dayMs / 1000 % 60);
  dt.hundredths = static_cast<int>(dayMs / 10 % 100);
  // After 13 hours ms is 25 hours, which gives 01:00 on the 15th.
  dt.day = 14 + static_cast<int>(ms / (24LL * 3600 * 1000));
  dt.month = 3;
  dt.year = 2026;
  dt.weekday = (6 + dt.day - 14) % 7;
  return dt;
}

void FakeClock::SetTimeOfDay(int hours, int minutes, int seconds) {
  const int64_t want = ((hours * 60LL + minutes) * 60 + seconds) * 1000;
  const int64_t day = 24LL * 3600 * 1000;
  // Adding a day before the second remainder keeps the offset non-negative: one hour in, asking
  // for 00:30 gives 23:30.
  dayStartMs_ = ((want - nowMs_) % day + day) % day;
}

double ScriptedRandom::NextUniform() {
  // Counted even when no script is set.
  ++draws;
  if (values_.empty()) return 0;
  const double v = values_[next_];
  next_ = (next_ + 1) % values_.size();
  return v;
}

}  // namespace pdk
