#include "platform/cwd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {

bool WriteCwdFile(std::string_view hostDirectory) {
  const char* name = std::getenv("PANDEK_CWD_FILE");
  if (name == nullptr || *name == '\0') return true;
  // O_NOFOLLOW: the file is the one mktemp made, never something a link
  // points to. O_NONBLOCK: a FIFO or a device must not hang the quit; only
  // a regular file is written, and truncated only once that is known.
  const int fd = ::open(name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = regular && ::ftruncate(fd, 0) == 0;
  size_t done = 0;
  if (ok) ok = WriteFully(fd, hostDirectory.data(), hostDirectory.size(), done) == kNoError;
  // A part of a name would send the shell to another directory; an empty
  // file leaves it where it is.
  if (!ok && regular) (void)::ftruncate(fd, 0);
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace pdk
