// The archive directory readers: the members of ZIP, LZH, ARJ, ARC, PAK, ZOO
// and SQZ archives read straight from the archive's bytes, without running
// an archiver. Pure: they see the bytes through ArchiveBytes and return the
// members; archive/archive_list wraps them for files opened through System.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// The archive kinds, numbered as the extension list "ZIP,LZH,ARJ,ARC,ZOO,SQZ,PAK".
inline constexpr int kArchiveNone = 0;
inline constexpr int kArchiveZip = 1;
inline constexpr int kArchiveLzh = 2;
inline constexpr int kArchiveArj = 3;
inline constexpr int kArchiveArc = 4;
inline constexpr int kArchiveZoo = 5;
inline constexpr int kArchiveSqz = 6;
inline constexpr int kArchivePak = 7;
// An archive of any other kind, read by the program through libarchive.
inline constexpr int kArchiveLibrary = 8;
inline constexpr int kArchiveUndecided = 99;

// The header layouts of the generic reader; ARC's also serves PAK.
inline constexpr int kFormatSelfExtracting = -1;
inline constexpr int kFormatArc = 1;
inline constexpr int kFormatLzh = 2;
inline constexpr int kFormatZip = 3;
inline constexpr int kFormatZoo = 4;
inline constexpr int kFormatArj = 5;

// The error of an archive that cannot be read in the format chosen.
inline constexpr int kNotAnArchive = 9999;

// Random access to an archive's bytes. ReadAt copies at most `length` bytes
// from `offset` and returns how many it copied (0 at or past the end or on a
// read error), so a reader never sees a byte outside the file.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual uint64_t Size() const = 0;
  virtual size_t ReadAt(uint64_t offset, uint8_t* out, size_t length) = 0;
};

// Bytes held in memory (tests, fuzzing).
class SpanArchiveBytes : public ArchiveBytes {
 public:
  explicit SpanArchiveBytes(std::span<const uint8_t> data) : data_(data) {}
  explicit SpanArchiveBytes(std::string_view data)
      : data_(reinterpret_cast<const uint8_t*>(data.data()), data.size()) {}
  uint64_t Size() const override { return data_.size(); }
  size_t ReadAt(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  std::span<const uint8_t> data_;
};

// Packs seconds since the epoch (the times of archives made on Unix) as a
// DOS date and time. The file readers pass the host's local time.
using UnixTimePacker = std::function<void(int64_t seconds, uint16_t& date, uint16_t& time)>;
// The same in UTC, for callers without a host.
void PackUnixTimeUtc(int64_t seconds, uint16_t& date, uint16_t& time);

// One member as a reader found it.
struct ArchiveMember {
  std::string stored;  // the name's bytes as the archive holds them, for the archivers
  std::string name;    // the name in the program's form, as the panel shows it
  int64_t size = 0;    // unpacked
  uint16_t date = 0;   // packed DOS date and time
  uint16_t time = 0;
  uint16_t attributes = 0;  // the directory bit for directory members, else 0
  uint32_t crc = 0;         // the check value of the unpacked bytes
  int crcBits = 0;          // 32 (ZIP, ARJ), 16 (LZH, ARC), or 0 when none was read
};

struct ArchiveListing {
  std::vector<ArchiveMember> members;  // in the archive's order
  int64_t totalBytes = 0;              // the sum of the unpacked sizes
};

// The CRC-32 of ZIP and ARJ over `data`, continuing from `crc` (0 to
// begin).
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> data);
// The CRC-16 of LZH and ARC (reflected polynomial 0xA001), continuing from
// `crc` (0 to begin).
uint16_t UpdateCrc16(uint16_t crc, std::span<const uint8_t> data);

// The kind whose signature begins `head` (the file's first bytes) of a file
// of `size` bytes: 0 for a file of 30 bytes or less or one without a known
// signature. PAK has none.
int KindFromSignature(std::span<const uint8_t> head, uint64_t size);

// The generic reader's walk over the per-member headers of one archive. For
// a ZIP archive it walks the central directory when the archive has one,
// since local headers may hold no sizes (data descriptors, ZIP64).
struct ArchiveWalk {
  ArchiveBytes* bytes = nullptr;
  int format = 0;
  uint64_t position = 0;  // the current header
  bool central = false;   // ZIP: walking the central directory
  uint64_t centralEnd = 0;
  UnixTimePacker unixTime;
};

// Finds the first header of an archive in `format` (a self-extracting
// program is searched for its archive: LZH in its first 4096 bytes, then
// ZIP from byte offset 11999 and ARJ from 13999, 4096 bytes each) and puts
// the walk on the first member with a name. Returns 0, or kNotAnArchive when
// the first header is not one of the format. `unixTime` may be empty (UTC).
int FindFirstHeader(ArchiveBytes& bytes, int format, ArchiveWalk& walk,
                    UnixTimePacker unixTime = {});

// The stored name of the entry at the walk's position; empty for an entry
// that is not listed (an ARJ main header, a non-file ARJ header, a deleted
// ZOO entry, a nameless one).
std::string ReadEntryName(ArchiveWalk& walk);
// Moves the walk to the next entry with a name. False at the end of the
// archive (a header past the end of the file, or one that fails its end
// test), with the walk left where it was.
bool NextEntry(ArchiveWalk& walk);
// The member at the walk's position (name as for ReadEntryName).
ArchiveMember ReadMember(ArchiveWalk& walk);

// Every member from the walk's position on (the walk as FindFirstHeader
// left it); `kind` becomes the kind whose layout was read.
ArchiveListing ListWalk(ArchiveWalk& walk, int& kind);

// The generic reader on an archive's bytes: every member of a ZIP, LZH,
// ARC/PAK, ZOO or ARJ archive (also inside a self-extracting program, with
// `format` -1). Empty when the archive is not one of the format; otherwise
// `kind` becomes the kind whose layout was read (ARC layout 4, LZH 2, ZIP 1,
// ZOO 5, ARJ 3).
std::optional<ArchiveListing> ListArchiveBytes(ArchiveBytes& bytes, int format, int& kind,
                                               UnixTimePacker unixTime = {});

// The reader of ".ARJ" files: every header after the main one, each name
// the part after its last "/" in small letters. A damaged archive gives
// the members read before its structure stopped making sense.
ArchiveListing ListArjBytes(ArchiveBytes& bytes, UnixTimePacker unixTime = {});

// The SQZ reader: names in small letters; comment and other special blocks
// are passed over. Empty when the bytes do not begin "HLSQZ".
std::optional<ArchiveListing> ListSqzBytes(ArchiveBytes& bytes);

}  // namespace pdk
