#include "fileops/copy_engine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Large enough for the host to stream at the disk's own speed; the bar still
// moves once per block.
constexpr size_t kCopyBlock = size_t{1} << 20;
constexpr size_t kMinBlock = size_t{64} << 10;
// The terminal sees the bar at most this often, so a tree of small files
// costs no more output than one large file.
constexpr int64_t kProgressIntervalMs = 30;
constexpr int kBarCells = 33;
constexpr int kBarRow = 16;
constexpr int kBarCol = 24;
constexpr char kBarEmpty = '\xB0';
constexpr int kWhite = 15;
constexpr int kRed = 4;
constexpr int kGrey = 7;
constexpr int kBlack = 0;
constexpr size_t kShownWidth = 59;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasSeparator(std::string_view text) {
  return text.find_first_of("\\/") != std::string_view::npos;
}

// A name as the window's width shows it.
std::string Shown(std::string_view name) {
  return FitName(name, kShownWidth);
}

// The column that centres `text` on column 40 of the screen.
int Centred(std::string_view text, int centre = 40) {
  return centre - static_cast<int>(text.size() / 2);
}

// The 8.3 form of the last part of `path` for a drive that refuses long
// names: eight characters of the name and three of the extension, where
// everything after the first "." is the extension.
std::string ShortenedName(std::string_view path) {
  size_t start = path.find_last_of("\\/");
  if (start == std::string_view::npos) {
    start = path.find(':');
    start = start == std::string_view::npos ? 0 : start + 1;
  } else {
    ++start;
  }
  const std::string_view name = path.substr(start);
  const size_t dot = name.find('.');
  std::string shortName;
  if (dot == std::string_view::npos) {
    shortName = name.substr(0, 8);
  } else {
    shortName = std::string(name.substr(0, std::min<size_t>(dot, 8))) + "." +
                std::string(name.substr(dot + 1, 3));
  }
  return std::string(path.substr(0, start)) + shortName;
}

// The directory a target name lies in, as a path the file services take.
std::string ParentOf(std::string_view path) {
  const size_t sep = path.find_last_of("\\/");
  if (sep != std::string_view::npos) {
    if (sep == 0 || (sep == 2 && path[1] == ':')) return std::string(path.substr(0, sep + 1));
    return std::string(path.substr(0, sep));
  }
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2)) + ".";
  return ".";
}

// The progress window, shared by the copies of one command. The terminal
// sees it at most every kProgressIntervalMs, so it is drawn only then: a
// copy that ends sooner has nothing to draw or take away, and the terminal
// shows the same either way.
class Progress {
 public:
  void Open(Shell& sh, std::string_view source, std::string_view target, CopyMode mode) {
    copy_ = mode != CopyMode::kMove;
    from_ = Shown(source);
    to_ = Shown(target);
    cells_ = 0;
    open_ = true;
    Show(sh);
  }
  // Shows `copied` of `size` bytes on the bar.
  void Bar(Shell& sh, uint64_t copied, uint64_t size) {
    const uint64_t percent = size > 0 ? (copied * 100 + size / 2) / size : 0;
    const int cells = static_cast<int>(kBarCells * percent / 100);
    if (cells == cells_) return;
    cells_ = cells;
    if (drawn_) DrawBar(sh);
    Show(sh);
  }
  void Close(Shell& sh) {
    if (drawn_) CloseBox(sh, 1);
    open_ = false;
    drawn_ = false;
  }

