// The system services: drives, paths, directory search, files, attributes,
// processes and host facts, in the program's own terms (drive letters,
// backslash paths in CP437 text, packed dates, OS/2 result codes). Every
// module above platform/ reaches the file system and child processes only
// through a System; start-up builds one from the environment, tests from a
// sandbox drive map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace pdk {

// The exit code of a command that Ctrl+Z stopped instead of ending.
inline constexpr int kExitStopped = -1;

// Result codes (OS/2 numbering). kNoError and kErrorInvalidParameter come
// from console.h. Host errors without an OS/2 counterpart are
// kErrorHostBase + errno.
inline constexpr int kErrorInvalidFunction = 1;
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorTooManyOpenFiles = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorInvalidHandle = 6;
inline constexpr int kErrorNotEnoughMemory = 8;
inline constexpr int kErrorInvalidDrive = 15;
inline constexpr int kErrorCurrentDirectory = 16;
inline constexpr int kErrorNotSameDevice = 17;
inline constexpr int kErrorNoMoreFiles = 18;
inline constexpr int kErrorWriteProtect = 19;
inline constexpr int kErrorNotReady = 21;
inline constexpr int kErrorSharingViolation = 32;
inline constexpr int kErrorFileExists = 80;
inline constexpr int kErrorDiskFull = 112;
inline constexpr int kErrorInvalidName = 123;
inline constexpr int kErrorInvalidLevel = 124;
inline constexpr int kErrorNegativeSeek = 131;
inline constexpr int kErrorEnvVarNotFound = 203;
inline constexpr int kErrorFilenameExcedRange = 206;
// What a walk found or made is no longer there as it was: a directory
// swapped for a link or for another directory meanwhile.
inline constexpr int kErrorChanged = 600;
inline constexpr int kErrorHostBase = 1000;
// The program's own codes, above every host one.
inline constexpr int kErrorNotRegularFile = 2001;  // a FIFO, device or socket
inline constexpr int kErrorFileChanged = 2002;     // the name now names another file
// Archives read and rewritten through libarchive.
inline constexpr int kErrorArchiveDamaged = 2101;         // the old archive could not be read
inline constexpr int kErrorWrongPassword = 2102;          // an encrypted member's password
inline constexpr int kErrorArchiveNotWritable = 2103;     // a kind that is read only
inline constexpr int kErrorEncryptionUnsupported = 2104;  // encrypted members that cannot be read
inline constexpr int kErrorArchiveCannotHold = 2105;      // a member the format cannot take

// Attribute bits of the attribute word, the one set every module tests.
inline constexpr uint16_t kFileNormal = 0x0000;
inline constexpr uint16_t kFileReadOnly = 0x0001;
inline constexpr uint16_t kFileHidden = 0x0002;
inline constexpr uint16_t kFileSystem = 0x0004;
inline constexpr uint16_t kFileDirectory = 0x0010;
inline constexpr uint16_t kFileArchived = 0x0020;
// Every bit a directory search can ask for, so that it finds every entry.
inline constexpr uint16_t kFindAll =
    kFileReadOnly | kFileHidden | kFileSystem | kFileDirectory | kFileArchived;

// DosOpen open flag: low nibble what to do when the file exists, high nibble
// when it does not.
inline constexpr uint16_t kFileFail = 0x0000;
inline constexpr uint16_t kFileOpen = 0x0001;
inline constexpr uint16_t kFileTruncate = 0x0002;  // replace
inline constexpr uint16_t kFileCreate = 0x0010;

// DosOpen open mode: access, sharing and flags.
inline constexpr uint16_t kOpenAccessReadOnly = 0x0000;
inline constexpr uint16_t kOpenAccessWriteOnly = 0x0001;
inline constexpr uint16_t kOpenAccessReadWrite = 0x0002;
inline constexpr uint16_t kOpenShareDenyReadWrite = 0x0010;
inline constexpr uint16_t kOpenShareDenyWrite = 0x0020;
inline constexpr uint16_t kOpenShareDenyRead = 0x0030;
inline constexpr uint16_t kOpenShareDenyNone = 0x0040;
inline constexpr uint16_t kOpenFlagsNoInherit = 0x0080;
inline constexpr uint16_t kOpenFlagsFailOnError = 0x2000;
inline constexpr uint16_t kOpenFlagsWriteThrough = 0x4000;

