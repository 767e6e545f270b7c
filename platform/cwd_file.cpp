#include "platform/cwd_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

bool WriteCwdFile(std::string_view hostDirectory) {
  const char* name = std::getenv("PANDEK_CWD_FILE");
  if (name == nullptr || *name == '\0') return true;
  // O_NOFOLLOW: the file is the one mktemp made, never something a link
  // points to.
  const int fd = ::open(name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = WriteFully(fd, hostDirectory.data(), hostDirectory.size(), done) == kNoError;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace pdk
