/*
 * Draws the questions and progress windows of file operations and wraps them as OpHooks, the
 * callbacks through which an operation reaches the screen. Progress goes from the hook to a
 * ProgressWindow that the hook copies share, which draws at intervals, while the poll hook reads
 * queued input and looks at the same window for clicks on its button. Deletion replaces the
 * progress hook with one that writes two rows and the title itself. Errors and overwrites are
 * turned into rows of text with a row of buttons, and the chosen button becomes the answer. The
 * callbacks hold the Shell by reference, so it must outlive them.
 */
#include "fileops/file_prompts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/bar_chooser.h"
#include "core/directory_scan.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kWhite = 15;
constexpr int kRed = 4;
// The row of the overwrite question's buttons when the files' facts are not shown; with them it
// moves down by two.
constexpr int kButtonRow = 14;

// The overwrite prompt's buttons: the highlighted cells, the word a click
// answers by, and the letter.
constexpr std::array<Button, 4> kOverwriteButtons = {{
    {.cells = {.col = 26, .width = 5, .clickCol = 27, .clickWidth = 3}, .key = 'Y'},
    {.cells = {.col = 32, .width = 5, .clickCol = 33, .clickWidth = 3}, .key = 'A'},
    {.cells = {.col = 38, .width = 6, .clickCol = 39, .clickWidth = 4}, .key = 'S'},
    {.cells = {.col = 45, .width = 8, .clickCol = 46, .clickWidth = 6}, .key = 'C'},
}};

// The words of a window 59 cells wide between its frame edges, centred on
// column 40.
constexpr int kInnerWidth = 59;
constexpr int kCentre = 40;
constexpr std::string_view kReadOnlyTail = " is marked 'read only'";
constexpr int kReadOnlyCol = 25;
// The cells left for the name when the sentence starts at kReadOnlyCol: the inner columns are 11
// to 69, so 59 less 22 for the tail and 14 for the indent leaves 23, and the sentence ends at
// column 69.
constexpr int kReadOnlyRoom =
    kInnerWidth - static_cast<int>(kReadOnlyTail.size()) - (kReadOnlyCol - 11);

// The error question's buttons: each a bar of kButtonWidth cells.
constexpr int kButtonWidth = 10;
// The distance from one button's start to the next: 10 cells of button and 2 of gap. It must stay
// above kButtonWidth, or the bars touch.
constexpr int kButtonStep = 12;
constexpr int kFirstLineRow = 11;

// One button of the error question: what it says, what the operation gets back, and the letter
// that picks it.
struct ErrorButton {
  std::string_view label;
  OpAnswer answer;
  char key;
};
// The order here is the order on the screen. Cancel has to remain last, because ErrorQuestion
// takes the last button as Cancel when it sets the starting choice.
constexpr std::array<ErrorButton, 4> kErrorButtons = {{
    {"Retry", OpAnswer::kRetry, 'R'},
    {"Skip", OpAnswer::kSkip, 'S'},
    {"Skip all", OpAnswer::kSkipAll, 'A'},
    {"Cancel", OpAnswer::kCancel, 'C'},
}};

// The reason line of `e`, in words with the code after them.
std::string Reason(const OpError& e) {
  // The special wordings come first and the general text of the code last. A sharing violation in
  // an action other than these two falls through to the general text.
  if (e.code == kErrorSharingViolation) {
    if (e.action == OpAction::kCopy) return "Target file in use by another process";
    if (e.action == OpAction::kDelete) return "File is in use by another process";
  }
  if (e.action == OpAction::kRemoveDirectory) {
    // Entries left behind are tested before the code, so they decide the wording whatever code
    // came with them.
    if (e.stillHoldsEntries) return "Directory not empty!";
    if (e.code == kErrorCurrentDirectory) return "Directory in use by another process!";
  }
  if (e.action == OpAction::kCopy && e.stage == OpStage::kChanged) {
    return "The source changed while it was copied";
  }
  if (e.action == OpAction::kCopy && e.stage == OpStage::kRead) {
    return "Read error: " + ErrorTextWithCode(e.code);
  }
  return ErrorTextWithCode(e.code);
}

