// The SQZ reader, with its special blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/archive_fuzz.h"

// Lists a copy of the input with the SQZ reader and checks any listing returned; no listing also
// passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> copy(data, data + size);
  pdk::SpanArchiveBytes bytes(copy);
  if (const auto listing = pdk::ListSqzBytes(bytes)) pdk::fuzz::CheckListing(*listing, size);
  return 0;
}
