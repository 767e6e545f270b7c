/*
 * Ties a mount to an object's lifetime.
 */
#include "testsupport/mounted_fs.h"

#include <sys/mount.h>

namespace pdk {

MountedFs::MountedFs(const Sandbox& box, const char* type, const char* options,
                     std::string_view rel)
    : path_(box.Path(rel)) {
  box.MakeDir(rel);
  ok_ = mount(type, path_.c_str(), type, 0, options) == 0;
}

MountedFs::~MountedFs() {
  // A detaching unmount works even while something still holds the file system open.
  if (ok_) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace pdk