 private:
  // Brings the window to the terminal when the last showing is old enough.
  void Show(Shell& sh) {
    const int64_t now = sh.clock.MonotonicMs();
    if (shownMs_ >= 0 && now - shownMs_ < kProgressIntervalMs) return;
    if (open_ && !drawn_) Draw(sh);
    sh.con.Flush();
    shownMs_ = now;
  }
  void Draw(Shell& sh) {
    OpenBox(sh, 1, 10, 10, 17, 70, kBlack, kGrey, kFrameDouble, copy_ ? "Copy" : "Move");
    WriteText(sh.con, 11, 33, copy_ ? "Copying the file" : "Moving the file");
    WriteText(sh.con, 12, Centred(from_, 41), from_);
    WriteText(sh.con, 13, 40, "to");
    WriteText(sh.con, 14, Centred(to_), to_);
    WriteText(sh.con, kBarRow, kBarCol, std::string(kBarCells, kBarEmpty));
    DrawBar(sh);
    drawn_ = true;
  }
  void DrawBar(Shell& sh) {
    WriteTextAttr(sh.con, kBarRow, kBarCol, std::string(static_cast<size_t>(cells_), ' '),
                  MakeAttr(kGrey, kBlack));
  }

  int64_t shownMs_ = -1;
  bool open_ = false;
  bool drawn_ = false;
  bool copy_ = true;
  std::string from_;
  std::string to_;
  int cells_ = 0;
};

// How a copy went wrong once it had begun, for the last line of its message.
enum class Stage { kOpen, kRead, kWrite, kChanged };

// The message of a copy that failed; the code is the result.
int ReportCopyFailure(Shell& sh, int code, std::string_view source, std::string_view target,
                      Stage stage = Stage::kOpen, bool targetExisted = false) {
  const WindowBox box{1, 9, 10, 16, 70, kWhite, kRed, kFrameDouble, "Attention"};
  const std::string from = Shown(source);
  std::vector<MessageLine> lines;
  if (code == kErrorDiskFull) {
    lines = {{11, 29, "Not enough disk-space"}, {12, 28, "on target-drive to copy"}, {13, 0, from}};
  } else if (code == kOpSourceOpenFailed) {
    lines = {{11, 35, "Can't open"}, {12, 0, from}};
  } else {
    lines = {{11, 35, "Can't copy"},
             {12, 0, Shown(std::string(source) + " to")},
             {13, 0, Shown(target)}};
    if (code == kErrorSharingViolation) {
      lines.push_back({14, 22, "Target file in use by another process"});
    } else if (stage == Stage::kChanged) {
      lines.push_back({14, 0, "The source changed while it was copied"});
    } else {
      const std::string what = stage == Stage::kRead ? "Read error " : "Error ";
      lines.push_back({14, 0, what + std::to_string(code)});
    }
  }
  if (stage != Stage::kOpen) {
    lines.push_back({15, 0, targetExisted ? "The old target was kept" : "No copy was left"});
  }
  ShowMessage(sh, box, lines);
  return code;
}

// The overwrite prompt for `target` as a result code; 0 to go on.
int AskOverwrite(Shell& sh, std::string_view target, bool& overwriteAll) {
  // A link is replaced itself, never what it leads to: the question says so.
  std::string leads;
  const int answer = sh.sys.ReadLink(target, leads) == kNoError ? OverwritePrompt(sh, target, leads)
                                                                : OverwritePrompt(sh, target);
  if (answer == kOverwriteCancel) return kOpCancelled;
  if (answer == kOverwriteSkip) return kOpSkipped;
  if (answer == kOverwriteAll) overwriteAll = true;
  return kOpDone;
}

// Asks about an existing target unless All was answered; 0 to go on.
int ConfirmOverwrite(Shell& sh, std::string_view target, bool& overwriteAll) {
  if (overwriteAll) return kOpDone;
  // A link at the name is a target too, whatever it leads to.
  std::string leads;
  if (!FileExists(sh, target) && sh.sys.ReadLink(target, leads) != kNoError) return kOpDone;
  return AskOverwrite(sh, target, overwriteAll);
}

// Clears the read-only bit of a target that shows it, so that it can be
// replaced; `restore` gets the attributes to put back if it is not.
bool ClearReadOnly(Shell& sh, std::string_view target, uint16_t& restore) {
  uint16_t attributes = 0;
  if (sh.sys.DosQFileMode(target, attributes) != kNoError || (attributes & kFileReadOnly) == 0) {
    return false;
  }
  restore = attributes;
  return sh.sys.DosSetFileMode(target, attributes & ~kFileReadOnly) == kNoError;
}

