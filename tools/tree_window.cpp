#include "tools/tree_window.h"

#include <algorithm>
#include <cstdint>

#include "core/bar_chooser.h"
#include "core/file_helpers.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "platform/own_cache_file.h"
#include "platform/own_files.h"
#include "platform/screen_grid.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kTreeSlot = 3;
constexpr int kScanSlot = 4;
constexpr int kTextCol = 9;
constexpr int kTextWidth = 63;
constexpr int kFirstListRow = 3;
constexpr std::string_view kCacheName = "dtree.pdk";
constexpr std::string_view kKeyHelp = " ESC - Quit   F2 - ReScan ";
constexpr int kKeyHelpCol = 45;
// The scanning window's name row and width.
constexpr int kScanRow = 11;
constexpr int kScanCol = 8;
constexpr int kScanWidth = 65;
// How often the scanning window's name reaches the terminal during a scan.
constexpr int64_t kScanShowMs = 30;
// The chooser's answer to F2.
constexpr int kRescanKey = -1;

// CP437 branch graphics.
constexpr char kVertical = '\xB3';
constexpr char kLastBranch = '\xC0';
constexpr char kBranch = '\xC3';
constexpr char kHorizontal = '\xC4';
constexpr char kCutMark = '\xC6';

std::string InRoot(std::string_view rootHost) {
  std::string path(rootHost);
  if (!path.ends_with('/')) path += '/';
  return path + std::string(kCacheName);
}

// The same file in the user's cache directory; empty without one.
std::string Fallback(std::string_view rootHost) {
  const std::string dir = UserCacheDirectory();
  if (dir.empty()) return {};
  return dir + "/" + FileNameForHostPath(rootHost, ".pdk");
}

// For each line, whether a later sibling follows it (before its parent's
// subtree ends).
std::vector<char> LaterSiblings(const std::vector<TreeLine>& lines) {
  std::vector<char> later(lines.size(), 0);
  // seen[k]: a line of level k came after this point with nothing shallower
  // in between.
  std::vector<char> seen;
  for (size_t i = lines.size(); i-- > 0;) {
    const auto level = static_cast<size_t>(lines[i].level);
    if (seen.size() <= level) seen.resize(level + 1, 0);
    later[i] = seen[level];
    seen.resize(level + 1);
    seen[level] = 1;
  }
  return later;
}

// What the scanning window shows, brought to the terminal now and then.
class ScanWindow {
 public:
  explicit ScanWindow(Shell& sh) : sh_(sh) {
    OpenBox(sh, kScanSlot, 10, 6, 12, 74, 0, 7, kFrameDouble, "scanning");
  }
  ~ScanWindow() { CloseBox(sh_, kScanSlot); }
  ScanWindow(const ScanWindow&) = delete;
  ScanWindow& operator=(const ScanWindow&) = delete;

  void Show(std::string_view name) {
    WriteHostTextFit(sh_.con, kScanRow, kScanCol, name, kScanWidth, kBlackOnWhite);
    const int64_t now = sh_.clock.MonotonicMs();
    if (shownAt_ < 0 || now - shownAt_ >= kScanShowMs) {
      sh_.con.Flush();
      shownAt_ = now;
    }
  }

 private:
  Shell& sh_;
  int64_t shownAt_ = -1;
};

enum class TreeExit { kChosen, kEscape, kRescan };

class TreeWindow {
 public:
  TreeWindow(Shell& sh, const std::vector<std::string>& texts, int start)
      : sh_(sh), texts_(texts), start_(start) {}

  TreeExit Run(int& chosen) {
    Open();
    const int count = static_cast<int>(texts_.size());
    // A tree of no lines still shows its bar on the first row, for the root:
    // Enter takes it, no click does.
    BarList list{.count = std::max(1, count),
                 .top = kFirstListRow,
                 .left = kTextCol,
                 .width = kTextWidth,
                 .visible = std::max(1, sh_.st.ScreenRows - 5),
                 .normalAttr = kBlackOnWhite,
                 .highlightAttr = kBlackOnCyan,
                 .wrap = false,
                 .homeEnd = true,
                 .pageKeys = true,
                 .wheel = true,
                 .clickMoves = true};
    list.drawItem = DrawTextLines(sh_, texts_, kTextCol, kTextWidth, kBlackOnWhite);
    if (count == 0) list.isSeparator = [](int) { return true; };
    list.onEvent = [](const ModalEvent& e, int) -> std::optional<int> {
      if (e.IsScan(kScanF2)) return kRescanKey;
      return std::nullopt;
    };
    chosen = ChooseFromList(sh_, list, std::clamp(start_, 1, std::max(1, count)));
    if (chosen == kRescanKey) return TreeExit::kRescan;  // the window stays for the scan
    return Close(chosen == kChooserCancel ? TreeExit::kEscape : TreeExit::kChosen);
  }

