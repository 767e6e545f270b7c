// The generic archive reader on an LZH archive of header levels 0, 1 and 2 with their extended
// headers.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdk::fuzz::CheckGeneric(data, size, pdk::kFormatLzh);
  return 0;
}
