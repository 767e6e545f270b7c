#include "tools/tree_window.h"

#include <algorithm>
#include <cstdint>

#include "core/file_helpers.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/screen_helpers.h"
#include "platform/key_names.h"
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
constexpr uint8_t kNormalAttr = 0x70;
constexpr uint8_t kBarAttr = 0x30;
constexpr std::string_view kCacheName = "dtree.pdk";
constexpr std::string_view kKeyHelp = " ESC - Quit   F2 - ReScan ";
constexpr int kKeyHelpCol = 45;
// The scanning window's name row and width.
constexpr int kScanRow = 11;
constexpr int kScanCol = 8;
constexpr int kScanWidth = 65;
// How often the scanning window's name reaches the terminal during a scan.
constexpr int64_t kScanShowMs = 30;
// Lines one notch of the wheel scrolls, as in the panels.
constexpr int kWheelLines = 3;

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
    std::string text(name.substr(0, kScanWidth));
    text.resize(kScanWidth, ' ');
    WriteText(sh_.con, kScanRow, kScanCol, text);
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
      : sh_(sh), texts_(texts), count_(static_cast<int>(texts.size())) {
    rows_ = std::max(1, sh.st.ScreenRows - 5);
    index_ = std::clamp(start, 1, std::max(1, count_));
    row_ = index_ <= rows_ ? index_ : rows_;
  }

  TreeExit Run(int& chosen) {
    Open();
    for (;;) {
      const ModalEvent e = ReadModalEvent(sh_);
      if (e.IsChar(kCharEsc)) return Close(TreeExit::kEscape);
      if (e.IsChar(kCharEnter)) {
        chosen = index_;
        return Close(TreeExit::kChosen);
      }
      if (e.IsScan(kScanF2)) return TreeExit::kRescan;  // the window stays for the scan
      if (e.IsScan(kScanDown)) {
        LineDown();
      } else if (e.IsScan(kScanUp)) {
        LineUp();
      } else if (e.IsScan(kScanPgDn)) {
        PageDown();
      } else if (e.IsScan(kScanPgUp)) {
        PageUp();
      } else if (e.IsScan(kScanHome)) {
        Home();
      } else if (e.IsScan(kScanEnd)) {
        End();
      } else if (e.action == MouseAction::kWheelDown && e.kind == ModalKind::kMouse) {
        Scroll(kWheelLines);
      } else if (e.action == MouseAction::kWheelUp && e.kind == ModalKind::kMouse) {
        Scroll(-kWheelLines);
      } else if (e.IsLeftClick()) {
        const int row = e.row - kFirstListRow + 1;
        const int line = First() + row - 1;
        if (row < 1 || row > rows_ || e.col < kTextCol || e.col >= kTextCol + kTextWidth ||
            line > count_) {
          continue;
        }
        if (e.doubleClick && line == index_) {
          chosen = index_;
          return Close(TreeExit::kChosen);
        }
        Place(line, row);
      }
    }
  }

  TreeExit Close(TreeExit how) {
    CloseBox(sh_, kTreeSlot);
    return how;
  }

 private:
  int First() const { return index_ - row_ + 1; }
  int Bottom() const { return sh_.st.ScreenRows - 2; }
  int ScreenRow(int row) const { return kFirstListRow + row - 1; }

  void Open() {
    sh_.con.MouRemovePtr(sh_.st.MouseHandle);
    OpenBox(sh_, kTreeSlot, 2, 7, Bottom(), 73, 0, 7, kFrameDouble, "Tree");
    DrawPage();
    WriteText(sh_.con, Bottom(), kKeyHelpCol, kKeyHelp);
    Bar(kBarAttr);
    sh_.con.MouDrawPtr(sh_.st.MouseHandle);
  }

  void DrawLine(int line, int row) {
    std::string text = line >= 1 && line <= count_ ? texts_[static_cast<size_t>(line - 1)] : "";
    text.resize(kTextWidth, ' ');
    WriteTextAttr(sh_.con, ScreenRow(row), kTextCol, text, kNormalAttr);
  }

  void DrawPage() {
    const int first = First();
    for (int row = 1; row <= rows_; ++row) DrawLine(first + row - 1, row);
  }

  void Bar(uint8_t attr) { PaintAttr(sh_.con, ScreenRow(row_), kTextCol, kTextWidth, attr); }

  // Moves the bar to `index` on `row`, redrawing the page when its first
  // line changes.
  void Place(int index, int row) {
    const int oldFirst = First();
    Bar(kNormalAttr);
    index_ = index;
    row_ = row;
    if (First() != oldFirst) DrawPage();
    Bar(kBarAttr);
  }

  void LineDown() {
    if (index_ >= count_) return;
    Bar(kNormalAttr);
    ++index_;
    if (row_ == rows_) {
      // 0-based: the list rows and the interior's columns.
      ScrollRectUp(sh_.con, kFirstListRow - 1, kTextCol - 1, ScreenRow(rows_) - 1, 71, 1,
                   kNormalAttr);
      DrawLine(index_, row_);
    } else {
      ++row_;
    }
    Bar(kBarAttr);
  }

  void LineUp() {
    if (index_ <= 1) return;
    Bar(kNormalAttr);
    --index_;
    if (row_ == 1) {
      ScrollRectDown(sh_.con, kFirstListRow - 1, kTextCol - 1, ScreenRow(rows_) - 1, 71, 1,
                     kNormalAttr);
      DrawLine(index_, row_);
    } else {
      --row_;
    }
    Bar(kBarAttr);
  }

  void PageDown() {
    if (index_ >= count_) return;
    const int first = First();
    if (first + rows_ - 1 >= count_) {
      Place(count_, count_ - first + 1);
      return;
    }
    int newFirst = first + rows_;
    if (newFirst + rows_ - 1 > count_) newFirst = count_ - rows_ + 1;
    Place(newFirst + row_ - 1, row_);
  }

  void PageUp() {
    if (index_ <= 1) return;
    const int first = First();
    if (first == 1) {
      Place(1, 1);
      return;
    }
    const int newFirst = std::max(1, first - rows_);
    Place(newFirst + row_ - 1, row_);
  }

  // The wheel scrolls the list under the bar, which keeps its row; once
  // the list cannot scroll further the bar moves on to the end.
  void Scroll(int lines) {
    const int first = First();
    const int lastFirst = std::max(1, count_ - rows_ + 1);
    const int newFirst = std::clamp(first + lines, 1, lastFirst);
    if (newFirst != first) {
      Place(index_ + newFirst - first, row_);
    } else {
      const int line = std::clamp(index_ + lines, 1, std::max(1, count_));
      Place(line, line - first + 1);
    }
  }

  void Home() {
    if (index_ > 1) Place(1, 1);
  }

  void End() {
    if (index_ >= count_) return;
    const int first = First();
    if (count_ <= first + rows_ - 1) {
      Place(count_, count_ - first + 1);
    } else {
      Place(count_, rows_);
    }
  }

  Shell& sh_;
  const std::vector<std::string>& texts_;
  int count_ = 0;
  int rows_ = 1;
  int index_ = 1;
  int row_ = 1;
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
  const size_t cut = dir.rfind('\\');
  const std::string last = cut == std::string::npos ? dir : dir.substr(cut + 1);
  for (size_t i = lines.size(); i-- > 0;) {
    // A record holds a long name's first bytes only.
    const bool same = fromCache ? ResolveTreeName({last}, lines[i].name, 0).has_value()
                                : lines[i].name == last;
    if (same) return static_cast<int>(i) + 1;
  }
  return 1;
}

