// Small archives of the kinds no Debian tool writes (LZH of a chosen header
// level, ARC with PAK methods, ZOO, SQZ), built byte by byte for the reader
// tests and the fuzz seeds. Members are stored, dated 7 May 1993, 9:05.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

namespace test_bytes {

inline constexpr uint16_t kDate = ((1993 - 1980) << 9) | (5 << 5) | 7;
inline constexpr uint16_t kTime = (9 << 11) | (5 << 5);
inline constexpr uint32_t kUnixTime = 736765500;  // 1993-05-07 09:05 UTC

inline void Put8(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
}
inline void Put16(std::string& out, unsigned v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Set32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The CRC of LHA and ARC (reflected polynomial 0xA001).
inline uint16_t Crc16(std::string_view data) {
  uint16_t crc = 0;
  for (char ch : data) {
    crc ^= static_cast<uint8_t>(ch);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

}  // namespace test_bytes

// One LZH member: directory ("a/b", may be empty), name and data. An empty
// name makes a directory member (-lhd-).
struct LzhFile {
  std::string dir;
  std::string name;
  std::string data;
};

// An LZH archive whose headers are all of `level` (0, 1 or 2), ended by a
// zero byte. Level 0 has no directory field: the path goes into the name
// with "\" between its parts, as DOS tools wrote it.
inline std::string LzhArchive(int level, const std::vector<LzhFile>& files) {
  using namespace test_bytes;
  std::string out;
  for (const LzhFile& f : files) {
    const bool directory = f.name.empty();
    const std::string method = directory ? "-lhd-" : "-lh0-";
    const uint16_t crc = Crc16(f.data);
    std::string h;
    if (level == 0) {
      std::string name = f.dir;
      for (char& c : name) {
        if (c == '/') c = '\\';
      }
      if (!name.empty()) name += '\\';
      name += f.name;
      h = "..";
      h += method;
      Put32(h, static_cast<uint32_t>(f.data.size()));
      Put32(h, static_cast<uint32_t>(f.data.size()));
      Put16(h, kTime);
      Put16(h, kDate);
      Put8(h, 0x20);
      Put8(h, 0);
      Put8(h, static_cast<unsigned>(name.size()));
      h += name;
      Put16(h, crc);
    } else {
      std::string dirField = f.dir;
      for (char& c : dirField) {
        if (c == '/') c = '\xFF';
      }
      if (!dirField.empty()) dirField += '\xFF';
      // Extended headers: type, data, the size of the next one.
      std::vector<std::string> exts;
      if (level == 2 && !f.name.empty()) exts.push_back("\x01" + f.name);
      if (!dirField.empty()) exts.push_back("\x02" + dirField);
      std::string extBytes;
      for (size_t i = 0; i < exts.size(); ++i) {
        extBytes += exts[i];
        Put16(extBytes, i + 1 < exts.size() ? static_cast<unsigned>(exts[i + 1].size() + 2) : 0);
      }
      const unsigned firstExt = exts.empty() ? 0 : static_cast<unsigned>(exts[0].size() + 2);
      if (level == 1) {
        h = "..";
        h += method;
        Put32(h, static_cast<uint32_t>(f.data.size() + extBytes.size()));
        Put32(h, static_cast<uint32_t>(f.data.size()));
        Put16(h, kTime);
        Put16(h, kDate);
        Put8(h, 0x20);
        Put8(h, 1);
        Put8(h, static_cast<unsigned>(f.name.size()));
        h += f.name;
        Put16(h, crc);
        Put8(h, 'U');
        Put16(h, firstExt);
      } else {
        Put16(h, static_cast<unsigned>(26 + extBytes.size()));
        h += method;
        Put32(h, static_cast<uint32_t>(f.data.size()));
        Put32(h, static_cast<uint32_t>(f.data.size()));
        Put32(h, kUnixTime);
        Put8(h, 0x20);
        Put8(h, 2);
        Put16(h, crc);
        Put8(h, 'U');
        Put16(h, firstExt);
      }
      if (level == 2) {
        h += extBytes;
      } else {
        h[0] = static_cast<char>(h.size() - 2);
        unsigned sum = 0;
        for (size_t i = 2; i < h.size(); ++i) sum += static_cast<uint8_t>(h[i]);
        h[1] = static_cast<char>(sum & 0xFF);
        h += extBytes;
      }
    }
    if (level == 0) {
      h[0] = static_cast<char>(h.size() - 2);
      unsigned sum = 0;
      for (size_t i = 2; i < h.size(); ++i) sum += static_cast<uint8_t>(h[i]);
      h[1] = static_cast<char>(sum & 0xFF);
    }
    out += h;
    out += f.data;
  }
  out.push_back('\0');
  return out;
}

// One ARC/PAK member: name, method (1 the old short header, 2 stored,
// 10 and 11 the PAK methods) and its data, unpacked size = data size.
struct ArcFile {
  std::string name;
  int method;
  std::string data;
};

inline std::string ArcArchive(const std::vector<ArcFile>& files) {
  using namespace test_bytes;
  std::string out;
  for (const ArcFile& f : files) {
    Put8(out, 0x1A);
    Put8(out, static_cast<unsigned>(f.method));
    std::string name = f.name;
    name.resize(13, '\0');
    out += name;
    Put32(out, static_cast<uint32_t>(f.data.size()));
    Put16(out, kDate);
    Put16(out, kTime);
    Put16(out, Crc16(f.data));
    if (f.method != 1) Put32(out, static_cast<uint32_t>(f.data.size()));
    out += f.data;
  }
  Put8(out, 0x1A);
  Put8(out, 0);
  return out;
}

struct ZooFile {
  std::string name;
  uint32_t size;
  bool deleted;
};
// How the chain of a ZOO archive ends: at an empty entry whose link is 0, or
// by a last entry that links back to the first.
enum class ZooEnd { kZeroLink, kBackLink };

inline std::string ZooArchive(const std::vector<ZooFile>& files, ZooEnd end) {
  using namespace test_bytes;
  constexpr uint32_t kTag = 0xFDC4A7DC;
  constexpr size_t kEntry = 51;
  std::string out = "ZOO 2.10 Archive.\x1A";
  out.resize(20, '\0');
  Put32(out, kTag);
  Put32(out, 34);
  Put32(out, static_cast<uint32_t>(-34));
  Put8(out, 2);
  Put8(out, 0);
  const uint32_t first = static_cast<uint32_t>(out.size());
  auto entry = [&](const ZooFile* f, uint32_t next) {
    const uint32_t at = static_cast<uint32_t>(out.size());
    Put32(out, kTag);
    Put8(out, f ? 1 : 0);
    Put8(out, 0);
    Put32(out, next);
    Put32(out, f ? at + static_cast<uint32_t>(kEntry) : 0);
    Put16(out, f ? kDate : 0);
    Put16(out, f ? kTime : 0);
    Put16(out, 0);
    Put32(out, f ? f->size : 0);
    Put32(out, f ? f->size : 0);
    Put8(out, 2);
    Put8(out, 0);
    Put8(out, f && f->deleted ? 1 : 0);
    Put8(out, 0);
    Put32(out, 0);
    Put16(out, 0);
    std::string name = f ? f->name : "";
    name.resize(13, '\0');
    out += name;
    if (f) out += std::string(f->size, 'x');
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const size_t next = out.size() + kEntry + files[i].size;
    const bool last = i + 1 == files.size();
    entry(&files[i], last && end == ZooEnd::kBackLink ? first : static_cast<uint32_t>(next));
  }
  if (end == ZooEnd::kZeroLink) entry(nullptr, 0);
  return out;
}

struct SqzFile {
  std::string name;
  uint32_t size;
};

// A SQZ archive, with a comment block first when `comment`.
inline std::string SqzArchive(const std::vector<SqzFile>& files, bool comment) {
  using namespace test_bytes;
  std::string out = "HLSQZ1";
  Put8(out, 0);
  Put8(out, 0);
  if (comment) {
    Put8(out, 1);
    Put16(out, 5);
    out += "hello";
  }
  for (const SqzFile& f : files) {
    Put8(out, static_cast<unsigned>(18 + f.name.size()));
    Put8(out, 0);
    Put8(out, 0);
    Put32(out, f.size);
    Put32(out, f.size);
    Put16(out, kTime);
    Put16(out, kDate);
    Put8(out, 0x20);
    Put32(out, 0);
    out += f.name;
    out += std::string(f.size, 'y');
  }
  Put8(out, 0);
  return out;
}

}  // namespace pdk