// What the question says about `e`, one row each, centred; the names cut
// to the window as `mode` shows them.
std::vector<std::string> ErrorLines(const OpError& e, DisplayMode mode) {
  const std::string path = FitName(e.path, kInnerWidth, mode);
  // Three cells are kept back for \" to\", so that the name is cut to 56 and the row still fits
  // 59.
  const std::string pathTo = FitName(e.path, kInnerWidth - 3, mode) + " to";
  const std::string target = FitName(e.target, kInnerWidth, mode);
  std::vector<std::string> lines;
  switch (e.action) {
    case OpAction::kOpenSource:
      lines = {"Can't open", path};
      break;
    case OpAction::kCopy:
      // A full disk has a headline of its own, and the general reason is left off below so that it
      // is not said twice.
      if (e.code == kErrorDiskFull) {
        lines = {"Not enough disk-space", "on target-drive to copy", pathTo, target};
      } else {
        lines = {"Can't copy", pathTo, target};
      }
      break;
    case OpAction::kRename:
      lines = {"Can't rename/move", pathTo, target};
      break;
    case OpAction::kDelete:
    case OpAction::kRemoveDirectory:
      lines = {"Can't delete", path};
      break;
    case OpAction::kEnter:
      lines = {"Can't enter", path};
      break;
    case OpAction::kList:
      lines = {"Can't read the directory", path};
      break;
    case OpAction::kReturn:
      lines = {"Can't go back to", path};
      break;
    case OpAction::kMakeDirectory:
      lines = {"Can't create the directory", path};
      break;
    case OpAction::kTrash:
      // Returns at once because its reason stands in the middle, before the sentence on what
      // became of the file; the common ending would add the reason again.
      lines = {"Can't move to trash", path, Reason(e), "It was left where it was"};
      return lines;
    case OpAction::kRestore:
      lines = {"Can't restore", pathTo, target};
      break;
    case OpAction::kLink:
      lines = {"Can't link", pathTo, target};
      break;
    case OpAction::kMountPoint:
      // There is no error code worth telling here, so this case returns without a reason line, as
      // the copy into itself does below.
      return {"Not deleted: another file system is mounted on", path};
    case OpAction::kSetPermissions:
      lines = {"Can't change the permissions of", path};
      break;
    case OpAction::kSetOwner:
      lines = {"Can't change the owner of", path};
      break;
    case OpAction::kSetGroup:
      lines = {"Can't change the group of", path};
      break;
    case OpAction::kIntoItself:
      return {e.move ? "Can't move the directory" : "Can't copy the directory", path,
              "into itself"};
  }
  // The headline of a full disk is its reason.
  if (!(e.action == OpAction::kCopy && e.code == kErrorDiskFull)) lines.push_back(Reason(e));
  // A copy that had got past kBefore may have touched the target, so the user is told what is
  // there now. This also follows the full disk text, which makes five rows in that case.
  if (e.action == OpAction::kCopy && e.stage != OpStage::kBefore) {
    lines.emplace_back(e.targetExisted ? "The old target was kept" : "No copy was left");
  }
  return lines;
}

// The progress window of one command, shared by its copies. The terminal
// sees it at most every kProgressIntervalMs, so it is drawn only then: a
// copy that ends sooner has nothing to draw or take away, and the terminal
// shows the same either way.
class ProgressWindow {
 public:
  // Every mode but kMove sets copy_, a change too, so the code that picks a wording has to test
  // change_ before copy_.
  explicit ProgressWindow(CopyMode mode)
      : copy_(mode != CopyMode::kMove), change_(mode == CopyMode::kChange) {}
  // The window of a long read of one file: `title` on the frame, `heading`
  // above the file's name, no target.
  ProgressWindow(std::string_view title, std::string_view heading)
      : title_(title), heading_(heading) {}
  // The window of a count of directory sizes.
  ProgressWindow() : count_(true) {}

  // Takes one report and decides by its flags, in this order: the end of the command, the end of
  // one window, a count, then the figures and bar of a file. The end of the command also gives the
  // terminal its title back and forgets the percentage, so that the next command sets the title
  // anew.
  void Update(Shell& sh, const OpProgress& p) {
    if (p.commandEnded) {
      Close(sh);
      if (titled_) sh.con.RestoreTitle();
      titled_ = false;
      percent_ = -1;
      return;
    }
    // Only the window goes; the title and the whole command's figures stay for the next file.
    if (p.ended) {
      Close(sh);
      return;
    }
    if (count_) {
      Counted(sh, p);
      return;
    }
    // The figures come before Open, because they settle how many rows the window gets and with
    // that where its bottom edge lies.
    if (p.whole != nullptr) Whole(sh, *p.whole);
    if (!open_) Open(sh, p.source, p.target);
    Bar(sh, p.bytesDone, p.bytesTotal);
  }
  // True for a click on the Cancel button of the window on the screen.
  bool CancelClicked(const ModalEvent& e) const {
    // The clickable cells are the six letters of \" Cancel \", columns 37 to 42, without its
    // blanks. A window that is open but not yet drawn takes no clicks, and the row moves down with
    // the figure rows.
    return drawn_ && e.IsLeftClickIn(BottomRow(), kCancelCol + 1, kCancelCol + 6);
  }

