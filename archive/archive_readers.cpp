#include "archive/archive_readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/cp437.h"
#include "platform/host_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr size_t kHeaderWindow = 128;
constexpr uint8_t kZipLocal[] = {'P', 'K', 3, 4};
constexpr uint8_t kZipCentral[] = {'P', 'K', 1, 2};
constexpr uint8_t kZipEnd[] = {'P', 'K', 5, 6};
constexpr uint8_t kZip64Locator[] = {'P', 'K', 6, 7};
constexpr uint8_t kZip64End[] = {'P', 'K', 6, 6};
constexpr uint8_t kArjId[] = {0x60, 0xEA};
constexpr uint8_t kZooTag[] = {0xDC, 0xA7, 0xC4, 0xFD};
// The ARJ header's upper bound, which also keeps a damaged size from asking
// for a large read.
constexpr uint16_t kArjMaxHeader = 2600;
constexpr uint8_t kArjMainHeader = 2;
constexpr uint8_t kArjDirectory = 3;
constexpr uint8_t kArjHostUnix = 2;
constexpr uint8_t kZipHostUnix = 3;
constexpr uint16_t kZipUtf8Flag = 0x0800;

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) {
  return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

// Sums of sizes stop at the largest size rather than overflow.
void AddSize(int64_t& total, int64_t size) {
  total = size > std::numeric_limits<int64_t>::max() - total ? std::numeric_limits<int64_t>::max()
                                                             : total + size;
}

int64_t AsSize(uint64_t size) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(std::min(size, kMax));
}

// Bytes at `offset`, as many as the file holds of `length`.
std::vector<uint8_t> ReadSome(ArchiveBytes& bytes, uint64_t offset, size_t length) {
  std::vector<uint8_t> out(length);
  out.resize(bytes.ReadAt(offset, out.data(), length));
  return out;
}

// A header window: `length` bytes at `offset`, zeros past the end of the
// file, with the count that is real.
struct Window {
  std::array<uint8_t, kHeaderWindow> b{};
  size_t have = 0;
};
Window ReadWindow(ArchiveBytes& bytes, uint64_t offset, size_t length = kHeaderWindow) {
  Window w;
  w.have = bytes.ReadAt(offset, w.b.data(), std::min(length, kHeaderWindow));
  return w;
}

bool Matches(const uint8_t* p, const uint8_t* sig, size_t n) {
  return std::memcmp(p, sig, n) == 0;
}

// The text up to the first NUL of `field`.
std::string UpToNul(const uint8_t* field, size_t length) {
  const auto* end = std::find(field, field + length, uint8_t{0});
  return std::string(field, end);
}

