#include "platform/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/file_attributes.h"
#include "platform/host_error.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr size_t kBatch = 16384;
constexpr size_t kPerThread = 256;
constexpr unsigned kMaxThreads = 8;

// Packing a time takes a time-zone lookup; neighbouring entries mostly share
// their times.
struct DateCache {
  int64_t seconds = -1;
  FDate date;
  FTime time;
  void Pack(int64_t s, FDate& d, FTime& t) {
    if (s != seconds) {
      PackDateTime(s, date, time);
      seconds = s;
    }
    d = date;
    t = time;
  }
};

// Whether the attribute mask lets an entry with these attributes through:
// directories, hidden and system entries need their bits in the mask.
bool Wanted(uint16_t attr, uint16_t mask) {
  constexpr uint16_t kGated = kFileDirectory | kFileHidden | kFileSystem;
  return (attr & kGated & ~mask) == 0;
}

// Describes `hostName` in the directory `fd` into `buf` (all but the name);
// false when it vanished (errno set) or the mask leaves it out (errno 0).
bool Describe(int fd, const char* hostName, uint16_t mask, bool& noXattrs, DateCache& writes,
              DateCache& reads, FileFindBuf& buf) {
  struct stat st;
  errno = 0;
  if (fstatat(fd, hostName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool link = S_ISLNK(st.st_mode);
  bool dangling = false;
  if (link) {
    struct stat target;
    if (fstatat(fd, hostName, &target, 0) == 0) {
      st = target;
    } else {
      dangling = true;
    }
  }
  StoredAttributes stored;
  if (!noXattrs && !dangling && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    stored = ReadStoredAttributesAt(fd, hostName, &noXattrs);
  }
  uint16_t attr = dangling ? 0 : ComputeAttributes(st, hostName, stored);
  if (dangling && hostName[0] == '.') attr |= kFileHidden;
  if (!Wanted(attr, mask)) {
    errno = 0;
    return false;
  }
  buf.attrFile = attr;
  buf.link = link;
  writes.Pack(st.st_mtim.tv_sec, buf.fdateLastWrite, buf.ftimeLastWrite);
  buf.fdateCreation = buf.fdateLastWrite;
  buf.ftimeCreation = buf.ftimeLastWrite;
  reads.Pack(st.st_atim.tv_sec, buf.fdateLastAccess, buf.ftimeLastAccess);
  bool dir = S_ISDIR(st.st_mode);
  buf.cbFile = dir || dangling ? 0 : static_cast<uint64_t>(st.st_size);
  buf.cbFileAlloc = dir || dangling ? 0 : static_cast<uint64_t>(st.st_blocks) * 512;
  return true;
}

}  // namespace

DirSearch::Search::~Search() {
  if (stream != nullptr) closedir(stream);
}

DirSearch::~DirSearch() = default;

int DirSearch::FindFirst(std::string_view pattern, HDir& dir, uint16_t attribute, FileFindBuf& buf,
                         uint16_t& searchCount) {
  searchCount = 0;
  buf = FileFindBuf();
  HDir handle = dir;
  if (handle == kHdirCreate) {
    handle = 2;
    while (searches_.count(handle) != 0) ++handle;
  } else if (handle != kHdirSystem && searches_.count(handle) == 0) {
    return kErrorInvalidHandle;
  }
  searches_.erase(handle);

  size_t cut = pattern.find_last_of("\\/");
  std::string_view dirPart;
  std::string_view last = pattern;
  if (cut != std::string_view::npos) {
    dirPart = pattern.substr(0, cut + 1);
    last = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dirPart = pattern.substr(0, 2);
    last = pattern.substr(2);
  }

  if (!HasWildcards(last)) {
    // An exact name: one lookup, the name exactly as given.
    ResolvedPath r;
    int code = drives_.Resolve(pattern, r);
    if (code != kNoError) return code;
    auto s = std::make_unique<Search>();
    s->attribute = attribute;
    s->stage = 3;
    std::string name = r.logical.empty() ? std::string() : r.logical.back();
    std::string hostName = r.hostParts.empty() ? std::string(".") : r.hostParts.back();
    // Open the parent so the entry is looked up by its own name in it.
    std::string parent;
    if (r.base != AT_FDCWD && r.rel == ".") {
      parent = ".";
      hostName = ".";
    } else {
      size_t slash = r.rel.find_last_of('/');
      if (r.rel == "/" || r.IsRoot()) {
        parent = r.rel;
        hostName = ".";
      } else if (slash == std::string::npos) {
        parent = ".";
      } else {
        parent = slash == 0 ? std::string("/") : r.rel.substr(0, slash);
      }
    }
    s->fd = RetryEintr(
        [&] { return openat(r.base, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (s->fd < 0) return DirOpenError(errno);
    DateCache writes, reads;
    bool ok = Describe(s->fd, hostName.c_str(), attribute, s->noXattrs, writes, reads, buf);
    int err = errno;
    buf.achName = name;
    close(s->fd);
    s->fd = -1;
    if (!ok) {
      buf = FileFindBuf();
      return err == ENOENT || err == 0 ? kErrorFileNotFound : MapHostError(err);
    }
    searches_[handle] = std::move(s);
    dir = handle;
    searchCount = 1;
    return kNoError;
  }

  ResolvedPath r;
  int code = drives_.Resolve(dirPart, r);
  if (code != kNoError) return code;
  int fd =
      RetryEintr([&] { return openat(r.base, r.rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return DirOpenError(errno);
  auto s = std::make_unique<Search>();
  s->stream = fdopendir(fd);
  if (s->stream == nullptr) {
    int err = errno;
    close(fd);
    return MapHostError(err);
  }
  s->fd = fd;
  s->pattern = std::string(last);
  s->attribute = attribute;
  s->stage = r.IsRoot() ? 2 : 0;
  code = Next(*s, buf);
  if (code != kNoError) return code;
  searches_[handle] = std::move(s);
  dir = handle;
  searchCount = 1;
  return kNoError;
}

int DirSearch::FindNext(HDir dir, FileFindBuf& buf, uint16_t& searchCount) {
  searchCount = 0;
  auto it = searches_.find(dir);
  if (it == searches_.end()) return kErrorInvalidHandle;
  int code = Next(*it->second, buf);
  if (code == kNoError) searchCount = 1;
  return code;
}

int DirSearch::FindClose(HDir dir) {
  return searches_.erase(dir) != 0 ? kNoError : kErrorInvalidHandle;
}

int DirSearch::Next(Search& s, FileFindBuf& buf) {
  while (s.stage < 2) {
    const char* dot = s.stage == 0 ? "." : "..";
    ++s.stage;
    DateCache writes, reads;
    if (MatchPattern(s.pattern, dot) &&
        Describe(s.fd, dot, s.attribute, s.noXattrs, writes, reads, buf)) {
      buf.achName = dot;
      return kNoError;
    }
  }
  while (s.stage == 2) {
    while (s.at < s.batch.size()) {
      Pending& p = s.batch[s.at++];
      if (p.ok) {
        buf = std::move(p.buf);
        return kNoError;
      }
    }
    if (s.streamEnded) {
      s.stage = 3;
      if (s.streamError != 0) return MapHostError(s.streamError);
      break;
    }
    Refill(s);
  }
  buf = FileFindBuf();
  return kErrorNoMoreFiles;
}

void DirSearch::Refill(Search& s) {
  s.batch.clear();
  s.at = 0;
  while (s.batch.size() < kBatch) {
    errno = 0;
    struct dirent* e = readdir(s.stream);
    if (e == nullptr) {
      s.streamEnded = true;
      s.streamError = errno;
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string name = HostNameToProgram(e->d_name);
    if (!MatchPattern(s.pattern, name)) continue;
    Pending p;
    p.host = e->d_name;
    p.buf.achName = std::move(name);
    s.batch.push_back(std::move(p));
  }
  auto describe = [&s](int fd, size_t from, size_t to, bool& noXattrs) {
    DateCache writes, reads;
    for (size_t i = from; i < to; ++i) {
      Pending& p = s.batch[i];
      p.ok = Describe(fd, p.host.c_str(), s.attribute, noXattrs, writes, reads, p.buf);
    }
  };
  size_t n = s.batch.size();
  unsigned threads =
      std::min<unsigned>(kMaxThreads, std::max(1u, std::thread::hardware_concurrency()));
  threads = static_cast<unsigned>(std::min<size_t>(threads, n / kPerThread));
  if (threads <= 1) {
    describe(s.fd, 0, n, s.noXattrs);
    return;
  }
  std::vector<std::thread> pool;
  std::vector<char> noXattrs(threads, s.noXattrs ? 1 : 0);
  size_t chunk = (n + threads - 1) / threads;
  auto work = [&](unsigned t) {
    size_t from = t * chunk;
    size_t to = std::min(n, from + chunk);
    bool flag = noXattrs[t] != 0;
    // A descriptor of its own: threads sharing one would all count
    // references on the same open file and queue behind each other.
    int fd = t == 0 ? -1 : openat(s.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    describe(fd >= 0 ? fd : s.fd, from, to, flag);
    if (fd >= 0) close(fd);
    noXattrs[t] = flag ? 1 : 0;
  };
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work, t);
    } catch (const std::system_error&) {
      work(t);  // no thread to be had: this one does that part too
    }
  }
  work(0);
  for (auto& th : pool) th.join();
  for (char f : noXattrs) s.noXattrs = s.noXattrs || f != 0;
}

}  // namespace pdk
