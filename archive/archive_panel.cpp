#include "archive/archive_panel.h"

#include <vector>

#include "archive/archive_commands.h"
#include "archive/archive_list.h"
#include "archive/archive_rewrite.h"
#include "archive/archive_tree.h"
#include "core/command_line.h"
#include "core/command_run.h"
#include "core/directory_scan.h"
#include "core/edit_field.h"
#include "core/external_tool.h"
#include "core/file_helpers.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "core/windows.h"
#include "fileops/copy_dialog.h"
#include "fileops/file_prompts.h"
#include "lib/ascii_case.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/lib_archive.h"
#include "platform/system.h"
#include "viewedit/viewer.h"

namespace pdk {

namespace {

// Travels in the same int as the archiver's exit codes. ArchiveDeleteKey reads the archive again
// on any other value.
constexpr int kNotRun = kNothingDone;

// `end` must be given in capitals, since only `text` is converted. The length test comes first
// because the subtraction would wrap around for a shorter text.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && AsciiUpper(text.substr(text.size() - end.size())) == end;
}

// The host form of a DOS path as program text, for a command.
std::string HostText(Shell& sh, std::string_view dos) {
  std::string full;
  // Either failure gives an empty string, which callers must test: RunBuilt stops on an empty
  // archive name and ExtractMembers on an empty target.
  if (sh.sys.FullPath(dos, full) != kNoError) return {};
  std::string host;
  if (sh.sys.DosPathToHost(full, host) != kNoError) return {};
  return HostTextToProgram(host);
}

// A stored member path in the program's form, "\" between its parts.
std::string ProgramPath(std::string_view stored) {
  std::string out;
  size_t start = 0;
  while (start <= stored.size()) {
    size_t slash = stored.find('/', start);
    if (slash == std::string_view::npos) slash = stored.size();
    const std::string_view part = stored.substr(start, slash - start);
    // The archivers drop "." and ".." parts, so no name leads out of the
    // directory it was extracted into.
    if (!part.empty() && part != "." && part != "..") {
      out = JoinPath(out, HostNameToProgram(part));
    }
    start = slash + 1;
  }
  return out;
}

// The last part of a stored member path, which archivers made on DOS
// separate with "\" too.
std::string MemberLastPart(std::string_view stored) {
  const size_t slash = stored.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? stored : stored.substr(slash + 1));
}

// The stored names of the panel's members under the cursor or selected;
// false (with a message) when a shown name stands for more than one member.
bool MemberNames(Shell& sh, const PanelState& p, std::vector<std::string>& selected,
                 std::string& cursor) {
  // Goes through all pairs instead of stopping at the first match, because shown names need not be
  // unique: the ARJ reader shows both docs/A.TXT and src/a.txt as a.txt. Acting on either one
  // could extract or delete the wrong member. A name that is not found gives false without a
  // message.
  auto storedOf = [&](const std::string& shown, std::string& out) {
    int found = 0;
    for (const auto& [name, stored] : p.archive.storedNames) {
      if (name == shown) {
        out = stored;
        ++found;
      }
    }
    if (found > 1) {
      ShowMessage(sh, "More than one member of the archive is shown as " + shown);
      return false;
    }
    return found == 1;
  };
  selected.clear();
  for (const FileEntry& e : p.entries) {
    if (!(e.selected & 1) || e.fileName == "..") continue;
    std::string stored;
    if (!storedOf(e.fileName, stored)) return false;
    selected.push_back(stored);
  }
  cursor.clear();
  if (p.cursor >= 1 && p.cursor <= p.entryCount()) {
    const std::string shown = EntryFileName(p, p.cursor);
    // With members selected, a cursor name that cannot be resolved does not stop the operation,
    // since the selection is what counts. On ".." the cursor name stays empty.
    if (shown != ".." && !storedOf(shown, cursor) && selected.empty()) return false;
  }
  return !selected.empty() || !cursor.empty();
}

// Selects the drive of `dir` and makes it current; false when it cannot be.
bool EnterDirectory(Shell& sh, const std::string& dir) {
  if (!DrivePart(dir).empty()) {
    if (sh.sys.DosSelectDisk(static_cast<uint16_t>(DriveNumber(dir[0]))) != kNoError) return false;
  }
  return sh.sys.DosChDir(dir) == kNoError;
}

// A private directory below TempPath for the files a command needs (the
// list file, a member extracted for viewing); gone with its contents when
// the object goes, and nothing else is touched.
class PrivateDir {
 public:
  explicit PrivateDir(Shell& sh) : sh_(sh) {
    const std::string parent(WithoutClosingSeparator(sh.st.TempPath));
    error_ = sh.sys.MakePrivateDirectory(parent, path_);
    if (error_ != kNoError) path_.clear();
  }
  ~PrivateDir() {
    if (path_.empty()) return;
    if (EnterDirectory(sh_, ParentPath(path_))) {
      OpSession session(ScreenHooksWithoutCancel(sh_, CopyMode::kDelete));
      DeleteDirectoryTree({sh_.sys, sh_.clock}, session, LastPart(path_));
    }
    EnterActiveDirectory(sh_);
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  const std::string& Path() const { return path_; }
  // Says why the directory could not be made; false when it was.
  bool Failed() const {
    if (!path_.empty()) return false;
    ShowMessage(sh_, "Can't make a private directory in " + sh_.st.TempPath + ": " +
                         ErrorTextWithCode(error_));
    return true;
  }
  std::string File(std::string_view name) const { return JoinPath(path_, name); }

 private:
  Shell& sh_;
  std::string path_;
  int error_ = kNoError;
};

// Writes the list file; 0 or the code of the failure.
int WriteListFile(Shell& sh, const std::string& name, std::string_view text) {
  HFile file = 0;
  uint16_t action = 0;
  if (const int rc = sh.sys.DosOpen(name, file, action, 0, 0, kFileCreate,
                                    kOpenAccessWriteOnly | kOpenShareDenyReadWrite);
      rc != kNoError) {
    return rc;
  }
  // Each line in host bytes; the line ends stay line ends.
  std::string bytes;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    bytes += ProgramTextToHost(text.substr(start, end - start));
    bytes += '\n';
    start = end + 1;
  }
  size_t written = 0;
  int rc = sh.sys.DosWrite(file, bytes.data(), bytes.size(), written);
  sh.sys.DosClose(file);
  if (rc == kNoError && written != bytes.size()) rc = kErrorDiskFull;
  return rc;
}