// A name held in CP437 (archives made on DOS-like hosts) in the program's
// form: kept byte for byte, with the escape for what would be misread.
std::string Cp437NameToProgram(std::string_view stored) {
  size_t first = 0;
  size_t last = stored.size();
  while (first < last && stored[first] == ' ') ++first;
  while (last > first && stored[last - 1] == ' ') --last;
  std::string out;
  for (size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    const bool special = c == '\0' || c == kEscapeMark || c == '\\' || c == ':' || c == '*' ||
                         c == '?' || (c == ' ' && (i < first || i >= last));
    if (special) {
      AppendEscapedBytes(out, stored.substr(i, 1));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The shown name of a member. `hostText`: the archive was made on a host
// whose names are UTF-8 (or says so), so the name is decoded as a host name.
std::string ShownName(std::string_view stored, bool hostText) {
  std::string out = hostText ? HostNameToProgram(stored) : Cp437NameToProgram(stored);
  // A member called "." or ".." must not pass for the panel's own entries.
  if (out == "." || out == "..") {
    out.clear();
    AppendEscapedBytes(out, stored);
  }
  return out;
}

void AsciiLowerInPlace(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void PackTime(const UnixTimePacker& packer, int64_t seconds, uint16_t& date, uint16_t& time) {
  if (packer) {
    packer(seconds, date, time);
  } else {
    PackUnixTimeUtc(seconds, date, time);
  }
}

// One header of the generic walk as read at a position.
struct Header {
  bool valid = false;     // the header passes its format's end test
  bool listed = false;    // a member with a name
  uint8_t arjType = 0;    // the ARJ file type
  bool hostText = false;  // the name is in the host's character set
  uint64_t next = 0;      // where the next header lies; 0 when none
  ArchiveMember member;
};

void SetNext(Header& h, uint64_t pos, uint64_t length) {
  // Past 2^64 the archive has ended anyway.
  h.next = length > std::numeric_limits<uint64_t>::max() - pos ? 0 : pos + length;
}

Header ParseArc(ArchiveWalk& walk, uint64_t pos) {
  Header h;
  const Window w = ReadWindow(*walk.bytes, pos, 29);
  if (w.have < 2 || w.b[0] != 0x1A || w.b[1] == 0) return h;
  // Method 1 is the old stored form, whose header lacks the unpacked size.
  const size_t headerSize = w.b[1] == 1 ? 25 : 29;
  if (w.have < headerSize) return h;
  h.valid = true;
  const uint32_t packed = Le32(&w.b[15]);
  h.member.stored = UpToNul(&w.b[2], 12);
  h.member.name = ShownName(h.member.stored, false);
  h.listed = !h.member.name.empty();
  h.member.size = w.b[1] == 1 ? packed : Le32(&w.b[25]);
  h.member.date = Le16(&w.b[19]);
  h.member.time = Le16(&w.b[21]);
  h.member.crc = Le16(&w.b[23]);
  h.member.crcBits = 16;
  SetNext(h, pos, headerSize + static_cast<uint64_t>(packed));
  return h;
}

// The extended headers of an LZH level 1 or 2 header, from `at` (first one
// `size` bytes long) up to `limit`: the file and directory names.
void ReadLzhExtensions(ArchiveBytes& bytes, uint64_t at, uint16_t size, uint64_t limit,
                       std::string& name, std::string& directory) {
  while (size >= 3 && at < limit && size <= limit - at) {
    const std::vector<uint8_t> ext = ReadSome(bytes, at, size);
    if (ext.size() < size) return;
    const std::string data(ext.begin() + 1, ext.end() - 2);
    if (ext[0] == 0x01) name = data;
    if (ext[0] == 0x02) directory = data;
    at += size;
    size = Le16(&ext[size - 2]);
  }
}

Header ParseLzh(ArchiveWalk& walk, uint64_t pos) {
  Header h;
  ArchiveBytes& bytes = *walk.bytes;
  const Window w = ReadWindow(bytes, pos, 27);
  if (w.have < 22 || w.b[2] != '-') return h;
  const uint8_t level = w.b[20];
  const uint32_t packed = Le32(&w.b[7]);
  std::string name;
  std::string directory;
  uint8_t os = 0;
  if (level == 0 || level == 1) {
    const uint8_t size = w.b[0];
    const uint8_t nameLength = w.b[21];
    const std::vector<uint8_t> base = ReadSome(bytes, pos, 2u + size);
    if (size == 0 || base.size() < 2u + size || 24u + nameLength > 2u + size) return h;
    name.assign(base.begin() + 22, base.begin() + 22 + nameLength);
    h.member.crc = Le16(&base[22u + nameLength]);
    h.member.crcBits = 16;
    const uint64_t headerEnd = pos + 2 + size;
    if (level == 1 && size >= 25u + nameLength) {
      os = base[24 + nameLength];
      // The extended headers follow the base header and count in the packed size.
      ReadLzhExtensions(bytes, headerEnd, Le16(&base[size]), headerEnd + packed, name, directory);
    }
    SetNext(h, headerEnd, packed);
    h.member.time = Le16(&w.b[15]);
    h.member.date = Le16(&w.b[17]);
  } else if (level == 2) {
    const uint16_t size = Le16(&w.b[0]);
    if (size < 26 || w.have < 26) return h;
    os = w.b[23];
    h.member.crc = Le16(&w.b[21]);
    h.member.crcBits = 16;
    ReadLzhExtensions(bytes, pos + 26, Le16(&w.b[24]), pos + size, name, directory);
    SetNext(h, pos + size, packed);
    PackTime(walk.unixTime, Le32(&w.b[15]), h.member.date, h.member.time);
  } else {
    return h;
  }
  h.valid = true;
  // Directory parts are stored with 0xFF (or "\" on DOS) between them.
  std::string path = directory;
  if (!path.empty() && !name.empty() && path.back() != '\xFF' && path.back() != '/') {
    path.push_back('/');
  }
  path += name;
  for (char& c : path) {
    if (c == '\xFF' || c == '\\') c = '/';
  }
  h.member.name = ShownName(path, os == 'U');
  h.member.stored = std::move(path);
  h.member.size = Le32(&w.b[11]);
  if (std::memcmp(&w.b[2], "-lhd-", 5) == 0) h.member.attributes = kFileDirectory;
  h.listed = !h.member.name.empty();
  return h;
}

// The ZIP64 extended-information field of `extra`, read for the values the
// header marks with all ones.
void ReadZip64(const std::vector<uint8_t>& extra, uint64_t& unpacked, uint64_t& packed) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    const uint16_t id = Le16(&extra[at]);
    const uint16_t length = Le16(&extra[at + 2]);
    at += 4;
    if (length > extra.size() - at) return;
    if (id == 0x0001) {
      size_t field = at;
      const size_t end = at + length;
      if (unpacked == 0xFFFFFFFF && field + 8 <= end) {
        unpacked = Le64(&extra[field]);
        field += 8;
      }
      if (packed == 0xFFFFFFFF && field + 8 <= end) packed = Le64(&extra[field]);
      return;
    }
    at += length;
  }
}

void SetZipMember(Header& h, std::string stored, bool hostText, uint64_t unpacked, uint16_t date,
                  uint16_t time) {
  h.member.name = ShownName(stored, hostText);
  const bool directory = !stored.empty() && stored.back() == '/';
  h.member.stored = std::move(stored);
  h.member.size = AsSize(unpacked);
  h.member.date = date;
  h.member.time = time;
  h.member.attributes = directory ? kFileDirectory : 0;
  h.listed = !h.member.name.empty();
}

// Where the fields lie in a local header and in a central directory header.
struct ZipLayout {
  const uint8_t* signature;
  size_t fixed;  // the fixed part, before the name
  size_t flags, time, date, crc, packed, unpacked, nameLength;
};
constexpr ZipLayout kLocalLayout{kZipLocal, 30, 6, 10, 12, 14, 18, 22, 26};
constexpr ZipLayout kCentralLayout{kZipCentral, 46, 8, 12, 14, 16, 20, 24, 28};

// The fixed part of a ZIP header at `pos` into `w`, and the member as far as
// both kinds of header tell it; false when no such header is there.
bool ParseZipHeader(ArchiveWalk& walk, uint64_t pos, const ZipLayout& layout, Window& w, Header& h,
                    uint64_t& packed, bool hostText) {
  w = ReadWindow(*walk.bytes, pos, layout.fixed);
  if (w.have < layout.fixed || !Matches(w.b.data(), layout.signature, 4)) return false;
  h.valid = true;
  const uint16_t nameLength = Le16(&w.b[layout.nameLength]);
  const uint16_t extraLength = Le16(&w.b[layout.nameLength + 2]);
  const std::vector<uint8_t> tail =
      ReadSome(*walk.bytes, pos + layout.fixed, static_cast<size_t>(nameLength) + extraLength);
  const size_t nameHave = std::min<size_t>(nameLength, tail.size());
  std::string stored(tail.begin(), tail.begin() + static_cast<ptrdiff_t>(nameHave));
  std::vector<uint8_t> extra(tail.begin() + static_cast<ptrdiff_t>(nameHave), tail.end());
  packed = Le32(&w.b[layout.packed]);
  uint64_t unpacked = Le32(&w.b[layout.unpacked]);
  ReadZip64(extra, unpacked, packed);
  hostText = hostText || (Le16(&w.b[layout.flags]) & kZipUtf8Flag) != 0;
  SetZipMember(h, std::move(stored), hostText, unpacked, Le16(&w.b[layout.date]),
               Le16(&w.b[layout.time]));
  // A local header written before its data may leave the check value to a
  // descriptor after the data.
  const bool deferred = &layout == &kLocalLayout && (Le16(&w.b[layout.flags]) & 0x08) != 0;
  h.member.crc = Le32(&w.b[layout.crc]);
  h.member.crcBits = deferred ? 0 : 32;
  return true;
}

Header ParseZipLocal(ArchiveWalk& walk, uint64_t pos) {
  Header h;
  Window w;
  uint64_t packed = 0;
  if (!ParseZipHeader(walk, pos, kLocalLayout, w, h, packed, false)) return h;
  SetNext(h, pos + 30 + Le16(&w.b[26]) + Le16(&w.b[28]), packed);
  return h;
}

Header ParseZipCentral(ArchiveWalk& walk, uint64_t pos) {
  Header h;
  if (pos >= walk.centralEnd || walk.centralEnd - pos < 46) return h;
  // Names made on Unix are in the host's character set, UTF-8 here.
  const Window host = ReadWindow(*walk.bytes, pos + 5, 1);
  Window w;
  uint64_t packed = 0;
  if (!ParseZipHeader(walk, pos, kCentralLayout, w, h, packed,
                      host.have == 1 && host.b[0] == kZipHostUnix)) {
    return h;
  }
  if ((w.b[38] & kFileDirectory) != 0) h.member.attributes = kFileDirectory;
  SetNext(h, pos, 46u + Le16(&w.b[28]) + Le16(&w.b[30]) + Le16(&w.b[32]));
  return h;
}

Header ParseZoo(ArchiveWalk& walk, uint64_t pos) {
  Header h;
  const Window w = ReadWindow(*walk.bytes, pos, 51);
  if (w.have < 51) return h;
  h.valid = true;
  h.next = Le32(&w.b[6]);
  if (w.b[30] != 1) h.member.stored = UpToNul(&w.b[38], 13);
  h.member.name = ShownName(h.member.stored, false);
  h.member.size = Le32(&w.b[20]);
  h.member.date = Le16(&w.b[14]);
  h.member.time = Le16(&w.b[16]);
  h.listed = !h.member.name.empty();
  return h;
}

// An ARJ header at `pos`, its name as stored.
Header ParseArj(ArchiveWalk& walk, uint64_t pos) {
  Header h;
  ArchiveBytes& bytes = *walk.bytes;
  const Window start = ReadWindow(bytes, pos, 4);
  if (start.have < 4 || !Matches(start.b.data(), kArjId, 2)) return h;
  const uint16_t size = Le16(&start.b[2]);
  if (size == 0 || size > kArjMaxHeader) return h;
  const std::vector<uint8_t> b = ReadSome(bytes, pos, 4u + size);
  const uint8_t firstSize = b.size() > 4 ? b[4] : 0;
  // The name follows the fixed part, whose size the header gives.
  if (b.size() < 4u + size || firstSize < 30 || firstSize >= size) return h;
  h.valid = true;
  h.arjType = b[10];
  const uint8_t host = b[7];
  const size_t nameAt = 4u + firstSize;
  h.member.stored = UpToNul(&b[nameAt], b.size() - nameAt);
  h.hostText = host == kArjHostUnix;
  h.member.name = ShownName(h.member.stored, h.hostText);
  h.member.size = Le32(&b[20]);
  h.member.crc = Le32(&b[24]);
  h.member.crcBits = 32;
  if (host == kArjHostUnix) {
    PackTime(walk.unixTime, Le32(&b[12]), h.member.date, h.member.time);
  } else {
    h.member.time = Le16(&b[12]);
    h.member.date = Le16(&b[14]);
  }
  if (h.arjType == kArjDirectory) h.member.attributes = kFileDirectory;
  h.listed = !h.member.name.empty() && (h.arjType <= 1 || h.arjType == kArjDirectory);
  // Header CRC, then extended headers (each with its own CRC) up to a size of 0.
  uint64_t at = pos + 4 + size + 4;
  for (;;) {
    const Window ext = ReadWindow(bytes, at, 2);
    if (ext.have < 2) {
      at += 2;  // the next header test fails at the end of the file
      break;
    }
    const uint16_t extSize = Le16(ext.b.data());
    at += 2;
    if (extSize == 0) break;
    at += extSize + 4u;
  }
  // The main header has no packed data: the field there means something else.
  SetNext(h, at, h.arjType == kArjMainHeader ? 0 : Le32(&b[16]));
  return h;
}

Header ParseHeader(ArchiveWalk& walk, uint64_t pos) {
  switch (walk.format) {
    case kFormatArc:
      return ParseArc(walk, pos);
    case kFormatLzh:
      return ParseLzh(walk, pos);
    case kFormatZip:
      return walk.central ? ParseZipCentral(walk, pos) : ParseZipLocal(walk, pos);
    case kFormatZoo:
      return ParseZoo(walk, pos);
    case kFormatArj:
      return ParseArj(walk, pos);
    default:
      return {};
  }
}

// The position of `sig` wholly inside [from, from + length) of the file.
std::optional<uint64_t> Search(ArchiveBytes& bytes, uint64_t from, size_t length,
                               const uint8_t* sig, size_t n) {
  const std::vector<uint8_t> b = ReadSome(bytes, from, length);
  if (b.size() < n) return std::nullopt;
  for (size_t i = 0; i + n <= b.size(); ++i) {
    if (Matches(&b[i], sig, n)) return from + i;
  }
  return std::nullopt;
}

// Finds the archive inside a self-extracting program; the format found, or 0.
int FindSelfExtracting(ArchiveBytes& bytes, uint64_t& start) {
  const Window head = ReadWindow(bytes, 0, 2);
  if (head.have < 2 || head.b[0] != 'M' || head.b[1] != 'Z') return 0;
  constexpr uint8_t kLh[] = {'-', 'l', 'h'};
  // The method text lies two bytes into an LZH header.
  if (auto at = Search(bytes, 2, 4094, kLh, 3)) {
    start = *at - 2;
    return kFormatLzh;
  }
  if (auto at = Search(bytes, 11999, 4096, kZipLocal, 4)) {
    start = *at;
    return kFormatZip;
  }
  if (auto at = Search(bytes, 13999, 4096, kArjId, 2)) {
    start = *at;
    return kFormatArj;
  }
  return 0;
}

// Puts a ZIP walk on the central directory, found from the end-of-central-
// directory record (and its ZIP64 form). The directory is taken where it
// lies, just before that record, so a prefixed program does not move it.
bool FindCentralDirectory(ArchiveBytes& bytes, uint64_t archiveStart, ArchiveWalk& walk) {
  const uint64_t size = bytes.Size();
  if (size < archiveStart + 22) return false;
  const uint64_t tailStart = std::max<uint64_t>(archiveStart, size > 65557 ? size - 65557 : 0);
  const std::vector<uint8_t> tail =
      ReadSome(bytes, tailStart, static_cast<size_t>(size - tailStart));
  if (tail.size() < 22) return false;
  std::optional<size_t> end;
  for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (!Matches(&tail[i], kZipEnd, 4)) continue;
    if (!end) end = i;
    if (i + 22 + Le16(&tail[i + 20]) == tail.size()) {
      end = i;
      break;
    }
  }
  if (!end) return false;
  const uint64_t endPos = tailStart + *end;
  uint64_t recordPos = endPos;
  uint64_t directorySize = Le32(&tail[*end + 12]);
  if (endPos >= 20 + archiveStart) {
    const Window locator = ReadWindow(bytes, endPos - 20, 20);
    if (locator.have == 20 && Matches(locator.b.data(), kZip64Locator, 4)) {
      // The record lies where the locator says, or (prefixed archive not
      // adjusted) just before the locator.
      const uint64_t stored = Le64(&locator.b[8]);
      for (uint64_t at : {stored, endPos - 20 >= 56 ? endPos - 20 - 56 : stored}) {
        const Window record = ReadWindow(bytes, at, 56);
        if (record.have == 56 && Matches(record.b.data(), kZip64End, 4) && at >= archiveStart &&
            at < endPos) {
          recordPos = at;
          directorySize = Le64(&record.b[40]);
          break;
        }
      }
    }
  }
  if (directorySize == 0 || directorySize > recordPos - archiveStart) return false;
  const Window first = ReadWindow(bytes, recordPos - directorySize, 4);
  if (first.have < 4 || !Matches(first.b.data(), kZipCentral, 4)) return false;
  walk.central = true;
  walk.position = recordPos - directorySize;
  walk.centralEnd = recordPos;
  return true;
}

}  // namespace