  // The whole command's figures: files and bytes done of their totals
  // ("+" while the count goes on), the bytes in the smallest unit that
  // keeps the row inside the window; the speed and the time left.
  static std::string FilesAndBytes(const OpWhole& w) {
    const std::string more = w.counting ? "+" : "";
    const std::string files = "Files " + FormatThousands(std::to_string(w.filesDone)) + " of " +
                              FormatThousands(std::to_string(w.filesTotal)) + more;
    constexpr std::string_view kUnits[] = {"bytes", "KB", "MB", "GB"};
    std::string row;
    // Each step divides by 1,024, rounding down, until the row has at most 57 characters. With
    // 1,234 of 5,678 files, 1,234,567,890 of 9,876,543,210 bytes makes 58 characters, so the row
    // becomes 1,205,632 of 9,645,061 KB. If nothing fits, the GB row is returned uncut.
    for (int shift = 0; shift <= 30; shift += 10) {
      const std::string_view unit = kUnits[shift / 10];
      const auto in = [&](uint64_t n) { return FormatThousands(std::to_string(n >> shift)); };
      row = shift == 0 ? files + ", bytes " + in(w.bytesDone) + " of " + in(w.bytesTotal) + more
                       : files + ", " + in(w.bytesDone) + " of " + in(w.bytesTotal) + more + " " +
                             std::string(unit);
      if (row.size() <= static_cast<size_t>(kInnerWidth) - 2) break;
    }
    return row;
  }
  static std::string SpeedAndTimeLeft(const OpWhole& w) {
    std::string speed = "--";
    // The limits are decimal but the units binary, so a unit starts at 9: 10,000,000 bytes a
    // second is 9 MB/s, and one byte less is 9,765 KB/s. A speed of 0 stays \"--\".
    if (w.bytesPerSecond >= 10'000'000) {
      speed = FormatThousands(std::to_string(w.bytesPerSecond >> 20)) + " MB/s";
    } else if (w.bytesPerSecond >= 10'000) {
      speed = FormatThousands(std::to_string(w.bytesPerSecond >> 10)) + " KB/s";
    } else if (w.bytesPerSecond > 0) {
      speed = std::to_string(w.bytesPerSecond) + " B/s";
    }
    std::string left = "--";
    // A negative time means it is not known, and while the count goes on the total is still
    // growing, so both show \"--\". 3,725 seconds become 1:02:05.
    if (w.secondsLeft >= 0 && !w.counting) {
      const int64_t s = w.secondsLeft;
      char text[32];
      std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                    static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
      left = text;
    }
    return speed + ", " + left + " left";
  }
  // The figures' rows: one where both fit in the window's width, else two.
  static std::vector<std::string> FigureRows(const OpWhole& w) {
    const std::string first = FilesAndBytes(w);
    const std::string second = SpeedAndTimeLeft(w);
    // The 3 are the blanks between the two parts; the joined row may have 57 characters, one cell
    // free at each side of the window.
    if (first.size() + 3 + second.size() <= static_cast<size_t>(kInnerWidth) - 2) {
      return {first + "   " + second};
    }
    return {first, second};
  }

 private:
  // The bar runs from column 24 to 56, which puts its middle on column 40.
  static constexpr int kBarCells = 33;
  static constexpr int kBarRow = 16;
  static constexpr int kBarCol = 24;
  // The bottom edge without figure rows. It equals kFiguresRow, since the first figure row takes
  // this place and pushes the edge down by one.
  static constexpr int kBottomRow = 17;
  static constexpr int kCancelCol = 36;
  static constexpr char kBarEmpty = '\xB0';
  static constexpr int64_t kProgressIntervalMs = 30;

 public:
  static constexpr int64_t kIntervalMs = kProgressIntervalMs;

 private:
  static constexpr int kFiguresRow = 17;

  // Below the bar the whole command's rows, where there are any.
  int BottomRow() const { return kBottomRow + figureRows_; }