// The archive file's dates, kept over a delete or a comment's removal.
struct TimeStamps {
  bool valid = false;
  FileStatus status;
};

TimeStamps SaveTimeStamps(Shell& sh, const std::string& archive) {
  TimeStamps t;
  HFile file = 0;
  uint16_t action = 0;
  if (sh.sys.DosOpen(archive, file, action, 0, 0, kFileOpen,
                     kOpenAccessReadOnly | kOpenShareDenyNone) != kNoError) {
    return t;
  }
  t.valid = sh.sys.DosQFileInfo(file, 1, t.status) == kNoError;
  sh.sys.DosClose(file);
  return t;
}

void RestoreTimeStamps(Shell& sh, const std::string& archive, const TimeStamps& t) {
  // Not valid means that the archive could not be opened or queried before the command, so there
  // are no dates to put back. The archive may also be gone by now, and then the open below fails
  // quietly.
  if (!t.valid) return;
  HFile file = 0;
  uint16_t action = 0;
  if (sh.sys.DosOpen(archive, file, action, 0, 0, kFileOpen,
                     kOpenAccessWriteOnly | kOpenShareDenyNone) != kNoError) {
    return;
  }
  sh.sys.DosSetFileInfo(file, 1, t.status);
  sh.sys.DosClose(file);
}

// "status 2", with the signal that ended the archiver where the status
// says so.
std::string StatusText(int status) {
  std::string text = "status " + std::to_string(status);
  if (status > 128 && status < 128 + 65) {
    text += " (ended by signal " + std::to_string(status - 128) + ")";
  }
  return text;
}

// An archiver that failed: what it wrote stays on the user screen, with its
// status below, until a key.
void ShowArchiverFailure(Shell& sh, int status) {
  sh.con.ShowUserScreen(true);
  sh.con.WriteUserScreen("\nThe archiver ended with " + StatusText(status) + ": press any key");
  WaitKeyOrClick(sh, 0);
  sh.con.ShowUserScreen(false);
}

// Runs one built command: the list file written first into a private
// directory, the command run in `workDir` (the current directory when
// empty; `target` for a tool that extracts where it runs) and the
// directory of the active panel made current again. Returns 0, kNotRun
// (with a message) when nothing ran, or the archiver's nonzero status
// (shown); `built` gets the command.
int RunBuilt(Shell& sh, ArchiveCommandInput& in, const std::string& workDir,
             const std::string& target = {}, ArchiveCommand* built = nullptr) {
  PrivateDir scratch(sh);
  if (scratch.Failed()) return kNotRun;
  if (in.archive.empty()) return kNotRun;
  const std::string listName = scratch.File("names.lst");
  in.list = HostText(sh, listName);
  const ArchiveCommand cmd = BuildArchiveCommand(in);
  if (built != nullptr) *built = cmd;
  if (!cmd.refusal.empty()) {
    ShowMessage(sh, cmd.refusal);
    return kNotRun;
  }
  if (cmd.text.empty()) return kNotRun;
  if (cmd.usesList) {
    if (const int rc = WriteListFile(sh, listName, cmd.listText); rc != kNoError) {
      ShowMessage(
          sh, "Can't write the list of names in " + scratch.Path() + ": " + ErrorTextWithCode(rc));
      return kNotRun;
    }
  }
  const std::string dir = cmd.runInTarget ? target : workDir;
  if (!dir.empty() && !EnterDirectory(sh, dir)) {
    const int why = sh.sys.LastResult();
    sh.con.DosBeep(800, 250);
    EnterActiveDirectory(sh);
    ShowMessage(sh, "Can't change to " + dir + ": " + ErrorTextWithCode(why));
    return kNotRun;
  }
  int exitCode = 0;
  const int rc = RunArchiverCommand(sh, cmd.text, exitCode);
  EnterActiveDirectory(sh);
  RestoreKeyboardMode(sh);
  // A command that could not be started has had its message.
  if (rc != kNoError) return kNotRun;
  if (exitCode != 0) ShowArchiverFailure(sh, exitCode);
  return exitCode;
}

ArchiveCommandInput InputFor(Shell& sh, const PanelState& p, ArchiveOp op) {
  ArchiveCommandInput in;
  in.archiver = p.archive.archiver;
  in.op = op;
  in.commands = &sh.st.Archivers;
  in.unzipVariant = p.archive.unzipVariant;
  in.zipVariant = p.archive.zipVariant;
  in.archive = HostText(sh, p.path);
  in.memberCount = p.archive.memberCount;
  return in;
}

std::vector<std::string> AsText(const std::vector<std::string>& stored) {
  std::vector<std::string> out;
  out.reserve(stored.size());
  for (const std::string& s : stored) out.push_back(HostTextToProgram(s));
  return out;
}

// The members of `archiveName` read by the reader of `kind`, as ReadArchive
// reads them; `kind` becomes the kind whose layout was read.
ArchiveListing ListByKind(Shell& sh, std::string& archiveName, int& kind) {
  switch (kind) {
    case kArchiveArj:
      return ListArjArchive(sh, archiveName);
    case kArchiveSqz:
      return ListSqzArchive(sh, archiveName);
    default:
      return ListArchive(sh, archiveName, kind);
  }
}

// The names joined for a message.
std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The name a single compressed file's one member gets: the file's own less
// its compression ending.
std::string SingleMemberName(std::string_view archiveName) {
  const std::string host = ProgramTextToHost(LastPart(archiveName));
  static constexpr std::string_view kEndings[] = {".gz",   ".bz2", ".xz", ".zst", ".lz4",
                                                  ".lzma", ".Z",   ".lz", ".lzo"};
  for (std::string_view end : kEndings) {
    if (host.size() > end.size() && host.ends_with(end)) {
      return host.substr(0, host.size() - end.size());
    }
  }
  return host + ".out";
}

// ZIP archives go to libarchive when no ZIP archiver is configured.
bool ZipByLibrary(const AppState& st) {
  return TrimBoth(st.Archivers.zip).empty() && TrimBoth(st.Archivers.unzip).empty();
}

