#include "platform/walk_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/drive_map.h"
#include "platform/file_attributes.h"
#include "platform/host_error.h"
#include "platform/host_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Reads the entries of the open directory `fd` (taken over and closed)
// into `listing`: every entry but "." and "..", its kind from the
// directory entry and a status only where the entry does not tell it.
int ReadWalkEntries(int fd, WalkListing& listing) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    close(fd);
    return MapHostError(err);
  }
  // A descriptor shared with a held directory may stand anywhere.
  rewinddir(dir);
  int code = kNoError;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) {
      code = MapHostError(errno);
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    WalkEntry& w = listing.entries.emplace_back();
    w.name = HostNameToProgram(e->d_name);
    w.hidden = HiddenByName(e->d_name);
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat entry;
      if (fstatat(dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(entry.st_mode) ? DT_DIR : S_ISLNK(entry.st_mode) ? DT_LNK : DT_REG;
      }
    }
    w.directory = type == DT_DIR;
    w.link = type == DT_LNK;
  }
  closedir(dir);
  return code;
}

// What a listing says of the directory `fd` itself besides its entries.
void DescribeListed(int fd, std::string_view ownHostName, bool storedHidden, WalkListing& listing) {
  listing.searchable = faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
  listing.hidden = HiddenByName(ownHostName) ||
                   (storedHidden && (ReadStoredAttributesFd(fd).bits & kFileHidden) != 0);
}

}  // namespace

int System::DosWalkList(std::string_view path, bool storedHidden, WalkListing& listing) {
  listing = WalkListing();
  ResolvedPath r;
  if (int code = drives_->Resolve(path, r); code != kNoError) return Set(code);
  // O_NOFOLLOW: a link at the end is listed as the link it is, never entered.
  const int fd = RetryEintr([&] {
    return openat(r.base, r.rel.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (fd < 0) return Set(errno == ELOOP ? kErrorPathNotFound : DirOpenError(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return Set(MapHostError(err));
  }
  listing.device = st.st_dev;
  DescribeListed(fd, r.hostParts.empty() ? std::string() : r.hostParts.back(), storedHidden,
                 listing);
  return Set(ReadWalkEntries(fd, listing));
}

int System::DosWalkListHeld(const DirectoryHandle& held, bool storedHidden, WalkListing& listing) {
  listing = WalkListing();
  const HeldDirectory* h = held.IsOpen() ? drives_->Held(held.id_) : nullptr;
  if (h == nullptr) return Set(kErrorInvalidHandle);
  // The held descriptor itself, duplicated: no path is looked up again.
  const int fd = fcntl(h->dir->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Set(MapHostError(errno));
  listing.device = h->dev;
  std::string own;
  if (!h->logical.empty() && !ProgramNameToHost(h->logical.back(), own)) own.clear();
  DescribeListed(fd, own, storedHidden, listing);
  return Set(ReadWalkEntries(fd, listing));
}

}  // namespace pdk