// DosOpen action taken.
inline constexpr uint16_t kFileExisted = 1;
inline constexpr uint16_t kFileCreated = 2;
inline constexpr uint16_t kFileTruncated = 3;

// DosOpenReplace flags.
inline constexpr uint16_t kReplaceKeepHardLinks = 0x0001;
inline constexpr uint16_t kReplaceLinkItself = 0x0002;

// Who a name named when a file was opened: the file's device and inode, and
// whether the name itself was a symbolic link.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool link = false;
  bool known = false;
};

// How the editor's save replaces a file (DosOpenEditSave).
enum class EditSaveMode : uint8_t {
  // Only over the file that was loaded: it is written as the replacing
  // write does, a file with several hard links in place after a backup.
  kOverLoaded,
  // The same, keeping a backup already there (it holds the text the save
  // was begun from) instead of taking a new one.
  kOverLoadedKeepBackup,
  // A new file under the name: whatever stands there now (another file, a
  // link) is replaced by the name's entry, never written through.
  kAsNewFile,
};

// DosChgFilePtr move methods.
inline constexpr uint16_t kFileBegin = 0;
inline constexpr uint16_t kFileCurrent = 1;
inline constexpr uint16_t kFileEnd = 2;

// Directory search handles: the one system handle, or a request for a new one.
using HDir = uint16_t;
inline constexpr HDir kHdirSystem = 0x0001;
inline constexpr HDir kHdirCreate = 0xFFFF;

// A file handle of DosOpen. Never a host descriptor.
using HFile = uint16_t;

// Packed DOS date (day bits 0-4, month 5-8, years since 1980 9-15) and time
// (two-second units bits 0-4, minutes 5-10, hours 11-15).
struct FDate {
  uint16_t packed = 0;
};
struct FTime {
  uint16_t packed = 0;
};

// One directory-search result. `achName` is the exact name in the program's
// form (CP437, with the escape for what CP437 cannot show), so it opens the
// very file the search found; its length is achName.size().
struct FileFindBuf {
  FDate fdateCreation;
  FTime ftimeCreation;
  FDate fdateLastAccess;
  FTime ftimeLastAccess;
  FDate fdateLastWrite;
  FTime ftimeLastWrite;
  uint64_t cbFile = 0;       // 0 for directories
  uint64_t cbFileAlloc = 0;  // bytes allocated on disk
  uint16_t attrFile = 0;
  bool link = false;      // the entry is a symbolic link
  bool dangling = false;  // a symbolic link that leads nowhere
  std::string achName;
};

// What a long listing tells of an entry, the name itself (a link at the
// end of it not followed).
struct EntryFacts {
  uint32_t mode = 0;  // the node's type and permission bits
  uint32_t uid = 0;
  uint32_t gid = 0;
  std::string owner;  // the user's name, or the number when the database has none
  std::string group;  // the same for the group
  bool link = false;
  bool dangling = false;  // a link that leads nowhere
  std::string linkText;   // a link's target text (program form)
};

// The mode as a long listing writes it: the type letter and the nine
// permission letters with set-user-ID, set-group-ID and sticky ("-rwxr-x---",
// "drwxrwxrwt", "lrwxrwxrwx").
std::string PermissionText(uint32_t mode);

// A name of a directory listing before its status is read.
struct FoundName {
  std::string name;  // the program's form
  // Directory (when typeKnown) and hidden (from the name) as the directory
  // entry tells them; the status may add hidden, never take it away.
  uint16_t attributes = 0;
  bool typeKnown = false;  // false for links and entries of unknown type
};