// A link is copied as a link: a new one with the same text, put in the
// target's place in one rename when a target exists.
int CopyLink(Shell& sh, std::string_view text, std::string_view target) {
  System& sys = sh.sys;
  int rc = sys.MakeLink(text, target);
  if (rc != kErrorFileExists) return rc;
  const std::string parent = ParentOf(target);
  const std::string dir = parent.back() == '\\' || parent.back() == '/' || parent.back() == ':'
                              ? parent
                              : parent + "\\";
  std::string temp;
  for (int n = 0; n < 100; ++n) {
    temp = dir + "~PDK" + std::to_string(n) + ".LNK";
    rc = sys.MakeLink(text, temp);
    if (rc != kErrorFileExists) break;
  }
  if (rc != kNoError) return rc;
  rc = sys.DosMoveReplace(temp, target);
  uint16_t restore = 0;
  if (rc == kErrorAccessDenied && ClearReadOnly(sh, target, restore)) {
    rc = sys.DosMoveReplace(temp, target);
    if (rc != kNoError) sys.DosSetFileMode(target, restore);
  }
  if (rc != kNoError) sys.DosDelete(temp);
  return rc;
}

// Copies `source` to `target`, asking first about a target that exists.
// With `facts` from a walk the listing tells links apart; and in a
// directory the walk made, a file's target is taken to be missing until the
// file system says otherwise: only a name that turns out to be there after
// all (made meanwhile, or the same name as an earlier one where case does
// not count) is copied again the asking way, before anything is replaced.
int CopyFileWith(Shell& sh, std::string_view sourceIn, std::string_view targetIn, CopyMode mode,
                 bool& overwriteAll, Progress& progress, const ItemFacts* facts = nullptr) {
  System& sys = sh.sys;
  const std::string source = TrimEnd(sourceIn);
  std::string target = TrimEnd(targetIn);
  std::string linkText;
  // A plain file put in a listed link's place is still copied as a file.
  const bool link =
      (facts == nullptr || facts->link) && sys.ReadLink(source, linkText) == kNoError;
  const bool assumeMissing = facts != nullptr && facts->newDirectory && !link;
  // The asking way, once the assumption failed.
  auto again = [&] {
    return CopyFileWith(sh, source, target, mode, overwriteAll, progress, nullptr);
  };
  int rc = kOpDone;
  if (link) {
    // A link takes the place of whatever has the name, a link to a
    // directory too: that is asked about as well.
    std::string probe = target;
    if (!overwriteAll && ClassifyPath(sh, probe) != kPathMissing) {
      rc = AskOverwrite(sh, target, overwriteAll);
    }
  } else if (!assumeMissing) {
    rc = ConfirmOverwrite(sh, target, overwriteAll);
  }
  if (rc != kOpDone) return rc;

  progress.Open(sh, source, target, mode);
  if (link) {
    rc = CopyLink(sh, linkText, target);
    progress.Close(sh);
    return rc == kNoError ? kOpDone : ReportCopyFailure(sh, rc, source, target);
  }

  HFile in = 0;
  uint16_t action = 0;
  if (sys.DosOpen(source, in, action, 0, kFileArchived, kFileOpen,
                  kOpenAccessReadOnly | kOpenShareDenyWrite) != kNoError) {
    progress.Close(sh);
    return ReportCopyFailure(sh, kOpSourceOpenFailed, source, target);
  }
  FileStatus status;
  sys.DosQFileInfo(in, 1, status);
  const uint64_t size = status.cbFile;

  HFile out = 0;
  rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
  if (assumeMissing && (rc != kNoError || action != kFileCreated)) {
    // There, or in the way: nothing was asked or done yet.
    if (rc == kNoError) sys.DosClose(out);
    sys.DosClose(in);
    progress.Close(sh);
    return again();
  }
  if (rc == kErrorFilenameExcedRange) {
    // The short form is a name of its own: it may already be taken.
    target = ShortenedName(target);
    progress.Close(sh);
    rc = ConfirmOverwrite(sh, target, overwriteAll);
    if (rc != kOpDone) {
      sys.DosClose(in);
      return rc;
    }
    progress.Open(sh, source, target, mode);
    rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
  }
  uint16_t restore = 0;
  bool cleared = false;
  if (rc == kErrorAccessDenied && ClearReadOnly(sh, target, restore)) {
    cleared = true;
    rc = sys.DosOpenReplace(target, out, action, size, kFileArchived, kReplaceLinkItself);
    if (rc != kNoError) sys.DosSetFileMode(target, restore);
  }
  if (rc != kNoError) {
    sys.DosClose(in);
    progress.Close(sh);
    return ReportCopyFailure(sh, rc, source, target);
  }
  const bool existed = action != kFileCreated;

  // One read more than the size says is what ends a small file's loop; a
  // file whose size says nothing (size 0, bytes behind it) still goes in
  // fair blocks.
  const size_t block = static_cast<size_t>(std::clamp<uint64_t>(size + 1, kMinBlock, kCopyBlock));
  uint64_t copied = 0;
  Stage failed = Stage::kOpen;
  size_t got = 0;
  do {
    bool writeFailed = false;
    rc = sys.DosCopyBlock(in, out, block, got, writeFailed);
    if (rc != kNoError) {
      failed = writeFailed ? Stage::kWrite : Stage::kRead;
      break;
    }
    copied += got;
    progress.Bar(sh, copied, size);
  } while (got == block);

  // A move deletes its source next: only a copy of exactly the size the
  // source had may let it go.
  if (failed == Stage::kOpen && copied != size && mode == CopyMode::kMove) {
    failed = Stage::kChanged;
    rc = kErrorInvalidFunction;
  }
  if (failed == Stage::kOpen) {
    sys.DosSetFileInfo(out, 1, status);
    rc = sys.DosCommitReplace(out, &status.attrFile);
    if (rc == kErrorFileExists && assumeMissing) {
      // Made meanwhile: the commit of a new name replaces nothing.
      sys.DosClose(in);
      progress.Close(sh);
      return again();
    }
    if (rc != kNoError) failed = Stage::kWrite;
  } else {
    sys.DosClose(out);
  }
  sys.DosClose(in);
  progress.Close(sh);
  if (failed == Stage::kOpen) return kOpDone;
  if (cleared) sys.DosSetFileMode(target, restore);
  return ReportCopyFailure(sh, rc, source, target, failed, existed);
}