// Reads `archiveName` through libarchive, with the progress window on a
// long read; Esc stops it. Null (with a message where there is something
// to say) when it gives no archive.
std::shared_ptr<const ArchiveTree> ReadLibraryArchive(Shell& sh, const std::string& archiveName,
                                                      bool& stopped) {
  stopped = false;
  OpSession session(ReadProgressHooks(sh, "Archive", "Reading the archive"));
  const int64_t started = sh.clock.MonotonicMs();
  int64_t polled = started;
  LibArchiveListing read;
  const int rc = ListLibArchive(
      sh.sys, archiveName, SingleMemberName(archiveName), read, [&](uint64_t done, uint64_t total) {
        // Short reads show nothing; a long one looks at the keyboard ten
        // times a second.
        const int64_t now = sh.clock.MonotonicMs();
        if (now - started < 300 || now - polled < 100) return false;
        polled = now;
        session.Progress({.source = archiveName, .bytesDone = done, .bytesTotal = total});
        return session.Cancelled();
      });
  session.Progress({.ended = true});
  if (rc == kLibArchiveStopped) {
    stopped = true;
    return nullptr;
  }
  if (rc == kLibArchiveNotAnArchive) return nullptr;
  if (rc == kLibArchiveDamaged) {
    ShowMessage(sh, "The archive " + archiveName + " is damaged after " +
                        std::to_string(read.entries.size()) +
                        " members: " + HostTextToProgram(read.error));
  } else if (rc != kNoError) {
    ShowMessage(sh, "Can't read " + archiveName + ": " + ErrorTextWithCode(rc));
    return nullptr;
  }
  return BuildArchiveTree(std::move(read));
}

// Shows the directory `key` of the panel's tree; `depth` is its number of
// parts.
void ShowTreeDirectory(Shell& sh, PanelState& p, const std::string& key) {
  ArchiveState& a = p.archive;
  int64_t total = 0;
  p.entries =
      TreeDirectoryEntries(*a.tree, key, p.sortMode, sh.st.SortDescending, a.storedNames, total);
  a.inside = key;
  p.totalBytes = total;
  p.selectedCount = 0;
  p.selectedBytes = 0;
}

int ReadLibraryPanel(Shell& sh, std::string& archiveName, int& kind) {
  PanelState& p = sh.st.Active();
  bool stopped = false;
  std::shared_ptr<const ArchiveTree> tree = ReadLibraryArchive(sh, archiveName, stopped);
  if (!tree) {
    archiveName.clear();
    // Stopped by the user: no panel, and no "not an archive" either.
    return stopped ? kCancelAll : kNotRun;
  }
  kind = kArchiveLibrary;
  const bool reread = p.mode == PanelMode::kArchive && p.archive.tree != nullptr;
  const std::string inside = reread ? p.archive.inside : std::string();
  ArchiveState state;
  state.archiver = kArchiveNone;
  state.memberCount = static_cast<int>(tree->listing.members.size());
  state.tree = std::move(tree);
  state.depth = reread ? p.archive.depth : 0;
  p.archive = std::move(state);
  ShowTreeDirectory(sh, p, inside);
  return kDone;
}

// The archive panel's path of the directory `key` inside its archive.
std::string TreePanelPath(const PanelState& p, const std::string& dir, const std::string& key) {
  std::string path = JoinPath(dir, p.archiveName);
  size_t start = 0;
  while (!key.empty() && start <= key.size()) {
    size_t slash = key.find('/', start);
    if (slash == std::string::npos) slash = key.size();
    path = JoinPath(path, HostNameToProgram(key.substr(start, slash - start)));
    start = slash + 1;
  }
  return path;
}

// The member under the cursor, for F3.
int TreeViewMember(Shell& sh, int operation) {
  AppState& st = sh.st;
  const PanelState& p = st.Active();
  std::vector<std::string> selected;
  std::string key;
  if (!MemberNames(sh, p, selected, key) || key.empty()) return kNotRun;
  const ArchiveTree& t = *p.archive.tree;
  const auto found = t.byKey.find(key);
  if (found == t.byKey.end()) return kNotRun;
  const TreeMember& m = t.tree[static_cast<size_t>(found->second)];
  if (m.source < 0 || t.read.entries[static_cast<size_t>(m.source)].type != LibMemberType::kFile) {
    return kNotRun;
  }
  PrivateDir place(sh);
  if (place.Failed()) return kNotRun;
  OpSession session(ScreenHooks(sh, CopyMode::kCopy));
  LibExtractHooks hooks;
  hooks.cancelled = [&] { return session.Cancelled(); };
  std::string failure;
  hooks.failed = [&](const LibExtractReport& r) {
    failure = ErrorTextWithCode(r.code);
    return false;
  };
  const int rc = ExtractLibArchive(
      sh.sys, p.archiveName, place.Path(),
      {{.index = static_cast<size_t>(m.source), .parts = {std::string(t.Part(found->second))}}},
      hooks);
  const std::string file = place.File(HostNameToProgram(t.Part(found->second)));
  if (rc != kNoError || !FileExists(sh, file)) {
    if (rc != kLibArchiveStopped) {
      ShowMessage(sh, "Can't extract " + HostTextToProgram(key) + ": " +
                          (failure.empty() ? ErrorTextWithCode(rc) : failure));
    }
    return kNotRun;
  }
  if (operation == st.ViewKeyInternal) {
    ViewFile(sh, file);
  } else {
    RunExternalTool(sh, st.ViewerCommand, file);
  }
  RestoreKeyboardMode(sh);
  return kDone;
}

// Why a member was not written, for the message at the end.
std::string RefusalText(int code) {
  switch (code) {
    case kLibRefusedSpecial:
      return "a device, FIFO or socket is never made";
    case kLibRefusedHardLink:
      return "a hard link to no member extracted with it";
    case kLibRefusedThroughLink:
      return "its path leads through a symbolic link";
    case kLibRefusedExists:
      return "something else stands at its name";
    case kLibArchiveDamaged:
      return "the archive is damaged there";
    default:
      return ErrorTextWithCode(code);
  }
}