  // Takes the whole command's figures; the title shows the percentage.
  void Whole(Shell& sh, const OpWhole& w) {
    std::vector<std::string> rows = FigureRows(w);
    // The rows are fixed while the window is on the screen; the next file
    // takes two once they are needed.
    if (!open_) figureRows_ = std::max(figureRows_, static_cast<int>(rows.size()));
    // The text is fitted to the rows the window already has: a joined row is split again for two,
    // and two are joined and cut to 57 characters for one. So figures_ holds at least figureRows_
    // texts, which DrawFigures relies on when it indexes them.
    if (figureRows_ == 2 && rows.size() == 1) rows = {FilesAndBytes(w), SpeedAndTimeLeft(w)};
    if (figureRows_ == 1 && rows.size() == 2) {
      rows = {(rows[0] + "   " + rows[1]).substr(0, static_cast<size_t>(kInnerWidth) - 2)};
    }
    figures_ = std::move(rows);
    // A window already on the screen gets the new figures at once in the console's picture; the
    // terminal sees them at the next Flush.
    if (drawn_) DrawFigures(sh);
    const int percent = w.Percent();
    // The title is set only when the whole percentage changes, not at each report.
    if (percent != percent_) {
      percent_ = percent;
      titled_ = true;
      const std::string_view doing = change_ ? "Changing" : copy_ ? "Copying" : "Moving";
      sh.con.SetTitle(std::to_string(percent) + "% " + std::string(doing));
    }
  }
  void DrawFigures(Shell& sh) {
    for (int i = 0; i < figureRows_; ++i) {
      // The row is blanked first, since a shorter text centred over a longer one would leave its
      // ends standing.
      WriteText(sh.con, kFiguresRow + i, 11, std::string(kInnerWidth, ' '));
      const std::string& text = figures_[static_cast<size_t>(i)];
      WriteText(sh.con, kFiguresRow + i, CentredColumn(sh.con, kCentre, text), text);
    }
  }

  void Open(Shell& sh, std::string_view source, std::string_view target) {
    from_ = FitName(source, kInnerWidth, DisplayModeOf(sh.con));
    to_ = FitName(target, kInnerWidth, DisplayModeOf(sh.con));
    // The window is reused for file after file, so the bar starts empty again. Show may put off
    // the drawing, in which case open_ is set and drawn_ is not.
    cells_ = 0;
    open_ = true;
    Show(sh);
  }
  // Shows `copied` of `size` bytes on the bar.
  void Bar(Shell& sh, uint64_t copied, uint64_t size) {
    // The percentage is rounded to the nearest and the cells are rounded down: 500 of 1,000 bytes
    // is 50 percent and 33 * 50 / 100 = 16 cells. An empty file has 0 cells, as dividing by its
    // size is not possible.
    const uint64_t percent = size > 0 ? (copied * 100 + size / 2) / size : 0;
    const int cells = static_cast<int>(kBarCells * percent / 100);
    // Reports that do not move the bar end here, so a waiting window is drawn, and the terminal
    // flushed, only when a cell is gained.
    if (cells == cells_) return;
    cells_ = cells;
    if (drawn_) DrawBar(sh);
    Show(sh);
  }
  // A count's figures so far, in the directory `p.source`.
  void Counted(Shell& sh, const OpProgress& p) {
    // The texts are stored even when nothing is drawn this time, so that a first drawing shows the
    // latest figures.
    from_ = FitName(p.source, kInnerWidth, DisplayModeOf(sh.con));
    std::string figures = FormatThousands(std::to_string(std::max<int64_t>(p.directoriesDone, 0))) +
                          " directories, " + FormatThousands(std::to_string(p.bytesDone)) +
                          " bytes";
    to_ = Fit(figures, kInnerWidth - 2);
    open_ = true;
    // Shown, as the rest, at most every kProgressIntervalMs.
    const int64_t now = sh.clock.MonotonicMs();
    // Show makes the same test, but too late for DrawCounted, which would then write rows that are
    // not flushed.
    if (shownMs_ >= 0 && now - shownMs_ < kProgressIntervalMs) return;
    if (drawn_) DrawCounted(sh);
    Show(sh);
  }
  static std::string Fit(std::string text, size_t width) {
    // Pads as well as cuts, so the row written over the last one covers it whole.
    text.resize(width, ' ');
    return text;
  }
  void DrawCounted(Shell& sh) {
    const uint8_t attr = MakeAttr(0, 7);
    WriteText(sh.con, 12, 11, std::string(kInnerWidth, ' '));
    WriteHostText(sh.con, 12, CentredColumn(sh.con, kCentre + 1, from_), from_, attr);
    WriteText(sh.con, 14, 12, to_);
  }
  void Close(Shell& sh) {
    // A window that never reached the screen has no box to close. shownMs_ is kept, so the
    // interval runs on from one file to the next and a row of tiny files does not make the window
    // flicker.
    if (drawn_) CloseBox(sh, 1);
    open_ = false;
    drawn_ = false;
  }
  // Brings the window to the terminal when the last showing is old enough.
  void Show(Shell& sh) {
    const int64_t now = sh.clock.MonotonicMs();
    // The first showing comes at once because shownMs_ starts at -1. Later ones inside the
    // interval are dropped, not queued; the next call after it brings the window up to date.
    if (shownMs_ >= 0 && now - shownMs_ < kProgressIntervalMs) return;
    if (open_ && !drawn_) Draw(sh);
    sh.con.Flush();
    shownMs_ = now;
  }
  void Draw(Shell& sh) {
    // The count's window has neither bar nor figure rows, so it uses the fixed bottom row and
    // returns before those are drawn.
    if (count_) {
      OpenBox(sh, 1, 10, 10, kBottomRow, 70, 0, 7, kFrameDouble, "Directory size");
      WriteText(sh.con, 11, 36, "Counting");
      WriteText(sh.con, kBottomRow, kCancelCol, " Cancel ");
      DrawCounted(sh);
      drawn_ = true;
      return;
    }
    const std::string_view title = !title_.empty() ? std::string_view(title_)
                                   : change_       ? "Change"
                                   : copy_         ? "Copy"
                                                   : "Move";
    OpenBox(sh, 1, 10, 10, BottomRow(), 70, 0, 7, kFrameDouble, title);
    const uint8_t attr = MakeAttr(0, 7);
    // A change or a read concerns one name, so rows 13 and 14 stay empty; a copy or move fills
    // them with \"to\" and the target.
    if (change_ || !title_.empty()) {
      const std::string_view heading = !title_.empty() ? std::string_view(heading_) : "Changing";
      WriteText(sh.con, 11, CentredColumn(sh.con, kCentre, heading), heading);
      WriteHostText(sh.con, 12, CentredColumn(sh.con, kCentre + 1, from_), from_, attr);
    } else {
      WriteText(sh.con, 11, 33, copy_ ? "Copying the file" : "Moving the file");
      WriteHostText(sh.con, 12, CentredColumn(sh.con, kCentre + 1, from_), from_, attr);
      WriteText(sh.con, 13, 40, "to");
      WriteHostText(sh.con, 14, CentredColumn(sh.con, kCentre, to_), to_, attr);
    }
    // The empty bar is laid down in full first; DrawBar then paints just the filled cells over it
    // from the left.
    WriteText(sh.con, kBarRow, kBarCol, std::string(kBarCells, kBarEmpty));
    WriteText(sh.con, BottomRow(), kCancelCol, " Cancel ");
    DrawFigures(sh);
    DrawBar(sh);
    drawn_ = true;
  }
  void DrawBar(Shell& sh) {
    WriteTextAttr(sh.con, kBarRow, kBarCol, std::string(static_cast<size_t>(cells_), ' '),
                  MakeAttr(7, 0));
  }

