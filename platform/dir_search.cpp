/*
 * Answers directory searches from POSIX directory streams, turning each host entry's status into
 * an attribute word, packed dates and sizes. A pattern without wildcards takes a direct lookup and
 * leaves a finished search behind; a wildcard pattern opens a stream that Next drains in batches,
 * which Refill reads and describes. FindNames and DescribeNames divide that work, listing names
 * first and looking up only the chosen ones afterwards. Progress sits in a Search kept in
 * searches_ under its handle, so a first call must succeed before FindNext or DescribeNames can
 * use it, and FindClose ends it.
 */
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

// A refill stops at kBatch matching entries, and a thread is added only for each full kPerThread
// of them: 511 entries stay on the calling thread, 512 may use two.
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
  // Read-only and archive bits never hold an entry back. Attributes 0x22 against mask 0x21 leave
  // 0x02, so a hidden file is refused; against 0x37 nothing is left over.
  constexpr uint16_t kGated = kFileDirectory | kFileHidden | kFileSystem;
  return (attr & kGated & ~mask) == 0;
}

// Describes `hostName` in the directory `fd` into `buf` (all but the name);
// false when it vanished (errno set) or the mask leaves it out (errno 0).
// `at` is looked up below `fd`; `hostName`, its last component, names the
// entry (the two are one unless `at` leads through directories).
bool Describe(int fd, const char* hostName, uint16_t mask, bool& noXattrs, DateCache& writes,
              DateCache& reads, FileFindBuf& buf, const char* at = nullptr) {
  if (at == nullptr) at = hostName;
  struct stat st;
  errno = 0;
  if (fstatat(fd, at, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool link = S_ISLNK(st.st_mode);
  bool dangling = false;
  // A link takes its target's status but keeps its link flag. Without a reachable target it is
  // still listed, with the link's own dates, no size and no attributes except hidden for a dot
  // name.
  if (link) {
    struct stat target;
    if (fstatat(fd, at, &target, 0) == 0) {
      st = target;
    } else {
      dangling = true;
    }
  }
  StoredAttributes stored;
  if (!noXattrs && !dangling && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    stored = ReadStoredAttributesAt(fd, at, &noXattrs);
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
  // struct stat carries no creation time, so the last write stands in for it.
  buf.fdateCreation = buf.fdateLastWrite;
  buf.ftimeCreation = buf.ftimeLastWrite;
  reads.Pack(st.st_atim.tv_sec, buf.fdateLastAccess, buf.ftimeLastAccess);
  bool dir = S_ISDIR(st.st_mode);
  buf.cbFile = dir || dangling ? 0 : static_cast<uint64_t>(st.st_size);
  buf.cbFileAlloc = dir || dangling ? 0 : static_cast<uint64_t>(st.st_blocks) * 512;
  return true;
}

// One entry to describe: its host name, where the description goes and
// whether it succeeded.
struct Item {
  // The pointers must stay valid until DescribeInParallel returns, and no two items may share a
  // target, since threads write through them without a lock.
  const char* host;
  FileFindBuf* buf;
  bool* ok;
};

// Describes the `n` entries `at` gives in the directory `dirFd`, on several
// threads when they are many: the status calls dominate a large scan.
template <typename At>
void DescribeInParallel(int dirFd, size_t n, uint16_t mask, bool& noXattrs, At at) {
  auto describe = [&](int fd, size_t from, size_t to, bool& flag) {
    DateCache writes, reads;
    for (size_t i = from; i < to; ++i) {
      const Item item = at(i);
      *item.ok = Describe(fd, item.host, mask, flag, writes, reads, *item.buf);
    }
  };
  unsigned threads =
      std::min<unsigned>(kMaxThreads, std::max(1u, std::thread::hardware_concurrency()));
  threads = static_cast<unsigned>(std::min<size_t>(threads, n / kPerThread));
  if (threads <= 1) {
    describe(dirFd, 0, n, noXattrs);
    return;
  }
  std::vector<std::thread> pool;
  std::vector<char> flags(threads, noXattrs ? 1 : 0);
  // Rounded up so that the parts cover everything: 1000 entries on 3 threads give 334, 334 and
  // 332.
  size_t chunk = (n + threads - 1) / threads;
  auto work = [&](unsigned t) {
    size_t from = t * chunk;
    size_t to = std::min(n, from + chunk);
    bool flag = flags[t] != 0;
    // A descriptor of its own: threads sharing one would all count
    // references on the same open file and queue behind each other.
    int fd = t == 0 ? -1 : openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    describe(fd >= 0 ? fd : dirFd, from, to, flag);
    if (fd >= 0) close(fd);
    flags[t] = flag ? 1 : 0;
  };
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work, t);
    } catch (const std::system_error&) {
      work(t);  // no thread to be had: this one does that part too
    }
  }
  work(0);
  // The threads use this function's locals by reference, so all must have ended before it returns
  // and before the flags are read.
  for (auto& th : pool) th.join();
  for (char f : flags) noXattrs = noXattrs || f != 0;
}