// F5 out of a libarchive panel: the chosen members, directories with all
// below them, written below `target` by their paths from the panel's
// directory.
// The full path of the archive a panel shows: its name, from the directory
// that holds the archive when the name is not full already.
std::string ArchivePathOf(const PanelState& p) {
  const bool full = p.archiveName.size() > 1 && p.archiveName[1] == ':';
  return full ? p.archiveName : JoinPath(QuitDirectory(p), p.archiveName);
}

int TreeDeleteMembers(Shell& sh, bool ask, const std::vector<std::string>* only);

int TreeExtractMembers(Shell& sh, bool move, const std::string& target) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  std::vector<std::string> selected;
  std::string cursor;
  if (!MemberNames(sh, p, selected, cursor)) return kNotRun;
  const ArchiveTree& t = *p.archive.tree;
  const std::string dir = target.empty() ? QuitDirectory(p) : target;
  const std::vector<std::string> wanted =
      selected.empty() ? std::vector<std::string>{cursor} : selected;
  std::vector<int> members;
  for (const std::string& key : wanted) MembersBelow(t, key, members);
  const size_t skipParts =
      p.archive.inside.empty()
          ? 0
          : static_cast<size_t>(std::count(p.archive.inside.begin(), p.archive.inside.end(), '/')) +
                1;

  OpSession session(ScreenHooks(sh, move ? CopyMode::kMove : CopyMode::kCopy));
  std::vector<LibExtractItem> planned;
  std::vector<std::string> refused;
  PlanTreeExtraction(t, members, skipParts, planned, refused);
  std::vector<LibExtractItem> items;
  std::vector<std::string> shownTarget;
  uint64_t total = 0;
  // Whether a name at the target's top exists: below one that does not,
  // nothing can be in the way.
  std::unordered_map<std::string, bool> topExists;
  bool partial = false;  // a member was skipped, refused or failed
  for (LibExtractItem& item : planned) {
    const LibArchiveEntry& e = t.read.entries[item.index];
    std::string shown = dir;
    for (const std::string& part : item.parts) shown = JoinPath(shown, HostNameToProgram(part));
    if (e.type != LibMemberType::kDirectory) {
      auto top = topExists.find(item.parts.front());
      if (top == topExists.end()) {
        top = topExists
                  .emplace(item.parts.front(),
                           FileExists(sh, JoinPath(dir, HostNameToProgram(item.parts.front()))))
                  .first;
      }
      if (top->second && FileExists(sh, shown)) {
        const int answer = session.ConfirmOverwrite(shown);
        if (answer == kOverwriteCancel) return kNotRun;
        if (answer == kOverwriteSkip) {
          partial = true;
          continue;
        }
        item.replace = true;
      }
      total += static_cast<uint64_t>(e.size);
    }
    items.push_back(std::move(item));
    shownTarget.push_back(shown);
  }

  LibExtractHooks hooks;
  std::string under;
  hooks.progress = [&](uint64_t written) {
    session.Progress({.source = under, .target = dir, .bytesDone = written, .bytesTotal = total});
  };
  hooks.cancelled = [&] { return session.Cancelled(); };
  bool cancelled = false;
  hooks.failed = [&](const LibExtractReport& r) {
    partial = true;
    if (r.code >= kLibRefusedSpecial && r.code <= kLibRefusedExists) {
      refused.push_back(shownTarget[r.item] + " (" + RefusalText(r.code) + ")");
      return true;
    }
    OpError error{.action = OpAction::kCopy, .code = r.code, .path = shownTarget[r.item]};
    error.canRetry = false;
    const std::optional<int> answer = session.Failed(error);
    cancelled = answer && *answer == kCancelAll;
    return !cancelled;
  };
  int rc = kNoError;
  if (!items.empty()) rc = ExtractLibArchive(sh.sys, p.archiveName, dir, items, hooks);
  session.Progress({.ended = true});
  if (rc == kLibArchiveDamaged) refused.push_back(p.archiveName + " (" + RefusalText(rc) + ")");
  if (rc != kNoError && rc != kLibArchiveStopped && rc != kLibArchiveDamaged) {
    ShowMessage(sh, "Can't extract to " + dir + ": " + ErrorTextWithCode(rc));
    return kNotRun;
  }
  if (!refused.empty()) ShowMessage(sh, "Not extracted: " + NameList(refused));
  // A move takes the members out of the archive only once every one of
  // them is in the target.
  if (move && rc == kNoError && !cancelled) {
    if (refused.empty() && !partial) {
      TreeDeleteMembers(sh, false, &wanted);
    } else {
      ShowMessage(sh, "Nothing was deleted from the archive: not every member was extracted");
    }
  }
  if (rc == kNoError && refused.empty()) {
    for (FileEntry& e : p.entries) e.selected = 0;
    p.selectedCount = 0;
    p.selectedBytes = 0;
  }
  return rc == kNoError ? kDone : kNotRun;
}

int ReadArchive(Shell& sh, std::string& archiveName, int& kind) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  ArchiveState state;
  state.unzipVariant = ProgramIs(st.Archivers.unzip, "unzip");
  state.zipVariant = ProgramIs(st.Archivers.zip, "zip");
  // A file opened whatever its name is known by its first bytes; its name
  // alone would give no layout to read.
  if (!KindFromArchiveName(archiveName, kind) && kind == kArchiveUndecided) {
    if (const int found = DetectArchiveKind(sh, archiveName); found > 0) kind = found;
  }
  const bool named = kind >= kArchiveZip && kind <= kArchivePak;
  if (kind == kArchiveLibrary || (kind == kArchiveZip && ZipByLibrary(st))) {
    return ReadLibraryPanel(sh, archiveName, kind);
  }
  const std::string asked = archiveName;
  ArchiveListing listing = ListByKind(sh, archiveName, kind);
  // A file of none of the seven kinds may still be an archive of another.
  if (archiveName.empty() && !named) {
    archiveName = asked;
    return ReadLibraryPanel(sh, archiveName, kind);
  }
  if (!named) state.selfExtracting = EndsWithNoCase(archiveName, "EXE");
  if (archiveName.empty()) return kNotRun;
  state.archiver = kind >= kArchiveZip && kind <= kArchiveSqz ? kind : kArchiveNone;
  state.memberCount = static_cast<int>(listing.members.size());
  for (const ArchiveMember& m : listing.members) state.storedNames.emplace_back(m.name, m.stored);
  p.entries = ArchivePanelEntries(listing, p.sortMode, st.SortDescending);
  p.totalBytes = listing.totalBytes;
  p.selectedCount = 0;
  p.selectedBytes = 0;
  p.archive = std::move(state);
  return kDone;
}