  // When the window was last brought to the terminal, or -1 before the first time.
  int64_t shownMs_ = -1;
  // open_ says that there is something to show, drawn_ that its box is on the screen. Between the
  // two the window waits for the interval to pass.
  bool open_ = false;
  bool drawn_ = false;
  bool copy_ = true;
  bool count_ = false;
  bool change_ = false;  // the permissions or owners: one name, no target
  std::string title_;
  std::string heading_;
  std::string from_;
  std::string to_;
  int cells_ = 0;
  int figureRows_ = 0;  // the whole command's rows below the bar
  std::vector<std::string> figures_;
  int percent_ = -1;     // the percentage the title shows
  bool titled_ = false;  // the title was changed
};

// Reads what is queued and drops it; Esc, Ctrl+C or a click on the
// progress window's Cancel asks whether to end the command.
bool PollForCancel(Shell& sh, CopyMode mode, const ProgressWindow* window) {
  const std::string question = mode == CopyMode::kDelete   ? "Cancel the deletion?"
                               : mode == CopyMode::kMove   ? "Cancel the move?"
                               : mode == CopyMode::kChange ? "Cancel the change?"
                                                           : "Cancel the copy?";
  // Goes through the queue until it is empty, which is the answer \"go on\". After a No the loop
  // continues, so a second Esc already queued asks again.
  for (;;) {
    const ModalEvent e = PollModalEvent(sh);
    if (e.kind == ModalKind::kNone) return false;
    const bool ask = e.IsChar(kCharEsc) || e.IsChar(kCharCtrlC) ||
                     (window != nullptr && window->CancelClicked(e));
    if (!ask) continue;
    // The question uses window 2, as the progress window beneath holds window 1.
    const int answer = AskYesNo(sh, {2, 11, 25, 14, 55, kWhite, kRed, kFrameDouble, "Attention"},
                                {{12, 0, question}}, 13, 35, kBrightWhiteOnRed, kBrightWhiteOnCyan);
    if (answer == kChoiceYes) return true;
  }
}