// The separator stays with the directory, so that a root remains a root: "C:\*" gives "C:\" and
// "*". "C:*.txt" gives "C:" and "*.txt", and a bare name leaves `dirPart` empty. Both results are
// views into `pattern`.
void SplitPattern(std::string_view pattern, std::string_view& dirPart, std::string_view& last) {
  const size_t cut = pattern.find_last_of("\\/");
  dirPart = {};
  last = pattern;
  if (cut != std::string_view::npos) {
    dirPart = pattern.substr(0, cut + 1);
    last = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dirPart = pattern.substr(0, 2);
    last = pattern.substr(2);
  }
}

}  // namespace

DirSearch::Search::~Search() {
  // closedir also closes the descriptor in `fd`, which fdopendir took over, so it must not be
  // closed again here.
  if (stream != nullptr) closedir(stream);
}

DirSearch::~DirSearch() = default;

// `dir` and the search table take the new search only once an entry has been found. On failure
// `dir` is unchanged, but a search already open under that handle has been ended.
int DirSearch::FindFirst(std::string_view pattern, HDir& dir, uint16_t attribute, FileFindBuf& buf,
                         uint16_t& searchCount) {
  searchCount = 0;
  buf = FileFindBuf();
  int code = kNoError;
  const HDir handle = NewHandle(dir, code);
  if (code != kNoError) return code;

  std::string_view dirPart;
  std::string_view last;
  SplitPattern(pattern, dirPart, last);

  if (!HasWildcards(last)) {
    // An exact name: one lookup, the name exactly as given.
    ResolvedPath r;
    code = drives_.Resolve(pattern, r);
    if (code != kNoError) return code;
    auto s = std::make_unique<Search>();
    s->attribute = attribute;
    // Stage 3 makes the next FindNext report that there are no more files.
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
    DateCache writes, reads;
    if (hostName != ".") {
      // The entry by its whole path, without opening its directory: the
      // usual answers (there, or missing from a directory that is there)
      // are settled by one or two lookups.
      const bool ok = Describe(r.base, hostName.c_str(), attribute, s->noXattrs, writes, reads,
                               buf, r.rel.c_str());
      const int err = errno;
      // errno 0 means the entry exists but the mask refuses it, which the caller sees as not
      // found.
      if (ok || err == 0) {
        buf.achName = name;
        if (!ok) {
          buf = FileFindBuf();
          return kErrorFileNotFound;
        }
        searches_[handle] = std::move(s);
        dir = handle;
        searchCount = 1;
        return kNoError;
      }
      // ENOENT is also what a missing parent gives. Only a missing last part is settled here;
      // other failures go on to opening the parent, whose error gives the code.
      if (err == ENOENT && NotFoundCode(r.base, r.rel) == kErrorFileNotFound) {
        buf = FileFindBuf();
        return kErrorFileNotFound;
      }
      buf = FileFindBuf();
    }
    s->fd = RetryEintr(
        [&] { return openat(r.base, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (s->fd < 0) return DirOpenError(errno);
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

  auto s = std::make_unique<Search>();
  code = Open(pattern, attribute, *s);
  if (code != kNoError) return code;
  code = Next(*s, buf);
  if (code != kNoError) return code;
  searches_[handle] = std::move(s);
  dir = handle;
  searchCount = 1;
  return kNoError;
}

// Picks the number for a new search: the lowest free one from 2 for kHdirCreate, otherwise the one
// asked for, which must be in use already unless it is kHdirSystem. With 2 and 3 open the next is
// 4.
HDir DirSearch::NewHandle(HDir asked, int& code) {
  code = kNoError;
  HDir handle = asked;
  if (handle == kHdirCreate) {
    handle = 2;
    while (searches_.count(handle) != 0) ++handle;
  } else if (handle != kHdirSystem && searches_.count(handle) == 0) {
    code = kErrorInvalidHandle;
    return handle;
  }
  // A search still open under this number is closed here, even if the new one then fails.
  searches_.erase(handle);
  return handle;
}

int DirSearch::Open(std::string_view pattern, uint16_t attribute, Search& s) {
  std::string_view dirPart;
  std::string_view last;
  SplitPattern(pattern, dirPart, last);
  ResolvedPath r;
  int code = drives_.Resolve(dirPart, r);
  if (code != kNoError) return code;
  int fd =
      RetryEintr([&] { return openat(r.base, r.rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return DirOpenError(errno);
  s.stream = fdopendir(fd);
  if (s.stream == nullptr) {
    int err = errno;
    close(fd);
    return MapHostError(err);
  }
  s.fd = fd;
  s.pattern = std::string(last);
  s.attribute = attribute;
  // A root has no "." or "..", so its search starts at the stream.
  s.stage = r.IsRoot() ? 2 : 0;
  return kNoError;
}

// Lists matches from the directory stream alone, without a status call per name. The attribute
// mask is only stored here; DescribeNames applies it. Position i in `names` is position i in the
// search's `hosts`, which DescribeNames indexes.
int DirSearch::FindNames(std::string_view pattern, HDir& dir, uint16_t attribute,
                         std::vector<FoundName>& names) {
  names.clear();
  int code = kNoError;
  const HDir handle = NewHandle(dir, code);
  if (code != kNoError) return code;
  std::string_view dirPart;
  std::string_view last;
  SplitPattern(pattern, dirPart, last);
  if (!HasWildcards(last)) return kErrorFileNotFound;
  auto s = std::make_unique<Search>();
  code = Open(pattern, attribute, *s);
  if (code != kNoError) return code;
  auto add = [&](const char* host, std::string name, uint16_t attributes, bool known) {
    s->hosts.emplace_back(host);
    names.push_back({std::move(name), attributes, known});
  };
  for (const char* dot : {".", ".."}) {
    if (s->stage == 0 && MatchPattern(s->pattern, dot)) add(dot, dot, kFileDirectory, true);
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only a cleared errno tells them apart.
    errno = 0;
    struct dirent* e = readdir(s->stream);
    if (e == nullptr) {
      if (errno != 0) return MapHostError(errno);
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string name = HostNameToProgram(e->d_name);
    if (!MatchPattern(s->pattern, name)) continue;
    const bool known = e->d_type != DT_UNKNOWN && e->d_type != DT_LNK;
    uint16_t attributes = HiddenByName(e->d_name) ? kFileHidden : 0;
    if (e->d_type == DT_DIR) attributes |= kFileDirectory;
    add(e->d_name, std::move(name), attributes, known);
  }
  if (names.empty()) return kErrorNoMoreFiles;
  searches_[handle] = std::move(s);
  dir = handle;
  return kNoError;
}

// Each position in `which` gets its own result, so an index may repeat. `described` stays 0 where
// the entry has vanished or the mask refuses it, and `achName` is not filled in. A search begun by
// FindFirst has no `hosts`, so an index into it is refused.
int DirSearch::DescribeNames(HDir dir, const std::vector<uint32_t>& which,
                             std::vector<FileFindBuf>& bufs, std::vector<char>& described) {
  bufs.assign(which.size(), FileFindBuf());
  described.assign(which.size(), 0);
  auto it = searches_.find(dir);
  if (it == searches_.end()) return kErrorInvalidHandle;
  Search& s = *it->second;
  for (uint32_t index : which) {
    if (index >= s.hosts.size()) return kErrorInvalidParameter;
  }
  std::unique_ptr<bool[]> ok(new bool[which.size()]());
  DescribeInParallel(s.fd, which.size(), s.attribute, s.noXattrs, [&](size_t i) {
    return Item{s.hosts[which[i]].c_str(), &bufs[i], &ok[i]};
  });
  for (size_t i = 0; i < which.size(); ++i) described[i] = ok[i] ? 1 : 0;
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
    // Looked at once the batch is used up, so entries read before a stream error are still handed
    // out. Stage 3 makes the error come up once; later calls find no more files.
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

// Must be called with the batch used up, as it is cleared. Names that don't match are dropped
// before any status call and don't count: 20000 matches come as 16384 and 3616.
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
    // Copied because the next readdir may overwrite d_name, and kept beside the converted name
    // because lookups need the bytes on disk.
    p.host = e->d_name;
    p.buf.achName = std::move(name);
    s.batch.push_back(std::move(p));
  }
  // Starts only after the batch has stopped growing, since push_back could move the entries the
  // items point to.
  DescribeInParallel(s.fd, s.batch.size(), s.attribute, s.noXattrs, [&s](size_t i) {
    Pending& p = s.batch[i];
    return Item{p.host.c_str(), &p.buf, &p.ok};
  });
}

}  // namespace pdk
