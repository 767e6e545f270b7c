#include "tools/find_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/bar_chooser.h"
#include "core/directory_scan.h"
#include "core/directory_walk.h"
#include "core/edit_field.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "platform/system.h"
#include "platform/walk_listing.h"

namespace pdk {

namespace {

constexpr int kFindSlot = 1;
constexpr int kLeft = 5;
constexpr int kRight = 75;
constexpr int kFirstListRow = 3;
constexpr int kTextCol = 7;
constexpr int kTextWidth = 67;
constexpr int kNameCol = 17;
constexpr int kNameWidth = 57;
constexpr int kSearchCol = 20;
constexpr int kSearchWidth = 54;
constexpr std::string_view kFileIndent = "        ";
// How often the directory being searched reaches the terminal.
constexpr int64_t kSearchShowMs = 30;
// How often the keyboard is asked for Esc while a file is read.
constexpr int64_t kReadPollMs = 50;

// Reads and drops what is queued of the keyboard and the mouse, up to an
// Esc: whatever the user typed during the search is never carried out
// afterwards. True when an Esc was read.
bool EscAmongQueuedInput(Shell& sh) {
  for (ModalEvent e = PollModalEvent(sh); e.kind != ModalKind::kNone; e = PollModalEvent(sh)) {
    if (e.IsChar(kCharEsc)) return true;
  }
  return false;
}

// The search text's line and the hit count's line of the window.
class FindWindow {
 public:
  explicit FindWindow(Shell& sh) : sh_(sh) {
    OpenBox(sh, kFindSlot, 2, kLeft, sh.st.ScreenRows - 1, kRight, 0, 7, kFrameDouble, "Find File");
  }
  ~FindWindow() {
    CloseBox(sh_, kFindSlot);
    sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
  }
  FindWindow(const FindWindow&) = delete;
  FindWindow& operator=(const FindWindow&) = delete;

  int StatusRow() const { return sh_.st.ScreenRows - 2; }
  int ListRows() const { return sh_.st.ScreenRows - 5; }

  // Edits one field of the status row; false for Esc or (with
  // `needsText`) an empty text.
  bool Ask(int col, int width, std::string& text, bool needsText) {
    PlaceCursor(sh_.con, StatusRow(), col);
    int exitCode = kFieldEnter;
    bool firstKeyReplaces = false;
    bool insertMode = false;
    EditField(sh_, FieldSize::Fixed(width), text, exitCode, firstKeyReplaces, insertMode);
    return exitCode != kFieldEsc && (!needsText || !text.empty());
  }

  void ShowSearching(const std::string& directory) {
    // The directory's tail, as much of it as fits, shows where the search is.
    const std::string_view tail = std::string_view(directory).substr(
        DisplayTailStart(directory, kNameWidth, DisplayModeOf(sh_.con)));
    WriteHostTextFit(sh_.con, StatusRow(), kNameCol, tail, kNameWidth, kBlackOnCyan);
    const int64_t now = sh_.clock.MonotonicMs();
    if (shownAt_ < 0 || now - shownAt_ >= kSearchShowMs) {
      sh_.con.Flush();
      shownAt_ = now;
    }
  }

  void ShowAdded(const FindLine& line, size_t number) {
    if (number > static_cast<size_t>(ListRows())) return;
    WriteHostTextFit(sh_.con, kFirstListRow + static_cast<int>(number) - 1, kTextCol, line.text,
                     kTextWidth, kBlackOnWhite);
  }

 private:
  Shell& sh_;
  int64_t shownAt_ = -1;
};

}  // namespace

ContentSearch::ContentSearch(std::string_view text, std::function<bool()> stop)
    : text_(text), stop_(std::move(stop)) {
  if (!text_.empty()) buffer_.resize(text_.size() - 1 + kFindBlockBytes);
}

bool ContentSearch::FileContains(System& sys, std::string_view name) {
  if (text_.empty()) return true;
  if (stopped_) return false;
  HFile file = 0;
  uint16_t action = 0;
  if (sys.DosOpen(name, file, action, 0, kFileNormal, kFileOpen,
                  kOpenAccessReadOnly | kOpenShareDenyNone) != kNoError) {
    return false;
  }
  // The block is read behind the end of the one before it, kept so that a
  // text across the two is whole in the buffer.
  const size_t keep = text_.size() - 1;
  size_t carried = 0;
  bool found = false;
  for (;;) {
    size_t got = 0;
    if (sys.DosRead(file, buffer_.data() + carried, kFindBlockBytes, got) != kNoError) break;
    const size_t filled = carried + got;
    if (memmem(buffer_.data(), filled, text_.data(), text_.size()) != nullptr) {
      found = true;
      break;
    }
    if (got < kFindBlockBytes) break;
    if (stop_ && stop_()) {
      stopped_ = true;
      break;
    }
    carried = std::min(keep, filled);
    std::memmove(buffer_.data(), buffer_.data() + filled - carried, carried);
  }
  sys.DosClose(file);
  return found;
}

bool FileContains(System& sys, std::string_view name, std::string_view text) {
  return ContentSearch(text).FileContains(sys, name);
}

namespace {

// The search's visitor: the matching files of each directory that can be
// entered, its line put before its first hit.
class DriveSearch : public WalkVisitor {
 public:
  DriveSearch(System& sys, const GroupPattern& pattern, std::string_view text,
              const FindProgress& progress, FindResult& result)
      : sys_(sys),
        pattern_(pattern),
        text_(text),
        progress_(progress),
        content_(text, progress.stopReading),
        result_(result) {}

  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    // A directory that cannot be entered is left out, never searched from
    // somewhere else.
    if (dir.failed != kNoError || !dir.listing.searchable || dir.virtualFs) {
      return dir.depth > 0 && Stop() ? WalkAnswer::kStop : WalkAnswer::kSkip;
    }
    if (progress_.searching) progress_.searching(dir.path);
    first_ = true;
    return WalkAnswer::kContinue;
  }