// Status of an open file (DosQFileInfo level 1). Beside the OS/2 fields it
// carries the host's permission bits and full-precision times, which
// DosSetFileInfo applies, so a copy keeps them exactly.
struct FileStatus {
  FDate fdateCreation;
  FTime ftimeCreation;
  FDate fdateLastAccess;
  FTime ftimeLastAccess;
  FDate fdateLastWrite;
  FTime ftimeLastWrite;
  uint64_t cbFile = 0;
  uint64_t cbFileAlloc = 0;
  uint16_t attrFile = 0;
  // Host part, filled by DosQFileInfo. A date or time word changed by the
  // caller makes DosSetFileInfo use the word instead of the exact time.
  bool hostValid = false;
  uint32_t hostMode = 0;             // permission bits (07777)
  uint32_t hostRememberedWrite = 0;  // write bits kept while read-only
  int64_t hostAccessSec = 0;
  int64_t hostAccessNsec = 0;
  int64_t hostWriteSec = 0;
  int64_t hostWriteNsec = 0;
};

// What a directory size counts of one entry, links not followed: its
// apparent size in bytes and who it is (device, inode and link count, so
// that a file of several names is counted once).
struct EntryUsage {
  uint64_t bytes = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
  bool directory = false;
};

// A file's kind and permission bits (st_mode) and its owner and group, as
// the permissions and owner windows read them.
struct FilePermissions {
  uint32_t mode = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  bool IsDirectory() const { return (mode & 0170000) == 0040000; }
  bool IsLink() const { return (mode & 0170000) == 0120000; }
};

// DosQFSInfo level 1: allocation figures of the file system that holds the
// drive's current directory. 64-bit counts.
struct FsAllocate {
  uint32_t idFileSystem = 0;  // the host file system's magic number
  uint64_t cSectorUnit = 0;
  uint64_t cUnit = 0;
  uint64_t cUnitAvail = 0;
  uint32_t cbSector = 0;
};

// DosQFSInfo level 2: the volume label (CP437, empty when none is found).
struct FsInfo {
  FDate fdateCreation;
  FTime ftimeCreation;
  std::string szVolLabel;
};

// What a path's file system is, for walks and moves.
struct FileSystemId {
  uint64_t device = 0;     // st_dev of the path itself
  uint32_t type = 0;       // statfs magic
  bool virtualFs = false;  // proc, sysfs, devpts, cgroup and their kin
};

// Settings a System is built from. FromEnvironment reads PANDEK_DRIVES,
// PANDEK_HOME, XDG_CONFIG_HOME, HOME and the start directory.
struct SystemOptions {
  std::string drives;      // PANDEK_DRIVES text; empty: C=/
  std::string startDir;    // host directory the program starts in; empty: none
  std::string home;        // program home (host path); empty: worked out
  std::string executable;  // host path of the running program; empty: /proc/self/exe
  static SystemOptions FromEnvironment();
};

// The file services a fault plan can make fail. kFind counts DosFindFirst
// and DosFindNext together, so a listing can fail part-way. kEnter counts
// the openings of held directories (OpenDirectory, EnterDirectory and the
// entering of a directory MakeDirectory made), kMkDir the makings.
enum class FileCall {
  kOpen,
  kRead,
  kWrite,
  kSetSize,
  kMove,
  kDelete,
  kRmDir,
  kSetInfo,
  kFind,
  kEnter,
  kMkDir
};

// One planned failure for tests: the `nth` call (from 1, counted from when
// the plan is installed) of `call` fails with `code` before it touches
// anything. With a `path` (any form FullPath accepts) only calls on that
// path count: its name, a move's old or new name, a search's pattern, or a
// handle opened (or a search begun) under that name while the plan was in
// place. An `action` runs at that moment, before the call; with code 0 the
// call then goes on as if nothing had been planned (another process
// changing the files at a known point, say).
struct FaultPlan {
  FaultPlan(FileCall call, int nth, int code, std::string path = {},
            std::function<void()> action = {})
      : call(call), nth(nth), code(code), path(std::move(path)), action(std::move(action)) {}
  FileCall call;
  int nth;
  int code;
  std::string path;
  std::function<void()> action;
};

class System;