int ReportRenameFailure(Shell& sh, int code, std::string_view source) {
  const std::string shown = Shown(source);
  ShowMessage(
      sh, {2, 10, 10, 13, 70, kWhite, kRed, kFrameDouble, "Attention"},
      {{11, 31, "Can't rename/move"}, {12, Centred(shown), shown + " " + std::to_string(code)}});
  return code;
}

// Renames as RenameOneFile does. With `quietAcrossDevices` a rename that
// the system refuses because it would cross file systems (a directory
// reached through a link to another mount) is returned unreported, for the
// caller to copy instead.
int RenameWith(Shell& sh, std::string_view source, std::string_view target, bool& overwriteAll,
               bool quietAcrossDevices) {
  System& sys = sh.sys;
  int rc = kNoError;
  if (FileExists(sh, target)) {
    if (!overwriteAll && (rc = AskOverwrite(sh, target, overwriteAll)) != kOpDone) return rc;
    // The old target goes only in the one rename that puts the source in
    // its place.
    rc = sys.DosMoveReplace(source, target);
    uint16_t restore = 0;
    if (rc == kErrorAccessDenied && ClearReadOnly(sh, target, restore)) {
      rc = sys.DosMoveReplace(source, target);
      if (rc != kNoError) sys.DosSetFileMode(target, restore);
    }
  } else {
    rc = sys.DosMove(source, target);
  }
  if (rc == kNoError) return kOpDone;
  if (quietAcrossDevices && rc == kErrorNotSameDevice) return rc;
  return ReportRenameFailure(sh, rc, source);
}