  TreeExit Close(TreeExit how) {
    CloseBox(sh_, kTreeSlot);
    return how;
  }

 private:
  int Bottom() const { return sh_.st.ScreenRows - 2; }

  void Open() {
    OpenBox(sh_, kTreeSlot, 2, 7, Bottom(), 73, 0, 7, kFrameDouble, "Tree");
    WriteText(sh_.con, Bottom(), kKeyHelpCol, kKeyHelp);
  }

  Shell& sh_;
  const std::vector<std::string>& texts_;
  int start_ = 1;
};

// The line the tree opens on: the last one named as the current
// directory's last component (compared exactly), line 1 at the root.
int StartLine(Shell& sh, const std::vector<TreeLine>& lines, bool fromCache) {
  uint16_t drive = 0;
  uint32_t map = 0;
  std::string dir;
  if (sh.sys.DosQCurDisk(drive, map) != kNoError || sh.sys.DosQCurDir(drive, dir) != kNoError) {
    return 1;
  }
  if (dir.empty()) return 1;
  const std::string last(LastPart(dir));
  for (size_t i = lines.size(); i-- > 0;) {
    // A record holds a long name's first bytes only.
    const bool same =
        fromCache ? ResolveTreeName({last}, lines[i].name, 0).has_value() : lines[i].name == last;
    if (same) return static_cast<int>(i) + 1;
  }
  return 1;
}

// Scans the drive with the scanning window showing each name and keeps the
// tree in the cache file (or, when that cannot be written, in the user's
// cache directory); a tree that can be kept nowhere is said so.
std::vector<TreeLine> ScanAndKeep(Shell& sh, const std::string& cachePath,
                                  const std::string& fallback) {
  std::vector<TreeLine> lines;
  {
    ScanWindow window(sh);
    lines = ScanDirectoryTree(sh.sys, sh.st.ShowHidden,
                              [&](std::string_view name) { window.Show(name); });
  }
  const std::optional<std::string> bytes = WriteTreeCache(lines);
  if (!bytes || cachePath.empty()) return lines;
  int rc = WriteOwnFile(cachePath, *bytes);
  std::string where = cachePath;
  if (rc != kNoError && !fallback.empty() && fallback != cachePath) {
    where = fallback;
    rc = WriteOwnFile(fallback, *bytes);
  }
  if (rc != kNoError) {
    ShowMessage(sh, "Can't keep the tree in " + HostTextToProgram(where) + ": " + ErrorText(rc));
  }
  return lines;
}

// The cache's lines, or nothing when there is none or it is damaged.
std::optional<std::vector<TreeLine>> ReadCache(const std::string& cachePath) {
  std::string bytes;
  if (cachePath.empty() ||
      ReadOwnCacheFile(cachePath, kMaxTreeRecords * kTreeRecordSize, bytes) != kNoError) {
    return std::nullopt;
  }
  return ReadTreeCache(bytes);
}

}  // namespace

std::string TreeCachePath(std::string_view rootHost) {
  const std::string inRoot = InRoot(rootHost);
  const std::string fallback = Fallback(rootHost);
  // The program never makes a cache in the root itself; one that stands
  // there and can be trusted is used.
  if (!OwnCacheFileStands(inRoot)) return fallback;
  // A rebuild that could not be written there went to the user's cache
  // directory, and is the newer one.
  if (!OwnDirectoryWritable(rootHost) && !fallback.empty() && OwnFileExists(fallback)) {
    return fallback;
  }
  return inRoot;
}

