// The generic archive reader on an ARC or PAK archive.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdk::fuzz::CheckGeneric(data, size, pdk::kFormatArc);
  return 0;
}