// A held directory: one directory kept open while the handle lives, so
// that a walk stands in it whatever happens to the names on its way.
// While it is held, every path through it (by its full DOS form) is
// resolved from the held directory and never again from the root, and the
// last part of such a path is never followed through a link (opened,
// replaced, its attributes set). Move-only; ends with Close or with the
// handle.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle() { Close(); }
  DirectoryHandle(DirectoryHandle&& other) noexcept { *this = std::move(other); }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  bool IsOpen() const { return sys_ != nullptr; }
  // The full DOS path it was reached by ("C:\src\tree").
  const std::string& Path() const { return path_; }
  // The device of its file system.
  uint64_t Device() const { return device_; }
  void Close();

 private:
  friend class System;
  System* sys_ = nullptr;
  uint32_t id_ = 0;
  std::string path_;
  uint64_t device_ = 0;
};

struct WalkListing;
class DriveMap;
class FileService;
class FaultHook;
class DirSearch;
class Processes;

class System {
 public:
  explicit System(const SystemOptions& options);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // The code of the last service call (0 when it succeeded).
  int LastResult() const { return last_; }

  // ---- Drives. Drive numbers are 1 = A ... 26 = Z; 0 means the current one.

  // The current drive and the bit map of mapped drives (bit 0 = A).
  int DosQCurDisk(uint16_t& drive, uint32_t& driveMap);
  // Makes `drive` current; 15 when it is not mapped. A drive that is not
  // ready is accepted.
  int DosSelectDisk(uint16_t drive);
  // The drive's current directory below its root, without drive and leading
  // "\" (empty at the root); 21 when the drive is not ready, 15 unmapped.
  int DosQCurDir(uint16_t drive, std::string& path);
  // Changes the current directory of the path's drive (not the current
  // drive). The directory is held open, so renaming it behind the program
  // keeps the program in it.
  int DosChDir(std::string_view path);
  // Level 1 fills the allocation record, level 2 the volume label; 124 for
  // other levels.
  int DosQFSInfo(uint16_t drive, uint16_t level, FsAllocate& info);
  int DosQFSInfo(uint16_t drive, uint16_t level, FsInfo& info);
  // Item 2: the number of diskette drives (A: and B: mapped). Other items
  // give the values of a plain colour PC.
  int DosDevConfig(uint8_t& value, uint16_t item);
  // True when new names in that directory may be long: not a drive mapped
  // with :fat and a file system that stores 22-character names. Answers
  // without creating anything.
  bool AcceptsLongNames(std::string_view directory);
  // While on (during one copy or move), the new files of one directory go
  // into the directory opened for the first of them, as tools that work
  // below an open directory do, even if its path comes to name another one
  // meanwhile. Off holds nothing open, so no drive is kept busy.
  void HoldTargetDirectories(bool on);

  // ---- Paths.

  // The full DOS form of a path ("C:\home\ann"), logical, `..` stopping at
  // the root; 15, 21 or 123 when it cannot be formed.
  int FullPath(std::string_view path, std::string& full);
  // The DOS form of a host path, by the drive whose root is its longest
  // prefix; 3 when it lies under no root.
  int HostPathToDos(std::string_view hostPath, std::string& dosPath);
  // The host path (UTF-8 bytes) of a DOS path.
  int DosPathToHost(std::string_view dosPath, std::string& hostPath);
  // The DOS form of an existing host directory (an absolute path). A
  // directory under no root gets the last free letter as a drive of its
  // own. 3 when it is not a directory, 15 when no letter is free.
  int HostDirectoryToDos(std::string_view hostPath, std::string& dosPath);
  // The DOS form of the directory the program was started in, or the root
  // of the first mapped drive when it lies under no root.
  std::string StartDirectory() const;

  // ---- Directory search. `pattern` is a path whose last part may hold "*"
  // and "?" (matched without regard to case; "*.*" matches every name); a
  // last part without them is looked up exactly. Directories, hidden and
  // system entries are returned only when their bits are in `attribute`.
  // Below a root "." and ".." come first. One entry per call; searchCount
  // is set to 1, or 0 with code 18 when nothing more matches.

