// File attributes and dates in the program's terms: the attribute word
// worked out from the host's permissions, node type, name and the stored
// extended attribute, its setting (read-only as removed write bits that are
// remembered), and packed DOS dates and times. Used by the directory search
// and the file service.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace pdk {

// The extended attribute that keeps what permissions cannot hold.
inline constexpr char kAttributeXattr[] = "user.pandek.attr";

// What the extended attribute holds.
struct StoredAttributes {
  bool present = false;
  uint16_t bits = 0;             // hidden, system, archive
  uint32_t rememberedWrite = 0;  // write bits removed by setting read-only
};

// Packs seconds since the epoch as local date and time, clamped to 1980
// to 2107.
void PackDateTime(int64_t seconds, FDate& date, FTime& time);
// The seconds since the epoch of a packed local date and time.
int64_t UnpackDateTime(FDate date, FTime time);

// Reads the stored attributes of `path` (links followed) or of an open
// descriptor. `unsupported` is set when the file system keeps no user
// extended attributes.
StoredAttributes ReadStoredAttributes(const std::string& path, bool* unsupported = nullptr);
StoredAttributes ReadStoredAttributesFd(int fd);
// The same for `name` in the directory `dirFd` (links followed), without
// building a path where the kernel can look the name up directly.
StoredAttributes ReadStoredAttributesAt(int dirFd, const char* name, bool* unsupported = nullptr);
// Writes them to an open descriptor (removed when they equal the default
// for a file of that kind); 0, or 5 where the file system cannot keep them.
int WriteStoredAttributesFd(int fd, const struct stat& st, const StoredAttributes& stored);

// Whether the host name alone makes an entry hidden (a leading ".").
inline bool HiddenByName(std::string_view name) {
  return name.size() > 1 && name[0] == '.' && name != "..";
}

// The attribute word of a file with status `st`, host name `name` and the
// stored attributes.
uint16_t ComputeAttributes(const struct stat& st, std::string_view name,
                           const StoredAttributes& stored);

// True when the owner lacks write permission: the read-only attribute.
inline bool IsReadOnlyMode(mode_t mode) {
  return (mode & S_IWUSR) == 0;
}

// DosQFileMode and DosSetFileMode on `rel` below `base` (links followed
// unless `noFollow`); `name` is the last component's host name.
// A link not followed reports its own mode and cannot be set (5).
int QueryFileMode(int base, const std::string& rel, std::string_view name, uint16_t& attribute,
                  bool noFollow = false);
int SetFileMode(int base, const std::string& rel, std::string_view name, uint16_t attribute,
                bool noFollow = false);
// DosSetFileMode on an open descriptor that may write the file; nothing is
// written where the file already has the attributes.
// `known`, when given, is the file's status and stored attributes as the
// caller last left them (a file no one else can reach), and is kept up to
// date.
struct KnownMode {
  mode_t mode = 0;  // st_mode, the file type too
  StoredAttributes stored;
};
int SetFileModeFd(int fd, std::string_view name, uint16_t attribute, KnownMode* known = nullptr);

// Forgets the write bits that setting read-only remembered for the file
// held by the O_PATH descriptor `fd` (no link): its permissions were set
// outright, so clearing read-only later gives the owner's write bit only.
// 0, or the code of a failed write.
int DropRememberedWrite(int fd);

// Gives a file that is being written the archive bit when its stored
// attributes lack it.
void MarkArchived(int fd);

}  // namespace pdk
