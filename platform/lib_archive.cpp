#include "platform/lib_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr size_t kReadBlock = 256 * 1024;
constexpr unsigned kPollEvery = 256;  // entries between two stop polls

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// A reader of every format and filter, or of the raw format alone (a
// single compressed file).
ArchivePtr NewReader(bool raw) {
  ArchivePtr a(archive_read_new());
  if (!a) return a;
  archive_read_support_filter_all(a.get());
  if (raw) {
    archive_read_support_format_raw(a.get());
    return a;
  }
  // Every archive format but mtree, whose bid takes plain text for a
  // list of files and whose reader then reads the files it names from
  // the disk; and but raw, tried on its own.
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_ar(a.get());
  archive_read_support_format_cab(a.get());
  archive_read_support_format_cpio(a.get());
  archive_read_support_format_empty(a.get());
  archive_read_support_format_iso9660(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_xar(a.get());
  archive_read_support_format_zip(a.get());
  return a;
}

int HostPathOf(System& sys, std::string_view dos, std::string& host) {
  std::string full;
  if (const int rc = sys.FullPath(dos, full); rc != 0) return rc;
  return sys.DosPathToHost(full, host);
}

LibArchiveEntry EntryOf(archive_entry* e) {
  LibArchiveEntry out;
  const char* path = archive_entry_pathname(e);
  if (path != nullptr) out.path = path;
  out.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
  if (out.size < 0) out.size = 0;
  out.hasTime = archive_entry_mtime_is_set(e) != 0;
  out.mtime = out.hasTime ? archive_entry_mtime(e) : 0;
  out.mtimeNs = out.hasTime ? archive_entry_mtime_nsec(e) : 0;
  out.mode = static_cast<uint32_t>(archive_entry_perm(e)) & 07777;
  if (const char* hard = archive_entry_hardlink(e); hard != nullptr) {
    out.type = LibMemberType::kHardlink;
    out.link = hard;
    return out;
  }
  switch (archive_entry_filetype(e)) {
    // An entry that gives no type is a file, as bsdtar writes it.
    case 0:
    case AE_IFREG:
      out.type = LibMemberType::kFile;
      break;
    case AE_IFDIR:
      out.type = LibMemberType::kDirectory;
      break;
    case AE_IFLNK:
      out.type = LibMemberType::kSymlink;
      if (const char* to = archive_entry_symlink(e); to != nullptr) out.link = to;
      break;
    default:
      out.type = LibMemberType::kSpecial;
      break;
  }
  return out;
}

// Lists what `a` (opened) holds. `raw` names the single member.
int ListOpened(archive* a, bool raw, std::string_view singleName, uint64_t total,
               LibArchiveListing& out, const LibArchiveStop& stop) {
  archive_entry* e = nullptr;
  unsigned count = 0;
  for (;;) {
    if (stop && ++count % kPollEvery == 0 &&
        stop(static_cast<uint64_t>(archive_filter_bytes(a, -1)), total)) {
      return kLibArchiveStopped;
    }
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      // Nothing read at all: no archive of a known format.
      if (out.entries.empty()) return kLibArchiveNotAnArchive;
      const char* why = archive_error_string(a);
      out.error = why != nullptr ? why : "";
      return kLibArchiveDamaged;
    }
    if (out.entries.empty() && archive_format_name(a) != nullptr) {
      out.format = archive_format_name(a);
    }
    LibArchiveEntry entry = EntryOf(e);
    if (raw) {
      // A compressed stream holds no name or size of its own: the name is
      // the file's less its compression ending, the size what it unpacks to.
      entry.path = std::string(singleName);
      entry.type = LibMemberType::kFile;
      entry.mode = 0644;
      int64_t size = 0;
      const void* block = nullptr;
      size_t length = 0;
      la_int64_t offset = 0;
      int d = ARCHIVE_OK;
      unsigned blocks = 0;
      while ((d = archive_read_data_block(a, &block, &length, &offset)) == ARCHIVE_OK) {
        size = offset + static_cast<int64_t>(length);
        if (stop && ++blocks % 64 == 0 &&
            stop(static_cast<uint64_t>(archive_filter_bytes(a, -1)), total)) {
          return kLibArchiveStopped;
        }
      }
      if (d != ARCHIVE_EOF) return kLibArchiveNotAnArchive;
      entry.size = size;
      out.entries.push_back(std::move(entry));
      break;
    }
    out.entries.push_back(std::move(entry));
  }
  // An empty file reads as an archive of no members: it is none.
  if (out.entries.empty() && archive_format(a) == ARCHIVE_FORMAT_EMPTY) {
    return kLibArchiveNotAnArchive;
  }
  return 0;
}

