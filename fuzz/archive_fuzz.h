// What every archive reader must hold on any input: it ends, reads nothing
// outside the bytes it was given (the input lies in a buffer of exactly its
// size, so the sanitizer sees a stray read), and lists only members with a
// name that cannot pass for "." or "..", whose sizes add up to the total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "archive/archive_readers.h"

namespace pdk::fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline void CheckListing(const ArchiveListing& listing, size_t inputSize) {
  // Every member takes at least one byte of the archive.
  Check(listing.members.size() <= inputSize);
  int64_t total = 0;
  for (const ArchiveMember& m : listing.members) {
    Check(!m.stored.empty() && !m.name.empty());
    Check(m.name != "." && m.name != "..");
    Check(m.name.find('\0') == std::string::npos);
    Check(m.size >= 0);
    total = m.size > std::numeric_limits<int64_t>::max() - total
                ? std::numeric_limits<int64_t>::max()
                : total + m.size;
  }
  Check(total == listing.totalBytes);
}

// The generic reader in `format`, and its walk step by step: each step
// moves forward and stays inside the input.
inline void CheckGeneric(const uint8_t* data, size_t size, int format) {
  const std::vector<uint8_t> copy(data, data + size);
  SpanArchiveBytes bytes(copy);
  int kind = 0;
  const std::optional<ArchiveListing> listing = ListArchiveBytes(bytes, format, kind);
  if (!listing) return;
  CheckListing(*listing, size);
  Check(kind >= kArchiveZip && kind <= kArchiveZoo);
  ArchiveWalk walk;
  Check(FindFirstHeader(bytes, format, walk) == 0);
  size_t steps = 0;
  uint64_t last = walk.position;
  while (NextEntry(walk)) {
    Check(walk.position > last && walk.position < size);
    last = walk.position;
    ++steps;
  }
  Check(steps <= listing->members.size());
}

}  // namespace pdk::fuzz
