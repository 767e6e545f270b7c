#include "platform/random_source.h"

#include <random>

namespace pdk {

SystemRandom::SystemRandom() {
  std::random_device device;
  state_ = (uint64_t{device()} << 32) ^ device();
}

// splitmix64: small, fast and evenly spread; the stars need nothing more.
double SystemRandom::NextUniform() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // The top 53 bits give every double of [0, 1) on a 2^-53 grid.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace pdk
