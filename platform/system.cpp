/*
 * Offers DOS-style calls on a Linux host by passing them on to a drive map, a file service, a
 * directory search and a process runner, all owned by one System. While a fault hook is installed,
 * many calls first ask it whether a planned failure is due and can return that code before the
 * real work starts. Successful opens record the full name under the handle, so later reads, writes
 * and commits can be matched to a plan by path. Directories held open belong to a DirectoryHandle,
 * which gives its id back on Close or hands it over when moved.
 */
#include "platform/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <map>

#include "platform/dir_search.h"
#include "platform/drive_map.h"
#include "platform/file_service.h"
#include "platform/host_error.h"
#include "platform/host_info.h"
#include "platform/host_path.h"
#include "platform/process.h"
#include "platform/program_home.h"
#include "platform/shell_words.h"

namespace pdk {

namespace {

// An unset variable and an empty one read alike, so callers need to test only for an empty string.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

// udev spells unsafe bytes of a label as \xHH in the link's name.
std::string DecodeUdevName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // The bound makes sure that both hex digits are present; a shorter tail is copied as it
    // stands. For My\x20Disk the two digits give one space, and skipping 3 here plus the loop's
    // own step passes all four characters, so the result is "My Disk".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

// The label of the block device that holds file system `dev`, where udev
// lists one.
std::string VolumeLabelOf(dev_t dev) {
  // Each entry is a link named after a label, so the search goes from the device back to the name.
  // Where the directory is missing or no link leads to `dev`, the label stays empty, which callers
  // cannot tell from a volume without one.
  DIR* dir = opendir("/dev/disk/by-label");
  if (dir == nullptr) return std::string();
  std::string label;
  while (struct dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    // Flags of 0 make fstatat follow the link to the device node. The node's own number is
    // st_rdev; its st_dev would be that of the file system the node lies in.
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
      label = DecodeUdevName(e->d_name);
      break;
    }
  }
  closedir(dir);
  return HostTextToProgram(label);
}

}  // namespace

// The installed plans with their counts, and the full names of the handles
// and searches opened while they were in place, so that a plan for one path
// also catches the reads and writes of that file.
class FaultHook {
 public:
  // `seen` counts the matching calls so far and the plan fires when it reaches `plan.nth`. A fired
  // entry stays in the list, where PendingFaults can tell it from the waiting ones, but takes no
  // further part in matching.
  struct Entry {
    FaultPlan plan;
    int seen = 0;
    bool fired = false;
  };

  // Counts the call against every plan it matches; the code of the first
  // plan this call completes, else 0.
  int Hit(FileCall call, std::initializer_list<std::string_view> names) {
    int code = kNoError;
    // The loop goes on after a plan has fired so that the other counts stay right. With two plans
    // for the same call, nth 1 and nth 2, the first call fires one and brings the other to 1, and
    // the second call fires that other one.
    for (Entry& e : entries) {
      if (e.fired || e.plan.call != call) continue;
      // A plan without a path matches any name, also the empty one given for a handle that was not
      // recorded.
      if (!e.plan.path.empty() &&
          std::find(names.begin(), names.end(), e.plan.path) == names.end()) {
        continue;
      }
      if (++e.seen == e.plan.nth) {
        // Marked before the action runs, so an action that makes the same kind of call does not
        // fire this plan again. The action must not set or clear the hook, because the loop is
        // still walking these entries.
        e.fired = true;
        if (e.plan.action) e.plan.action();
        // Every plan completed by this call runs its action, but the first nonzero code wins. A
        // plan whose code is 0 runs its action and lets the call go on.
        if (code == kNoError) code = e.plan.code;
      }
    }
    return code;
  }

  std::vector<Entry> entries;
  // Entries are erased when the handle is closed or committed, so a handle number used again is
  // not taken for the earlier file.
  std::map<HFile, std::string> files;
  std::map<HDir, std::string> searches;
};