// What the target text names, worked out once per command.
struct CopyCommand {
  CopyMode mode = CopyMode::kCopy;
  std::string target;
  bool targetIsDirectory = false;
  bool targetIsRoot = false;
  bool targetIsDrive = false;
  bool wildBase = false;
  bool wildExt = false;
  std::string basePattern;
  std::string extPattern;
  bool sameDriveLetter = false;
  Progress progress;

  std::string TargetFor(std::string_view name) const {
    if (targetIsDirectory) {
      return IsSeparator(target.back()) ? target + std::string(name)
                                        : target + "\\" + std::string(name);
    }
    if (targetIsRoot || targetIsDrive) return target + std::string(name);
    if (wildBase || wildExt) return WildcardTarget(name, target, basePattern, extPattern);
    return target;
  }

  // A rename is possible only within one file system: a drive letter may
  // span several mounts.
  bool SameFileSystem(Shell& sh, std::string_view source, std::string_view dest) const {
    if (!sameDriveLetter) return false;
    FileSystemId from;
    FileSystemId to;
    return sh.sys.QueryFileSystem(source, from) == kNoError &&
           sh.sys.QueryFileSystem(ParentOf(dest), to) == kNoError && from.device == to.device;
  }

  int Step(Shell& sh, std::string_view source, std::string_view dest, bool& overwriteAll,
           const ItemFacts* facts = nullptr) {
    bool answered = true;
    bool* ask = &overwriteAll;
    if (mode == CopyMode::kMove && SameFileSystem(sh, source, dest)) {
      const int rc = RenameWith(sh, source, dest, overwriteAll, true);
      if (rc != kErrorNotSameDevice) return rc;
      // The overwrite question is answered already.
      ask = &answered;
    }
    const int rc = CopyFileWith(sh, source, dest, mode, *ask, progress, facts);
    if (rc != kOpDone || mode != CopyMode::kMove) return rc;
    return DeleteOneFile(sh, source);
  }
};

// True (after saying so) when the directory `source` would be copied or
// moved to `dest`, itself or a place below it.
bool RefuseIntoItself(Shell& sh, CopyMode mode, std::string_view source, std::string_view dest) {
  std::string from;
  std::string to;
  if (sh.sys.FullPath(source, from) != kNoError || sh.sys.FullPath(dest, to) != kNoError) {
    return false;
  }
  const bool below = to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
                     (IsSeparator(to[from.size()]) || IsSeparator(from.back()));
  // A link on the way can lead below the source whatever the names say.
  if (to != from && !below && !sh.sys.LeadsInto(dest, source)) return false;
  ShowMessage(
      sh, {1, 9, 10, 14, 70, kWhite, kRed, kFrameDouble, "Attention"},
      {{11, 0, mode == CopyMode::kMove ? "Can't move the directory" : "Can't copy the directory"},
       {12, 0, Shown(source)},
       {13, 0, "into itself"}});
  return true;
}

// The entries that have left the panel go from its list, and the cursor
// stays at the end of the list instead of going back to its top.
void DropEntries(PanelState& panel, const std::vector<int>& gone) {
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    panel.entries.erase(panel.entries.begin() + (*it - 1));
  }
  const int n = static_cast<int>(gone.size());
  panel.visibleLines = std::max(0, panel.visibleLines - n);
  if (panel.cursor > panel.entryCount()) {
    panel.cursorRow -= panel.cursor - std::max(panel.entryCount(), 1);
    panel.cursor = std::max(panel.entryCount(), 1);
  }
}