int ViewMember(Shell& sh, int operation) {
  AppState& st = sh.st;
  const PanelState& p = st.Active();
  std::vector<std::string> selected;
  std::string stored;
  if (p.archive.tree) return TreeViewMember(sh, operation);
  if (!MemberNames(sh, p, selected, stored) || stored.empty()) return kNotRun;
  if (p.archive.archiver == kArchiveNone) return kNotRun;
  // The member goes into a directory of its own, so no file that was there
  // before is overwritten or removed.
  PrivateDir place(sh);
  if (place.Failed()) return kNotRun;
  ArchiveCommandInput in = InputFor(sh, p, ArchiveOp::kView);
  in.cursor = HostTextToProgram(stored);
  const bool keepsPath = p.archive.archiver == kArchiveZip && !p.archive.unzipVariant;
  const int rc = RunBuilt(sh, in, place.Path());
  const std::string file =
      place.File(keepsPath ? ProgramPath(stored) : ProgramPath(MemberLastPart(stored)));
  if (rc == kNotRun) return rc;
  if (!FileExists(sh, file)) {
    ShowMessage(sh, "The archiver did not extract " + HostTextToProgram(stored));
    return kNotRun;
  }
  if (operation == st.ViewKeyInternal) {
    ViewFile(sh, file);
  } else {
    RunExternalTool(sh, st.ViewerCommand, file);
  }
  RestoreKeyboardMode(sh);
  return rc;
}

// The name a member extracted gets below the target: its path as the
// archive holds it, for the archivers that store one.
std::string ExtractedName(const PanelState& p, const std::string& member) {
  const int a = p.archive.archiver;
  const bool keepsPath = a != kArchiveZoo && a != kArchiveSqz;
  return ProgramPath(keepsPath ? member : MemberLastPart(member));
}

const ArchiveMember* FindMember(const ArchiveListing& listing, const std::string& stored) {
  for (const ArchiveMember& m : listing.members) {
    if (m.stored == stored) return &m;
  }
  return nullptr;
}

// One member on its way out of the archive.
struct Outgoing {
  std::string stored;                     // its name in the archive
  std::string target;                     // the file it becomes
  const ArchiveMember* member = nullptr;  // what the archive says of it
};

// Why the file `e.target` is not the member `e.member` (its size, its
// check value, or where the archive keeps none, its date); empty when it
// is.
std::string NotTheMember(Shell& sh, const Outgoing& e) {
  if (e.member == nullptr) return "not in the archive's list";
  if ((e.member->attributes & kFileDirectory) != 0) {
    uint16_t attributes = 0;
    const bool dir =
        sh.sys.DosQFileMode(e.target, attributes) == kNoError && (attributes & kFileDirectory) != 0;
    return dir ? std::string() : "not extracted";
  }
  HFile file = 0;
  uint16_t action = 0;
  if (const int rc = sh.sys.DosOpen(e.target, file, action, 0, 0, kFileOpen,
                                    kOpenAccessReadOnly | kOpenShareDenyNone);
      rc != kNoError) {
    return rc == kErrorFileNotFound || rc == kErrorPathNotFound ? "not extracted" : ErrorText(rc);
  }
  FileStatus status;
  std::string why;
  if (const int rc = sh.sys.DosQFileInfo(file, 1, status); rc != kNoError) {
    why = ErrorText(rc);
  } else if (status.cbFile != static_cast<uint64_t>(e.member->size)) {
    why = "its size differs";
  } else if (e.member->crcBits == 0) {
    if (status.fdateLastWrite.packed != e.member->date ||
        status.ftimeLastWrite.packed != e.member->time) {
      why = "its date differs";
    }
  } else {
    uint32_t crc32 = 0;
    uint16_t crc16 = 0;
    std::vector<uint8_t> block(size_t{1} << 16);
    for (;;) {
      size_t got = 0;
      if (const int rc = sh.sys.DosRead(file, block.data(), block.size(), got); rc != kNoError) {
        why = ErrorText(rc);
        break;
      }
      if (got == 0) break;
      const std::span<const uint8_t> part(block.data(), got);
      if (e.member->crcBits == 32) {
        crc32 = UpdateCrc32(crc32, part);
      } else {
        crc16 = UpdateCrc16(crc16, part);
      }
    }
    const uint32_t crc = e.member->crcBits == 32 ? crc32 : crc16;
    if (why.empty() && crc != e.member->crc) why = "its contents differ";
  }
  sh.sys.DosClose(file);
  return why;
}

int DeleteMembers(Shell& sh, bool ask, const std::vector<std::string>* only = nullptr);

