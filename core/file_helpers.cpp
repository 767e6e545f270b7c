#include "core/file_helpers.h"

#include "core/shell.h"
#include "lib/program_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

bool IsDriveRoot(std::string_view path) {
  return !DrivePart(path).empty() && (path.size() == 2 || IsRootPath(path));
}

// One search for `path` into `buf`, whose date, time and name are cleared
// first; true when something matched. `rc` gets the search's code.
bool FindOne(System& sys, std::string_view path, FileFindBuf& buf, int& rc) {
  buf.fdateLastWrite = FDate{};
  buf.ftimeLastWrite = FTime{};
  buf.achName.clear();
  HDir dir = kHdirCreate;
  uint16_t count = 1;
  rc = sys.DosFindFirst(path, dir, kFindAll, buf, count);
  if (rc == kNoError) sys.DosFindClose(dir);
  return rc == kNoError && count > 0;
}

// What `path` names, the found entry in `buf` and the last code in `rc`.
int Classify(System& sys, std::string& path, FileFindBuf& buf, int& rc) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  // A root has no entry of its own to find; it exists when its drive can be
  // read.
  if (IsDriveRoot(path)) {
    const int drive = DriveNumber(path[0]);
    if (drive == 0) return kPathMissing;
    std::string dir;
    rc = sys.DosQCurDir(static_cast<uint16_t>(drive), dir);
    return rc == kNoError ? kPathDirectory : kPathMissing;
  }
  if (!FindOne(sys, path, buf, rc)) return kPathMissing;
  return (buf.attrFile & kFileDirectory) != 0 ? kPathDirectory : kPathFile;
}

}  // namespace

int ClassifyPath(Shell& sh, std::string& path) {
  return Classify(sh.sys, path, sh.st.SearchBuffer, sh.st.LastResult);
}

bool FileExists(Shell& sh, std::string_view path) {
  return FindOne(sh.sys, path, sh.st.SearchBuffer, sh.st.LastResult) &&
         (sh.st.SearchBuffer.attrFile & kFileDirectory) == 0;
}

int ClassifyPath(System& sys, std::string& path) {
  FileFindBuf buf;
  int rc = kNoError;
  return Classify(sys, path, buf, rc);
}

bool FileExists(System& sys, std::string_view path) {
  FileFindBuf buf;
  int rc = kNoError;
  return FindOne(sys, path, buf, rc) && (buf.attrFile & kFileDirectory) == 0;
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
