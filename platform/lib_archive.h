// Archives of the Linux world read through libarchive: tar with each of its
// compressions, 7z, RAR, ZIP, cpio, ISO 9660, ar, rpm, xar, cab, and a
// single compressed file as an archive of one member. The listing walks
// the archive once into plain records; the extraction walks it again and
// writes the members it is given below a target directory, each path
// opened component by component from the target so that nothing is ever
// written outside it or through a symbolic link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

class System;

// The results of the calls below besides 0 and a file's result code.
inline constexpr int kLibArchiveNotAnArchive = 9999;  // as the archive readers' code
inline constexpr int kLibArchiveStopped = 9998;       // the stop poll said stop
inline constexpr int kLibArchiveDamaged = 9997;       // the archive's structure broke off

enum class LibMemberType { kFile, kDirectory, kSymlink, kHardlink, kSpecial };

// One entry as the archive holds it.
struct LibArchiveEntry {
  std::string path;  // host bytes, as stored
  std::string link;  // a symbolic link's target, or the member a hard link names
  LibMemberType type = LibMemberType::kFile;
  int64_t size = 0;
  int64_t mtime = 0;    // seconds since the epoch; 0 when the archive has none
  int64_t mtimeNs = 0;  // its nanoseconds, where the archive keeps them
  bool hasTime = false;
  uint32_t mode = 0;  // the permission bits as stored, set-user-id included
};

struct LibArchiveListing {
  std::vector<LibArchiveEntry> entries;  // in the archive's order
  std::string format;                    // libarchive's name of the format
  std::string error;                     // libarchive's words when kLibArchiveDamaged
};

// Called now and then with the archive bytes read and the file's size;
// true stops the work.
using LibArchiveStop = std::function<bool(uint64_t done, uint64_t total)>;

// Lists the archive `dosName`. A file in no archive format that a
// compression filter recognised is one member named `singleName`. Returns
// 0, kLibArchiveNotAnArchive, kLibArchiveStopped, kLibArchiveDamaged (with
// the entries read before the break) or the code of the open.
int ListLibArchive(System& sys, std::string_view dosName, std::string_view singleName,
                   LibArchiveListing& out, const LibArchiveStop& stop = {});

// True when libarchive reads a first member of `dosName` (or a compression
// filter recognises it), for Enter's test of a file of no other kind.
bool ProbeLibArchive(System& sys, std::string_view dosName);

// The listing of bytes in memory (the fuzz target, tests).
int ListLibArchiveBytes(const void* data, size_t size, LibArchiveListing& out);

// One member to write: the entry's index in the listing and the host names
// of the path it gets below the target, none empty, ".", ".." or holding
// "/".
struct LibExtractItem {
  size_t index = 0;
  std::vector<std::string> parts;
  bool replace = false;  // a file already there may be replaced
};

// What became of one item.
struct LibExtractReport {
  size_t item = 0;    // position in the request
  int code = 0;       // a file result code, or one of the refusals below
  std::string where;  // the target path below the target directory, host bytes
};
// Refusals of a member that is never written.
inline constexpr int kLibRefusedSpecial = 9990;      // a device node, FIFO or socket
inline constexpr int kLibRefusedHardLink = 9991;     // a hard link to no member of this run
inline constexpr int kLibRefusedThroughLink = 9992;  // a part of its path is a symbolic link
inline constexpr int kLibRefusedExists = 9993;       // something stands there and may not go

struct LibExtractHooks {
  // Bytes of member data written so far in the whole run.
  std::function<void(uint64_t written)> progress = nullptr;
  // Polled between members and between blocks; true ends the run.
  std::function<bool()> cancelled = nullptr;
  // A member that failed or was refused; true goes on with the others.
  std::function<bool(const LibExtractReport&)> failed = nullptr;
};

// Writes the items (indexes into the listing of the same archive) below
// the directory `dosTarget`. Directories are made as needed, files with
// their permission bits less set-user-id and set-group-id and their
// times, symbolic links as links; a hard link only to a member this run
// wrote. Returns 0, kLibArchiveStopped, the target's open error, or
// kLibArchiveDamaged when the archive broke off.
int ExtractLibArchive(System& sys, std::string_view dosName, std::string_view dosTarget,
                      const std::vector<LibExtractItem>& items, const LibExtractHooks& hooks);

}  // namespace pdk