int ExtractMembers(Shell& sh, bool move, const std::string& target) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.archive.tree) return TreeExtractMembers(sh, move, target);
  std::vector<std::string> selected;
  std::string cursor;
  if (!MemberNames(sh, p, selected, cursor)) return kNotRun;
  if (p.archive.archiver == kArchiveNone) return kNotRun;
  ArchiveCommandInput in = InputFor(sh, p, move ? ArchiveOp::kMoveOut : ArchiveOp::kCopyOut);
  if (!target.empty()) {
    in.target = HostText(sh, target);
    if (in.target.empty()) {
      ShowMessage(sh, "Can't extract to " + target + ": it lies on no drive");
      return kNotRun;
    }
  }
  const std::string dir = target.empty() ? QuitDirectory(p) : target;
  std::string name = p.archiveName;
  int kind = p.archive.archiver;
  const ArchiveListing listing = ListByKind(sh, name, kind);

  // The program asks about every target that exists before the archiver
  // runs; the archiver replaces only those the user said Yes to.
  const std::vector<std::string> wanted =
      selected.empty() ? std::vector<std::string>{cursor} : selected;
  std::vector<Outgoing> going;
  bool all = false;
  for (const std::string& stored : wanted) {
    Outgoing e{stored, JoinPath(dir, ExtractedName(p, stored)), FindMember(listing, stored)};
    const bool directory = e.member != nullptr && (e.member->attributes & kFileDirectory) != 0;
    const bool exists = !directory && FileExists(sh, e.target);
    if (exists && !all) {
      const int answer = OverwritePrompt(sh, e.target);
      if (answer == kOverwriteCancel) return kNotRun;
      if (answer == kOverwriteSkip) continue;
      all = answer == kOverwriteAll;
    }
    in.overwrite = in.overwrite || exists;
    going.push_back(std::move(e));
  }
  if (going.empty()) return kNotRun;
  if (going.size() == wanted.size()) {
    in.selected = AsText(selected);
    in.cursor = HostTextToProgram(cursor);
  } else {
    for (const Outgoing& e : going) in.selected.push_back(HostTextToProgram(e.stored));
  }
  const int rc = RunBuilt(sh, in, {}, target);
  if (rc == kNotRun) return rc;

  std::vector<std::string> wrong;
  for (const Outgoing& e : going) {
    const std::string why = NotTheMember(sh, e);
    if (!why.empty()) wrong.push_back(e.target + " " + why);
  }
  if (!move) {
    if (rc == kDone && !wrong.empty()) ShowMessage(sh, "Not extracted: " + NameList(wrong));
    // As a copy of files does, the members copied are no longer selected.
    if (rc == kDone && wrong.empty()) {
      for (FileEntry& e : p.entries) e.selected = 0;
      p.selectedCount = 0;
      p.selectedBytes = 0;
    }
    return rc;
  }

  // The members leave the archive only once each one is in the target as
  // the archive holds it.
  if (rc != kDone || !wrong.empty()) {
    std::string why = rc != kDone ? "the archiver ended with " + StatusText(rc) : std::string();
    if (!wrong.empty()) why += (why.empty() ? "" : "; ") + NameList(wrong);
    ShowMessage(sh, "Nothing was deleted from the archive: " + why);
    return kNotRun;
  }
  std::vector<std::string> moved;
  for (const Outgoing& e : going) moved.push_back(e.stored);
  return DeleteMembers(sh, false, &moved);
}

// The delete question, naming the members: one by its name, several by
// their names where they fit, else by their number; the window centres
// the line as it draws it.
bool AskDeleteMembers(Shell& sh, const PanelState& p) {
  constexpr int kWidth = 58;  // cells between the frame edges, with the "?"
  std::string shown;
  if (p.selectedCount > 0) {
    std::vector<std::string> names;
    for (const FileEntry& e : p.entries) {
      if ((e.selected & 1) && e.fileName != "..") names.push_back(e.fileName);
    }
    shown = NameList(names);
    if (DisplayCells(shown, DisplayModeOf(sh.con)) > kWidth) {
      shown = " " + std::to_string(names.size()) + " selected files";
    }
  } else {
    shown = FitName(EntryFileName(p, p.cursor), kWidth, DisplayModeOf(sh.con));
  }
  shown += "?";
  return AskYesNo(sh,
                  {.slot = 3,
                   .top = 10,
                   .left = 10,
                   .bottom = 14,
                   .right = 70,
                   .fg = 15,
                   .bg = 4,
                   .title = "Delete"},
                  {{.row = 11, .col = 30, .text = "Do you want to delete"},
                   {.row = 12, .col = 0, .text = shown}},
                  13, 35, kBrightWhiteOnRed, sh.st.HighlightAttr) == kChoiceYes;
}

// F8 in a panel read through libarchive: the archive rewritten without the
// chosen members (directories with what they hold) and put in place of the
// old one only once the whole of it is written; a kind that cannot be
// written, a failure or Esc leaves the archive as it was and says why.
int TreeDeleteMembers(Shell& sh, bool ask, const std::vector<std::string>* only) {
  const PanelState& p = sh.st.Active();
  std::vector<std::string> selected;
  std::string cursor;
  if (only == nullptr && !MemberNames(sh, p, selected, cursor)) return kNotRun;
  if (ask && !AskDeleteMembers(sh, p)) return kNotRun;
  ArchiveChange change;
  if (only != nullptr) {
    change.remove = *only;
  } else {
    change.remove = selected.empty() ? std::vector<std::string>{cursor} : selected;
  }
  OpSession session(ScreenHooks(sh, CopyMode::kChange));
  std::string detail;
  const int rc =
      RewriteArchive({sh.sys, sh.clock}, session, ArchivePathOf(p), change, PasswordAsk(), &detail);
  if (rc == kDone) return kDone;
  if (rc == kCancelAll || rc == kNothingDone) return kNotRun;
  std::string text = "Nothing was deleted from " + p.archiveName + ": " + ErrorTextWithCode(rc);
  if (!detail.empty()) text += " (" + HostTextToProgram(detail) + ")";
  ShowMessage(sh, text);
  return kNotRun;
}

// Deletes the members under the cursor or selected, or `only` (stored
// names) when given; `ask` asks first.
int DeleteMembers(Shell& sh, bool ask, const std::vector<std::string>* only) {
  AppState& st = sh.st;
  const PanelState& p = st.Active();
  if (p.archive.tree) return TreeDeleteMembers(sh, ask, only);
  if (!ask && p.archive.selfExtracting) return kNotRun;
  std::vector<std::string> selected;
  std::string cursor;
  if (only != nullptr) {
    selected = *only;
  } else if (!MemberNames(sh, p, selected, cursor)) {
    return kNotRun;
  }
  if (ask && !AskDeleteMembers(sh, p)) return kNotRun;
  ArchiveCommandInput in = InputFor(sh, p, ArchiveOp::kDelete);
  in.selected = AsText(selected);
  in.cursor = HostTextToProgram(cursor);
  const TimeStamps stamps = SaveTimeStamps(sh, p.path);
  const int rc = RunBuilt(sh, in, {});
  RestoreTimeStamps(sh, p.path, stamps);
  return rc;
}

int ClearComment(Shell& sh) {
  const PanelState& p = sh.st.Active();
  if (p.archive.archiver != kArchiveZip && p.archive.archiver != kArchiveArj) return kNotRun;
  ArchiveCommandInput in = InputFor(sh, p, ArchiveOp::kClearComment);
  const bool zip = p.archive.archiver == kArchiveZip;
  TimeStamps stamps;
  // For ZIP the archive keeps its old dates, while for ARJ the dates are left as the archiver sets
  // them.
  if (zip) stamps = SaveTimeStamps(sh, p.path);
  const int rc = RunBuilt(sh, in, {});
  if (zip) RestoreTimeStamps(sh, p.path, stamps);
  return rc;
}

