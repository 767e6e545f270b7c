// The file services: opening with share modes enforced among the program's
// own open files, reading, writing and seeking, deleting, renaming, making
// and removing directories, file status and attributes, links and file
// system identity. Owned by System; names are resolved by the drive map.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_attributes.h"
#include "platform/system.h"

namespace pdk {

class FileService {
 public:
  explicit FileService(DriveMap& drives) : drives_(drives) {}
  ~FileService();
  FileService(const FileService&) = delete;
  FileService& operator=(const FileService&) = delete;

  int Open(std::string_view name, HFile& file, uint16_t& action, uint64_t initialSize,
           uint16_t attribute, uint16_t openFlag, uint16_t openMode);
  int Read(HFile file, void* buffer, size_t length, size_t& bytesRead);
  int Write(HFile file, const void* buffer, size_t length, size_t& bytesWritten);
  int CopyBlock(HFile source, HFile target, size_t length, size_t& bytesCopied, bool& writeFailed);
  int Seek(HFile file, int64_t distance, uint16_t method, uint64_t& newPointer);
  int SetSize(HFile file, uint64_t size);
  int Sync(HFile file);
  int Close(HFile file);
  int OpenReplace(std::string_view name, HFile& file, uint16_t& action, uint64_t initialSize,
                  uint16_t attribute, uint16_t flags);
  int CommitReplace(HFile file, const uint16_t* attribute);
  int MoveReplace(std::string_view oldName, std::string_view newName);
  // The editor's save (System::DosOpenEditSave and its kin), in
  // platform/edit_save.cpp.
  int OpenEditSave(std::string_view name, const FileIdentity& loaded, EditSaveMode mode,
                   HFile& file, uint64_t initialSize);
  int CommitEditSave(HFile file, FileIdentity& saved);
  int AbandonEditSave(HFile file);
  int QueryIdentity(HFile file, std::string_view name, FileIdentity& identity);
  int FindEditBackup(std::string_view name, std::string& where);
  int ReadEditBackup(std::string_view name, uint64_t maxBytes, std::string& bytes);
  int DeleteEditBackup(std::string_view name);
  // 0 for a regular file (links followed), kErrorNotRegularFile for any
  // other kind, or the code of the failed lookup (platform/file_kind.cpp).
  int QueryRegularFile(std::string_view name);
  int Delete(std::string_view name);
  int Move(std::string_view oldName, std::string_view newName);
  int MkDir(std::string_view name);
  int RmDir(std::string_view name);
  int QueryInfo(HFile file, uint16_t level, FileStatus& status);
  int SetInfo(HFile file, uint16_t level, const FileStatus& status);
  int QueryMode(std::string_view name, uint16_t& attribute);
  int SetMode(std::string_view name, uint16_t attribute);
  // The permissions and owners (platform/file_permissions.cpp).
  int QueryPermissions(std::string_view name, FilePermissions& perms);
  int SetPermissions(std::string_view name, uint32_t mode, const FilePermissions& before);
  int SetOwner(std::string_view name, uint32_t uid, uint32_t gid);
  int ChangePermissions(std::string_view name,
                        const std::function<uint32_t(const FilePermissions&)>& plan,
                        FilePermissions& before);
  int ReadLink(std::string_view name, std::string& target);
  int MakeLink(std::string_view target, std::string_view name);
  int MakeHardLink(std::string_view existing, std::string_view name);
  int SymbolicLinkText(std::string_view target, std::string_view linkName, bool relative,
                       std::string& text);
  int QueryEntryFacts(std::string_view name, EntryFacts& facts);
  int QueryFileSystem(std::string_view path, FileSystemId& id);
  bool LeadsInto(std::string_view path, std::string_view directory);
  bool AcceptsLongNames(std::string_view directory);
  // While on, the replacing writes of new names keep the directory of the
  // last one open and put the next new names of that directory (by the same
  // absolute path) there without opening it again. Off lets it go.
  void HoldTargetDirectories(bool on);

  // The held directories of the walks (System's DirectoryHandle). Each
  // gives the hold's number in `id`, its device in `dev`.
  // `name`, a directory reached as its path says, links followed.
  int OpenDirectory(std::string_view name, uint32_t& id, uint64_t& dev);
  // `name` in the held directory `parent`: never through a link (then, or
  // for anything but a directory, kErrorChanged).
  int EnterDirectory(uint32_t parent, std::string_view name, uint32_t& id, uint64_t& dev);
  // Makes the directory `name` in `parent`; `dev` and `ino` get what was
  // made, for EnterMade. 80 when the name is taken.
  int MakeDirectoryIn(uint32_t parent, std::string_view name, uint64_t& dev, uint64_t& ino);
  // Enters as EnterDirectory, but only the directory (madeDev, madeIno).
  int EnterMade(uint32_t parent, std::string_view name, uint64_t madeDev, uint64_t madeIno,
                uint32_t& id);
  // Lets the hold go and removes its directory from its parent (which must
  // be held), only while the name there still names it.
  int RemoveHeld(uint32_t id);
  // The access and modification times `from` had when it was entered
  // given to `to`.
  int CopyDirectoryTimes(uint32_t from, uint32_t to);
  // The size and identity of `name` in the held `dir` (links not
  // followed), or of `dir` itself for an empty name.
  int UsageInHeld(uint32_t dir, std::string_view name, EntryUsage& usage);
  void Release(uint32_t id) { drives_.Release(id); }
  // The DOS path a hold was reached by.
  std::string HeldPath(uint32_t id) const;