// Scans the drive with the scanning window showing each name and keeps the
// tree in the cache file (or, when that cannot be written, in the user's
// cache directory).
std::vector<TreeLine> ScanAndKeep(Shell& sh, const std::string& cachePath,
                                  const std::string& fallback) {
  std::vector<TreeLine> lines;
  {
    ScanWindow window(sh);
    lines = ScanDirectoryTree(sh.sys, sh.st.ShowHidden,
                              [&](std::string_view name) { window.Show(name); });
  }
  if (const std::optional<std::string> bytes = WriteTreeCache(lines)) {
    if (WriteOwnFile(cachePath, *bytes) != kNoError && !fallback.empty() &&
        fallback != cachePath) {
      WriteOwnFile(fallback, *bytes);
    }
  }
  return lines;
}

}  // namespace

std::string TreeCachePath(std::string_view rootHost) {
  const std::string inRoot = InRoot(rootHost);
  if (OwnDirectoryWritable(rootHost)) return inRoot;
  const std::string fallback = Fallback(rootHost);
  if (fallback.empty() || (!OwnFileExists(fallback) && OwnFileExists(inRoot))) return inRoot;
  return fallback;
}

std::vector<std::string> TreeDisplayTexts(const std::vector<TreeLine>& lines) {
  const std::vector<char> later = LaterSiblings(lines);
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  // ancestors[k]: whether the latest line of level k has a later sibling.
  std::vector<char> ancestors;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto level = static_cast<size_t>(lines[i].level);
    ancestors.resize(level + 1);
    ancestors[level] = later[i];
    std::string name = lines[i].name;
    UpperCaseNational(name);
    if (level == 0) {
      texts.push_back(std::move(name));
    } else {
      std::string tail = "   ";
      tail += later[i] ? kBranch : kLastBranch;
      tail += std::string(3, kHorizontal) + " " + name;
      // Only the ancestor columns that can still show in the window are
      // built, however deep the line lies.
      const size_t room = tail.size() >= kTextWidth ? 0 : kTextWidth - tail.size();
      const size_t columns = std::min(level - 1, (room + 7) / 8 + 1);
      std::string text;
      for (size_t k = level - columns; k < level; ++k) {
        text += ancestors[k] ? std::string("   ") + kVertical + "    " : std::string(8, ' ');
      }
      texts.push_back(text + tail);
    }
    std::string& text = texts.back();
    if (text.size() > static_cast<size_t>(kTextWidth)) {
      text.erase(0, text.size() - kTextWidth);
      text[0] = kCutMark;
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
  bool fromCache = false;
  std::string bytes;
  if (OwnFileExists(cachePath) && ReadOwnFile(cachePath, bytes) == kNoError) {
    if (std::optional<std::vector<TreeLine>> read = ReadTreeCache(bytes)) {
      lines = std::move(*read);
      fromCache = true;
    }
  }
  // A missing or damaged cache is scanned again.
  if (!fromCache) lines = ScanAndKeep(sh, cachePath, fallback);

  std::string result;
  for (;;) {
    const std::vector<std::string> texts = TreeDisplayTexts(lines);
    TreeWindow window(sh, texts, StartLine(sh, lines, fromCache));
    int chosen = 0;
    const TreeExit how = window.Run(chosen);
    if (how == TreeExit::kRescan) {
      DeleteOwnFile(cachePath);
      lines = ScanAndKeep(sh, cachePath, fallback);
      fromCache = false;
      // A rebuild that could only be kept in the user's cache directory is
      // the one in use from now on.
      cachePath = TreeCachePath(rootHost);
      window.Close(how);
      continue;
    }
    if (how == TreeExit::kChosen) {
      const auto index = static_cast<size_t>(chosen - 1);
      if (lines.empty()) {
        result = "\\";
      } else {
        result = fromCache ? ResolveTreeLinePath(sh.sys, lines, index, st.ShowHidden)
                           : TreeLinePath(lines, index);
      }
    }
    break;
  }
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  sh.con.MouDrawPtr(st.MouseHandle);
  return result;
}

}  // namespace pdk
