#include "viewedit/editor_file.h"

#include <algorithm>

namespace pdk {

namespace {

// The first read of a file; each next one reads twice as much, up to
// kLargestRead, so a small file costs one small read and a large one few.
constexpr size_t kFirstRead = 8192;
constexpr size_t kLargestRead = size_t{4} << 20;

// Reads `file` to its end into `bytes` (reserving `size`, what it reports);
// 8 when it holds more than `limit`, kEditLoadStopped when `keepGoing`
// says so between reads; otherwise 0 or the code of the failed read.
int ReadWhole(System& sys, HFile file, uint64_t size, uint64_t limit, std::string& bytes,
              const std::function<bool()>& keepGoing) {
  bytes.clear();
  bytes.resize(static_cast<size_t>(std::min(size, limit)));
  size_t have = 0;
  size_t piece = kFirstRead;
  for (;;) {
    if (have == bytes.size()) {
      // At the size it reported (or past it): a small read tells whether
      // there is more, so a file of the size it said is never moved to a
      // larger buffer.
      char probe[kFirstRead];
      size_t got = 0;
      if (int rc = sys.DosRead(file, probe, sizeof probe, got); rc != kNoError) return rc;
      if (got == 0) break;
      if (have + got > limit) return kErrorNotEnoughMemory;
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(have + std::max(piece, got), limit)));
      std::copy_n(probe, got, bytes.data() + have);
      have += got;
      continue;
    }
    const size_t want = std::min(piece, bytes.size() - have);
    size_t got = 0;
    if (int rc = sys.DosRead(file, bytes.data() + have, want, got); rc != kNoError) return rc;
    have += got;
    if (got == 0) break;
    piece = std::min(piece * 2, kLargestRead);
    if (keepGoing && !keepGoing()) return kEditLoadStopped;
  }
  bytes.resize(have);
  return kNoError;
}

}  // namespace

uint64_t EditableBytes(System& sys) {
  uint64_t free = 0;
  sys.DosMemAvail(free);
  return std::min(free / 2, kEditLargestFile);
}

int LoadEditFile(System& sys, std::string_view name, EditDocument& doc, bool& longLinesSplit,
                 const std::function<bool()>& keepGoing, EditLoadInfo* info) {
  EditLoadInfo local;
  EditLoadInfo& out = info ? *info : local;
  out = {};
  HFile file = 0;
  uint16_t action = 0;
  int rc = sys.DosOpen(name, file, action, 0, kFileArchived, kFileOpen,
                       kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc != kNoError) return rc;
  FileStatus status;
  std::string source;
  rc = sys.DosQFileInfo(file, 1, status);
  if (rc == kNoError) rc = sys.DosQFileIdentity(file, name, out.identity);
  if (rc == kNoError) {
    out.size = status.cbFile;
    out.limit = EditableBytes(sys);
    // Refused before a byte is read: a file the memory cannot hold would
    // end the program.
    if (out.size > out.limit) rc = kErrorNotEnoughMemory;
  }
  if (rc == kNoError) rc = ReadWhole(sys, file, status.cbFile, out.limit, source, keepGoing);
  sys.DosClose(file);
  // A document missing part of its file would cut the file short on a save.
  if (rc != kNoError) return rc;
  out.size = source.size();
  bool stopped = false;
  longLinesSplit = doc.Load(std::move(source), keepGoing, &stopped);
  return stopped ? kEditLoadStopped : kNoError;
}

int SaveEditFile(System& sys, std::string_view name, const EditDocument& doc, bool empty,
                 EditSaveMode mode, FileIdentity& identity) {
  HFile file = 0;
  int rc = sys.DosOpenEditSave(name, identity, mode, file, doc.OutputSize(empty));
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
    sys.DosAbandonEditSave(file);
    return rc;
  }
  FileIdentity saved = identity;
  rc = sys.DosCommitEditSave(file, saved);
  if (rc == kNoError) identity = saved;
  return rc;
}

}  // namespace pdk