// The tree of the directory `name` of the current directory, copied or
// moved to be the directory `top` (made when missing).
int CopyTree(Shell& sh, CopyCommand& cmd, std::string_view name, std::string_view top) {
  WalkTarget where{.target = cmd.target,
                   .targetIsDrive = cmd.targetIsDrive,
                   .source = std::string(name),
                   .directory = std::string(top)};
  const ItemStep step = [&](std::string_view source, std::string_view dest, const ItemFacts& facts,
                            bool& all) { return cmd.Step(sh, source, dest, all, &facts); };
  return WalkDirectoryTree(sh, cmd.mode, where, step);
}

// The directory that the directory `name` becomes under the target: inside
// a directory that exists, else the target itself as its new name. False
// when something else has the target's name.
bool DirectoryTarget(Shell& sh, const CopyCommand& cmd, std::string_view name, std::string& top) {
  const std::string& t = cmd.target;
  const bool separated = t.find(':') != std::string::npos || HasSeparator(t);
  std::string probe = t;
  const int kind = cmd.targetIsRoot || cmd.targetIsDrive ? kPathDirectory : ClassifyPath(sh, probe);
  if (kind == kPathMissing) {
    top = t;
    while (top.size() > 1 && IsSeparator(top.back()) && top[top.size() - 2] != ':') top.pop_back();
    return true;
  }
  if (!separated) {
    if (!cmd.targetIsDirectory) return false;
    top = cmd.TargetFor(name);
    return true;
  }
  top = cmd.targetIsDrive || IsSeparator(t.back()) ? t + std::string(name)
                                                   : t + "\\" + std::string(name);
  if (!(top.size() > 1 && top[1] == ':') && !IsSeparator(top[0])) top = "\\" + top;
  return true;
}

}  // namespace

std::string WildcardTarget(std::string_view name, std::string_view target,
                           std::string_view basePattern, std::string_view extPattern) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::string result(target);
  if (basePattern.find('*') != std::string_view::npos) {
    result = std::string(target.substr(0, target.find('*'))) + std::string(base) + "." +
             std::string(extPattern);
  }
  if (extPattern.find('*') != std::string_view::npos) {
    result = result.substr(0, result.find('*')) + std::string(ext);
  }
  return result;
}

int CopyOneFile(Shell& sh, std::string_view source, std::string_view target, CopyMode mode,
                bool& overwriteAll) {
  Progress progress;
  return CopyFileWith(sh, source, target, mode, overwriteAll, progress);
}

int RenameOneFile(Shell& sh, std::string_view source, std::string_view target, bool& overwriteAll) {
  return RenameWith(sh, source, target, overwriteAll, false);
}

