// The generic archive reader on a ZIP archive: its central directory, its ZIP64 records and,
// without them, its local headers.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdk::fuzz::CheckGeneric(data, size, pdk::kFormatZip);
  return 0;
}
