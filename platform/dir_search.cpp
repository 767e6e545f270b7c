#include "platform/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_attributes.h"
#include "platform/host_error.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

void FillFromStat(const struct stat& st, FileFindBuf& buf) {
  PackDateTime(st.st_mtim.tv_sec, buf.fdateCreation, buf.ftimeCreation);
  PackDateTime(st.st_atim.tv_sec, buf.fdateLastAccess, buf.ftimeLastAccess);
  PackDateTime(st.st_mtim.tv_sec, buf.fdateLastWrite, buf.ftimeLastWrite);
  bool dir = S_ISDIR(st.st_mode);
  buf.cbFile = dir ? 0 : static_cast<uint64_t>(st.st_size);
  buf.cbFileAlloc = dir ? 0 : static_cast<uint64_t>(st.st_blocks) * 512;
}

// Whether the attribute mask lets an entry with these attributes through:
// directories, hidden and system entries need their bits in the mask.
bool Wanted(uint16_t attr, uint16_t mask) {
  constexpr uint16_t kGated = kFileDirectory | kFileHidden | kFileSystem;
  return (attr & kGated & ~mask) == 0;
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
    if (s->fd < 0)
      return errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : MapHostError(errno);
    bool ok = Fill(*s, hostName.c_str(), name, buf);
    int err = errno;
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
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : MapHostError(errno);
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
    if (MatchPattern(s.pattern, dot) && Fill(s, dot, dot, buf)) return kNoError;
  }
  if (s.stage == 2) {
    for (;;) {
      errno = 0;
      struct dirent* e = readdir(s.stream);
      if (e == nullptr) {
        int err = errno;
        s.stage = 3;
        if (err != 0) return MapHostError(err);
        break;
      }
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::string name = HostNameToProgram(e->d_name);
      if (!MatchPattern(s.pattern, name)) continue;
      if (Fill(s, e->d_name, name, buf)) return kNoError;
    }
  }
  buf = FileFindBuf();
  return kErrorNoMoreFiles;
}

bool DirSearch::Fill(Search& s, const char* hostName, const std::string& programName,
                     FileFindBuf& buf) {
  struct stat st;
  errno = 0;
  if (fstatat(s.fd, hostName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool link = S_ISLNK(st.st_mode);
  bool dangling = false;
  if (link) {
    struct stat target;
    if (fstatat(s.fd, hostName, &target, 0) == 0) {
      st = target;
    } else {
      dangling = true;
    }
  }
  StoredAttributes stored;
  if (!s.noXattrs && !dangling && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    bool unsupported = false;
    stored = ReadStoredAttributes(AtPath(s.fd, hostName), &unsupported);
    s.noXattrs = unsupported;
  }
  uint16_t attr = dangling ? 0 : ComputeAttributes(st, hostName, stored);
  if (dangling && hostName[0] == '.') attr |= kFileHidden;
  if (!Wanted(attr, s.attribute)) {
    errno = 0;
    return false;
  }
  buf.achName = programName;
  buf.attrFile = attr;
  buf.link = link;
  FillFromStat(st, buf);
  if (dangling) buf.cbFile = 0;
  return true;
}

}  // namespace pdk
