// What kind of file a name names, for messages that say why a file the
// program refuses to open was refused.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_service.h"
#include "platform/host_error.h"

namespace pdk {

int FileService::QueryRegularFile(std::string_view name) {
  ResolvedPath r;
  if (int code = drives_.ResolveName(name, r); code != kNoError) return code;
  struct stat st;
  if (fstatat(r.base, r.rel.c_str(), &st, 0) != 0) return StatError(r, errno);
  return S_ISREG(st.st_mode) ? kNoError : kErrorNotRegularFile;
}

}  // namespace pdk