// Asks whether the read-only file `name` is to be deleted.
bool DeleteReadOnly(Shell& sh, std::string_view name) {
  const WindowBox box{2, 10, 10, 14, 70, kWhite, kRed, kFrameDouble, "Warning"};
  const std::string shown =
      FitName(name, kReadOnlyRoom, DisplayModeOf(sh.con)) + std::string(kReadOnlyTail);
  // Anything other than Yes, leaving the question included, keeps the file.
  return AskYesNo(
             sh, box,
             {{11, kReadOnlyCol, shown}, {12, kReadOnlyCol, "Do you want to delete the File?"}}, 13,
             35, kBrightWhiteOnRed, kBrightWhiteOnCyan) == kChoiceYes;
}

// Says that the directory `e.path` cannot go into itself.
void IntoItselfMessage(Shell& sh, const OpError& e) {
  ShowMessage(sh, {1, 9, 10, 14, 70, kWhite, kRed, kFrameDouble, "Attention"},
              {{11, 0, e.move ? "Can't move the directory" : "Can't copy the directory"},
               {12, 0, FitName(e.path, kInnerWidth, DisplayModeOf(sh.con))},
               {13, 0, "into itself"}});
}

}  // namespace

// Builds the window from its texts: the rows start at 11, one row is left blank, then come the
// buttons and the frame. Three texts fill rows 11 to 13, so the buttons are in row 15 and the
// frame's bottom is row 16.
OpAnswer ErrorQuestion(Shell& sh, const OpError& error) {
  std::vector<ErrorButton> buttons;
  for (const ErrorButton& b : kErrorButtons) {
    const bool skip = b.answer == OpAnswer::kSkip || b.answer == OpAnswer::kSkipAll;
    // Retry and the two kinds of Skip are offered only where the error allows them. Cancel passes
    // this test in any case, so there is at least one button.
    if ((b.answer == OpAnswer::kRetry && !error.canRetry) || (skip && !error.canSkip)) continue;
    buttons.push_back(b);
  }
  const std::vector<std::string> texts = ErrorLines(error, DisplayModeOf(sh.con));
  std::vector<MessageLine> lines;
  int row = kFirstLineRow;
  for (const std::string& t : texts) lines.push_back({row++, 0, t});
  const int buttonRow = row + 1;
  const WindowBox box{2,    kFirstLineRow - 2, 10,         buttonRow + 1, 70, kWhite,
                      kRed, kFrameDouble,      "Attention"};
  const int count = static_cast<int>(buttons.size());
  // Centres the group on column 40 whatever its size: four buttons span 46 cells and start at 17,
  // two span 22 and start at 29.
  const int left = 40 - (kButtonStep * (count - 1) + kButtonWidth) / 2;
  for (int i = 0; i < count; ++i) {
    const std::string_view label = buttons[static_cast<size_t>(i)].label;
    // The label is centred in its bar: \"Retry\" has 5 letters of 10 cells and starts 2 cells in.
    const int col = left + i * kButtonStep + (kButtonWidth - static_cast<int>(label.size())) / 2;
    lines.push_back({buttonRow, col, std::string(label)});
  }
  int start = count;  // Cancel
  ButtonRow choice{
      .row = buttonRow, .normalAttr = kBrightWhiteOnRed, .highlightAttr = kBrightWhiteOnCyan};
  for (int i = 0; i < count; ++i) {
    const ErrorButton& b = buttons[static_cast<size_t>(i)];
    // Choices count from 1, hence i + 1. Skip is highlighted first where it is offered, otherwise
    // Cancel, so a hasty Enter does not retry.
    if (b.answer == OpAnswer::kSkip) start = i + 1;
    choice.buttons.push_back(
        {.cells = {.col = left + i * kButtonStep, .width = kButtonWidth}, .key = b.key});
  }
  const int chosen = AskChoice(sh, box, lines, choice, start);
  // Leaving the question without a button counts as Cancel; otherwise the number from 1 is turned
  // back into an index of the buttons shown, not of kErrorButtons.
  return chosen == kChooserCancel ? OpAnswer::kCancel
                                  : buttons[static_cast<size_t>(chosen - 1)].answer;
}