SystemOptions SystemOptions::FromEnvironment() {
  SystemOptions o;
  o.drives = Env("PANDEK_DRIVES");
  // The shell's logical directory when it is really where we are.
  std::string pwd = Env("PWD");
  struct stat a, b;
  // Device and inode together identify a directory, so a PWD left over from elsewhere is refused.
  // A PWD that leads here through a symbolic link is kept as spelled, where getcwd would give the
  // resolved path.
  if (!pwd.empty() && pwd[0] == '/' && stat(pwd.c_str(), &a) == 0 && stat(".", &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    o.startDir = pwd;
  } else {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) != nullptr) o.startDir = buf;
  }
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink writes no terminating NUL, so the length it returned decides how much is taken. On
  // failure `executable` stays empty.
  if (n > 0) o.executable.assign(exe, static_cast<size_t>(n));
  std::string home = Env("HOME");
  if (home.empty()) {
    // Without HOME the password database is asked for the user's directory; if it has no entry
    // either, `home` stays empty.
    if (struct passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  // Uses startDir and executable, so both have to be settled before this call.
  o.home = FindProgramHome(AbsoluteHostPath(Env("PANDEK_HOME"), o.startDir), o.executable,
                           Env("XDG_CONFIG_HOME"), home);
  return o;
}

// The three services are built from the drive map, so it has to be constructed before them. The
// body then settles the program's home first and the start directory second, and both may add to
// or change what the map holds.
System::System(const SystemOptions& options)
    : drives_(std::make_unique<DriveMap>(options.drives)),
      files_(std::make_unique<FileService>(*drives_)),
      search_(std::make_unique<DirSearch>(*drives_)),
      processes_(std::make_unique<Processes>(*drives_)) {
  std::string home = options.home;
  if (home.empty()) home = SystemOptions::FromEnvironment().home;
  homeHost_ = CanonicalHostPath(home);
  std::string dos;
  // HostToDos fails when no mapped root covers the home.
  if (drives_->HostToDos(homeHost_, dos) != kNoError) {
    // A home under no mapped root gets a letter of its own, so the program
    // file has a path in the program's world.
    int letter = drives_->MapExtra(homeHost_);
    // MapExtra returns 0 when it has no letter to give; drive 3 then stands in, so programPath_
    // still gets a well-formed value.
    dos = DosForm(letter != 0 ? letter : 3, {});
  }
  // The root of a drive already ends in a backslash and any other directory does not, so this
  // avoids a doubled separator before the file name.
  if (dos.back() != '\\') dos.push_back('\\');
  programPath_ = dos + "PANDEK.EXE";
  drives_->EnterHostDirectory(options.startDir);
  std::string cwd;
  drives_->CurrentDir(0, cwd);
  // Taken once, after the start directory has been entered; later changes of drive or directory do
  // not alter what StartDirectory returns.
  startDir_ = DosForm(drives_->Current(), {}) + cwd;
}

System::~System() = default;

int System::DosQCurDisk(uint16_t& drive, uint32_t& driveMap) {
  drive = static_cast<uint16_t>(drives_->Current());
  driveMap = drives_->Bitmap();
  return Set(kNoError);
}

int System::DosSelectDisk(uint16_t drive) {
  return Set(drives_->Select(drive));
}

int System::DosQCurDir(uint16_t drive, std::string& path) {
  return Set(drives_->CurrentDir(drive, path));
}

int System::DosChDir(std::string_view path) {
  return Set(drives_->ChangeDir(path));
}

// Gives a descriptor for the current directory of `drive`, where 0 means the current drive. The
// callers here use the descriptor without closing it. The code comes back without Set, so callers
// have to pass it through Set themselves.
int System::CurrentDirFd(uint16_t drive, int& fd) {
  if (drive == 0) drive = static_cast<uint16_t>(drives_->Current());
  if (!drives_->Mapped(drive)) return kErrorInvalidDrive;
  int code = kNoError;
  fd = drives_->CwdFd(drive, code);
  return fd < 0 ? code : kNoError;
}

int System::DosQFSInfo(uint16_t drive, uint16_t level, FsAllocate& info) {
  // Cleared before any check, so a failed call leaves no values from an earlier query in the
  // caller's structure.
  info = FsAllocate();
  if (level != 1) return Set(kErrorInvalidLevel);
  int fd = -1;
  if (int code = CurrentDirFd(drive, fd); code != kNoError) return Set(code);
  struct statvfs vfs;
  struct statfs fs;
  // Both queries are needed: statvfs gives the fragment size in which the block counts are
  // expressed, and statfs gives the file system type.
  if (fstatvfs(fd, &vfs) != 0 || fstatfs(fd, &fs) != 0) return Set(MapHostError(errno));
  // f_blocks and f_bavail count units of f_frsize, not of f_bsize; the latter serves only where
  // the host reports no fragment size.
  uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  info.idFileSystem = static_cast<uint32_t>(fs.f_type);
  // Sector size times sectors per unit has to give the unit again. A unit of 4096 becomes 8
  // sectors of 512, while a unit of 1000, which 512 does not divide, becomes one sector of 1000.
  if (unit % 512 == 0) {
    info.cbSector = 512;
    info.cSectorUnit = unit / 512;
  } else {
    info.cbSector = static_cast<uint32_t>(unit);
    info.cSectorUnit = 1;
  }
  info.cUnit = vfs.f_blocks;
  // f_bavail leaves out blocks reserved for privileged users, so it can be less than the total of
  // free blocks.
  info.cUnitAvail = vfs.f_bavail;
  return Set(kNoError);
}

int System::DosQFSInfo(uint16_t drive, uint16_t level, FsInfo& info) {
  info = FsInfo();
  if (level != 2) return Set(kErrorInvalidLevel);
  int fd = -1;
  if (int code = CurrentDirFd(drive, fd); code != kNoError) return Set(code);
  struct stat st;
  if (fstat(fd, &st) != 0) return Set(MapHostError(errno));
  // The label is looked up by the device of the drive's current directory. An unlabelled file
  // system gives an empty label and the call still succeeds.
  info.szVolLabel = VolumeLabelOf(st.st_dev);
  return Set(kNoError);
}

int System::DosDevConfig(uint8_t& value, uint16_t item) {
  value = 0;
  switch (item) {
    case 0:  // printers
    case 1:  // serial ports
    case 4:  // submodel
      return Set(kNoError);
    case 2:
      // Counts how many of drives 1 and 2 are mapped, so the answer is 0, 1 or 2 and follows the
      // drive map, not the hardware.
      value = static_cast<uint8_t>((drives_->Mapped(1) ? 1 : 0) + (drives_->Mapped(2) ? 1 : 0));
      return Set(kNoError);
    case 3:  // maths coprocessor
    case 6:  // colour display
      value = 1;
      return Set(kNoError);
    case 5:
      value = 0xFC;  // an AT-class machine
      return Set(kNoError);
    default:
      return Set(kErrorInvalidParameter);
  }
}

bool System::AcceptsLongNames(std::string_view directory) {
  return files_->AcceptsLongNames(directory);
}

void System::HoldTargetDirectories(bool on) {
  files_->HoldTargetDirectories(on);
}

int System::FullPath(std::string_view path, std::string& full) {
  full.clear();
  ResolvedPath r;
  int code = drives_->Resolve(path, r);
  if (code != kNoError) return Set(code);
  full = DosForm(r.drive, r.logical);
  return Set(kNoError);
}

int System::HostPathToDos(std::string_view hostPath, std::string& dosPath) {
  return Set(drives_->HostToDos(hostPath, dosPath));
}

int System::DosPathToHost(std::string_view dosPath, std::string& hostPath) {
  hostPath.clear();
  ResolvedPath r;
  int code = drives_->Resolve(dosPath, r);
  if (code != kNoError) return Set(code);
  // The resolved path is relative to its drive, so the host root of that drive is needed to
  // complete it.
  hostPath = r.Host(drives_->At(r.drive).root);
  return Set(kNoError);
}

std::string System::StartDirectory() const {
  return startDir_;
}

int System::DosFindFirst(std::string_view pattern, HDir& dir, uint16_t attribute, FileFindBuf& buf,
                         uint16_t& searchCount) {
  // The planned failure is tested before the search starts, so no search handle is opened that the
  // caller would have to close. The count is zeroed because callers may read it after a failure.
  if (faults_) {
    if (int code = Fault(FileCall::kFind, pattern); code != kNoError) {
      searchCount = 0;
      return Set(code);
    }
  }
  int code = search_->FindFirst(pattern, dir, attribute, buf, searchCount);
  // Recorded only on success, when `dir` is valid. The full name of the whole pattern is kept, so
  // a plan meant for DosFindNext has to name the pattern, not a file that the search finds.
  if (faults_ && code == kNoError) faults_->searches[dir] = FullName(pattern);
  return Set(code);
}

int System::DosFindNext(HDir dir, FileFindBuf& buf, uint16_t& searchCount) {
  if (faults_) {
    if (int code = FaultInSearch(dir); code != kNoError) {
      searchCount = 0;
      return Set(code);
    }
  }
  return Set(search_->FindNext(dir, buf, searchCount));
}

int System::DosFindClose(HDir dir) {
  if (faults_) faults_->searches.erase(dir);
  return Set(search_->FindClose(dir));
}

int System::DosFindNames(std::string_view pattern, HDir& dir, uint16_t attribute,
                         std::vector<FoundName>& names) {
  // Goes straight to the search: kFind plans count only DosFindFirst and DosFindNext.
  return Set(search_->FindNames(pattern, dir, attribute, names));
}

int System::DosFindDescribe(HDir dir, const std::vector<uint32_t>& which,
                            std::vector<FileFindBuf>& bufs, std::vector<char>& described) {
  return Set(search_->DescribeNames(dir, which, bufs, described));
}

int System::DosOpen(std::string_view name, HFile& file, uint16_t& action, uint64_t initialSize,
                    uint16_t attribute, uint16_t openFlag, uint16_t openMode) {
  if (faults_) {
    if (int code = Fault(FileCall::kOpen, name); code != kNoError) {
      // Zeroed so that a caller who overlooks the code does not go on with a stale handle.
      file = 0;
      action = 0;
      return Set(code);
    }
  }
  int code = files_->Open(name, file, action, initialSize, attribute, openFlag, openMode);
  // Later calls know the file only by its handle, so its name has to be recorded now, while it can
  // be resolved against the current directory.
  if (faults_ && code == kNoError) faults_->files[file] = FullName(name);
  return Set(code);
}

int System::DosRead(HFile file, void* buffer, size_t length, size_t& bytesRead) {
  if (faults_) {
    if (int code = Fault(FileCall::kRead, file); code != kNoError) {
      bytesRead = 0;
      return Set(code);
    }
  }
  return Set(files_->Read(file, buffer, length, bytesRead));
}

int System::DosWrite(HFile file, const void* buffer, size_t length, size_t& bytesWritten) {
  if (faults_) {
    if (int code = Fault(FileCall::kWrite, file); code != kNoError) {
      bytesWritten = 0;
      return Set(code);
    }
  }
  return Set(files_->Write(file, buffer, length, bytesWritten));
}

int System::DosCopyBlock(HFile source, HFile target, size_t length, size_t& bytesCopied,
                         bool& writeFailed) {
  // Both results are set before the first return, so they are valid on planned failures too.
  // `writeFailed` tells the caller which of the two files the code belongs to.
  bytesCopied = 0;
  writeFailed = false;
  if (faults_) {
    // One block counts as one read of the source and one write of the target. A planned read
    // failure returns before the write plans are asked, so their counts do not move for that
    // block.
    if (int code = Fault(FileCall::kRead, source); code != kNoError) return Set(code);
    if (int code = Fault(FileCall::kWrite, target); code != kNoError) {
      writeFailed = true;
      return Set(code);
    }
  }
  return Set(files_->CopyBlock(source, target, length, bytesCopied, writeFailed));
}

int System::DosChgFilePtr(HFile file, int64_t distance, uint16_t method, uint64_t& newPointer) {
  return Set(files_->Seek(file, distance, method, newPointer));
}

int System::DosNewSize(HFile file, uint64_t size) {
  if (faults_) {
    if (int code = Fault(FileCall::kSetSize, file); code != kNoError) return Set(code);
  }
  return Set(files_->SetSize(file, size));
}

int System::DosBufReset(HFile file) {
  return Set(files_->Sync(file));
}

int System::DosClose(HFile file) {
  // The name goes before the handle is closed, since the file service may then give the same
  // number to another file.
  if (faults_) faults_->files.erase(file);
  return Set(files_->Close(file));
}

int System::DosDelete(std::string_view name) {
  if (faults_) {
    if (int code = Fault(FileCall::kDelete, name); code != kNoError) return Set(code);
  }
  return Set(files_->Delete(name));
}

int System::DosMove(std::string_view oldName, std::string_view newName) {
  if (faults_) {
    // Both names go into a single Hit, so a plan for either path matches and the move counts once.
    // Two separate calls would count a plan without a path twice for one move.
    int code = faults_->Hit(FileCall::kMove, {FullName(oldName), FullName(newName)});
    if (code != kNoError) return Set(code);
  }
  return Set(files_->Move(oldName, newName));
}

int System::DosMoveReplace(std::string_view oldName, std::string_view newName) {
  if (faults_) {
    int code = faults_->Hit(FileCall::kMove, {FullName(oldName), FullName(newName)});
    if (code != kNoError) return Set(code);
  }
  return Set(files_->MoveReplace(oldName, newName));
}

int System::DosOpenReplace(std::string_view name, HFile& file, uint16_t& action,
                           uint64_t initialSize, uint16_t attribute, uint16_t flags) {
  if (faults_) {
    if (int code = Fault(FileCall::kOpen, name); code != kNoError) {
      file = 0;
      action = 0;
      return Set(code);
    }
  }
  int code = files_->OpenReplace(name, file, action, initialSize, attribute, flags);
  // Recorded under the name of the target, so write and commit plans that give the target's path
  // match this handle.
  if (faults_ && code == kNoError) faults_->files[file] = FullName(name);
  return Set(code);
}

int System::DosCommitReplace(HFile file, const uint16_t* attribute) {
  if (faults_) {
    // The commit is the rename of the new contents over the target.
    if (int code = Fault(FileCall::kMove, file); code != kNoError) {
      // Erased only after Fault has looked up the name by handle. The handle is closed on this
      // path as well, so the caller must not use it again after a failed commit.
      faults_->files.erase(file);
      files_->Close(file);
      return Set(code);
    }
    faults_->files.erase(file);
  }
  return Set(files_->CommitReplace(file, attribute));
}

int System::DosOpenEditSave(std::string_view name, const FileIdentity& loaded, EditSaveMode mode,
                            HFile& file, uint64_t initialSize) {
  if (faults_) {
    if (int code = Fault(FileCall::kOpen, name); code != kNoError) {
      file = 0;
      return Set(code);
    }
  }
  int code = files_->OpenEditSave(name, loaded, mode, file, initialSize);
  if (faults_ && code == kNoError) faults_->files[file] = FullName(name);
  return Set(code);
}

int System::DosCommitEditSave(HFile file, FileIdentity& saved) {
  if (faults_) {
    // The commit is the rename of the new contents over the target.
    if (int code = Fault(FileCall::kMove, file); code != kNoError) {
      faults_->files.erase(file);
      // Handles from DosOpenEditSave are given up through AbandonEditSave, not through Close as in
      // DosCommitReplace.
      files_->AbandonEditSave(file);
      return Set(code);
    }
    faults_->files.erase(file);
  }
  return Set(files_->CommitEditSave(file, saved));
}

int System::DosAbandonEditSave(HFile file) {
  if (faults_) faults_->files.erase(file);
  return Set(files_->AbandonEditSave(file));
}

int System::DosQFileIdentity(HFile file, std::string_view name, FileIdentity& identity) {
  return Set(files_->QueryIdentity(file, name, identity));
}

int System::FindEditBackup(std::string_view name, std::string& where) {
  return Set(files_->FindEditBackup(name, where));
}

int System::ReadEditBackup(std::string_view name, uint64_t maxBytes, std::string& bytes) {
  return Set(files_->ReadEditBackup(name, maxBytes, bytes));
}

int System::DeleteEditBackup(std::string_view name) {
  return Set(files_->DeleteEditBackup(name));
}

int System::QueryRegularFile(std::string_view name) {
  return Set(files_->QueryRegularFile(name));
}

// Lets go of the directory held so far, then takes over the other's hold and leaves the other
// closed, so one id has one owner. Without the test for self-assignment, Close would drop the very
// hold that is about to be kept.
DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    Close();
    sys_ = other.sys_;
    id_ = other.id_;
    path_ = std::move(other.path_);
    device_ = other.device_;
    other.sys_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

// May be called again without effect, because sys_ is null after the first time. path_ is left
// alone.
void DirectoryHandle::Close() {
  if (sys_ != nullptr) sys_->Release(id_);
  sys_ = nullptr;
  id_ = 0;
}

void System::Release(uint32_t id) {
  files_->Release(id);
}

// Overwrites the id without releasing an earlier one, so `dir` has to be closed first; the three
// methods that call this begin with dir.Close().
void System::Adopt(DirectoryHandle& dir, uint32_t id, std::string path, uint64_t device) {
  dir.sys_ = this;
  dir.id_ = id;
  dir.path_ = std::move(path);
  dir.device_ = device;
}

// The full name of `name` in a held directory, for messages and faults.
static std::string InHeld(const DirectoryHandle& parent, std::string_view name) {
  std::string path = parent.Path();
  if (!path.ends_with('\\')) path += '\\';
  path += name;
  return path;
}

int System::OpenDirectory(std::string_view path, DirectoryHandle& dir) {
  dir.Close();
  if (faults_) {
    if (int code = Fault(FileCall::kEnter, path); code != kNoError) return Set(code);
  }
  uint32_t id = 0;
  uint64_t dev = 0;
  const int code = files_->OpenDirectory(path, id, dev);
  if (code == kNoError) Adopt(dir, id, files_->HeldPath(id), dev);
  return Set(code);
}

int System::EnterDirectory(const DirectoryHandle& parent, std::string_view name,
                           DirectoryHandle& dir) {
  // Closed before the parent is checked, so `parent` and `dir` must be different handles; one
  // handle given for both would lose its hold here.
  dir.Close();
  if (!parent.IsOpen()) return Set(kErrorInvalidHandle);
  const std::string path = InHeld(parent, name);
  if (faults_) {
    if (int code = Fault(FileCall::kEnter, path); code != kNoError) return Set(code);
  }
  uint32_t id = 0;
  uint64_t dev = 0;
  // The entry is looked up from the parent's held id and not from `path`, which serves only for
  // faults and for the new handle's Path.
  const int code = files_->EnterDirectory(parent.id_, name, id, dev);
  if (code == kNoError) Adopt(dir, id, path, dev);
  return Set(code);
}

int System::MakeDirectory(const DirectoryHandle& parent, std::string_view name,
                          DirectoryHandle& dir) {
  dir.Close();
  if (!parent.IsOpen()) return Set(kErrorInvalidHandle);
  const std::string path = InHeld(parent, name);
  if (faults_) {
    if (int code = Fault(FileCall::kMkDir, path); code != kNoError) return Set(code);
  }
  uint64_t dev = 0;
  uint64_t ino = 0;
  // Makes the directory and returns its device and inode. EnterMade below is handed both along
  // with the name, so it has what identifies the directory just made.
  int code = files_->MakeDirectoryIn(parent.id_, name, dev, ino);
  if (code != kNoError) return Set(code);
  if (faults_) {
    // The directory exists by now. A planned kEnter failure therefore leaves it on disk and `dir`
    // closed, which is the case of a directory that was made but could not be entered.
    if (code = Fault(FileCall::kEnter, path); code != kNoError) return Set(code);
  }
  uint32_t id = 0;
  code = files_->EnterMade(parent.id_, name, dev, ino, id);
  if (code == kNoError) Adopt(dir, id, path, dev);
  return Set(code);
}

int System::RemoveDirectory(DirectoryHandle& dir) {
  if (!dir.IsOpen()) return Set(kErrorInvalidHandle);
  if (faults_) {
    if (int code = Fault(FileCall::kRmDir, dir.Path()); code != kNoError) {
      // The handle ends closed on this path as on the normal one, so callers need not tell a
      // planned failure from a real one.
      dir.Close();
      return Set(code);
    }
  }
  // The id is copied out before the handle is cleared. With sys_ null, a later Close does not
  // release the id a second time, whether or not the removal succeeds.
  const uint32_t id = dir.id_;
  dir.sys_ = nullptr;  // the removal lets the hold go
  dir.id_ = 0;
  return Set(files_->RemoveHeld(id));
}

int System::CopyDirectoryTimes(const DirectoryHandle& from, const DirectoryHandle& to) {
  if (!from.IsOpen() || !to.IsOpen()) return Set(kErrorInvalidHandle);
  if (faults_) {
    // Only the target is changed, so the plan is matched against its path and not against that of
    // the source.
    if (int code = Fault(FileCall::kSetInfo, to.Path()); code != kNoError) return Set(code);
  }
  return Set(files_->CopyDirectoryTimes(from.id_, to.id_));
}

int System::QueryEntryUsage(const DirectoryHandle& dir, std::string_view name, EntryUsage& usage) {
  usage = EntryUsage();
  if (!dir.IsOpen()) return Set(kErrorInvalidHandle);
  return Set(files_->UsageInHeld(dir.id_, name, usage));
}

int System::DosMkDir(std::string_view name) {
  if (faults_) {
    if (int code = Fault(FileCall::kMkDir, name); code != kNoError) return Set(code);
  }
  return Set(files_->MkDir(name));
}

int System::DosRmDir(std::string_view name) {
  if (faults_) {
    if (int code = Fault(FileCall::kRmDir, name); code != kNoError) return Set(code);
  }
  return Set(files_->RmDir(name));
}

int System::MakePrivateDirectory(std::string_view parent, std::string& made) {
  made.clear();
  std::string host;
  // Returned as it is, since DosPathToHost has already passed the code through Set.
  if (int code = DosPathToHost(parent, host); code != kNoError) return code;
  // The host root already ends in a slash; without this test it would get a second one.
  if (host.empty() || host.back() != '/') host += '/';
  std::string pattern = host + "pandek-XXXXXX";
  // mkdtemp makes the directory with mode 0700 under a name that did not exist.
  if (mkdtemp(pattern.data()) == nullptr) return Set(MapHostError(errno));
  // mkdtemp has replaced the X characters in place, so `pattern` now holds the name of the
  // directory that was made.
  return Set(drives_->HostToDos(pattern, made));
}

int System::DosQFileInfo(HFile file, uint16_t level, FileStatus& status) {
  return Set(files_->QueryInfo(file, level, status));
}

int System::DosSetFileInfo(HFile file, uint16_t level, const FileStatus& status) {
  if (faults_) {
    if (int code = Fault(FileCall::kSetInfo, file); code != kNoError) return Set(code);
  }
  return Set(files_->SetInfo(file, level, status));
}

int System::DosQFileMode(std::string_view name, uint16_t& attribute) {
  return Set(files_->QueryMode(name, attribute));
}

int System::DosSetFileMode(std::string_view name, uint16_t attribute) {
  return Set(files_->SetMode(name, attribute));
}

int System::QueryPermissions(std::string_view name, FilePermissions& perms) {
  return Set(files_->QueryPermissions(name, perms));
}

int System::SetPermissions(std::string_view name, uint32_t mode, const FilePermissions& before) {
  if (faults_) {
    if (int code = Fault(FileCall::kSetInfo, name); code != kNoError) return Set(code);
  }
  return Set(files_->SetPermissions(name, mode, before));
}

int System::ChangePermissions(std::string_view name,
                              const std::function<uint32_t(const FilePermissions&)>& plan,
                              FilePermissions& before) {
  // A planned failure returns before `plan` is called and leaves `before` as the caller passed it.
  if (faults_) {
    if (int code = Fault(FileCall::kSetInfo, name); code != kNoError) return Set(code);
  }
  return Set(files_->ChangePermissions(name, plan, before));
}

int System::SetOwner(std::string_view name, uint32_t uid, uint32_t gid) {
  if (faults_) {
    if (int code = Fault(FileCall::kSetInfo, name); code != kNoError) return Set(code);
  }
  return Set(files_->SetOwner(name, uid, gid));
}

int System::ReadLink(std::string_view name, std::string& target) {
  return Set(files_->ReadLink(name, target));
}

int System::MakeLink(std::string_view target, std::string_view name) {
  return Set(files_->MakeLink(target, name));
}

int System::MakeHardLink(std::string_view existing, std::string_view name) {
  return Set(files_->MakeHardLink(existing, name));
}

int System::SymbolicLinkText(std::string_view target, std::string_view linkName, bool relative,
                             std::string& text) {
  return Set(files_->SymbolicLinkText(target, linkName, relative, text));
}

int System::QueryEntryFacts(std::string_view name, EntryFacts& facts) {
  return Set(files_->QueryEntryFacts(name, facts));
}

int System::QueryFileSystem(std::string_view path, FileSystemId& id) {
  return Set(files_->QueryFileSystem(path, id));
}

bool System::LeadsInto(std::string_view path, std::string_view directory) {
  return files_->LeadsInto(path, directory);
}

int System::RunCommandProcessor(Console& con, std::string_view command, int& exitCode) {
  return Set(processes_->RunShell(con, command, exitCode));
}

bool System::HasStoppedCommand() const {
  return processes_->HasStopped();
}

int System::ResumeStoppedCommand(Console& con, int& exitCode) {
  return Set(processes_->ResumeStopped(con, exitCode));
}

int System::DosExecPgm(Console& con, const std::vector<std::string>& args, int& exitCode) {
  return Set(processes_->Spawn(con, args, exitCode));
}

int System::StartSession(std::string_view title, std::string_view options,
                         std::string_view command) {
  return Set(processes_->StartSession(title, options, command));
}

std::string System::QuoteForShell(std::string_view path) {
  return processes_->QuoteForShell(path);
}

std::string System::HostArgument(std::string_view path) {
  return processes_->HostArgument(path);
}

// Turns typed text into program paths: the shell expands it in the current directory of the
// current drive, then each resulting word is converted from the host's form. An absolute word goes
// through the drive map, and a relative one has its separators and names converted but stays
// relative.
int System::ExpandShellWords(std::string_view text, std::vector<std::string>& paths) {
  paths.clear();
  int fd = -1;
  if (int code = CurrentDirFd(0, fd); code != kNoError) return Set(code);
  std::vector<std::string> words;
  // The qualifier is needed because this method hides the free function of the same name. The text
  // is converted to host bytes first, since that is what the shell reads.
  if (int code = pdk::ExpandShellWords(fd, ProgramTextToHost(text), words); code != kNoError) {
    return Set(code);
  }
  for (const std::string& word : words) {
    std::string dos;
    if (!word.empty() && word[0] == '/') {
      // One absolute word that no drive covers fails the whole call; `paths` then still holds the
      // words converted before it.
      if (int code = drives_->HostToDos(word, dos); code != kNoError) return Set(code);
    } else {
      size_t start = 0;
      // Takes the word apart at slashes and skips empty pieces, so src//lib/ becomes src\lib.
      // After the last piece `start` is one past the size, which ends the loop. An empty word
      // passes through once and gives an empty path.
      while (start <= word.size()) {
        size_t slash = word.find('/', start);
        if (slash == std::string::npos) slash = word.size();
        if (slash > start) {
          if (!dos.empty()) dos += '\\';
          dos += HostNameToProgram(word.substr(start, slash - start));
        }
        start = slash + 1;
      }
    }
    paths.push_back(std::move(dos));
  }
  return Set(kNoError);
}

bool System::IsProgram(std::string_view name) {
  return processes_->IsProgram(name);
}

int System::DosScanEnv(std::string_view name, std::string& value) {
  value.clear();
  // getenv needs a terminated string, which a string_view does not promise, hence the copy. A
  // variable that exists but is empty succeeds with an empty value; only a missing one gives the
  // error.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return Set(kErrorEnvVarNotFound);
  value = HostTextToProgram(v);
  return Set(kNoError);
}

void System::SetFaultHook(std::vector<FaultPlan> plans) {
  // Replaces any earlier hook along with its counts and recorded names. Handles opened before this
  // point have no name here, so only plans without a path can match them.
  faults_ = std::make_unique<FaultHook>();
  for (FaultPlan& p : plans) {
    // Hit compares names as plain text, so the plan's path is brought to the same full form as the
    // names of the calls. A relative path is resolved against the drive and directory current at
    // this moment.
    if (!p.path.empty()) p.path = FullName(p.path);
    faults_->entries.push_back({std::move(p)});
  }
}

void System::ClearFaultHook() {
  faults_.reset();
}

int System::PendingFaults() const {
  if (!faults_) return 0;
  int pending = 0;
  // Counts the plans that have not come due, so a test can check that each planned failure was
  // really reached.
  for (const FaultHook::Entry& e : faults_->entries) pending += e.fired ? 0 : 1;
  return pending;
}

std::string System::FullName(std::string_view name) {
  ResolvedPath r;
  // A name that does not resolve is used as given, so a plan spelled the same way can still match
  // it.
  if (drives_->Resolve(name, r) != kNoError) return std::string(name);
  return DosForm(r.drive, r.logical);
}

int System::Fault(FileCall call, std::string_view name) {
  // The hook has to be installed, which callers test first. The string made by FullName lives
  // until Hit returns, as long as the view of it is in use.
  return faults_->Hit(call, {FullName(name)});
}

int System::Fault(FileCall call, HFile file) {
  auto it = faults_->files.find(file);
  // A handle without a record gives an empty name, which no plan with a path matches, while plans
  // without a path still count the call.
  return faults_->Hit(call, {it == faults_->files.end() ? std::string_view() : it->second});
}

int System::FaultInSearch(HDir dir) {
  auto it = faults_->searches.find(dir);
  return faults_->Hit(FileCall::kFind,
                      {it == faults_->searches.end() ? std::string_view() : it->second});
}

const std::string& System::ProgramPath() const {
  return programPath_;
}

const std::string& System::ProgramHomeHost() const {
  return homeHost_;
}

int System::FirstRunSetUp(std::string& failure) {
  return Set(SetUpProgramHome(homeHost_, failure));
}

const std::vector<std::string>& System::DriveMapErrors() const {
  return drives_->Errors();
}

int System::HostDirectoryToDos(std::string_view hostPath, std::string& dosPath) {
  dosPath.clear();
  const std::string host = NormaliseHostPath(hostPath);
  struct stat st;
  // Requires an absolute path as typed, before normalising. stat follows links, so a symbolic link
  // to a directory is accepted.
  if (hostPath.empty() || hostPath[0] != '/' || stat(host.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return Set(kErrorPathNotFound);
  }
  // Tries the path as spelled first, so a directory that a mapped drive already covers does not
  // use up another letter.
  if (drives_->HostToDos(host, dosPath) == kNoError) return Set(kNoError);
  const std::string root = CanonicalHostPath(host);
  // The canonical path becomes the root of an extra drive, and 0 means that no letter could be
  // given. The conversion below uses the same canonical path, because that is what was mapped.
  if (drives_->MapExtra(root) == 0) return Set(kErrorInvalidDrive);
  return Set(drives_->HostToDos(root, dosPath));
}

int System::DosGetVersion(uint16_t& version) {
  version = HostVersionWord(HostRelease());
  return Set(kNoError);
}

int System::DosMemAvail(uint64_t& bytes) {
  bytes = HostFreeMemory();
  return Set(kNoError);
}

std::string System::HostSystemName() const {
  // Without the qualifier the method would call itself.
  return pdk::HostSystemName();
}

std::string System::HostVersion() const {
  return HostRelease();
}

}  // namespace pdk
