/*
 * Maps drive letters to host directories and turns drive-letter paths into a directory descriptor
 * plus a relative name that the openat family can use. Each drive keeps its root, its current
 * directory as name components and, once needed, an open descriptor of that directory. Resolving a
 * path picks its base from a held directory, the current directory's descriptor or the full host
 * path, in that order. ChangeDir replaces the components and the descriptor together, and CwdFd
 * clears the components when it has to fall back to the root. The way back, from host path to
 * drive, looks for the longest matching root.
 */
#include "platform/drive_map.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/host_error.h"
#include "platform/host_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    // The index runs one past the end so that the last component is closed like one before a
    // slash.
    if (i == path.size() || path[i] == '/') {
      // Empty components are dropped, so "//home/" gives just "home" and "/" gives an empty list.
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string JoinHost(const std::string& root, const std::vector<std::string>& parts, size_t from) {
  // A root of "/" is taken as empty because each part brings its own slash; otherwise "/" and
  // "home" would give "//home".
  std::string out = root == "/" ? std::string() : root;
  for (size_t i = from; i < parts.size(); ++i) {
    out.push_back('/');
    out += parts[i];
  }
  return out.empty() ? std::string("/") : out;
}

std::string JoinRel(const std::vector<std::string>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out += parts[i];
  }
  // Nothing left means the base directory itself, which has to be named "." because openat refuses
  // an empty name.
  return out.empty() ? std::string(".") : out;
}

// The host bytes of program-form components that are known to be valid.
std::vector<std::string> HostParts(const std::vector<std::string>& logical) {
  std::vector<std::string> host;
  host.reserve(logical.size());
  for (auto& c : logical) {
    std::string h;
    // The result can be ignored: components of a current directory passed this same conversion in
    // ResolveWith before ChangeDir stored them.
    ProgramNameToHost(c, h);
    host.push_back(std::move(h));
  }
  return host;
}

}  // namespace

// Works on the text alone and never asks the file system, so ".." removes the name before it even
// where that name is a symbolic link. At the root ".." has no effect: "/../a/./b" becomes "/a/b".
std::string NormaliseHostPath(std::string_view path) {
  std::vector<std::string> out;
  for (auto& part : SplitHost(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  return JoinHost("/", out, 0);
}

std::string AbsoluteHostPath(std::string_view path, std::string_view base) {
  if (path.empty()) return {};
  if (path[0] == '/') return NormaliseHostPath(path);
  return NormaliseHostPath(std::string(base) + "/" + std::string(path));
}

// Resolves links in the part of the path that exists and appends the rest unchanged. If /home/ann
// is a link to /data/ann and new.txt does not exist, /home/ann/new.txt becomes /data/ann/new.txt.
std::string CanonicalHostPath(std::string_view path) {
  std::string norm = NormaliseHostPath(path);
  std::vector<std::string> parts = SplitHost(norm);
  // Walk back from the full path to the longest head realpath accepts.
  for (size_t keep = parts.size() + 1; keep-- > 0;) {
    std::vector<std::string> head(parts.begin(), parts.begin() + keep);
    std::string headPath = JoinHost("/", head, 0);
    char buf[PATH_MAX];
    if (realpath(headPath.c_str(), buf) != nullptr) {
      std::vector<std::string> full = SplitHost(buf);
      for (size_t i = keep; i < parts.size(); ++i) full.push_back(parts[i]);
      return JoinHost("/", full, 0);
    }
  }
  return norm;
}

std::string DosForm(int drive, const std::vector<std::string>& parts) {
  std::string dos(1, static_cast<char>('A' + drive - 1));
  dos += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) dos.push_back('\\');
    dos += parts[i];
  }
  return dos;
}

std::string ResolvedPath::Host(const std::string& root) const {
  return JoinHost(root, hostParts, 0);
}