  int DosFindFirst(std::string_view pattern, HDir& dir, uint16_t attribute, FileFindBuf& buf,
                   uint16_t& searchCount);
  int DosFindNext(HDir dir, FileFindBuf& buf, uint16_t& searchCount);
  int DosFindClose(HDir dir);
  // A search in two steps, for a listing that shows its first entries
  // before all are described: DosFindNames gives every matching name of a
  // wildcard pattern at once, with what the directory entry alone tells
  // (no status call); DosFindDescribe then describes the names `which`
  // indexes, bufs[i] for which[i] (all but the name, which `names` holds),
  // on several threads when they are many; described[i] is 0 for a name
  // that vanished or that `attribute` leaves out. DosFindClose ends it.
  int DosFindNames(std::string_view pattern, HDir& dir, uint16_t attribute,
                   std::vector<FoundName>& names);
  int DosFindDescribe(HDir dir, const std::vector<uint32_t>& which, std::vector<FileFindBuf>& bufs,
                      std::vector<char>& described);
  // A walk's listing of the directory `path` (platform/walk_listing.h):
  // every entry but "." and ".." with its kind from the directory entry, a
  // status read only where the entry does not tell it; the directory's own
  // stored hidden bit with `storedHidden`. A link at the end of `path` is
  // not followed (3).
  int DosWalkList(std::string_view path, bool storedHidden, WalkListing& listing);
  // The same listing of a held directory, read through the directory
  // held (no path looked up again).
  int DosWalkListHeld(const DirectoryHandle& dir, bool storedHidden, WalkListing& listing);

  // ---- Files.

  // Opens or creates `name`. Share modes hold among the program's own open
  // files (32 on conflict, checked before anything is replaced). An
  // initialSize reserves that much space, so a lack of room is 112 and no
  // new file is left behind. Device nodes, FIFOs and sockets fail with 5, a
  // read-only file opened for writing or replaced with 5.
  int DosOpen(std::string_view name, HFile& file, uint16_t& action, uint64_t initialSize,
              uint16_t attribute, uint16_t openFlag, uint16_t openMode);
  int DosRead(HFile file, void* buffer, size_t length, size_t& bytesRead);
  // A short write for lack of room is 112.
  int DosWrite(HFile file, const void* buffer, size_t length, size_t& bytesWritten);
  // Moves up to `length` bytes from `source`'s position to `target`'s, in
  // the kernel where the host can (the bytes never pass through the
  // program), else through a buffer; both positions move on. Fewer than
  // `length` bytes copied without an error is the end of the source. On a
  // failure `writeFailed` tells the side: false for reading `source`, true
  // for writing `target` (112 for lack of room, 5 for a handle not open for
  // writing). A fault plan counts the call as one DosRead of `source` and
  // one DosWrite of `target`.
  int DosCopyBlock(HFile source, HFile target, size_t length, size_t& bytesCopied,
                   bool& writeFailed);
  int DosChgFilePtr(HFile file, int64_t distance, uint16_t method, uint64_t& newPointer);
  // Makes the file `size` bytes long, cutting it or extending it with
  // zeros; 5 unless it was opened for writing.
  int DosNewSize(HFile file, uint64_t size);
  // Writes what the file holds to the device before returning (a replacing
  // write synced before its commit survives a crash whole).
  int DosBufReset(HFile file);
  int DosClose(HFile file);
  // The replacing write: a handle for the whole new contents of `name`,
  // written beside it (an unnamed temporary file, or a temporary 8.3 name
  // in the same directory) while `name` keeps what it holds. Before any
  // byte is written it refuses as a replacing DosOpen does: 5 for a
  // read-only target or one that is not a regular file, 32 for a target the
  // program holds open (so also the open source of a copy under another
  // form of its name or a hard link of it), 112 without room for
  // `initialSize` beside the old contents, 206 for a long new name on a
  // drive of 8.3 names. A symbolic link is replaced through: the file it
  // leads to gets the new contents. An existing target's permission bits,
  // owner, group and extended attributes carry over. With
  // kReplaceKeepHardLinks a target with several hard links is rewritten in
  // place instead (after the room check), so every link sees the new text.
  // Write with DosWrite, set times with DosSetFileInfo, then
  // DosCommitReplace; a DosClose without a commit removes the temporary
  // file and leaves the target as it was.
  int DosOpenReplace(std::string_view name, HFile& file, uint16_t& action, uint64_t initialSize,
                     uint16_t attribute, uint16_t flags = 0);
  // Applies `attribute` (when given, as DosSetFileMode would) to the new
  // contents, puts them in the target's place in one rename and closes the
  // handle. On any failure the target is as it was and the handle closed.
  int DosCommitReplace(HFile file, const uint16_t* attribute = nullptr);
  // The editor's save. DosOpenEditSave gives a handle for the whole new
  // text of `name` as DosOpenReplace does, after checking that the name
  // still names the file `loaded` describes (the same device and inode, no
  // link put in its place): 2002 when it does not, before anything is
  // written. A file with several hard links is rewritten in place; before
  // that its old contents are copied to a backup beside it (in the user's
  // cache directory where that directory cannot be written) and synced.
  // DosCommitEditSave syncs the new contents, puts them in place, and only
  // then removes the backup; `saved` gets the identity of the file the name
  // now names. DosAbandonEditSave drops a save that failed part-way: a file
  // rewritten in place gets its old contents back from the backup.
  int DosOpenEditSave(std::string_view name, const FileIdentity& loaded, EditSaveMode mode,
                      HFile& file, uint64_t initialSize);
  int DosCommitEditSave(HFile file, FileIdentity& saved);
  int DosAbandonEditSave(HFile file);
  // The identity of the file open as `file`; the link flag from `name`.
  int DosQFileIdentity(HFile file, std::string_view name, FileIdentity& identity);
  // The backup an interrupted in-place save of `name` left behind: where it
  // is (host path as program text); 2 when there is none. Only a regular
  // file of the user's own counts.
  int FindEditBackup(std::string_view name, std::string& where);
  // Reads that backup whole; 8 when it holds more than `maxBytes`.
  int ReadEditBackup(std::string_view name, uint64_t maxBytes, std::string& bytes);
  int DeleteEditBackup(std::string_view name);
  // 0 when `name` leads to a regular file, 2001 when to a directory, FIFO,
  // device or socket (which DosOpen refuses with 5), else the code of the
  // failed lookup.
  int QueryRegularFile(std::string_view name);

