/*
 * Shows an archive as a panel and turns panel keys into archiver commands. ArchiveViewer sends
 * each operation to one helper: a read fills the active panel from a listing, the others collect
 * names and run a command through RunBuilt. Stored member names are kept beside the shown ones,
 * because the archiver knows members only by the former. The current directory is shared state, so
 * code that leaves it makes the active panel's directory current again. After members were moved,
 * added or deleted, the key functions read the archive again.
 */
#include "archive/archive_panel.h"

#include <vector>

#include "archive/archive_commands.h"
#include "archive/archive_list.h"
#include "core/command_line.h"
#include "core/command_run.h"
#include "core/directory_scan.h"
#include "core/external_tool.h"
#include "core/file_helpers.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "core/startup.h"
#include "core/windows.h"
#include "fileops/copy_dialog.h"
#include "fileops/edit_field.h"
#include "lib/trim.h"
#include "platform/host_path.h"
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
  // The last part has no slash behind it, so the end of the text stands in for one and `start`
  // then passes the size, which ends the loop. Empty parts vanish and ".." is dropped, not
  // resolved: "/docs//../a.txt" gives "docs\a.txt".
  while (start <= stored.size()) {
    size_t slash = stored.find('/', start);
    if (slash == std::string_view::npos) slash = stored.size();
    const std::string_view part = stored.substr(start, slash - start);
    // The archivers drop "." and ".." parts, so no name leads out of the
    // directory it was extracted into.
    if (!part.empty() && part != "." && part != "..") {
      if (!out.empty()) out += '\\';
      out += HostNameToProgram(part);
    }
    start = slash + 1;
  }
  return out;
}

