/*
 * Opens archive files through System and supplies their bytes to the format readers, which do the
 * parsing. ArchiveFile owns the handle and buffers small reads. OpenArchive settles the file name
 * and the layout, then finds the first header, and ListArchive walks on from there; ARJ and SQZ
 * files go straight to readers of their own. ArchivePanelEntries finally turns a listing into
 * sorted panel rows.
 */
#include "archive/archive_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/directory_scan.h"
#include "core/file_helpers.h"
#include "lib/ascii_case.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/file_attributes.h"
#include "platform/lib_archive.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Reads of up to half this size go through the buffer; longer ones bypass it.
constexpr size_t kBlockSize = 64 * 1024;

// The last three characters of `name` in capitals.
std::string Ending(std::string_view name) {
  // No "." is required, so "MYZIP" ends in "ZIP" as well. The size test keeps the unsigned
  // subtraction from wrapping on names shorter than three characters.
  return AsciiUpper(name.substr(name.size() >= 3 ? name.size() - 3 : 0));
}

// Passed to FindFirstHeader and ListArjBytes as a callback, for times held as seconds that must
// become packed DOS words.
void PackLocal(int64_t seconds, uint16_t& date, uint16_t& time) {
  FDate d;
  FTime t;
  PackDateTime(seconds, d, t);
  date = d.packed;
  time = t.packed;
}

// The layout the name's ending asks for, else the kind's; 0 for none.
int HeaderFormatFor(std::string_view name, int kind) {
  const std::string ending = Ending(name);
  if (ending == "ARC" || ending == "PAK") return kFormatArc;
  if (ending == "LZH") return kFormatLzh;
  if (ending == "ZIP") return kFormatZip;
  if (ending == "ZOO") return kFormatZoo;
  if (ending == "ARJ") return kFormatArj;
  if (ending == "COM" || ending == "EXE") return kFormatSelfExtracting;
  // Reached only when the ending decides nothing. SQZ has no layout here and yields 0, which
  // OpenArchive reports as kNotAnArchive.
  switch (kind) {
    case kArchiveZip:
      return kFormatZip;
    case kArchiveLzh:
      return kFormatLzh;
    case kArchiveArj:
      return kFormatArj;
    case kArchiveArc:
      return kFormatArc;
    case kArchiveZoo:
      return kFormatZoo;
    default:
      return 0;
  }
}

}  // namespace

// The size is taken once, here, and bounds every later ReadAt; denying writers while the file is
// open keeps it valid.
std::unique_ptr<ArchiveFile> ArchiveFile::Open(Shell& sh, std::string_view name) {
  HFile file = 0;
  uint16_t action = 0;
  int rc = sh.sys.DosOpen(name, file, action, 0, kFileNormal, kFileOpen,
                          kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc == kNoError) {
    FileStatus status;
    rc = sh.sys.DosQFileInfo(file, 1, status);
    if (rc == kNoError) {
      sh.st.LastResult = rc;
      return std::make_unique<ArchiveFile>(sh.sys, file, status.cbFile);
    }
    // No ArchiveFile owns the handle yet, so it must be closed by hand.
    sh.sys.DosClose(file);
  }
  sh.st.LastResult = rc;
  return nullptr;
}

ArchiveFile::~ArchiveFile() {
  sys_.DosClose(file_);
}

// Returns the count actually read, which is short at the end of the file or after an error. The
// loop is needed because one DosRead may deliver less than was asked.
size_t ArchiveFile::ReadDirect(uint64_t offset, uint8_t* out, size_t length) {
  uint64_t at = 0;
  if (sys_.DosChgFilePtr(file_, static_cast<int64_t>(offset), kFileBegin, at) != kNoError ||
      at != offset) {
    return 0;
  }
  size_t total = 0;
  while (total < length) {
    size_t got = 0;
    if (sys_.DosRead(file_, out + total, length - total, got) != kNoError || got == 0) break;
    total += got;
  }
  return total;
}

size_t ArchiveFile::ReadAt(uint64_t offset, uint8_t* out, size_t length) {
  if (offset >= size_) return 0;
  // Cuts the request at the end of the file: 30 bytes at 990 of 1000 become 10. It also keeps
  // offset + length below from overflowing.
  length = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
  if (length > kBlockSize / 2) return ReadDirect(offset, out, length);
  // A miss refills the block from the requested offset on. With an empty block, 30 bytes at 100
  // load up to 64 KB from there, and the next 46 at 130 come from memory.
  if (offset < blockStart_ || offset + length > blockStart_ + block_.size()) {
    block_.resize(kBlockSize);
    // Shrinks the block to what was really read, so bytes after a short read never pass as file
    // content.
    block_.resize(ReadDirect(offset, block_.data(), kBlockSize));
    blockStart_ = offset;
  }
  const size_t have = static_cast<size_t>(std::min<uint64_t>(
      length, offset < blockStart_ + block_.size() ? blockStart_ + block_.size() - offset : 0));
  if (have > 0) std::memcpy(out, block_.data() + (offset - blockStart_), have);
  return have;
}

