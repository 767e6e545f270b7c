#include "core/file_helpers.h"

#include "lib/program_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

bool IsDriveRoot(std::string_view path) {
  return !DrivePart(path).empty() && (path.size() == 2 || IsRootPath(path));
}

// One search for `path`; true when something matched. The record goes to
// SearchBuffer, whose date, time and name are cleared first.
bool FindOne(Shell& sh, std::string_view path) {
  FileFindBuf& buf = sh.st.SearchBuffer;
  buf.fdateLastWrite = FDate{};
  buf.ftimeLastWrite = FTime{};
  buf.achName.clear();
  HDir dir = kHdirCreate;
  uint16_t count = 1;
  const int rc = sh.sys.DosFindFirst(path, dir, kFindAll, buf, count);
  sh.st.LastResult = rc;
  if (rc == kNoError) sh.sys.DosFindClose(dir);
  return rc == kNoError && count > 0;
}

}  // namespace

int ClassifyPath(Shell& sh, std::string& path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  // A root has no entry of its own to find; it exists when its drive can be
  // read.
  if (IsDriveRoot(path)) {
    const int drive = DriveNumber(path[0]);
    if (drive == 0) return kPathMissing;
    std::string dir;
    const int rc = sh.sys.DosQCurDir(static_cast<uint16_t>(drive), dir);
    sh.st.LastResult = rc;
    return rc == kNoError ? kPathDirectory : kPathMissing;
  }
  if (!FindOne(sh, path)) return kPathMissing;
  return (sh.st.SearchBuffer.attrFile & kFileDirectory) != 0 ? kPathDirectory : kPathFile;
}

bool FileExists(Shell& sh, std::string_view path) {
  return FindOne(sh, path) && (sh.st.SearchBuffer.attrFile & kFileDirectory) == 0;
}

void UpperCaseNational(std::string& text) {
  for (char& c : text) {
    switch (static_cast<uint8_t>(c)) {
      case 0x84:
        c = '\x8E';
        break;
      case 0x94:
        c = '\x99';
        break;
      case 0x81:
        c = '\x9A';
        break;
      default:
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
}

}  // namespace pdk