std::string LastPart(std::string_view stored) {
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
  if (dir.size() >= 2 && dir[1] == ':') {
    // Changing the directory of a drive does not make that drive current, so the drive is selected
    // first. If DosChDir then fails, the drive has already changed; callers therefore go back with
    // EnterActiveDirectory on failure too.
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
    std::string parent = sh.st.TempPath;
    // "C:\TEMP\" loses its last backslash, but "C:\" with its three characters keeps it, because
    // "C:" would mean the current directory of the drive.
    if (parent.size() > 3 && parent.back() == '\\') parent.pop_back();
    if (sh.sys.MakePrivateDirectory(parent, path_) != kNoError) path_.clear();
  }
  ~PrivateDir() {
    if (path_.empty()) return;
    const size_t cut = path_.rfind('\\');
    // For "C:\TEMP\X" the cut is at 7, which gives parent "C:\TEMP" and name "X". For "C:\X" it is
    // at 2, and three characters are taken so that the parent is the root "C:\". The tree is
    // deleted by its bare name, so this happens only when the parent could be entered; elsewhere
    // the name could mean another directory.
    const std::string parent = path_.substr(0, cut == 2 ? 3 : cut);
    if (EnterDirectory(sh_, parent)) DeleteDirectoryTree(sh_, path_.substr(cut + 1));
    EnterActiveDirectory(sh_);
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  Shell& sh_;
  std::string path_;
};

bool WriteListFile(Shell& sh, const std::string& name, std::string_view text) {
  HFile file = 0;
  uint16_t action = 0;
  if (sh.sys.DosOpen(name, file, action, 0, 0, kFileCreate,
                     kOpenAccessWriteOnly | kOpenShareDenyReadWrite) != kNoError) {
    return false;
  }
  // Each line in host bytes; the line ends stay line ends.
  std::string bytes;
  size_t start = 0;
  // A last line without a line end gets one, and an empty text writes an empty file. The text is
  // cut at the line ends first, so the conversion to host bytes does not see them.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    bytes += ProgramTextToHost(text.substr(start, end - start));
    bytes += '\n';
    start = end + 1;
  }
  size_t written = 0;
  const int rc = sh.sys.DosWrite(file, bytes.data(), bytes.size(), written);
  sh.sys.DosClose(file);
  return rc == kNoError && written == bytes.size();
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

// Runs one built command: the list file written first into a private
// directory, the command run in `workDir` (the current directory when
// empty; `target` for a tool that extracts where it runs) and the
// directory of the active panel made current again.
int RunBuilt(Shell& sh, ArchiveCommandInput& in, const std::string& workDir,
             const std::string& target = {}) {
  // Lives until the function returns, so the list file exists for as long as the command runs. Its
  // destructor also makes the active panel's directory current, on the early returns as well.
  PrivateDir scratch(sh);
  if (scratch.Path().empty()) {
    ShowMessage(sh, "Can't make a private directory in " + sh.st.TempPath);
    return kNotRun;
  }
  if (in.archive.empty()) return kNotRun;
  const std::string listName = scratch.File("names.lst");
  // Set before the command is built, because the command text may name the list file. The file
  // itself is written only when the finished command uses it.
  in.list = HostText(sh, listName);
  const ArchiveCommand cmd = BuildArchiveCommand(in);
  if (!cmd.refusal.empty()) {
    ShowMessage(sh, "The archiver cannot be told this name alone: " + cmd.refusal);
    return kNotRun;
  }
  if (cmd.text.empty()) return kNotRun;
  if (cmd.usesList && !WriteListFile(sh, listName, cmd.listText)) {
    ShowMessage(sh, "Can't write the list of names in " + scratch.Path());
    return kNotRun;
  }
  // `target` is the DOS path needed for changing directory, while in.target holds the host form
  // that goes into the command text. An empty `dir` leaves the current directory as it is.
  const std::string dir = cmd.runInTarget ? target : workDir;
  if (!dir.empty() && !EnterDirectory(sh, dir)) {
    sh.con.DosBeep(800, 250);
    EnterActiveDirectory(sh);
    return kNotRun;
  }
  int exitCode = 0;
  const int rc = RunArchiverCommand(sh, cmd.text, exitCode);
  EnterActiveDirectory(sh);
  RestoreKeyboardMode(sh);
  // A failure to run the archiver takes precedence; otherwise the caller gets the archiver's own
  // exit code.
  return rc != kNoError ? rc : exitCode;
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

int ReadArchive(Shell& sh, std::string& archiveName, int& kind) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  // Filled apart from the panel and moved in at the end. A lister reports failure by emptying
  // archiveName, and the return that follows leaves the panel's old entries and state untouched.
  ArchiveState state;
  state.unzipVariant = ProgramIs(st.Archivers.unzip, "unzip");
  state.zipVariant = ProgramIs(st.Archivers.zip, "zip");
  // A file opened whatever its name is known by its first bytes; its name
  // alone would give no layout to read.
  if (!KindFromArchiveName(archiveName, kind) && kind == kArchiveUndecided) {
    if (const int found = DetectArchiveKind(sh, archiveName); found > 0) kind = found;
  }
  ArchiveListing listing;
  switch (kind) {
    case kArchiveArj:
      listing = ListArjArchive(sh, archiveName);
      break;
    case kArchiveSqz:
      listing = ListSqzArchive(sh, archiveName);
      break;
    case kArchiveZip:
    case kArchiveLzh:
    case kArchiveArc:
    case kArchiveZoo:
    case kArchivePak:
      listing = ListArchive(sh, archiveName, kind);
      break;
    default:
      // An undecided kind ends up here, and ListArchive replaces it with the kind it finds, for
      // instance kArchiveZip in a program that carries a ZIP file. That is why `kind` is tested
      // again below the switch.
      listing = ListArchive(sh, archiveName, kind);
      state.selfExtracting = EndsWithNoCase(archiveName, "EXE");
      break;
  }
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
  if (!MemberNames(sh, p, selected, stored) || stored.empty()) return kNotRun;
  if (p.archive.archiver == kArchiveNone) return kNotRun;
  // The member goes into a directory of its own, so no file that was there
  // before is overwritten or removed.
  PrivateDir place(sh);
  if (place.Path().empty()) {
    ShowMessage(sh, "Can't make a private directory in " + st.TempPath);
    return kNotRun;
  }
  ArchiveCommandInput in = InputFor(sh, p, ArchiveOp::kView);
  in.cursor = HostTextToProgram(stored);
  // Tells where the extracted file will lie: docs/readme.txt becomes docs\readme.txt below the
  // private directory when the path is kept, and readme.txt otherwise.
  const bool keepsPath = p.archive.archiver == kArchiveZip && !p.archive.unzipVariant;
  // RunBuilt makes and removes a private directory of its own for the list. `place` is a second
  // one that lasts until this function returns, so the member is still there for the viewer.
  const int rc = RunBuilt(sh, in, place.Path());
  const std::string file =
      place.File(keepsPath ? ProgramPath(stored) : ProgramPath(LastPart(stored)));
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

// The names each member extracted gets below the target.
std::vector<std::string> ExtractedNames(const PanelState& p,
                                        const std::vector<std::string>& members) {
  const int a = p.archive.archiver;
  // Must match what the archivers do on extraction, since ExtractMembers looks for exactly these
  // names before it deletes. For docs/a.txt this gives docs\a.txt with ZIP or LZH and a.txt with
  // ARJ.
  const bool keepsPath = (a == kArchiveZip && !p.archive.unzipVariant) || a == kArchiveLzh;
  std::vector<std::string> out;
  for (const std::string& m : members) out.push_back(ProgramPath(keepsPath ? m : LastPart(m)));
  return out;
}

int ExtractMembers(Shell& sh, bool move, const std::string& target) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  std::vector<std::string> selected;
  std::string cursor;
  if (!MemberNames(sh, p, selected, cursor)) return kNotRun;
  ArchiveCommandInput in = InputFor(sh, p, move ? ArchiveOp::kMoveOut : ArchiveOp::kCopyOut);
  in.selected = AsText(selected);
  in.cursor = HostTextToProgram(cursor);
  if (!target.empty()) {
    in.target = HostText(sh, target);
    if (in.target.empty()) {
      ShowMessage(sh, "Can't extract to " + target + ": it lies on no drive");
      return kNotRun;
    }
  }
  const int rc = RunBuilt(sh, in, {}, target);
  // After a move the selection has to stay, because DeleteMembers collects the names from the
  // panel a second time and would otherwise fall back to the member under the cursor.
  if (!move) {
    // As a copy of files does, the members copied are no longer selected.
    if (rc == kDone) {
      for (FileEntry& e : p.entries) e.selected = 0;
      p.selectedCount = 0;
      p.selectedBytes = 0;
    }
    return rc;
  }

  // The members leave the archive only once each one is in the target.
  std::string why;
  if (rc != kDone) {
    why = rc == kNotRun ? "nothing was extracted"
                        : "the archiver ended with status " + std::to_string(rc);
  } else {
    std::string dir = target;
    // "C:\OUT" needs a backslash before the file name. "C:" gets none, since that would turn the
    // drive's current directory into its root.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
    const std::vector<std::string> wanted =
        selected.empty() ? std::vector<std::string>{cursor} : selected;
    for (const std::string& name : ExtractedNames(p, wanted)) {
      if (!FileExists(sh, dir + name)) {
        why = name + " is not in " + (target.empty() ? QuitDirectory(p) : target);
        break;
      }
    }
  }
  if (!why.empty()) {
    ShowMessage(sh, "Nothing was deleted from the archive: " + why);
    return kNotRun;
  }
  std::string name = p.archiveName;
  int kind = st.ArchiveType;
  return ArchiveViewer(sh, name, kind, target, kArchiveDeleteNoAsk);
}

int DeleteMembers(Shell& sh, bool ask) {
  AppState& st = sh.st;
  const PanelState& p = st.Active();
  // Without a question the call comes from a move. Members of a self-extracting program are then
  // left in place, although they have been copied out.
  if (!ask && p.archive.selfExtracting) return kNotRun;
  std::vector<std::string> selected;
  std::string cursor;
  if (!MemberNames(sh, p, selected, cursor)) return kNotRun;
  if (ask) {
    const int answer = AskYesNo(sh,
                                {.slot = 3,
                                 .top = 11,
                                 .left = 20,
                                 .bottom = 14,
                                 .right = 60,
                                 .fg = 15,
                                 .bg = 4,
                                 .title = "Delete"},
                                {{.row = 12, .col = 32, .text = "Delete File(s) ?"}}, 13, 35, 0x4F,
                                st.HighlightAttr);
    if (answer != kChoiceYes) return kNotRun;
  }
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

int AddFiles(Shell& sh, bool move) {
  AppState& st = sh.st;
  const PanelState& files = st.Active();
  const PanelState& archive = st.Panel(OtherPanel(st));
  ArchiveCommandInput in = InputFor(sh, archive, move ? ArchiveOp::kMoveIn : ArchiveOp::kCopyIn);
  // These are files on disk, so they are passed as host arguments and not looked up among stored
  // names. The bare names work because the command runs in the files panel's directory, which is
  // current.
  for (int i = 1; i <= files.entryCount(); ++i) {
    if (files.Entry(i).selected & 1)
      in.selected.push_back(sh.sys.HostArgument(EntryFileName(files, i)));
  }
  if (files.cursor >= 1 && files.cursor <= files.entryCount()) {
    in.cursor = sh.sys.HostArgument(EntryFileName(files, files.cursor));
  }
  return RunBuilt(sh, in, {});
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
  sh.con.MouRemovePtr(st.MouseHandle);
  const bool reread = p.mode == PanelMode::kArchive;
  // Copied at once, because `name` may point into p.archiveName, which is assigned below.
  std::string archiveName(name);
  int kind = st.ArchiveType;
  st.KeyScan = 0;
  ArchiveViewer(sh, archiveName, kind, st.CopyTarget, kArchiveRead);
  if (archiveName.empty()) {
    ShowNotAnArchive(sh);
  } else {
    st.ArchiveType = kind;
    p.archiveName = archiveName;
    p.cursor = 1;
    p.topIndex = 1;
    p.cursorRow = kFirstFileRow;
    p.mode = PanelMode::kArchive;
    // On a reread the path already ends in the archive's name, and adding it again would give
    // "C:\X.ZIP\X.ZIP". `reread` is therefore taken before the mode is set.
    if (!reread) {
      if (p.path.empty() || p.path.back() != '\\') p.path += '\\';
      p.path += archiveName;
    }
    DrawPanel(sh, false, st.HomePanel);
    DrawTitle(sh);
    RefreshInfoPanel(sh, true);
  }
  ClearCommandLine(sh);
  ShowCursorBar(sh);
  DrawPrompt(sh);
  RestoreKeyboardMode(sh);
  sh.con.MouDrawPtr(st.MouseHandle);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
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
  if (result == kOpNothingDone) {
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
    AfterCopyOrMove(sh, mode, kOpDone);
    return;
  }
  // The files go into the archive only if the target is still the archive's own path. With any
  // other target this is an ordinary copy or move, finished by the last line.
  if (other.mode == PanelMode::kArchive && st.CopyTarget == other.path) {
    if (result != kFieldEnter) return;
    std::string name = other.archiveName;
    int kind = st.ArchiveType;
    ArchiveViewer(sh, name, kind, st.CopyTarget, move ? kArchiveMoveIn : kArchiveCopyIn);
    {
      // ReopenActiveArchive works on the active panel, so the archive's panel is made active for
      // this block. The closing brace switches back, and only then can EnterActiveDirectory return
      // to the files panel's directory.
      const ActivePanelScope scope(st, OtherPanel(st));
      EnterActiveDirectory(sh);
      ReopenActiveArchive(sh);
      // The bar belongs to the panel the files came from.
      RemoveCursorBar(sh);
    }
    EnterActiveDirectory(sh);
    AfterCopyOrMove(sh, mode, move ? kOpDone : kOpNothingDone);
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