// Reads entries such as "C=/home/ann,D=/mnt/usb:fat". A bad entry is noted in errors_ and skipped,
// and a letter given twice keeps the later mapping. At least one drive is mapped afterwards, which
// current_ and EnterHostDirectory rely on.
DriveMap::DriveMap(std::string_view mapText) {
  size_t start = 0;
  for (size_t i = 0; i <= mapText.size(); ++i) {
    if (i != mapText.size() && mapText[i] != ',') continue;
    std::string_view entry = mapText.substr(start, i - start);
    start = i + 1;
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (entry.empty()) continue;  // "C=/," or ",,"
    char letter = entry[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    std::string path(entry.size() >= 2 ? entry.substr(2) : std::string_view());
    bool fat = false;
    // More than 4 characters, so that removing ":fat" leaves at least one for the path[0] test
    // below.
    if (path.size() > 4) {
      std::string tail = path.substr(path.size() - 4);
      for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (tail == ":fat") {
        fat = true;
        path.resize(path.size() - 4);
      }
    }
    if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z' || path[0] != '/') {
      errors_.push_back("\"" + std::string(entry) +
                        "\" is not a drive letter, \"=\" and an absolute path (C=/home/ann)");
      continue;
    }
    MapDrive(letter - 'A' + 1, path, fat);
  }
  if (FirstMapped() == 0) MapDrive(3, "/", false);
  current_ = FirstMapped();
}

DirectoryFd::~DirectoryFd() {
  if (fd >= 0) close(fd);
}

// Takes over fd: the shared DirectoryFd closes it when its last owner goes. A ResolvedPath that
// took a copy keeps the descriptor open even after Release.
uint32_t DriveMap::Hold(int drive, std::vector<std::string> logical, int fd, uint64_t dev,
                        uint64_t ino) {
  const uint32_t id = nextHold_++;
  HeldDirectory& h = held_[id];
  h.drive = drive;
  h.logical = std::move(logical);
  h.dir = std::make_shared<DirectoryFd>(fd);
  h.dev = dev;
  h.ino = ino;
  return id;
}

void DriveMap::Release(uint32_t id) {
  held_.erase(id);
}

// The pointer leads into held_, so it must not be used after Release of the same id.
HeldDirectory* DriveMap::Held(uint32_t id) {
  auto it = held_.find(id);
  return it == held_.end() ? nullptr : &it->second;
}

const HeldDirectory* DriveMap::Held(uint32_t id) const {
  auto it = held_.find(id);
  return it == held_.end() ? nullptr : &it->second;
}

const HeldDirectory* DriveMap::DeepestHeld(int drive, const std::vector<std::string>& logical,
                                           size_t& covered) const {
  const HeldDirectory* best = nullptr;
  covered = 0;
  for (const auto& [id, h] : held_) {
    const size_t n = h.logical.size();
    // The test for null lets a held drive root, with no components, be found although covered is
    // still 0.
    if (h.drive != drive || n > logical.size() || (best != nullptr && n <= covered)) continue;
    if (std::equal(h.logical.begin(), h.logical.end(), logical.begin())) {
      best = &h;
      covered = n;
    }
  }
  return best;
}

DriveMap::~DriveMap() {
  for (auto& d : drives_) {
    if (d.cwdFd >= 0) close(d.cwdFd);
  }
}

void DriveMap::MapDrive(int drive, std::string path, bool fat) {
  Drive& d = drives_[drive - 1];
  if (d.cwdFd >= 0) close(d.cwdFd);
  d = Drive();
  d.mapped = true;
  char buf[PATH_MAX];
  // A root that cannot be resolved now, such as an absent medium, is still mapped by its plain
  // text; CwdFd reports it as not ready until it appears.
  d.root = realpath(path.c_str(), buf) != nullptr ? std::string(buf) : NormaliseHostPath(path);
  d.fat = fat;
}

// Bit 0 stands for A:, so C: and D: alone give 4 + 8 = 12.
uint32_t DriveMap::Bitmap() const {
  uint32_t map = 0;
  for (int i = 0; i < 26; ++i) {
    if (drives_[i].mapped) map |= 1u << i;
  }
  return map;
}

int DriveMap::FirstMapped() const {
  for (int i = 0; i < 26; ++i) {
    if (drives_[i].mapped) return i + 1;
  }
  return 0;
}

int DriveMap::Select(int drive) {
  if (!Mapped(drive)) return kErrorInvalidDrive;
  current_ = drive;
  return kNoError;
}