  // Deletes a file (a link itself, never its target); 5 for a directory or a
  // read-only file, 32 while the program holds it open.
  int DosDelete(std::string_view name);
  // Renames; never replaces an existing target (80).
  int DosMove(std::string_view oldName, std::string_view newName);
  // Renames over an existing file in one step (a new name is renamed as
  // DosMove does): the old target is gone only when the rename happened.
  // 5 when the existing target is read-only or a directory, 32 while the
  // program holds it open.
  int DosMoveReplace(std::string_view oldName, std::string_view newName);
  int DosMkDir(std::string_view name);
  int DosRmDir(std::string_view name);
  // Makes a new directory that only the user may enter (mode 0700) below
  // the directory `parent`, under a name no file had; `made` gets its path
  // in the program's form.
  int MakePrivateDirectory(std::string_view parent, std::string& made);
  // Level 1 only.
  int DosQFileInfo(HFile file, uint16_t level, FileStatus& status);
  // Sets the date and time words (a zero date and time pair is left
  // unchanged); with a record from DosQFileInfo also the exact times and
  // the permission bits.
  int DosSetFileInfo(HFile file, uint16_t level, const FileStatus& status);
  int DosQFileMode(std::string_view name, uint16_t& attribute);
  // Sets read-only, hidden, system and archive. Where the file system keeps
  // no extended attributes the permission part is applied and the result
  // is 5.
  int DosSetFileMode(std::string_view name, uint16_t attribute);
  // The permission bits and owners of `name`: links followed, except for
  // a name inside a held directory of a walk, where a link reports itself.
  int QueryPermissions(std::string_view name, FilePermissions& perms);
  // Sets the permission bits (07777) of `name`, found as QueryPermissions
  // finds it (a link inside a walk is refused with 5); `before` is what
  // QueryPermissions gave, and when it was read-only the write bits
  // remembered for the read-only attribute are dropped.
  int SetPermissions(std::string_view name, uint32_t mode, const FilePermissions& before);
  // QueryPermissions and SetPermissions in one lookup of the name: `plan`
  // gets the status and answers the bits wanted; nothing is set when they
  // are what the file has. `before` gets the status read.
  int ChangePermissions(std::string_view name,
                        const std::function<uint32_t(const FilePermissions&)>& plan,
                        FilePermissions& before);
  // Gives `name` the owner `uid` and the group `gid` (kKeepId leaves one
  // as it is); a link inside a walk is changed itself.
  int SetOwner(std::string_view name, uint32_t uid, uint32_t gid);
  static constexpr uint32_t kKeepId = 0xFFFFFFFFu;
  // Symbolic links: the target text (program form) and a new link.
  int ReadLink(std::string_view name, std::string& target);
  int MakeLink(std::string_view target, std::string_view name);
  // A second name `name` for the file `existing` (a hard link; a link at
  // `existing` is linked itself): 17 across file systems, 80 when the name
  // is taken.
  int MakeHardLink(std::string_view existing, std::string_view name);
  // The text a new symbolic link `linkName` is to hold to lead to `target`
  // (the entry itself, a link at its end not followed): its absolute host
  // path, or with `relative` the way from the link's directory to it, both
  // worked out from the directories as they really lie (links on the way
  // seen through), so the link leads there from where it is made.
  int SymbolicLinkText(std::string_view target, std::string_view linkName, bool relative,
                       std::string& text);
  // The long-listing facts of `name` (see EntryFacts).
  int QueryEntryFacts(std::string_view name, EntryFacts& facts);
  // The file system a path lies on (the path itself, links not followed).
  int QueryFileSystem(std::string_view path, FileSystemId& id);
  // True when `path`, or the nearest of its parents that exists, is the
  // directory `directory` or lies below it, links followed: by device and
  // inode, so another form of the name or a link on the way is seen
  // through.
  bool LeadsInto(std::string_view path, std::string_view directory);