std::vector<std::string> TreeDisplayTexts(const std::vector<TreeLine>& lines, DisplayMode mode) {
  const std::vector<char> later = LaterSiblings(lines);
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  // ancestors[k]: whether the latest line of level k has a later sibling.
  std::vector<char> ancestors;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto level = static_cast<size_t>(lines[i].level);
    ancestors.resize(level + 1);
    ancestors[level] = later[i];
    const std::string& name = lines[i].name;
    if (level == 0) {
      texts.push_back(name);
    } else {
      std::string tail = "   ";
      tail += later[i] ? kBranch : kLastBranch;
      tail += std::string(3, kHorizontal) + " " + name;
      // Only the ancestor columns that can still show in the window are
      // built, however deep the line lies.
      const auto tailCells = static_cast<size_t>(DisplayCells(tail, mode));
      const size_t room = tailCells >= kTextWidth ? 0 : kTextWidth - tailCells;
      const size_t columns = std::min(level - 1, (room + 7) / 8 + 1);
      std::string text;
      for (size_t k = level - columns; k < level; ++k) {
        text += ancestors[k] ? std::string("   ") + kVertical + "    " : std::string(8, ' ');
      }
      texts.push_back(text + tail);
    }
    std::string& text = texts.back();
    if (DisplayCells(text, mode) > kTextWidth) {
      // The end that fits behind the cut mark; blanks stand for the part of
      // a wide character that would not, so the branch lines keep their
      // columns.
      const size_t start = DisplayTailStart(text, kTextWidth - 1, mode);
      const int kept = DisplayCells(std::string_view(text).substr(start), mode);
      text = std::string(1, kCutMark) +
             std::string(static_cast<size_t>(kTextWidth - 1 - kept), ' ') + text.substr(start);
    }
  }
  return texts;
}

std::string ChooseDirectory(Shell& sh) {
  AppState& st = sh.st;
  VioCursorInfo cursor;
  sh.con.VioGetCurType(cursor);
  cursor.attr = kCursorHidden;
  sh.con.VioSetCurType(cursor);

  uint16_t drive = 0;
  uint32_t map = 0;
  std::string rootHost;
  if (sh.sys.DosQCurDisk(drive, map) != kNoError || drive < 1 || drive > 26 ||
      sh.sys.DosPathToHost(DrivePath(drive, ""), rootHost) != kNoError) {
    return {};
  }
  const std::string fallback = Fallback(rootHost);
  std::string cachePath = TreeCachePath(rootHost);

  std::vector<TreeLine> lines;
  std::optional<std::vector<TreeLine>> read = ReadCache(cachePath);
  bool fromCache = read.has_value();
  // A missing or damaged cache is scanned again.
  if (fromCache) {
    lines = std::move(*read);
  } else {
    lines = ScanAndKeep(sh, cachePath, fallback);
  }

  std::string result;
  for (;;) {
    const std::vector<std::string> texts = TreeDisplayTexts(lines, DisplayModeOf(sh.con));
    TreeWindow window(sh, texts, StartLine(sh, lines, fromCache));
    int chosen = 0;
    TreeExit how = window.Run(chosen);
    const bool open = how == TreeExit::kRescan;  // the window stays for the scan
    std::optional<std::string> path;
    if (how == TreeExit::kChosen) {
      const auto index = static_cast<size_t>(chosen - 1);
      if (lines.empty()) {
        path = "\\";
      } else if (!fromCache) {
        path = TreeLinePath(lines, index);
      } else if (!(path = ResolveTreeLinePath(sh.sys, lines, index, st.ShowHidden))) {
        // The cache gave a line the scan never would: it is damaged.
        ShowMessage(sh, "The tree is out of date: the drive is scanned again");
        how = TreeExit::kRescan;
      }
    }
    if (how == TreeExit::kRescan) {
      if (!cachePath.empty()) DeleteOwnFile(cachePath);
      lines = ScanAndKeep(sh, cachePath, fallback);
      fromCache = false;
      // A rebuild that could only be kept in the user's cache directory is
      // the one in use from now on.
      cachePath = TreeCachePath(rootHost);
      if (open) window.Close(how);
      continue;
    }
    if (path) result = *path;
    break;
  }
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  return result;
}

}  // namespace pdk