// A compression filter besides "none" recognised the stream.
bool Compressed(archive* a) {
  return archive_filter_count(a) > 1;
}

// Host file status.
int FileSize(const std::string& host, uint64_t& size) {
  struct stat s {};
  if (stat(host.c_str(), &s) != 0) return MapHostError(errno);
  if (S_ISDIR(s.st_mode)) return kLibArchiveNotAnArchive;
  size = static_cast<uint64_t>(s.st_size);
  return 0;
}

}  // namespace

int ListLibArchive(System& sys, std::string_view dosName, std::string_view singleName,
                   LibArchiveListing& out, const LibArchiveStop& stop) {
  out = {};
  std::string host;
  if (const int rc = HostPathOf(sys, dosName, host); rc != 0) return rc;
  uint64_t total = 0;
  if (const int rc = FileSize(host, total); rc != 0) return rc;
  bool compressed = false;
  {
    ArchivePtr a = NewReader(false);
    if (!a) return kLibArchiveNotAnArchive;
    // The open already bids for the format: a compressed stream of no
    // archive format fails it.
    if (archive_read_open_filename(a.get(), host.c_str(), kReadBlock) != ARCHIVE_OK) {
      const int err = archive_errno(a.get());
      if (err > 0 && err != EINVAL && err != EILSEQ) {
        return MapHostError(err);
      }
    } else if (const int rc = ListOpened(a.get(), false, singleName, total, out, stop);
               rc != kLibArchiveNotAnArchive) {
      return rc;
    }
    compressed = Compressed(a.get());
  }
  if (!compressed) return kLibArchiveNotAnArchive;
  out = {};
  ArchivePtr a = NewReader(true);
  if (!a || archive_read_open_filename(a.get(), host.c_str(), kReadBlock) != ARCHIVE_OK) {
    return kLibArchiveNotAnArchive;
  }
  out.format = "compressed file";
  return ListOpened(a.get(), true, singleName, total, out, stop);
}

bool ProbeLibArchive(System& sys, std::string_view dosName) {
  std::string host;
  uint64_t size = 0;
  if (HostPathOf(sys, dosName, host) != 0 || FileSize(host, size) != 0 || size == 0) return false;
  ArchivePtr a = NewReader(false);
  if (!a) return false;
  if (archive_read_open_filename(a.get(), host.c_str(), kReadBlock) != ARCHIVE_OK) {
    return Compressed(a.get());
  }
  archive_entry* e = nullptr;
  const int r = archive_read_next_header(a.get(), &e);
  if (r == ARCHIVE_EOF) return archive_format(a.get()) != ARCHIVE_FORMAT_EMPTY;
  return r >= ARCHIVE_WARN || Compressed(a.get());
}

int ListLibArchiveBytes(const void* data, size_t size, LibArchiveListing& out) {
  out = {};
  ArchivePtr a = NewReader(false);
  if (!a || archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) {
    return kLibArchiveNotAnArchive;
  }
  return ListOpened(a.get(), false, "data", size, out, {});
}