// Returns the drive's own descriptor, which the caller must not close, or -1 with the reason in
// code. The root is checked on each call, even when a descriptor is already open. The drive must
// be 1 to 26, as it is used as an index unchecked.
int DriveMap::CwdFd(int drive, int& code) {
  Drive& d = drives_[drive - 1];
  code = kNoError;
  struct stat st;
  if (stat(d.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // The medium is gone: let go of it, so it can be unmounted.
    if (d.cwdFd >= 0) close(d.cwdFd);
    d.cwdFd = -1;
    code = kErrorNotReady;
    return -1;
  }
  if (d.cwdFd >= 0) return d.cwdFd;
  d.cwdFd = open(CurrentHostDir(drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (d.cwdFd < 0) {
    // The remembered directory is gone; the root is there.
    d.cwd.clear();
    d.cwdFd = open(d.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (d.cwdFd < 0) code = kErrorNotReady;
  return d.cwdFd;
}

int DriveMap::CurrentDir(int drive, std::string& path) {
  if (drive == 0) drive = current_;
  path.clear();
  if (!Mapped(drive)) return kErrorInvalidDrive;
  int code = kNoError;
  // Comes before cwd is read, since it may empty cwd when the directory has vanished.
  if (CwdFd(drive, code) < 0) return code;
  const Drive& d = drives_[drive - 1];
  for (size_t i = 0; i < d.cwd.size(); ++i) {
    if (i) path.push_back('\\');
    path += d.cwd[i];
  }
  return kNoError;
}

int DriveMap::Resolve(std::string_view dosPath, ResolvedPath& out) {
  return ResolveWith(dosPath, out, true);
}

int DriveMap::ResolveName(std::string_view dosPath, ResolvedPath& out) {
  return ResolveWith(dosPath, out, false);
}

// ResolveName may have skipped the check of the drive's root, so it is made up for here: a missing
// medium is reported as not ready instead of as a missing name.
int DriveMap::NotFound(const ResolvedPath& r) {
  if (r.base != AT_FDCWD && Mapped(r.drive)) {
    int code = kNoError;
    if (CwdFd(r.drive, code) < 0) return code;
  }
  return NotFoundCode(r.base, r.rel);
}

int DriveMap::ResolveWith(std::string_view dosPath, ResolvedPath& out, bool checkRoot) {
  out = ResolvedPath();
  DosPathParts parts = SplitDosPath(dosPath);
  int drive = parts.drive ? parts.drive : current_;
  if (!Mapped(drive)) return kErrorInvalidDrive;
  Drive& d = drives_[drive - 1];
  out.drive = drive;
  out.fat = d.fat;
  // It only shrinks. With the current directory home\ann, "docs\a" leaves it at 2 and is opened
  // relative to the descriptor; "..\bob" lowers it to 1, and so does "..\ann\x", so both go by
  // another base.
  size_t keep = 0;  // how much of the current directory the path stays inside
  if (!parts.absolute) {
    out.logical = d.cwd;
    keep = d.cwd.size();
    out.hostParts = HostParts(d.cwd);
  }
  for (auto& comp : parts.components) {
    if (comp == ".") continue;
    if (comp == "..") {
      if (!out.logical.empty()) {
        out.logical.pop_back();
        out.hostParts.pop_back();
      }
      if (out.logical.size() < keep) keep = out.logical.size();
      continue;
    }
    std::string host;
    if (!ProgramNameToHost(comp, host)) return kErrorInvalidName;
    out.logical.push_back(comp);
    out.hostParts.push_back(host);
  }
  if (!held_.empty()) {
    size_t covered = 0;
    // A held directory deeper than the current directory the name goes
    // through wins: it is what the walk stands in.
    const HeldDirectory* h = DeepestHeld(drive, out.logical, covered);
    if (h != nullptr && (parts.absolute || keep < d.cwd.size() || covered > keep)) {
      out.base = h->dir->fd;
      out.hold = h->dir;
      out.rel =
          covered == out.hostParts.size() ? std::string(".") : JoinRel(out.hostParts, covered);
      return kNoError;
    }
  }
  if (!parts.absolute && keep == d.cwd.size()) {
    int code = kNoError;
    // Without checkRoot an open descriptor is used as it is, which saves a stat call for each
    // name.
    int fd = !checkRoot && d.cwdFd >= 0 ? d.cwdFd : CwdFd(drive, code);
    if (fd < 0) return code;
    // The held directory may have fallen back to the root.
    if (d.cwd.size() == keep) {
      out.base = fd;
      out.rel = JoinRel(out.hostParts, keep);
      return kNoError;
    }
  }
  out.base = AT_FDCWD;
  out.rel = JoinHost(d.root, out.hostParts, 0);
  return kNoError;
}

int DriveMap::ChangeDir(std::string_view path) {
  ResolvedPath r;
  int code = Resolve(path, r);
  if (code != kNoError) return code;
  int fd =
      RetryEintr([&] { return openat(r.base, r.rel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return DirOpenError(errno);
  // An O_PATH descriptor opens without search permission; a directory that
  // cannot be searched cannot be entered, as in the shell.
  if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    close(fd);
    return MapHostError(err);
  }
  Drive& d = drives_[r.drive - 1];
  // The old descriptor is closed only now, as r.base may have been that very descriptor during the
  // open. The current drive stays as it was, even when the path names another one.
  if (d.cwdFd >= 0) close(d.cwdFd);
  d.cwdFd = fd;
  d.cwd = r.logical;
  return kNoError;
}

int DriveMap::HostToDrive(std::string_view host, int& drive,
                          std::vector<std::string>& parts) const {
  if (host.empty() || host[0] != '/') return kErrorPathNotFound;
  // The path is first compared as written, then with its links resolved. Where a drive is mapped
  // to "/", the first round already matches.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string path = attempt == 0 ? NormaliseHostPath(host) : CanonicalHostPath(host);
    std::vector<std::string> pathParts = SplitHost(path);
    size_t best = 0;
    int bestDrive = 0;
    for (int i = 0; i < 26; ++i) {
      if (!drives_[i].mapped) continue;
      std::vector<std::string> rootParts = SplitHost(drives_[i].root);
      if (rootParts.size() > pathParts.size()) continue;
      bool prefix = true;
      for (size_t k = 0; k < rootParts.size() && prefix; ++k) prefix = rootParts[k] == pathParts[k];
      // The longest root wins: with C: on / and D: on /home/ann, /home/ann/docs becomes D:\docs.
      // Equal roots go to the earlier letter. The test for 0 is needed because the root "/" has no
      // components and could not beat a best of 0.
      if (prefix && (bestDrive == 0 || rootParts.size() > best)) {
        best = rootParts.size();
        bestDrive = i + 1;
      }
    }
    if (bestDrive != 0) {
      drive = bestDrive;
      parts.clear();
      for (size_t k = best; k < pathParts.size(); ++k)
        parts.push_back(HostNameToProgram(pathParts[k]));
      return kNoError;
    }
  }
  return kErrorPathNotFound;
}

int DriveMap::HostToDos(std::string_view host, std::string& dos) const {
  int drive = 0;
  std::vector<std::string> parts;
  dos.clear();
  int code = HostToDrive(host, drive, parts);
  if (code != kNoError) return code;
  dos = DosForm(drive, parts);
  return kNoError;
}

void DriveMap::EnterHostDirectory(std::string_view host) {
  std::string dos;
  if (HostToDos(host, dos) == kNoError) {
    current_ = dos[0] - 'A' + 1;
    if (ChangeDir(dos) == kNoError) return;
  }
  // No drive covers the directory or it could not be entered, so the first mapped drive starts at
  // its root; CwdFd opens a descriptor there when one is next needed.
  current_ = FirstMapped();
  drives_[current_ - 1].cwd.clear();
  if (drives_[current_ - 1].cwdFd >= 0) close(drives_[current_ - 1].cwdFd);
  drives_[current_ - 1].cwdFd = -1;
}

int DriveMap::MapExtra(const std::string& root) {
  // Searches from Z: down to D:, leaving A: to C: alone; 0 means that all 23 letters are taken.
  for (int drive = 26; drive >= 4; --drive) {
    if (!drives_[drive - 1].mapped) {
      MapDrive(drive, root, false);
      return drive;
    }
  }
  return 0;
}

std::string DriveMap::CurrentHostDir(int drive) const {
  const Drive& d = drives_[drive - 1];
  return JoinHost(d.root, HostParts(d.cwd), 0);
}

// Compares device and inode, so a directory is recognised under another path or after a rename.
// Drives without an open descriptor are not considered.
bool DriveMap::IsCurrentDirectory(uint64_t dev, uint64_t ino) const {
  for (const auto& d : drives_) {
    struct stat st;
    if (d.cwdFd >= 0 && fstat(d.cwdFd, &st) == 0 && st.st_dev == dev && st.st_ino == ino)
      return true;
  }
  return false;
}

}  // namespace pdk