 private:
  // Opens `host` in the held directory `parent` as a directory, never
  // through a link, and holds it.
  int HoldChild(const HeldDirectory& parent, std::string_view name, const std::string& host,
                uint32_t& id, uint64_t& dev, uint64_t& ino);
  struct OpenFile {
    int fd = -1;
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint16_t access = 0;  // kOpenAccess*
    uint16_t share = 0;   // kOpenShare*
    std::string name;     // host name of the last component
    // A replacing write: the new contents go to `fd` until the commit.
    bool replacing = false;
    bool inPlace = false;                  // a hard-linked target rewritten where it is
    bool existed = false;                  // the target was there before
    int dirFd = -1;                        // the directory that holds the target
    std::shared_ptr<DirectoryFd> dirHold;  // owns dirFd when set
    std::string tempName;                  // the named temporary file; empty when unnamed
    uint64_t targetDev = 0;                // the old target's identity, held as open too
    uint64_t targetIno = 0;
    // The status taken when the file was opened, until anything else is
    // done with the handle: a status query right after the open needs no
    // second one.
    bool openedFresh = false;
    struct stat opened {};
    // Set while only this program can reach the file (an unnamed new one):
    // its mode and stored attributes need no asking.
    bool known = false;
    KnownMode knownMode;
    // Cleared once the host would not copy from this file in the kernel.
    bool kernelCopy = true;
    // Fewer blocks than bytes when opened: CopyBlock looks for holes.
    bool sparse = false;
  };

  // The code for a failed call on a resolved name.
  int StatError(const ResolvedPath& r, int err);
  // The rename of DosMove on names already resolved.
  int MoveResolved(const ResolvedPath& from, const ResolvedPath& to);
  // Drops a replacing write that is not committed: its temporary file goes.
  void Abandon(OpenFile& f);
  HFile Register(const OpenFile& f);

  // 32 when an open file of the same (dev, ino) conflicts with the access
  // and sharing asked for.
  int CheckSharing(uint64_t dev, uint64_t ino, uint16_t access, uint16_t share) const;
  bool IsOpen(uint64_t dev, uint64_t ino) const;
  // Both leave the new descriptor's status in `st`.
  int OpenExisting(const ResolvedPath& r, int& fd, struct stat& st, uint16_t access, uint16_t share,
                   bool replace, uint64_t initialSize);
  int Create(const ResolvedPath& r, int& fd, struct stat& st, uint64_t initialSize,
             uint16_t attribute);
  OpenFile* Find(HFile file);
  // Makes the unnamed (or temporary) file of a replacing write of a new name
  // in f.dirFd; on failure f is abandoned.
  int CreateReplacing(OpenFile& f, bool fat, uint64_t initialSize, uint16_t attribute);
  // The directory of `r` for a new file, split off as OpenParent does, and
  // held as HoldTargetDirectories says. -1 with errno on failure.
  int ParentFor(const ResolvedPath& r, std::string& last, std::shared_ptr<DirectoryFd>& hold);
  // CopyBlock from a file with holes: they stay holes on the target.
  int CopySparse(HFile source, HFile target, OpenFile& from, OpenFile& to, size_t length,
                 size_t& bytesCopied, bool& writeFailed);
  // Whether fd lies on tmpfs, asked once per device.
  bool OnTmpfs(int fd, uint64_t dev);

  // The backup an in-place save made, by the save's handle.
  struct EditBackup {
    int dirFd = -1;
    std::string name;
  };
  // Copies the old contents of the file open as `fd` (the handle `file`
  // of an in-place save) to a synced backup, or keeps one that is there.
  int MakeEditBackup(HFile file, int fd, bool keepExisting);
  // The leftover backup of the file `name`: `found`, its directory (opened
  // into `backup.dirFd` when found, for the caller to close), its name there
  // and its host path. 0 or the code of the file's lookup.
  int LocateEditBackup(std::string_view name, EditBackup& backup, std::string& hostPath,
                       bool& found);

  DriveMap& drives_;
  std::map<HFile, OpenFile> open_;
  std::map<HFile, EditBackup> editBackups_;
  HFile next_ = 5;
  std::unordered_map<uint64_t, bool> tmpfs_;
  // User and group names by number, as the databases gave them.
  std::unordered_map<uint32_t, std::string> userNames_;
  std::unordered_map<uint32_t, std::string> groupNames_;
  bool holding_ = false;
  std::string heldPath_;  // host path of the held directory
  std::shared_ptr<DirectoryFd> held_;
  std::vector<char> transfer_;  // CopyBlock's buffer where the kernel does not copy
};

}  // namespace pdk