namespace {

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The directory below `base` that holds the last of `parts`, each earlier
// part made when missing and entered without following a link. 0 or a code
// (kLibRefusedThroughLink for a part that is a link, or anything but a
// directory).
int OpenParent(int base, const std::vector<std::string>& parts, Fd& out) {
  Fd at(dup(base));
  if (at.get() < 0) return MapHostError(errno);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (mkdirat(at.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      return MapHostError(errno);
    }
    Fd next(RetryEintr(
        [&] { return openat(at.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW); }));
    if (next.get() < 0) {
      return errno == ELOOP || errno == ENOTDIR ? kLibRefusedThroughLink : MapHostError(errno);
    }
    at = std::move(next);
  }
  out = std::move(at);
  return 0;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Clears the place of a member that may replace what stands there: a
// file or link goes, a directory stays (and refuses a non-directory).
int ClearPlace(int dir, const std::string& name, bool replace, bool directory) {
  struct stat s {};
  if (fstatat(dir, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : MapHostError(errno);
  }
  if (S_ISDIR(s.st_mode)) return directory ? 0 : kLibRefusedExists;
  if (!replace) return kLibRefusedExists;
  if (unlinkat(dir, name.c_str(), 0) != 0) return MapHostError(errno);
  return 0;
}

struct Extraction {
  archive* a = nullptr;
  int target = -1;
  const LibExtractHooks& hooks;
  uint64_t written = 0;
  // The members written in this run by their stored path, for hard links.
  std::unordered_map<std::string, std::vector<std::string>> made = {};
  // Directories and their modes, set once everything below is written.
  std::vector<std::pair<std::vector<std::string>, uint32_t>> directories = {};
  bool stopped = false;
  // The directory the last member went into, kept open for the next.
  std::vector<std::string> lastParent = {};
  Fd lastParentFd = Fd();
};

// The directory of the last of `parts`, as OpenParent opens it; the one
// of the member before is taken again when it is the same.
int ParentOf(Extraction& x, const std::vector<std::string>& parts, int& fd) {
  const bool same = x.lastParentFd.get() >= 0 && x.lastParent.size() + 1 == parts.size() &&
                    std::equal(x.lastParent.begin(), x.lastParent.end(), parts.begin());
  if (!same) {
    x.lastParentFd = Fd();
    if (const int rc = OpenParent(x.target, parts, x.lastParentFd); rc != 0) return rc;
    x.lastParent.assign(parts.begin(), parts.end() - 1);
  }
  fd = x.lastParentFd.get();
  return 0;
}

int WriteData(Extraction& x, int fd, int64_t size) {
  const void* block = nullptr;
  size_t length = 0;
  la_int64_t offset = 0;
  int64_t end = 0;
  unsigned blocks = 0;
  for (;;) {
    const int r = archive_read_data_block(x.a, &block, &length, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return kLibArchiveDamaged;
    const char* p = static_cast<const char*>(block);
    size_t done = 0;
    while (done < length) {
      const ssize_t n = RetryEintr([&] {
        return pwrite(fd, p + done, length - done,
                      static_cast<off_t>(offset) + static_cast<off_t>(done));
      });
      if (n <= 0) return n == 0 ? 112 : MapHostError(errno);
      done += static_cast<size_t>(n);
    }
    end = offset + static_cast<int64_t>(length);
    x.written += length;
    if (x.hooks.progress) x.hooks.progress(x.written);
    if (x.hooks.cancelled && ++blocks % 64 == 0 && x.hooks.cancelled()) {
      x.stopped = true;
      return kLibArchiveStopped;
    }
  }
  // A sparse file ends in a hole the blocks did not reach.
  if (end < size && ftruncate(fd, static_cast<off_t>(size)) != 0) return MapHostError(errno);
  return 0;
}

void SetTimes(int dir, const std::string& name, const LibArchiveEntry& e, int flags) {
  if (!e.hasTime) return;
  timespec times[2];
  times[0].tv_sec = e.mtime;
  times[0].tv_nsec = static_cast<long>(e.mtimeNs);
  times[1] = times[0];
  utimensat(dir, name.c_str(), times, flags);
}

int WriteOne(Extraction& x, const LibArchiveEntry& e, const LibExtractItem& item) {
  if (item.parts.empty()) return kLibRefusedExists;
  if (e.type == LibMemberType::kSpecial) return kLibRefusedSpecial;
  const std::string stored = e.path;
  std::vector<std::string> linkFrom;
  if (e.type == LibMemberType::kHardlink) {
    const auto found = x.made.find(e.link);
    if (found == x.made.end()) return kLibRefusedHardLink;
    linkFrom = found->second;
  }
  int dir = -1;
  if (const int rc = ParentOf(x, item.parts, dir); rc != 0) return rc;
  const std::string& name = item.parts.back();
  const bool replace = item.replace || x.made.contains(Joined(item.parts));
  switch (e.type) {
    case LibMemberType::kDirectory: {
      if (const int rc = ClearPlace(dir, name, replace, true); rc != 0) return rc;
      if (mkdirat(dir, name.c_str(), 0700) != 0 && errno != EEXIST) {
        return MapHostError(errno);
      }
      x.directories.emplace_back(item.parts, e.mode & 0777);
      break;
    }
    case LibMemberType::kSymlink: {
      if (const int rc = ClearPlace(dir, name, replace, false); rc != 0) return rc;
      if (symlinkat(e.link.c_str(), dir, name.c_str()) != 0) return MapHostError(errno);
      SetTimes(dir, name, e, AT_SYMLINK_NOFOLLOW);
      break;
    }
    case LibMemberType::kHardlink: {
      if (const int rc = ClearPlace(dir, name, replace, false); rc != 0) return rc;
      Fd from;
      if (const int rc = OpenParent(x.target, linkFrom, from); rc != 0) return rc;
      if (linkat(from.get(), linkFrom.back().c_str(), dir, name.c_str(), 0) != 0) {
        return MapHostError(errno);
      }
      break;
    }
    default: {
      auto create = [&] {
        return Fd(RetryEintr([&] {
          return openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        }));
      };
      // Made new where nothing stands; whatever does is looked at first.
      Fd file = create();
      if (file.get() < 0 && errno == EEXIST) {
        if (const int rc = ClearPlace(dir, name, replace, false); rc != 0) return rc;
        file = create();
      }
      if (file.get() < 0) return MapHostError(errno);
      if (const int rc = WriteData(x, file.get(), e.size); rc != 0) {
        unlinkat(dir, name.c_str(), 0);
        return rc;
      }
      // Never a set-user-id or set-group-id bit.
      fchmod(file.get(), e.mode & 0777);
      SetTimes(dir, name, e, AT_SYMLINK_NOFOLLOW);
      break;
    }
  }
  x.made[stored] = item.parts;
  x.made[Joined(item.parts)] = item.parts;
  return 0;
}

}  // namespace

int ExtractLibArchive(System& sys, std::string_view dosName, std::string_view dosTarget,
                      const std::vector<LibExtractItem>& items, const LibExtractHooks& hooks) {
  std::string host;
  std::string hostTarget;
  if (const int rc = HostPathOf(sys, dosName, host); rc != 0) return rc;
  if (const int rc = HostPathOf(sys, dosTarget, hostTarget); rc != 0) return rc;
  Fd target(RetryEintr([&] { return open(hostTarget.c_str(), O_RDONLY | O_DIRECTORY); }));
  if (target.get() < 0) return DirOpenError(errno);
  std::unordered_map<size_t, size_t> wanted;
  for (size_t i = 0; i < items.size(); ++i) wanted.emplace(items[i].index, i);
  if (wanted.empty()) return 0;

  ArchivePtr a = NewReader(false);
  if (!a) return kLibArchiveNotAnArchive;
  archive_entry* e = nullptr;
  bool raw = false;
  int r = archive_read_open_filename(a.get(), host.c_str(), kReadBlock);
  if (r == ARCHIVE_OK) r = archive_read_next_header(a.get(), &e);
  if (r < ARCHIVE_WARN && Compressed(a.get())) {
    a = NewReader(true);
    if (!a || archive_read_open_filename(a.get(), host.c_str(), kReadBlock) != ARCHIVE_OK) {
      return kLibArchiveNotAnArchive;
    }
    raw = true;
    r = archive_read_next_header(a.get(), &e);
  }
  Extraction x{.a = a.get(), .target = target.get(), .hooks = hooks, .made = {}, .directories = {}};
  int result = 0;
  size_t left = wanted.size();
  for (size_t index = 0; r >= ARCHIVE_WARN && left > 0; ++index) {
    if (const auto found = wanted.find(index); found != wanted.end()) {
      if (hooks.cancelled && hooks.cancelled()) {
        result = kLibArchiveStopped;
        break;
      }
      LibArchiveEntry entry = EntryOf(e);
      if (raw) {
        entry.type = LibMemberType::kFile;
        entry.mode = 0644;
      }
      const LibExtractItem& item = items[found->second];
      const int rc = WriteOne(x, entry, item);
      --left;
      if (x.stopped) {
        result = kLibArchiveStopped;
        break;
      }
      if (rc == kLibArchiveDamaged) {
        result = rc;
        break;
      }
      if (rc != 0 && (!hooks.failed || !hooks.failed({found->second, rc, Joined(item.parts)}))) {
        result = kLibArchiveStopped;
        break;
      }
    }
    if (left == 0) break;
    r = archive_read_next_header(a.get(), &e);
  }
  if (result == 0 && left > 0 && r != ARCHIVE_EOF) result = kLibArchiveDamaged;
  // Directory modes last, so that a directory without write permission
  // still took what the archive put in it.
  for (auto it = x.directories.rbegin(); it != x.directories.rend(); ++it) {
    Fd dir;
    if (OpenParent(target.get(), it->first, dir) != 0) continue;
    Fd self(openat(dir.get(), it->first.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (self.get() >= 0) fchmod(self.get(), it->second | 0700);
  }
  return result;
}

}  // namespace pdk
