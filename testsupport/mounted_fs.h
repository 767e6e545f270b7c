// A file system of a given type mounted on a sandbox directory for the
// length of a test (ramfs without extended attributes, a small tmpfs that
// fills up). Mounting needs root: tests skip when ok() is false.
#pragma once

#include <string>
#include <string_view>

#include "testsupport/sandbox.h"

namespace pdk {

class MountedFs {
 public:
  // Mounts `type` with `options` on `rel` below the sandbox (made first).
  MountedFs(const Sandbox& box, const char* type, const char* options,
            std::string_view rel = "mnt");
  ~MountedFs();
  MountedFs(const MountedFs&) = delete;
  MountedFs& operator=(const MountedFs&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace pdk
