// The generic archive reader on a ZOO archive and the chain of its directory entries.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdk::fuzz::CheckGeneric(data, size, pdk::kFormatZoo);
  return 0;
}