  // ---- Held directories (DirectoryHandle), the levels of a walk.

  // Holds the existing directory `path`, reached as the path says (links
  // on the way followed): the start of a walk, as the user named it.
  int OpenDirectory(std::string_view path, DirectoryHandle& dir);
  // Holds the directory `name` of `parent`, never through a link:
  // kErrorChanged when a link or anything but a directory is there now, 3
  // when nothing is.
  int EnterDirectory(const DirectoryHandle& parent, std::string_view name, DirectoryHandle& dir);
  // Makes the directory `name` in `parent` and holds it, but only while it
  // is still the directory just made (device and inode): kErrorChanged
  // otherwise (nothing held). 80, with nothing made, when the name is
  // taken.
  int MakeDirectory(const DirectoryHandle& parent, std::string_view name, DirectoryHandle& dir);
  // Lets `dir` go and removes it from its parent, which must be held, only
  // while its name there still names it (kErrorChanged otherwise); the
  // codes of DosRmDir.
  int RemoveDirectory(DirectoryHandle& dir);
  // Gives `to` the access and modification times `from` had when it was
  // opened or entered, before anything in it changed.
  int CopyDirectoryTimes(const DirectoryHandle& from, const DirectoryHandle& to);
  // The usage of the entry `name` of the held `dir` (never through a link
  // at its end), or of `dir` itself when `name` is empty.
  int QueryEntryUsage(const DirectoryHandle& dir, std::string_view name, EntryUsage& usage);

  // ---- Processes and environment.