size_t SpanArchiveBytes::ReadAt(uint64_t offset, uint8_t* out, size_t length) {
  if (offset >= data_.size()) return 0;
  const size_t n = std::min<uint64_t>(length, data_.size() - offset);
  if (n == 0) return 0;  // `out` may be the null data of an empty buffer
  std::memcpy(out, data_.data() + offset, n);
  return n;
}

void PackUnixTimeUtc(int64_t seconds, uint16_t& date, uint16_t& time) {
  constexpr int64_t k1980 = 315532800;
  constexpr int64_t kEnd = 4354819199;  // the end of 2107
  seconds = std::clamp(seconds, k1980, kEnd);
  const int64_t days = seconds / 86400;
  const int64_t rest = seconds % 86400;
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  time = static_cast<uint16_t>(((rest / 3600) << 11) | ((rest / 60 % 60) << 5) | (rest % 60 / 2));
}

// A byte's step of a reflected CRC of `polynomial`, for the tables.
template <typename T>
constexpr std::array<T, 256> CrcTable(T polynomial) {
  std::array<T, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1) ? static_cast<T>((c >> 1) ^ polynomial) : static_cast<T>(c >> 1);
    }
    table[i] = c;
  }
  return table;
}
constexpr auto kCrc32Table = CrcTable<uint32_t>(0xEDB88320u);
constexpr auto kCrc16Table = CrcTable<uint16_t>(0xA001);

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> data) {
  crc = ~crc;
  for (uint8_t byte : data) crc = kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint16_t UpdateCrc16(uint16_t crc, std::span<const uint8_t> data) {
  for (uint8_t byte : data) {
    crc = static_cast<uint16_t>(kCrc16Table[(crc ^ byte) & 0xFF] ^ (crc >> 8));
  }
  return crc;
}

int KindFromSignature(std::span<const uint8_t> head, uint64_t size) {
  if (size <= 30) return kArchiveNone;
  auto has = [&](size_t at, std::string_view text) {
    return head.size() >= at + text.size() &&
           std::memcmp(head.data() + at, text.data(), text.size()) == 0;
  };
  if (head.size() >= 4 && Matches(head.data(), kZipLocal, 4)) return kArchiveZip;
  if (has(2, "-lh")) return kArchiveLzh;
  if (head.size() >= 2 && Matches(head.data(), kArjId, 2)) return kArchiveArj;
  if (head.size() >= 2 && head[0] == 0x1A && (head[1] == 0x08 || head[1] == 0x09)) {
    return kArchiveArc;
  }
  if (has(0, "ZOO")) return kArchiveZoo;
  if (has(0, "HLSQZ")) return kArchiveSqz;
  return kArchiveNone;
}

int FindFirstHeader(ArchiveBytes& bytes, int format, ArchiveWalk& walk, UnixTimePacker unixTime) {
  walk = ArchiveWalk{};
  walk.bytes = &bytes;
  walk.unixTime = std::move(unixTime);
  uint64_t start = 0;
  if (format == kFormatSelfExtracting) {
    format = FindSelfExtracting(bytes, start);
    if (format == 0) return kNotAnArchive;
  }
  walk.format = format;
  walk.position = start;
  const Window w = ReadWindow(bytes, start);
  bool accepted = false;
  switch (format) {
    case kFormatArc:
      accepted = w.have >= 2 && w.b[0] == 0x1A && w.b[1] != 0;
      break;
    case kFormatLzh:
      accepted = w.have >= 3 && w.b[2] == '-';
      break;
    case kFormatZip:
      accepted = w.have >= 4 && Matches(w.b.data(), kZipLocal, 4);
      if (accepted) FindCentralDirectory(bytes, start, walk);
      break;
    case kFormatZoo:
      accepted = w.have >= 28 && Matches(&w.b[20], kZooTag, 4);
      if (accepted) walk.position = Le32(&w.b[24]);
      break;
    case kFormatArj:
      accepted = w.have >= 2 && Matches(w.b.data(), kArjId, 2);
      break;
    default:
      break;
  }
  if (!accepted) return kNotAnArchive;
  if (ReadEntryName(walk).empty()) NextEntry(walk);
  return 0;
}

std::string ReadEntryName(ArchiveWalk& walk) {
  Header h = ParseHeader(walk, walk.position);
  return h.listed ? std::move(h.member.stored) : std::string();
}

ArchiveMember ReadMember(ArchiveWalk& walk) {
  Header h = ParseHeader(walk, walk.position);
  if (!h.listed) return {};
  return std::move(h.member);
}

namespace {

// From the header `current` (at the walk's position) to the next one with a
// name, which `current` becomes; false at the end. Every step moves
// forward, so the walk ends within the file.
bool Advance(ArchiveWalk& walk, Header& current) {
  const uint64_t size = walk.bytes->Size();
  uint64_t pos = walk.position;
  for (;;) {
    if (current.next <= pos || current.next >= size) return false;
    pos = current.next;
    Header next = ParseHeader(walk, pos);
    if (!next.valid) return false;
    current = std::move(next);
    if (current.listed) {
      walk.position = pos;
      return true;
    }
  }
}

}  // namespace

bool NextEntry(ArchiveWalk& walk) {
  Header current = ParseHeader(walk, walk.position);
  return Advance(walk, current);
}

ArchiveListing ListWalk(ArchiveWalk& walk, int& kind) {
  ArchiveListing listing;
  Header h = ParseHeader(walk, walk.position);
  if (h.listed) {
    do {
      AddSize(listing.totalBytes, h.member.size);
      listing.members.push_back(std::move(h.member));
    } while (Advance(walk, h));
  }
  static constexpr int kKindOfFormat[] = {0,           kArchiveArc, kArchiveLzh,
                                          kArchiveZip, kArchiveZoo, kArchiveArj};
  kind = walk.format >= kFormatArc && walk.format <= kFormatArj ? kKindOfFormat[walk.format] : 0;
  return listing;
}

std::optional<ArchiveListing> ListArchiveBytes(ArchiveBytes& bytes, int format, int& kind,
                                               UnixTimePacker unixTime) {
  ArchiveWalk walk;
  if (FindFirstHeader(bytes, format, walk, std::move(unixTime)) != 0) return std::nullopt;
  return ListWalk(walk, kind);
}

namespace {

// The part of a name after its last "/", in small letters.
std::string LastPartLower(std::string_view stored) {
  const size_t slash = stored.rfind('/');
  std::string part(slash == std::string_view::npos ? stored : stored.substr(slash + 1));
  AsciiLowerInPlace(part);
  return part;
}

}  // namespace

ArchiveListing ListArjBytes(ArchiveBytes& bytes, UnixTimePacker unixTime) {
  ArchiveListing listing;
  ArchiveWalk walk;
  walk.bytes = &bytes;
  walk.format = kFormatArj;
  walk.unixTime = std::move(unixTime);
  const Header main = ParseArj(walk, 0);
  if (!main.valid) return listing;
  const uint64_t size = bytes.Size();
  for (uint64_t pos = main.next; pos > 0 && pos < size;) {
    Header h = ParseArj(walk, pos);
    if (!h.valid) break;
    // The archivers are given the name as stored; the panel shows its last
    // part in small letters.
    h.member.name = ShownName(LastPartLower(h.member.stored), h.hostText);
    // A name that ends in a separator has no last part to show.
    if (!h.member.stored.empty() && !h.member.name.empty()) {
      AddSize(listing.totalBytes, h.member.size);
      listing.members.push_back(std::move(h.member));
    }
    if (h.next <= pos) break;
    pos = h.next;
  }
  return listing;
}

std::optional<ArchiveListing> ListSqzBytes(ArchiveBytes& bytes) {
  const Window head = ReadWindow(bytes, 0, 8);
  if (head.have < 5 || std::memcmp(head.b.data(), "HLSQZ", 5) != 0) return std::nullopt;
  ArchiveListing listing;
  constexpr uint8_t kLastSpecialBlock = 18;
  uint64_t pos = 8;
  for (;;) {
    const Window w = ReadWindow(bytes, pos, 20);
    if (w.have < 1 || w.b[0] == 0) break;
    uint64_t length = 0;
    if (w.b[0] <= kLastSpecialBlock) {
      // A comment, a password, a volume label...: its type, size and data.
      if (w.have < 3) break;
      length = 3u + Le16(&w.b[1]);
    } else {
      if (w.have < 20) break;
      const size_t nameLength = w.b[0] - 18u;
      const std::vector<uint8_t> name = ReadSome(bytes, pos + 20, nameLength);
      if (name.size() < nameLength) break;
      ArchiveMember m;
      m.stored.assign(name.begin(), name.end());
      std::string shown = m.stored;
      AsciiLowerInPlace(shown);
      m.name = ShownName(shown, false);
      m.size = Le32(&w.b[7]);
      m.time = Le16(&w.b[11]);
      m.date = Le16(&w.b[13]);
      m.attributes = w.b[15] & kFileDirectory;
      if (!m.name.empty()) {
        AddSize(listing.totalBytes, m.size);
        listing.members.push_back(std::move(m));
      }
      length = 20u + nameLength + Le32(&w.b[3]);
    }
    pos += length;
  }
  return listing;
}

}  // namespace pdk
