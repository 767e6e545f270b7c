// The source of random numbers: uniform values in [0, 1). The screen saver
// places its stars with it; tests give a scripted one
// (testsupport/fake_clock.h) so that every star's place is known.
#pragma once

#include <cstdint>

namespace pdk {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // The next value, uniform in [0, 1).
  virtual double NextUniform() = 0;
};

// The host's generator, seeded from the host's entropy once.
class SystemRandom final : public RandomSource {
 public:
  SystemRandom();
  double NextUniform() override;

 private:
  uint64_t state_;
};

}  // namespace pdk
