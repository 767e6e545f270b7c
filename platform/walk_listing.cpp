/*
 * Opens the resolved host directory once and answers everything about it through that descriptor,
 * so device, search permission, hidden state and entries describe the same directory. Entry kinds
 * come from readdir, with a status call as the fallback. Each exit goes through Set with a program
 * error code.
 */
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

int System::DosWalkList(std::string_view path, bool storedHidden, WalkListing& listing) {
  // Cleared first, so a path that fails to resolve or open leaves no entries from an earlier call.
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
    // Saved before close, which may overwrite errno.
    const int err = errno;
    close(fd);
    return Set(MapHostError(err));
  }
  listing.device = st.st_dev;
  listing.searchable = faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
  const std::string own = r.hostParts.empty() ? std::string() : r.hostParts.back();
  // The stored bit is read only if the name alone does not already hide the directory.
  listing.hidden = HiddenByName(own) ||
                   (storedHidden && (ReadStoredAttributesFd(fd).bits & kFileHidden) != 0);
  // On success the stream owns fd and closedir releases it; on failure fd is still ours to close.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    close(fd);
    return Set(MapHostError(err));
  }
  int code = kNoError;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared before the call,
    // tells them apart.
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
    // Some file systems report no type. If the status call fails too, the entry counts as neither
    // directory nor link.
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
  return Set(code);
}

}  // namespace pdk