OpHooks ScreenHooks(Shell& sh, CopyMode mode) {
  // The progress and poll callbacks must see the same window, also after OpHooks is copied, so
  // they share its ownership.
  auto window = std::make_shared<ProgressWindow>(mode);
  OpHooks hooks;
  hooks.confirmOverwrite = [&sh](std::string_view target, std::string_view source) {
    // A link is replaced itself, never what it leads to: the question says so.
    std::string leads;
    // ReadLink succeeding is what marks the target as a link. For any other target the question
    // shows the size and date of both files instead.
    return sh.sys.ReadLink(target, leads) == kNoError ? OverwritePrompt(sh, target, leads)
                                                      : OverwritePrompt(sh, target, source, true);
  };
  hooks.confirm = [&sh](OpQuestion, std::string_view path) { return DeleteReadOnly(sh, path); };
  hooks.error = [&sh](const OpError& e) { return ErrorQuestion(sh, e); };
  hooks.notice = [&sh](const OpError& e) { IntoItselfMessage(sh, e); };
  hooks.progress = [&sh, window](const OpProgress& p) { window->Update(sh, p); };
  hooks.cancelPoll = [&sh, mode, window] { return PollForCancel(sh, mode, window.get()); };
  return hooks;
}

OpHooks DeleteHooks(Shell& sh) {
  // Takes over the questions and the poll. The ProgressWindow made there gets no reports, as its
  // progress hook is replaced, so it is never drawn and only Esc or Ctrl+C asks to cancel.
  OpHooks hooks = ScreenHooks(sh, CopyMode::kDelete);
  struct Shown {
    int64_t ms = -1;
    int percent = -1;
  };
  // Kept on the heap because the callback outlives this function and its copies must agree on what
  // was last shown.
  auto shown = std::make_shared<Shown>();
  hooks.progress = [&sh, shown](const OpProgress& p) {
    // This comes before the test for the end, so the report that ends the command has to carry the
    // figures too, or the title is not restored.
    if (p.whole == nullptr) return;
    if (p.commandEnded) {
      if (shown->percent >= 0) sh.con.RestoreTitle();
      shown->percent = -1;
      return;
    }
    const int percent = p.whole->Percent();
    if (percent != shown->percent) {
      shown->percent = percent;
      sh.con.SetTitle(std::to_string(percent) + "% Deleting");
    }
    const int64_t now = sh.clock.MonotonicMs();
    // The interval limits the two rows, not the title, which has already been set above when its
    // percentage changed.
    if (shown->ms >= 0 && now - shown->ms < ProgressWindow::kIntervalMs) return;
    shown->ms = now;
    const std::string rows[2] = {ProgressWindow::FilesAndBytes(*p.whole),
                                 ProgressWindow::SpeedAndTimeLeft(*p.whole)};
    const uint8_t attr = MakeAttr(kWhite, kRed);
    // No box is opened here: the rows go straight to 11 and 12, in the white on red of the window
    // they are written into, blanked first and cut to its 59 cells.
    for (int i = 0; i < 2; ++i) {
      const std::string text = rows[i].substr(0, kInnerWidth);
      WriteTextAttr(sh.con, 11 + i, 11, std::string(kInnerWidth, ' '), attr);
      WriteTextAttr(sh.con, 11 + i, CentredColumn(sh.con, kCentre, text), text, attr);
    }
    sh.con.Flush();
  };
  return hooks;
}

namespace {

// The hooks of a window whose work loses nothing when it stops (a count, a
// read): Esc, Ctrl+C or Cancel stop it at once, without a question.
OpHooks StopAtOnceHooks(Shell& sh, std::shared_ptr<ProgressWindow> window) {
  OpHooks hooks;
  hooks.progress = [&sh, window](const OpProgress& p) { window->Update(sh, p); };
  hooks.cancelPoll = [&sh, window] {
    // Events that are not a stop are dropped, and the loop ends with false once the queue is
    // empty.
    for (;;) {
      const ModalEvent e = PollModalEvent(sh);
      if (e.kind == ModalKind::kNone) return false;
      if (e.IsChar(kCharEsc) || e.IsChar(kCharCtrlC) || window->CancelClicked(e)) return true;
    }
  };
  return hooks;
}

}  // namespace

OpHooks SizeCountHooks(Shell& sh) {
  // The window made without arguments is the count's, which shows directories and bytes instead of
  // a bar.
  return StopAtOnceHooks(sh, std::make_shared<ProgressWindow>());
}

OpHooks ReadProgressHooks(Shell& sh, std::string_view title, std::string_view heading) {
  return StopAtOnceHooks(sh, std::make_shared<ProgressWindow>(title, heading));
}

OpHooks ScreenHooksWithoutCancel(Shell& sh, CopyMode mode) {
  OpHooks hooks = ScreenHooks(sh, mode);
  // Just the poll is taken out; the windows and questions of ScreenHooks stay, but no queued key
  // is read to end the command.
  hooks.cancelPoll = nullptr;
  return hooks;
}

