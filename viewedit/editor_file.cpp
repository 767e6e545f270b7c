#include "viewedit/editor_file.h"

#include <algorithm>

namespace pdk {

namespace {

// The first read of a file; each next one reads twice as much, up to
// kLargestRead, so a small file costs one small read and a large one few.
constexpr size_t kFirstRead = 8192;
constexpr size_t kLargestRead = size_t{4} << 20;

// Reads the first `size` bytes of `file` (fewer when it became shorter)
// into `bytes`; 0 or the code of the failed read.
int ReadWhole(System& sys, HFile file, uint64_t size, std::string& bytes) {
  bytes.resize(static_cast<size_t>(size));
  size_t have = 0;
  size_t piece = kFirstRead;
  while (have < bytes.size()) {
    const size_t want = std::min(piece, bytes.size() - have);
    size_t got = 0;
    if (int rc = sys.DosRead(file, bytes.data() + have, want, got); rc != kNoError) return rc;
    have += got;
    if (got < want) break;
    piece = std::min(piece * 2, kLargestRead);
  }
  bytes.resize(have);
  return kNoError;
}

}  // namespace

int LoadEditFile(System& sys, std::string_view name, EditDocument& doc, bool& longLinesSplit) {
  HFile file = 0;
  uint16_t action = 0;
  int rc = sys.DosOpen(name, file, action, 0, kFileArchived, kFileOpen,
                       kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc != kNoError) return rc;
  FileStatus status;
  std::string source;
  rc = sys.DosQFileInfo(file, 1, status);
  if (rc == kNoError) rc = ReadWhole(sys, file, status.cbFile, source);
  sys.DosClose(file);
  // A document missing part of its file would cut the file short on a save.
  if (rc != kNoError) return rc;
  longLinesSplit = doc.Load(std::move(source));
  return kNoError;
}

int SaveEditFile(System& sys, std::string_view name, const EditDocument& doc, bool empty) {
  HFile file = 0;
  uint16_t action = 0;
  int rc = sys.DosOpenReplace(name, file, action, doc.OutputSize(empty), kFileArchived,
                              kReplaceKeepHardLinks);
  if (rc != kNoError) return rc;
  doc.Write(
      [&](std::string_view piece) {
        size_t written = 0;
        rc = sys.DosWrite(file, piece.data(), piece.size(), written);
        if (rc == kNoError && written != piece.size()) rc = kErrorDiskFull;
        return rc == kNoError;
      },
      empty);
  if (rc != kNoError) {
    sys.DosClose(file);
    return rc;
  }
  return sys.DosCommitReplace(file);
}

}  // namespace pdk
