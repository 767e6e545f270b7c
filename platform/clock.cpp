/*
 * Implements the Clock interface on the POSIX clocks: the monotonic one for intervals, the
 * real-time one for dates.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace pdk {

int64_t SystemClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::SleepMs(int ms) {
  if (ms <= 0) return;
  // Nanoseconds must stay below one second, so 1500 ms becomes 1 s and 500000000 ns.
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal (a resize, say) must not cut the pause short.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

DateTime SystemClock::DosGetDateTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTime dt;
  dt.hours = local.tm_hour;
  dt.minutes = local.tm_min;
  dt.seconds = local.tm_sec;
  dt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  dt.day = local.tm_mday;
  // The C library counts months from 0 and years from 1900; DateTime holds calendar values.
  dt.month = local.tm_mon + 1;
  dt.year = local.tm_year + 1900;
  dt.weekday = local.tm_wday;
  return dt;
}

int64_t SystemClock::UnixSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

}  // namespace pdk