namespace {

// "New" or "Existing" with the size, date and time of the file `path`, in
// the columns of the overwrite question.
std::string FileFacts(Shell& sh, std::string_view label, std::string_view path) {
  FileFindBuf found;
  // A file that cannot be found leaves the label alone on its row, and the question is still
  // asked.
  if (!FindEntry(sh.sys, path, found)) return std::string(label);
  const uint16_t t = found.ftimeLastWrite.packed;
  char time[16];
  // The packed time has the hours from bit 11, the minutes in the six bits from 5 and half the
  // seconds in the low five: 0x6C3D gives 13, 33 and 29, shown as 13:33:58.
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", static_cast<unsigned>(t >> 11),
                static_cast<unsigned>((t >> 5) & 0x3F), static_cast<unsigned>((t & 0x1F) * 2));
  std::string size = FormatThousands(std::to_string(found.cbFile));
  // Sizes are set flush right in 15 cells and labels padded to 9, so that the two files' rows line
  // up under each other.
  if (size.size() < 15) size.insert(0, 15 - size.size(), ' ');
  std::string text(label);
  text.resize(9, ' ');
  return text + size + " bytes  " + FormatPackedDate(found.fdateLastWrite.packed) + "  " + time;
}

// Asks one of three questions: about a link when leadsTo is set, about a file with both files'
// facts when source is given, or about a file alone. The null pointer, not an empty text, is what
// says that the target is no link.
int AskOverwrite(Shell& sh, std::string_view target, const std::string* leadsTo,
                 std::string_view source = {}) {
  // Both files' facts take two rows more.
  const int extra = leadsTo == nullptr && !source.empty() ? 2 : 0;
  const int buttonRow = kButtonRow + extra;
  OpenBox(sh, 1, 9, 10, 15 + extra, 70, kWhite, kRed, kFrameDouble, "Attention");
  const DisplayMode mode = DisplayModeOf(sh.con);
  const uint8_t attr = MakeAttr(kWhite, kRed);
  const std::string shown = FitName(target, kInnerWidth, mode);
  WriteHostText(sh.con, 10, CentredColumn(sh.con, kCentre, shown), shown, attr);
  if (leadsTo == nullptr) {
    WriteText(sh.con, 11, 33, "already exists.");
    WriteText(sh.con, 12, 23, "Do you want to overwrite the file?");
    if (extra > 0) {
      const std::string fresh = FileFacts(sh, "New", source);
      const std::string old = FileFacts(sh, "Existing", target);
      // Both rows start at the column worked out for the old file, which keeps their figures
      // aligned.
      const int col = CentredColumn(sh.con, kCentre, old);
      WriteText(sh.con, 14, col, fresh);
      WriteText(sh.con, 15, col, old);
    }
  } else {
    const std::string where = FitName(*leadsTo, kInnerWidth, mode);
    constexpr std::string_view kIsLink = "is a link to";
    constexpr std::string_view kReplace = "Do you want to replace the link (not its file)?";
    WriteText(sh.con, 11, CentredColumn(sh.con, kCentre, kIsLink), kIsLink);
    WriteHostText(sh.con, 12, CentredColumn(sh.con, kCentre, where), where, attr);
    WriteText(sh.con, 13, CentredColumn(sh.con, kCentre, kReplace), kReplace);
  }
  // The words must stand where kOverwriteButtons has its click columns: 27, 33, 39 and 46. A
  // changed word or gap needs the table changed with it.
  WriteText(sh.con, buttonRow, 27, "Yes   All   Skip   Cancel");
  const ButtonRow row{.row = buttonRow,
                      .buttons = {kOverwriteButtons.begin(), kOverwriteButtons.end()},
                      .normalAttr = kBrightWhiteOnRed,
                      .highlightAttr = kBrightWhiteOnCyan};
  const int chosen = ChooseButton(sh, row, kOverwriteYes);
  CloseBox(sh, 1);
  // The button's number is passed on as it is, so the order of kOverwriteButtons has to agree with
  // the kOverwrite values that callers compare with.
  return chosen == kChooserCancel ? kOverwriteCancel : chosen;
}

}  // namespace

int OverwritePrompt(Shell& sh, std::string_view target) {
  return AskOverwrite(sh, target, nullptr);
}

int OverwritePrompt(Shell& sh, std::string_view target, std::string_view source, bool fromSource) {
  // Without fromSource the third name is taken as where a link leads, through the overload below.
  if (!fromSource) return OverwritePrompt(sh, target, source);
  return AskOverwrite(sh, target, nullptr, source);
}

int OverwritePrompt(Shell& sh, std::string_view target, std::string_view leadsTo) {
  // The copy gives AskOverwrite a string to point to, so even an empty destination gets the link's
  // question.
  const std::string text(leadsTo);
  return AskOverwrite(sh, target, &text);
}

}  // namespace pdk
