// The search for an archive inside a self-extracting program, and the
// reader of whatever archive it finds there.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdk::fuzz::CheckGeneric(data, size, pdk::kFormatSelfExtracting);
  return 0;
}