int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (target.empty() || panel.entryCount() == 0) return kOpNothingDone;
  const std::string name = EntryFileName(panel, panel.cursor);
  if (target == name) return kOpNothingDone;

  // The new files of one target directory share its descriptor for the
  // length of the command.
  struct Hold {
    System& sys;
    explicit Hold(System& s) : sys(s) { sys.HoldTargetDirectories(true); }
    ~Hold() { sys.HoldTargetDirectories(false); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(sh.sys);
  CopyCommand cmd;
  cmd.mode = mode;
  cmd.target = std::string(target);
  const std::string& t = cmd.target;
  const bool hasColon = t.find(':') != std::string::npos;
  if (!HasSeparator(t) && !hasColon) {
    for (int i = 1; i <= panel.entryCount(); ++i) {
      if ((panel.Entry(i).attributes & kFileDirectory) != 0 && EntryFileName(panel, i) == t) {
        cmd.targetIsDirectory = true;
        break;
      }
    }
  } else {
    cmd.targetIsRoot =
        t.size() == 1 ? IsSeparator(t[0]) : t.size() == 3 && t[1] == ':' && IsSeparator(t[2]);
    cmd.targetIsDrive = t.size() == 2 && t[1] == ':';
  }
  if (!cmd.targetIsDirectory && !cmd.targetIsRoot && !cmd.targetIsDrive) {
    if (t.find('*') == std::string::npos) {
      std::string probe = t;
      cmd.targetIsDirectory = ClassifyPath(sh, probe) == kPathDirectory;
    } else {
      const size_t dot = t.find('.');
      cmd.basePattern = t.substr(0, dot);
      cmd.extPattern = dot == std::string::npos ? std::string() : t.substr(dot + 1);
      cmd.wildBase = cmd.basePattern.find('*') != std::string::npos;
      cmd.wildExt = cmd.extPattern.find('*') != std::string::npos;
    }
  }
  const FileEntry& cursorEntry = panel.CursorEntry();
  const bool cursorIsDirectory = (cursorEntry.attributes & kFileDirectory) != 0;
  if (cursorIsDirectory) {
    std::string upperName = name;
    std::string upperTarget = t;
    UpperCaseNational(upperName);
    UpperCaseNational(upperTarget);
    // Only the case of the directory's own name changes.
    if (upperName == upperTarget) cmd.targetIsDirectory = false;
  }
  if (hasColon) {
    std::string letter(1, t[0]);
    UpperCaseNational(letter);
    cmd.sameDriveLetter = letter[0] == DriveLetter(panel.drive);
  } else {
    cmd.sameDriveLetter = true;
  }

  // A directory (not a link to one) goes into its target whole: never into
  // itself.
  auto refused = [&](const FileEntry& e, std::string_view x, std::string_view y) {
    return (e.attributes & kFileDirectory) != 0 && !e.link && RefuseIntoItself(sh, mode, x, y);
  };
  bool overwriteAll = false;

  // A directory (not a link) goes whole. A move within a file system to a
  // plain name is one rename.
  std::string top;
  if (panel.selectedCount == 0 && cursorIsDirectory && !cursorEntry.link &&
      DirectoryTarget(sh, cmd, name, top)) {
    if (RefuseIntoItself(sh, mode, name, top)) return kOpNothingDone;
    const bool rename = mode == CopyMode::kMove && !hasColon && !HasSeparator(t) &&
                        cmd.SameFileSystem(sh, name, top);
    const int rc = rename ? cmd.Step(sh, name, top, overwriteAll) : CopyTree(sh, cmd, name, top);
    if (rc == kOpDone && mode == CopyMode::kMove) DropEntries(panel, {panel.cursor});
    return rc;
  }

  if (panel.selectedCount > 0) {
    int result = kOpDone;
    std::vector<int> gone;
    const int count = panel.entryCount();
    for (int i = 1; i <= count; ++i) {
      const ModalEvent e = PollModalEvent(sh);
      if (e.IsChar(kCharEsc)) break;
      FileEntry& entry = panel.Entry(i);
      if ((entry.selected & 1) == 0) continue;
      const std::string x = EntryFileName(panel, i);
      const std::string y = cmd.TargetFor(x);
      // A directory that a rename cannot take goes as a tree.
      const bool tree = (entry.attributes & kFileDirectory) != 0 && !entry.link &&
                        (mode == CopyMode::kCopy || !cmd.SameFileSystem(sh, x, y));
      if (refused(entry, x, y)) {
        result = kOpNothingDone;
      } else {
        result = tree ? CopyTree(sh, cmd, x, y) : cmd.Step(sh, x, y, overwriteAll);
      }
      if (result == kOpCancelled) break;
      if (result != kOpDone) continue;
      entry.selected &= ~1;
      --panel.selectedCount;
      panel.selectedBytes -= entry.size;
      if (mode == CopyMode::kMove) gone.push_back(i);
    }
    DropEntries(panel, gone);
    return result;
  }

  const std::string y = cmd.TargetFor(name);
  if (refused(cursorEntry, name, y)) return kOpNothingDone;
  const int rc = cmd.Step(sh, name, y, overwriteAll);
  if (rc == kOpDone && mode == CopyMode::kMove) DropEntries(panel, {panel.cursor});
  return rc;
}

}  // namespace pdk
