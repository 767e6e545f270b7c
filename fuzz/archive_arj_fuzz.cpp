// ARJ archives, read both ways: by the reader of ".ARJ" files and by the
// generic walk that reads ARJ archives inside programs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> copy(data, data + size);
  pdk::SpanArchiveBytes bytes(copy);
  const pdk::ArchiveListing listing = pdk::ListArjBytes(bytes);
  pdk::fuzz::CheckListing(listing, size);
  for (const pdk::ArchiveMember& m : listing.members) {
    // The panel shows the member's own name; the stored bytes keep its path.
    pdk::fuzz::Check(m.name.find('/') == std::string::npos);
  }
  pdk::fuzz::CheckGeneric(data, size, pdk::kFormatArj);
  return 0;
}