// F5 from the other panel into a panel read through libarchive: the
// archive rewritten with the chosen files and directories added in the
// directory it shows (a name it holds is replaced only after the overwrite
// question); moving in is not done here, and says so.
int TreeAddFiles(Shell& sh, bool move) {
  AppState& st = sh.st;
  const PanelState& files = st.Active();
  const PanelState& archive = st.Panel(OtherPanel(st));
  if (move) {
    ShowMessage(sh, "Files can't be moved into " + archive.archiveName + " here: F5 copies them");
    return kNotRun;
  }
  std::vector<int> chosen;
  for (int i = 1; i <= files.entryCount(); ++i) {
    if (files.Entry(i).selected & 1) chosen.push_back(i);
  }
  if (chosen.empty() && files.cursor >= 1 && files.cursor <= files.entryCount() &&
      EntryFileName(files, files.cursor) != "..") {
    chosen.push_back(files.cursor);
  }
  if (chosen.empty()) return kNotRun;
  ArchiveChange change;
  for (int i : chosen) {
    const std::string name = EntryFileName(files, i);
    std::string host;
    if (!ProgramNameToHost(name, host)) continue;
    const std::string& inside = archive.archive.inside;
    change.add.push_back({.source = JoinPath(files.path, name),
                          .name = inside.empty() ? host : inside + "/" + host});
  }
  OpSession session(ScreenHooks(sh, CopyMode::kCopy));
  std::string detail;
  const int rc = RewriteArchive({sh.sys, sh.clock}, session, ArchivePathOf(archive), change,
                                PasswordAsk(), &detail);
  if (rc == kDone) return kDone;
  if (rc == kCancelAll || rc == kNothingDone) return kNotRun;
  std::string text = "Nothing was added to " + archive.archiveName + ": " + ErrorTextWithCode(rc);
  if (!detail.empty()) text += " (" + HostTextToProgram(detail) + ")";
  ShowMessage(sh, text);
  return kNotRun;
}

int AddFiles(Shell& sh, bool move) {
  AppState& st = sh.st;
  const PanelState& files = st.Active();
  const PanelState& archive = st.Panel(OtherPanel(st));
  if (archive.archive.tree) return TreeAddFiles(sh, move);
  ArchiveCommandInput in = InputFor(sh, archive, move ? ArchiveOp::kMoveIn : ArchiveOp::kCopyIn);
  std::vector<int> chosen;
  for (int i = 1; i <= files.entryCount(); ++i) {
    if (files.Entry(i).selected & 1) chosen.push_back(i);
  }
  const bool selection = !chosen.empty();
  if (!selection && files.cursor >= 1 && files.cursor <= files.entryCount() &&
      EntryFileName(files, files.cursor) != "..") {
    chosen.push_back(files.cursor);
  }

  // A name the archive already holds (a file's member, or members below a
  // directory's name) is replaced only after the user said so.
  std::vector<int> going;
  bool all = false;
  for (int i : chosen) {
    const std::string name = EntryFileName(files, i);
    const std::string host = ProgramTextToHost(name);
    bool held = false;
    for (const auto& [shown, stored] : archive.archive.storedNames) {
      held = held || stored == host || stored.starts_with(host + "/");
    }
    if (held && !all) {
      const int answer = OverwritePrompt(sh, JoinPath(archive.path, name));
      if (answer == kOverwriteCancel) return kNotRun;
      if (answer == kOverwriteSkip) continue;
      all = answer == kOverwriteAll;
    }
    going.push_back(i);
  }
  if (going.empty()) return kNotRun;
  for (int i : going) {
    const std::string arg = sh.sys.HostArgument(EntryFileName(files, i));
    if (selection) {
      in.selected.push_back(arg);
    } else {
      in.cursor = arg;
    }
    in.directories = in.directories || (files.Entry(i).attributes & kFileDirectory) != 0;
  }
  ArchiveCommand cmd;
  const int rc = RunBuilt(sh, in, {}, {}, &cmd);
  if (!cmd.sourcesLeft || rc == kNotRun) return rc;
  // The tool added a copy: the sources go once all of them are in.
  if (rc != kDone) {
    ShowMessage(sh, "Nothing was deleted from " + files.path + ": the archiver ended with " +
                        StatusText(rc));
    return rc;
  }
  const OpContext cx{sh.sys, sh.clock};
  for (int i : going) {
    // Each source is a clean-up of its own: Skip all holds for it alone.
    OpSession session(ScreenHooksWithoutCancel(sh, CopyMode::kDelete));
    const std::string name = EntryFileName(files, i);
    if ((files.Entry(i).attributes & kFileDirectory) != 0) {
      const int gone = DeleteDirectoryTree(cx, session, name);
      if (gone > 0) ShowMessage(sh, "Can't delete " + name + ": " + ErrorTextWithCode(gone));
    } else {
      DeleteOneFile(cx, session, name);
    }
  }
  return rc;
}

// Reads the archive of the active panel again after its members changed.
void ReopenActiveArchive(Shell& sh) {
  PanelState& p = sh.st.Active();
  // An archiver removes an archive whose last member went.
  if (!FileExists(sh, p.archiveName)) {
    ChangeDirectory(sh, "..");
    return;
  }
  // ArchiveType is one value for both panels, so it is set from this panel's archive before
  // OpenArchivePanel reads it.
  sh.st.ArchiveType = p.archive.archiver != kArchiveNone ? p.archive.archiver : kArchiveUndecided;
  OpenArchivePanel(sh, p.archiveName);
}

}  // namespace