  // Runs `command` (program text) with /bin/sh -c in the current drive's
  // current directory, the terminal handed to it; exitCode gets its status
  // (128 + signal when it was killed, kExitStopped when Ctrl+Z stopped it:
  // the terminal is back with the program and the command waits). 0 unless
  // it could not be started.
  int RunCommandProcessor(Console& con, std::string_view command, int& exitCode);
  // True while a stopped command waits to be continued.
  bool HasStoppedCommand() const;
  // Continues the command stopped last with the terminal handed to it and
  // waits as RunCommandProcessor does; 1 when none is stopped. Commands
  // still stopped when the System ends get SIGHUP and SIGCONT.
  int ResumeStoppedCommand(Console& con, int& exitCode);
  // Starts the program args[0] (searched in PATH) with the argument vector
  // (program text each, passed exactly), no shell, in the current drive's
  // current directory with the terminal handed over, and waits for it.
  int DosExecPgm(Console& con, const std::vector<std::string>& args, int& exitCode);
  // Starts a separate session from its parts and returns at once: a new
  // terminal window in a graphical session, a new tmux window in tmux,
  // otherwise in the background with its output discarded.
  int StartSession(std::string_view title, std::string_view options, std::string_view command);
  // The host form of a name or path, quoted for the shell (program text):
  // one argument whatever it holds, "./" before a leading "-".
  std::string QuoteForShell(std::string_view path);
  // The host form of a name or path for an argument vector (program text).
  std::string HostArgument(std::string_view path);
  // Lets the shell expand a directory argument as the user typed it
  // (program text: variables, "~user", quotes) in the current drive's
  // current directory, running nothing but printf; `paths` gets each
  // resulting word in DOS form (a relative word stays relative). 87 when the
  // text holds shell operators or the shell refuses it, 3 for an absolute
  // word under no drive.
  int ExpandShellWords(std::string_view text, std::vector<std::string>& paths);
  // True for a regular executable file that is ELF or begins with "#!".
  bool IsProgram(std::string_view name);
  // An environment variable's value (program text); 203 when unset.
  int DosScanEnv(std::string_view name, std::string& value);

  // ---- Program files.

  // The DOS path of the program file, "<home>\PANDEK.EXE".
  const std::string& ProgramPath() const;
  // The program home's host path.
  const std::string& ProgramHomeHost() const;
  // Creates the program home with the default PANDEK.INI and PANDEK.HLP when
  // it does not exist yet or is empty. Returns 0, or the code of the failed
  // step with `failure` naming the path and the reason.
  int FirstRunSetUp(std::string& failure);
  // The PANDEK_DRIVES entries that could not be read and were left out,
  // each with the reason.
  const std::vector<std::string>& DriveMapErrors() const;

  // ---- Faults, for tests of error paths a sandbox cannot produce.

  // Installs `plans` in place of any earlier ones; each fires once. Without
  // a plan (the default) the services run unchecked.
  void SetFaultHook(std::vector<FaultPlan> plans);
  // Removes the plans; the services behave as if none had been installed.
  void ClearFaultHook();
  // How many installed plans have not fired yet (0 without a hook).
  int PendingFaults() const;

  // ---- Host facts.

  // Version word: major × 10 in the high byte, minor in the low byte.
  int DosGetVersion(uint16_t& version);
  // Free memory in bytes.
  int DosMemAvail(uint64_t& bytes);
  // "Linux" and the kernel release, from uname.
  std::string HostSystemName() const;
  std::string HostVersion() const;

 private:
  int Set(int code) { return last_ = code; }
  // The held descriptor of a drive's current directory (0 = current drive).
  int CurrentDirFd(uint16_t drive, int& fd);
  // The planned code when this call is one a plan fails, else 0. Callers
  // test faults_ first, so an unset hook costs one comparison.
  int Fault(FileCall call, std::string_view name);
  // The full DOS form of `name`, or `name` itself when it cannot be formed.
  std::string FullName(std::string_view name);
  int Fault(FileCall call, HFile file);
  int FaultInSearch(HDir dir);
  // Fills `dir` with the hold `id` of `path`.
  void Adopt(DirectoryHandle& dir, uint32_t id, std::string path, uint64_t device);
  friend class DirectoryHandle;
  void Release(uint32_t id);

  std::unique_ptr<DriveMap> drives_;
  std::unique_ptr<FileService> files_;
  std::unique_ptr<DirSearch> search_;
  std::unique_ptr<Processes> processes_;
  std::unique_ptr<FaultHook> faults_;
  std::string programPath_;
  std::string homeHost_;
  std::string startDir_;
  int last_ = 0;
};

}  // namespace pdk
