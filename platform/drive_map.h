// The drive map: drive letters naming host directories (their roots), one
// logical current directory per drive held open as a descriptor, the current
// drive, and the resolution of DOS-form paths to host paths. Owned by
// System; the file services resolve every name through it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// One drive letter.
struct Drive {
  bool mapped = false;
  std::string root;              // canonical host path, "/" or without a closing "/"
  bool fat = false;              // mapped with :fat: 8.3 names only
  std::vector<std::string> cwd;  // logical current directory below the root (program form)
  int cwdFd = -1;                // O_PATH descriptor of that directory, -1 until opened
};

// A directory descriptor shared by those who use it; closed by the last.
struct DirectoryFd {
  int fd = -1;
  explicit DirectoryFd(int d) : fd(d) {}
  ~DirectoryFd();
  DirectoryFd(const DirectoryFd&) = delete;
  DirectoryFd& operator=(const DirectoryFd&) = delete;
};

// A directory a walk holds (DriveMap::Hold): its descriptor and the DOS
// path it was reached by.
struct HeldDirectory {
  int drive = 0;
  std::vector<std::string> logical;  // components below the root (program form)
  std::shared_ptr<DirectoryFd> dir;
  uint64_t dev = 0;
  uint64_t ino = 0;
  // Its times when it was entered, before the walk changed anything in it.
  int64_t accessSec = 0;
  int64_t accessNsec = 0;
  int64_t writeSec = 0;
  int64_t writeNsec = 0;
};

// A DOS-form path resolved for the *at calls: `rel` is below `base` (the
// deepest held directory on the way, else the drive's held current
// directory) when the path stays inside it, otherwise `base` is AT_FDCWD
// and `rel` the absolute host path.
struct ResolvedPath {
  int drive = 0;                       // 1 = A
  std::vector<std::string> logical;    // components below the root (program form)
  std::vector<std::string> hostParts;  // the same components as host bytes
  int base = -100;                     // AT_FDCWD
  std::string rel;
  bool fat = false;
  // Set when `base` is a held directory (kept open by `hold` meanwhile):
  // the last part is then never followed through a link.
  std::shared_ptr<DirectoryFd> hold;
  // The absolute host path.
  std::string Host(const std::string& root) const;
  // True when the path names the drive's root itself.
  bool IsRoot() const { return logical.empty(); }
};

class DriveMap {
 public:
  // Parses a map such as "C=/,D=/mnt/data,A=/tmp/floppy:fat"; an empty or
  // wholly invalid map gives C: = /. Roots are made canonical; a root that
  // does not exist is a drive that is not ready.
  explicit DriveMap(std::string_view mapText);
  ~DriveMap();
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  bool Mapped(int drive) const { return drive >= 1 && drive <= 26 && drives_[drive - 1].mapped; }
  const Drive& At(int drive) const { return drives_[drive - 1]; }
  int Current() const { return current_; }
  // Bit 0 = A.
  uint32_t Bitmap() const;
  int FirstMapped() const;
  // 0, or 15 for an unmapped drive.
  int Select(int drive);
  // The logical current directory joined with "\"; 15 unmapped, 21 not ready.
  int CurrentDir(int drive, std::string& path);
  // Changes the current directory of the path's drive; 5 for a directory
  // that cannot be searched.
  int ChangeDir(std::string_view path);
  // Resolves a DOS-form path; 15 unmapped drive, 21 not ready, 123 a name
  // that cannot be a host name.
  int Resolve(std::string_view dosPath, ResolvedPath& out);
  // As Resolve, for a call on one name: a relative name goes through the
  // held current directory without first asking whether the drive's root
  // is still there. A name below a directory that went fails by itself, and
  // NotFound then tells that the drive is not ready.
  int ResolveName(std::string_view dosPath, ResolvedPath& out);
  // The code for a resolved name that is not there: 21 when it went through
  // a held directory whose drive root is gone, else 2, or 3 when its parent
  // is missing too.
  int NotFound(const ResolvedPath& r);
  // The DOS form of a host path by the longest root prefix; 3 when it lies
  // under no root.
  int HostToDos(std::string_view host, std::string& dos) const;
  // Makes the host directory current on its drive and selects the drive;
  // a directory under no root selects the root of the first mapped drive.
  void EnterHostDirectory(std::string_view host);
  // Maps `root` to the last free letter; returns it (0 when none is free).
  int MapExtra(const std::string& root);
  // The held descriptor of a drive's current directory (opened on demand);
  // -1 with `code` set when the drive is not ready.
  int CwdFd(int drive, int& code);
  // The host path of a mapped drive's logical current directory.
  std::string CurrentHostDir(int drive) const;
  // The map entries that were left out, each with the reason.
  const std::vector<std::string>& Errors() const { return errors_; }
  // True when (dev, ino) is some drive's current directory.
  bool IsCurrentDirectory(uint64_t dev, uint64_t ino) const;

  // Holds the directory open as `fd` (this map owns it from now on) under
  // its DOS path: until Release, every path through that directory is
  // resolved from the descriptor, never again from the root. Returns the
  // hold's number (never 0).
  uint32_t Hold(int drive, std::vector<std::string> logical, int fd, uint64_t dev, uint64_t ino);
  void Release(uint32_t id);
  // The held directory `id`, or nullptr.
  const HeldDirectory* Held(uint32_t id) const;
  HeldDirectory* Held(uint32_t id);

 private:
  void MapDrive(int drive, std::string path, bool fat);
  int ResolveWith(std::string_view dosPath, ResolvedPath& out, bool checkRoot);
  int HostToDrive(std::string_view host, int& drive, std::vector<std::string>& parts) const;

  // The deepest held directory that `logical` of `drive` lies in (or is),
  // with how many of its components it covers; nullptr when none.
  const HeldDirectory* DeepestHeld(int drive, const std::vector<std::string>& logical,
                                   size_t& covered) const;

  Drive drives_[26];
  int current_ = 3;
  std::map<uint32_t, HeldDirectory> held_;  // by number; entries never move
  uint32_t nextHold_ = 1;
  std::vector<std::string> errors_;
};

// The DOS form of a drive and its components below the root ("C:\a\b";
// "C:\" for none).
std::string DosForm(int drive, const std::vector<std::string>& parts);

// A host path with "." and ".." and repeated "/" taken out lexically.
std::string NormaliseHostPath(std::string_view path);
// `path` made absolute from `base` (an absolute directory) when it is
// relative, then normalised; empty stays empty.
std::string AbsoluteHostPath(std::string_view path, std::string_view base);
// The canonical form of a path whose tail may not exist yet: the longest
// existing head through realpath, the rest lexically.
std::string CanonicalHostPath(std::string_view path);

}  // namespace pdk