int DetectArchiveKind(Shell& sh, std::string_view name) {
  std::unique_ptr<ArchiveFile> file = ArchiveFile::Open(sh, name);
  if (!file) return kArchiveNone;
  auto kindOf = [](std::string_view extension) {
    const std::string upper = AsciiUpper(extension);
    return std::find(kArchiveExtensions.begin(), kArchiveExtensions.end(), upper);
  };
  // The extension as Enter's other rules see it: after the first ".", or
  // after the last when that is no archive extension.
  const std::string_view extension = NameExtension(
      LastPart(name), [&](std::string_view e) { return kindOf(e) != kArchiveExtensions.end(); });
  const auto known = kindOf(extension);
  // A known extension settles the matter without a look at the contents, and an empty file of that
  // name is no archive. The kind is the list position plus one, so the first extension gives 1.
  if (!extension.empty() && known != kArchiveExtensions.end()) {
    return file->Size() > 0 ? static_cast<int>(known - kArchiveExtensions.begin()) + 1
                            : kArchiveNone;
  }
  std::array<uint8_t, 10> head{};
  const size_t got = file->ReadAt(0, head.data(), head.size());
  if (const int kind = KindFromSignature(std::span<const uint8_t>(head.data(), got), file->Size());
      kind != kArchiveNone) {
    return kind;
  }
  // Then by what libarchive recognises.
  file.reset();
  // The probe takes the name, not our handle, which is therefore closed first.
  return ProbeLibArchive(sh.sys, name) ? kArchiveLibrary : kArchiveNone;
}

bool KindFromArchiveName(std::string_view name, int& kind) {
  const std::string ending = Ending(name);
  // Positions 1 to 6 of the extension list; PAK has no archiver of its own.
  for (int k = kArchiveZip; k <= kArchiveSqz; ++k) {
    if (ending == kArchiveExtensions[static_cast<size_t>(k - 1)]) {
      kind = k;
      return true;
    }
  }
  return false;
}

void OpenArchive(Shell& sh, std::string& name, int& error, int kind,
                 std::unique_ptr<ArchiveFile>& file, ArchiveWalk& walk) {
  file.reset();
  // Set in advance so that each early return below reports a failure.
  error = kNotAnArchive;
  if (!FileExists(sh, name) && LastPart(name).find('.') == std::string_view::npos) {
    static constexpr std::string_view kTried[] = {".ZIP", ".LZH", ".ARC", ".PAK",
                                                  ".ZOO", ".ARJ", ".EXE", ".COM"};
    for (std::string_view extension : kTried) {
      const std::string candidate = name + std::string(extension);
      if (FileExists(sh, candidate)) {
        name = candidate;
        break;
      }
    }
  }
  // Taken after the search, so an appended extension outranks `kind`: "GAMES" found as "GAMES.ARJ"
  // is read as ARJ even if `kind` says ZIP.
  const int format = HeaderFormatFor(name, kind);
  if (format == 0) return;
  file = ArchiveFile::Open(sh, name);
  if (!file) return;
  error = FindFirstHeader(*file, format, walk, PackLocal);
  if (error != 0) file.reset();
}

ArchiveListing ListArchive(Shell& sh, std::string& archiveName, int& kind) {
  std::unique_ptr<ArchiveFile> file;
  ArchiveWalk walk;
  int error = 0;
  OpenArchive(sh, archiveName, error, kind, file, walk);
  if (error != 0) {
    archiveName.clear();
    return {};
  }
  // ListWalk gets only the walk, so `file` has to stay open until it returns.
  return ListWalk(walk, kind);
}

ArchiveListing ListArjArchive(Shell& sh, std::string_view archiveName) {
  std::unique_ptr<ArchiveFile> file = ArchiveFile::Open(sh, archiveName);
  // The caller sees the same empty listing as for an archive without members; only st.LastResult
  // tells them apart.
  if (!file) return {};
  return ListArjBytes(*file, PackLocal);
}

ArchiveListing ListSqzArchive(Shell& sh, std::string& archiveName) {
  std::unique_ptr<ArchiveFile> file = ArchiveFile::Open(sh, archiveName);
  std::optional<ArchiveListing> listing;
  if (file) listing = ListSqzBytes(*file);
  // Covers both a file that did not open and one the reader rejected.
  if (!listing) {
    archiveName.clear();
    // Under the "not an archive" message that follows, on its columns.
    const ScopedOrigin centred(sh.con, CentredAreaOrigin(sh.st));
    WriteText(sh.con, 12, 33, "not a SQZ file");
    return {};
  }
  return std::move(*listing);
}

std::string FormatDosDate(int word) {
  return TrimBoth(FormatPackedDate(static_cast<uint16_t>(word)));
}

std::string FormatDosTime(int word) {
  return TrimBoth(FormatPackedTime(static_cast<uint16_t>(word)));
}

std::vector<FileEntry> ArchivePanelEntries(const ArchiveListing& listing, SortMode sortMode,
                                           bool descending) {
  std::vector<FileEntry> entries;
  // One more than the members, leaving room for the ".." row.
  entries.reserve(listing.members.size() + 1);
  for (const ArchiveMember& m : listing.members) {
    FileEntry e;
    e.fileName = m.name;
    e.size = m.size;
    e.date = m.date;
    e.time = m.time;
    e.attributes = m.attributes;
    entries.push_back(std::move(e));
  }
  EntryOptions options;
  options.keepNameCase = true;
  // Keeps members that carry the hidden attribute in the list.
  options.showHidden = true;
  options.sortMode = sortMode;
  options.descending = descending;
  BuildEntries(entries, options);
  return entries;
}

}  // namespace pdk
