/*
 * Presents host files with DOS attributes and converts times to and from the packed DOS form.
 * Read-only comes from the permission bits, directory from the node type, and what these and the
 * name cannot express is kept as short text in an extended attribute. Reading parses that text and
 * merges it with the file's status. Setting first plans the new mode and text together, then
 * changes the mode, then the text. The text is left out when it would say no more than the
 * defaults.
 */
#include "platform/file_attributes.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/host_error.h"

namespace pdk {

namespace {

// The system call number of getxattrat, the same on every architecture.
constexpr long kGetxattratCall = 464;

// The only bits taken from or put into the stored text; anything else found there is masked off,
// so it can never claim read-only or directory.
constexpr uint16_t kStoredBits = kFileHidden | kFileSystem | kFileArchived;

// A removal that fails this way counts as done, while a write that fails this way is reported as
// access denied.
bool IsUnsupported(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM;
}

// A regular file without a stored value counts as archived, other nodes as having no bits.
uint16_t DefaultBits(const struct stat& st) {
  return S_ISREG(st.st_mode) ? kFileArchived : 0;
}

bool IsSpecialNode(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Expects hex bits, then octal write permissions: "02 0200" gives bits 0x02 and owner write. A
// failed read (negative n), an empty value or one too long to terminate in the buffer counts as
// not present. The second number may be missing and is then 0.
StoredAttributes Parse(const char* buf, ssize_t n) {
  StoredAttributes s;
  if (n <= 0 || n >= 32) return s;
  char text[32];
  std::copy(buf, buf + n, text);
  text[n] = '\0';
  unsigned bits = 0, write = 0;
  if (std::sscanf(text, "%x %o", &bits, &write) >= 1) {
    s.present = true;
    s.bits = static_cast<uint16_t>(bits) & kStoredBits;
    // Masked so that bringing these bits back can only add write permission, never execute or
    // set-id bits.
    s.rememberedWrite = write & 0222;
  }
  return s;
}

std::string Format(const StoredAttributes& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %04o", s.bits, s.rememberedWrite);
  return text;
}

// The stored part of an attribute word: what the name and node type do not
// already say.
StoredAttributes StoredFor(const struct stat& st, std::string_view name, uint16_t attribute,
                           uint32_t remembered) {
  StoredAttributes s;
  s.bits = attribute & kStoredBits;
  // A dot name already reads as hidden, so storing the bit would keep an attribute on the file for
  // nothing.
  if (!name.empty() && name[0] == '.') s.bits &= ~kFileHidden;
  if (IsSpecialNode(st)) s.bits &= ~kFileSystem;
  s.rememberedWrite = remembered;
  return s;
}

}  // namespace

// Packs local time. The year has seven bits counted from 1980, so earlier times become the first
// moment of 1980 and later ones the last of 2107. Seconds are halved: 15 March 2024 13:45:31 gives
// date (44 << 9) | (3 << 5) | 15 = 22639 and time (13 << 11) | (45 << 5) | 15 = 28079, which
// unpacks to 13:45:30.
void PackDateTime(int64_t seconds, FDate& date, FTime& time) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    date.packed = (1 << 5) | 1;  // 1 January 1980
    time.packed = 0;
    return;
  }
  if (tm.tm_year > 207) {
    date.packed = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time.packed = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date.packed =
      static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time.packed = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

int64_t UnpackDateTime(FDate date, FTime time) {
  struct tm tm = {};
  tm.tm_year = 80 + (date.packed >> 9);
  // A zero month becomes -1, which mktime carries into the year before instead of failing.
  tm.tm_mon = ((date.packed >> 5) & 0x0F) - 1;
  tm.tm_mday = date.packed & 0x1F;
  tm.tm_hour = time.packed >> 11;
  tm.tm_min = (time.packed >> 5) & 0x3F;
  tm.tm_sec = (time.packed & 0x1F) * 2;
  // Lets mktime decide whether daylight saving applied on that date.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

// `unsupported` is only ever set to true, so the caller must clear it first. Any failure reads as
// nothing stored.
StoredAttributes ReadStoredAttributes(const std::string& path, bool* unsupported) {
  char buf[32];
  ssize_t n = getxattr(path.c_str(), kAttributeXattr, buf, sizeof buf);
  if (n < 0 && unsupported != nullptr && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    *unsupported = true;
  }
  return Parse(buf, n);
}

StoredAttributes ReadStoredAttributesAt(int dirFd, const char* name, bool* unsupported) {
  // getxattrat (Linux 6.13) reads by directory and name in one lookup;
  // older kernels go through the descriptor's /proc path.
  static std::atomic<bool> noGetxattrat{false};
  // Relaxed order is enough: the flag guards no other data, and threads that race here merely try
  // the call once more.
  if (!noGetxattrat.load(std::memory_order_relaxed)) {
    // The layout the kernel expects: the buffer address as a 64-bit integer, then its size and
    // flags.
    struct {
      uint64_t value;
      uint32_t size;
      uint32_t flags;
    } args;
    char buf[32];
    args.value = reinterpret_cast<uintptr_t>(buf);
    args.size = sizeof buf;
    args.flags = 0;
    long n = syscall(kGetxattratCall, dirFd, name, 0, kAttributeXattr, &args, sizeof args);
    // Only ENOSYS leads to the fallback; any other error, such as a missing attribute, is already
    // the answer.
    if (n >= 0 || errno != ENOSYS) {
      if (n < 0 && unsupported != nullptr && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        *unsupported = true;
      }
      return Parse(buf, n);
    }
    noGetxattrat.store(true, std::memory_order_relaxed);
  }
  return ReadStoredAttributes(AtPath(dirFd, name), unsupported);
}

StoredAttributes ReadStoredAttributesFd(int fd) {
  char buf[32];
  ssize_t n = fgetxattr(fd, kAttributeXattr, buf, sizeof buf);
  return Parse(buf, n);
}

int WriteStoredAttributesFd(int fd, const struct stat& st, const StoredAttributes& stored) {
  // The default is stored as no attribute at all, so ordinary files carry none.
  if (stored.bits == DefaultBits(st) && stored.rememberedWrite == 0) {
    if (fremovexattr(fd, kAttributeXattr) != 0 && errno != ENODATA && !IsUnsupported(errno)) {
      return MapHostError(errno);
    }
    return kNoError;
  }
  std::string value = Format(stored);
  if (fsetxattr(fd, kAttributeXattr, value.data(), value.size(), 0) != 0) {
    return IsUnsupported(errno) ? kErrorAccessDenied : MapHostError(errno);
  }
  return kNoError;
}

uint16_t ComputeAttributes(const struct stat& st, std::string_view name,
                           const StoredAttributes& stored) {
  // A stored value replaces the default instead of adding to it: a stored zero means a regular
  // file is not archived, while no value means it is.
  uint16_t attr = stored.present ? stored.bits : DefaultBits(st);
  if (S_ISDIR(st.st_mode)) attr |= kFileDirectory;
  if (IsReadOnlyMode(st.st_mode)) attr |= kFileReadOnly;
  if (HiddenByName(name)) attr |= kFileHidden;
  if (IsSpecialNode(st)) attr |= kFileSystem;
  return attr;
}

int QueryFileMode(int base, const std::string& rel, std::string_view name, uint16_t& attribute,
                  bool noFollow) {
  attribute = 0;
  struct stat st;
  if (fstatat(base, rel.c_str(), &st, noFollow ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return errno == ENOENT ? NotFoundCode(base, rel) : MapHostError(errno);
  }
  // The stored bits of what the name points to: a link keeps none of its own.
  int fd = S_ISLNK(st.st_mode) ? -1 : openat(base, rel.c_str(), O_PATH | O_CLOEXEC);
  StoredAttributes stored;
  // If the open failed, the answer rests on the default bits and is not an error.
  if (fd >= 0) {
    stored = ReadStoredAttributes(AtPath(fd, "."));
    close(fd);
  }
  attribute = ComputeAttributes(st, name, stored);
  return kNoError;
}

namespace {

// What setting `attribute` changes on a file with status `st` and stored
// attributes `old`: the permission bits and the stored value (empty to
// remove it).
struct ModeChange {
  mode_t mode = 0;
  mode_t newMode = 0;
  bool storeDefault = false;
  std::string value;
};

ModeChange PlanModeChange(const struct stat& st, std::string_view name, uint16_t attribute,
                          const StoredAttributes& old) {
  ModeChange c;
  c.mode = st.st_mode & 07777;
  c.newMode = c.mode;
  uint32_t remembered = old.rememberedWrite;
  if (attribute & kFileReadOnly) {
    // Added to what was remembered, so setting read-only twice loses nothing: 0664 becomes 0444
    // with 0220 remembered, and the second time 0444 adds no bits.
    remembered |= c.mode & 0222;
    c.newMode = c.mode & ~0222;
  } else if (IsReadOnlyMode(c.mode)) {
    // Brings back what was remembered, 0444 | 0220 = 0664, or owner write alone when nothing was.
    c.newMode = c.mode | (remembered != 0 ? remembered : S_IWUSR);
    remembered = 0;
  } else {
    remembered = 0;
  }
  StoredAttributes want = StoredFor(st, name, attribute, remembered);
  c.storeDefault = want.bits == DefaultBits(st) && want.rememberedWrite == 0;
  if (!c.storeDefault) c.value = Format(want);
  return c;
}

int XattrSetError(int err) {
  return IsUnsupported(err) ? kErrorAccessDenied : MapHostError(err);
}

}  // namespace

int SetFileMode(int base, const std::string& rel, std::string_view name, uint16_t attribute,
                bool noFollow) {
  // The descriptor pins the file, so a rename meanwhile cannot send the later steps to another
  // one. O_PATH needs no permission to read the file, but fchmod refuses such a descriptor, hence
  // the calls by path below.
  int fd = openat(base, rel.c_str(), O_PATH | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return errno == ENOENT ? NotFoundCode(base, rel) : MapHostError(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int code = MapHostError(errno);
    close(fd);
    return code;
  }
  // Reached with noFollow, where the descriptor is the link itself.
  if (S_ISLNK(st.st_mode)) {
    close(fd);
    return kErrorAccessDenied;
  }
  std::string path = AtPath(fd, ".");
  StoredAttributes old = ReadStoredAttributes(path);
  const ModeChange c = PlanModeChange(st, name, attribute, old);
  int code = kNoError;
  // The mode goes first: if chmod fails, the stored text stays as it was.
  if (c.newMode != c.mode && chmod(path.c_str(), c.newMode) != 0) code = MapHostError(errno);
  if (code == kNoError) {
    if (c.storeDefault) {
      if (old.present && removexattr(path.c_str(), kAttributeXattr) != 0 && errno != ENODATA &&
          !IsUnsupported(errno)) {
        code = MapHostError(errno);
      }
    } else if (setxattr(path.c_str(), kAttributeXattr, c.value.data(), c.value.size(), 0) != 0) {
      code = XattrSetError(errno);
    }
  }
  close(fd);
  return code;
}

int SetFileModeFd(int fd, std::string_view name, uint16_t attribute, KnownMode* known) {
  struct stat st = {};
  StoredAttributes old;
  // `known` stands in for both reads, so its mode must include the file type, which the default
  // bits depend on. It is updated after each change that succeeds, so it can serve the next call.
  if (known != nullptr) {
    st.st_mode = known->mode;
    old = known->stored;
  } else {
    if (fstat(fd, &st) != 0) return MapHostError(errno);
    char buf[32];
    old = Parse(buf, fgetxattr(fd, kAttributeXattr, buf, sizeof buf));
  }
  const ModeChange c = PlanModeChange(st, name, attribute, old);
  if (c.newMode != c.mode) {
    if (fchmod(fd, c.newMode) != 0) return MapHostError(errno);
    if (known != nullptr) known->mode = (st.st_mode & ~07777) | c.newMode;
  }
  if (c.storeDefault) {
    if (old.present && fremovexattr(fd, kAttributeXattr) != 0 && errno != ENODATA &&
        !IsUnsupported(errno)) {
      return MapHostError(errno);
    }
    if (known != nullptr) known->stored = StoredAttributes();
    return kNoError;
  }
  // Already stored as it is asked for.
  if (old.present && Format(old) == c.value) return kNoError;
  if (fsetxattr(fd, kAttributeXattr, c.value.data(), c.value.size(), 0) != 0) {
    return XattrSetError(errno);
  }
  // Parsed back from the text just written, so the copy holds what a fresh read would give, with
  // `present` set.
  if (known != nullptr) known->stored = Parse(c.value.data(), static_cast<ssize_t>(c.value.size()));
  return kNoError;
}

// Forgets the write permissions kept for a read-only file, so clearing read-only later gives owner
// write alone. The other stored bits stay.
int DropRememberedWrite(int fd) {
  const std::string path = AtPath(fd, ".");
  StoredAttributes s = ReadStoredAttributes(path);
  if (!s.present || s.rememberedWrite == 0) return kNoError;
  struct stat st;
  if (fstat(fd, &st) != 0) return MapHostError(errno);
  s.rememberedWrite = 0;
  if (s.bits == DefaultBits(st)) {
    if (removexattr(path.c_str(), kAttributeXattr) != 0 && errno != ENODATA &&
        !IsUnsupported(errno)) {
      return MapHostError(errno);
    }
    return kNoError;
  }
  const std::string value = Format(s);
  if (setxattr(path.c_str(), kAttributeXattr, value.data(), value.size(), 0) != 0) {
    return XattrSetError(errno);
  }
  return kNoError;
}

void MarkArchived(int fd) {
  StoredAttributes s = ReadStoredAttributesFd(fd);
  // Without a stored value a regular file already reads as archived, so there is nothing to write.
  if (!s.present || (s.bits & kFileArchived)) return;
  s.bits |= kFileArchived;
  std::string value = Format(s);
  // Done as far as the host allows: a failure is not reported, and the remembered write bits are
  // written back unchanged.
  fsetxattr(fd, kAttributeXattr, value.data(), value.size(), 0);
}

}  // namespace pdk