  WalkAnswer File(WalkDirectory& dir, const WalkEntry& e) override {
    if (!pattern_.Matches(e.name)) return WalkAnswer::kContinue;
    // A link's target may lie anywhere, and only regular files are read.
    if (!text_.empty() && (e.link || !content_.FileContains(sys_, JoinPath(dir.path, e.name)))) {
      return content_.Stopped() ? WalkAnswer::kStop : WalkAnswer::kContinue;
    }
    ++result_.hits;
    if (first_) Add({dir.path, true});
    first_ = false;
    Add({std::string(kFileIndent) + e.name, false});
    return WalkAnswer::kContinue;
  }

  WalkAnswer LeaveDirectory(WalkDirectory& dir) override {
    return dir.depth > 0 && Stop() ? WalkAnswer::kStop : WalkAnswer::kContinue;
  }

 private:
  // Asked after each subdirectory: true ends the search.
  bool Stop() { return content_.Stopped() || (progress_.stop && progress_.stop()); }
  void Add(FindLine line) {
    result_.lines.push_back(std::move(line));
    if (progress_.added) progress_.added(result_.lines.back(), result_.lines.size());
  }

  System& sys_;
  const GroupPattern& pattern_;
  std::string_view text_;
  const FindProgress& progress_;
  ContentSearch content_;
  FindResult& result_;
  bool first_ = true;
};

}  // namespace

FindResult SearchDrive(System& sys, const GroupPattern& pattern, std::string_view text,
                       const FindProgress& progress) {
  FindResult result;
  WalkDirectory root;
  if (!StartAtDriveRoot(sys, root)) return result;
  DriveSearch search(sys, pattern, text, progress, result);
  result.stopped =
      WalkTree(sys, root, {.heldLevels = false, .hidden = true, .tellVirtual = true}, search);
  return result;
}

int FindFile(Shell& sh, std::string* pickedFile) {
  if (pickedFile != nullptr) pickedFile->clear();
  FindWindow window(sh);
  const int status = window.StatusRow();
  WriteText(sh.con, status, kTextCol, "Filename:");
  PaintAttr(sh.con, status, kNameCol, kNameWidth, kBlackOnCyan);
  std::string typed;
  if (!window.Ask(kNameCol, kNameWidth, typed, true)) return kNothingDone;
  const GroupPattern pattern(typed);

  WriteTextAttr(sh.con, status, kTextCol, "search text: ", kBlackOnWhite);
  WriteText(sh.con, status, kSearchCol, std::string(kSearchWidth, ' '));
  std::string searched;
  if (!window.Ask(kSearchCol, kSearchWidth, searched, false)) return kNothingDone;

  WriteText(sh.con, status, kTextCol, "scanning: ");
  FindProgress progress;
  progress.searching = [&](const std::string& dir) { window.ShowSearching(dir); };
  progress.added = [&](const FindLine& line, size_t number) { window.ShowAdded(line, number); };
  int64_t polledAt = sh.clock.MonotonicMs();
  progress.stop = [&] {
    polledAt = sh.clock.MonotonicMs();
    return EscAmongQueuedInput(sh);
  };
  progress.stopReading = [&] {
    return sh.clock.MonotonicMs() - polledAt >= kReadPollMs && progress.stop();
  };
  // The files are searched for the host bytes of what was typed: CP437 as
  // UTF-8, a character of any other script as the bytes it stands for.
  const FindResult found = SearchDrive(sh.sys, pattern, ProgramTextToHost(searched), progress);

  WriteTextAttr(sh.con, status, kTextCol, std::string(kTextWidth, ' '), kBlackOnCyan);
  WriteText(sh.con, status, kTextCol, " " + std::to_string(found.hits) + " Files found");
  if (found.lines.empty()) return kNothingDone;

  std::vector<std::string> texts;
  texts.reserve(found.lines.size());
  for (const FindLine& line : found.lines) texts.push_back(line.text);
  BarList list{.count = static_cast<int>(texts.size()),
               .top = kFirstListRow,
               .left = kTextCol,
               .width = kTextWidth,
               .visible = std::max(1, window.ListRows()),
               .normalAttr = kBlackOnWhite,
               .highlightAttr = kBrightWhiteOnRed,
               .wrap = false,
               .homeEnd = true,
               .pageKeys = true,
               .wheel = true,
               .clickMoves = true};
  list.drawItem = DrawTextLines(sh, texts, kTextCol, kTextWidth, kBlackOnWhite);
  const int chosen = ChooseFromList(sh, list, 1);
  if (chosen == kChooserCancel) return kNothingDone;
  auto line = static_cast<size_t>(chosen - 1);
  std::string file;
  if (!found.lines[line].directory) file = found.lines[line].text.substr(kFileIndent.size());
  while (line > 0 && !found.lines[line].directory) --line;
  // The line keeps the directory's whole path, however much of it shows.
  const std::string& directory = found.lines[line].text;
  const int rc = sh.sys.DosChDir(directory);
  if (rc != kNoError) {
    ShowMessage(sh, "Can't enter " + directory + ": " + ErrorText(rc));
    return kNothingDone;
  }
  if (pickedFile != nullptr) *pickedFile = file;
  return kDone;
}

}  // namespace pdk
