// A file system that a test mounts (as root) on a directory below its
// sandbox and that goes, with everything in it, when the test ends: a small
// tmpfs or ramfs to run out of room on, or a tmpfs that makes and removes a
// large tree at memory speed.
#pragma once

#include <sys/mount.h>

#include <string>
#include <string_view>

#include "testsupport/sandbox.h"

namespace pdk {

class ScratchMount {
 public:
  ScratchMount(const Sandbox& box, const char* type, const char* options,
               std::string_view rel = "mnt")
      : path_(box.Path(rel)) {
    box.MakeDir(rel);
    ok_ = mount(type, path_.c_str(), type, 0, options) == 0;
  }
  ~ScratchMount() {
    if (ok_) umount2(path_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace pdk