int ArchiveViewer(Shell& sh, std::string& archiveName, int& kind, const std::string& target,
                  int operation) {
  AppState& st = sh.st;
  int rc = kNotRun;
  // Only a read uses archiveName and kind, and may change them. The other operations take the
  // archive from the panels, and an unknown operation code returns kNotRun.
  if (operation <= kArchiveRead) {
    rc = ReadArchive(sh, archiveName, kind);
  } else if (operation == kScanF3 || operation == ScanAltF(3)) {
    rc = ViewMember(sh, operation);
  } else if (operation == kArchiveCopyOut || operation == kArchiveMoveOut) {
    rc = ExtractMembers(sh, operation == kArchiveMoveOut, target);
  } else if (operation == kArchiveDeleteAsk || operation == kArchiveDeleteNoAsk) {
    rc = DeleteMembers(sh, operation == kArchiveDeleteAsk);
  } else if (operation == kArchiveClearComment) {
    rc = ClearComment(sh);
  } else if (operation == kArchiveCopyIn || operation == kArchiveMoveIn) {
    rc = AddFiles(sh, operation == kArchiveMoveIn);
  }
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  return rc;
}

void OpenArchivePanel(Shell& sh, std::string_view name) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  const bool reread = p.mode == PanelMode::kArchive;
  std::string archiveName(name);
  int kind = st.ArchiveType;
  st.KeyScan = 0;
  const int rc = ArchiveViewer(sh, archiveName, kind, st.CopyTarget, kArchiveRead);
  if (archiveName.empty()) {
    if (rc != kCancelAll) ShowNotAnArchive(sh);
  } else {
    st.ArchiveType = kind;
    p.archiveName = archiveName;
    p.cursor = 1;
    p.topIndex = 1;
    p.cursorRow = kFirstFileRow;
    p.mode = PanelMode::kArchive;
    if (!reread) {
      p.path = JoinPath(p.path, archiveName);
    } else if (p.archive.tree == nullptr) {
      p.archive.depth = 0;
    }
    DrawPanel(sh, false, st.HomePanel);
    DrawTitle(sh);
    RefreshInfoPanel(sh, true);
  }
  ClearCommandLine(sh);
  ShowCursorBar(sh);
  DrawPrompt(sh);
  RestoreKeyboardMode(sh);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
}

bool ArchiveEnterDirectory(Shell& sh, std::string_view name) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.mode != PanelMode::kArchive || !p.archive.tree) return false;
  ArchiveState& a = p.archive;
  const std::string dir = QuitDirectory(p);
  std::string key;
  std::string lookFor;
  if (name == "..") {
    // At the top ".." leaves the archive.
    if (a.depth == 0) return false;
    const size_t slash = a.inside.rfind('/');
    key = slash == std::string::npos ? std::string() : a.inside.substr(0, slash);
    lookFor = HostNameToProgram(slash == std::string::npos ? a.inside : a.inside.substr(slash + 1));
    --a.depth;
  } else {
    const auto found = std::find_if(a.storedNames.begin(), a.storedNames.end(),
                                    [&](const auto& n) { return n.first == name; });
    if (found == a.storedNames.end()) return true;
    key = found->second;
    ++a.depth;
  }
  ShowTreeDirectory(sh, p, key);
  p.path = TreePanelPath(p, dir, key);
  p.cursor = 1;
  p.topIndex = 1;
  p.cursorRow = kFirstFileRow;
  if (!lookFor.empty()) PutCursorOn(st, lookFor);
  DrawPanel(sh, false, st.HomePanel);
  DrawTitle(sh);
  RefreshInfoPanel(sh, true);
  ShowCursorBar(sh);
  DrawPrompt(sh);
  return true;
}

void ArchiveViewKey(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  std::string name = p.archiveName;
  int kind = st.ArchiveType;
  ArchiveViewer(sh, name, kind, st.CopyTarget, st.KeyScan);
}

void ArchiveCopyMoveKey(Shell& sh, CopyMode mode) {
  AppState& st = sh.st;
  const int result = CopyMoveDialog(sh, mode);
  const bool move = mode == CopyMode::kMove;
  if (result == kNothingDone) {
    AfterCopyOrMove(sh, mode, result);
    return;
  }
  PanelState& p = st.Active();
  const PanelState& other = st.Panel(OtherPanel(st));
  if (p.mode == PanelMode::kArchive) {
    std::string name = p.archiveName;
    int kind = st.ArchiveType;
    if (result == kFieldEnter) {
      ArchiveViewer(sh, name, kind, st.CopyTarget, move ? kArchiveMoveOut : kArchiveCopyOut);
      if (move) ReopenActiveArchive(sh);
    }
    AfterCopyOrMove(sh, mode, kDone);
    return;
  }
  if (other.mode == PanelMode::kArchive && st.CopyTarget == other.path) {
    if (result != kFieldEnter) return;
    std::string name = other.archiveName;
    int kind = st.ArchiveType;
    ArchiveViewer(sh, name, kind, st.CopyTarget, move ? kArchiveMoveIn : kArchiveCopyIn);
    {
      const ActivePanelScope scope(st, OtherPanel(st));
      EnterActiveDirectory(sh);
      ReopenActiveArchive(sh);
      // The bar belongs to the panel the files came from.
      RemoveCursorBar(sh);
    }
    EnterActiveDirectory(sh);
    AfterCopyOrMove(sh, mode, move ? kDone : kNothingDone);
    ShowCursorBar(sh);
    DrawPrompt(sh);
    return;
  }
  AfterCopyOrMove(sh, mode, result);
}

void ArchiveDeleteKey(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  std::string name = p.archiveName;
  int kind = st.ArchiveType;
  // An archiver that ended with an error may still have changed the archive, so its exit code
  // leads to a reread too; a refused question does not.
  if (ArchiveViewer(sh, name, kind, st.CopyTarget, kArchiveDeleteAsk) != kNotRun) {
    ReopenActiveArchive(sh);
  }
}

void OpenAsArchiveKey(Shell& sh) {
  AppState& st = sh.st;
  const PanelState& p = st.Active();
  if (p.mode != PanelMode::kList || p.cursor < 1 || p.cursor > p.entryCount()) return;
  if (p.CursorEntry().attributes & kFileDirectory) return;
  // Clears the kind left by an earlier archive, so that ReadArchive decides by the name and then
  // by the contents.
  st.ArchiveType = kArchiveUndecided;
  OpenArchivePanel(sh, EntryFileName(p, p.cursor));
}

void ClearArchiveCommentKey(Shell& sh) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  std::string name = p.archiveName;
  int kind = st.ArchiveType;
  // The members stay the same, so the panel is not read again.
  ArchiveViewer(sh, name, kind, st.CopyTarget, kArchiveClearComment);
}

}  // namespace pdk
