#include "viewedit/editor.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/bar_chooser.h"
#include "core/edit_field.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/escape_span.h"
#include "lib/screen_helpers.h"
#include "lib/text_search.h"
#include "lib/trim.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/system.h"
#include "viewedit/editor_document.h"
#include "viewedit/editor_file.h"

namespace pdk {

namespace {

// The insert mark stands this many columns left of the screen's right edge.
constexpr int kModeFromRight = 5;
constexpr int kTallScreenRows = 34;
// Typing in overwrite mode scrolls the view before the cursor reaches the
// last columns.
constexpr int kOverwriteTypingFromRight = 4;
constexpr int kBeepHz = 800;
constexpr int kBeepMs = 250;
// A load that takes longer than this says so and listens for Esc.
constexpr int64_t kLoadMomentMs = 300;
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// Why the line editor ended.
enum class LineExit {
  kNone,
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kFirstLine,
  kLastLine,
  kDeleteLine,
  kNewLine,
  kUndo,
  kRedo,
  kSearch,
  kSearchAgain,
  kReplace,
  kClose,
};

// What the last key did, so that the next one may join its step: typing
// joins a word being typed.
enum class LastEdit { kNone, kTyping, kTypingBlanks };

struct ExitKey {
  uint8_t scan;
  LineExit exit;
};
// Extended keys that leave the line whatever its state. Up is not among them because it leaves
// only when there is a line above, which LineKey tests itself.
constexpr std::array<ExitKey, 6> kExitKeys = {{
    {kScanDown, LineExit::kLineDown},
    {kScanPgUp, LineExit::kPageUp},
    {kScanPgDn, LineExit::kPageDown},
    {kScanCtrlPgUp, LineExit::kFirstLine},
    {kScanCtrlPgDn, LineExit::kLastLine},
    {kScanX, LineExit::kClose},  // Alt+X
}};

// The character of a line's text that shows in cell column `column` (from
// 1): where its bytes begin and how many there are, the column it begins
// in and how many cells it shows. Past the text each column is a blank of
// its own (inText false, index counting on from the text's end).
struct LineCell {
  size_t index = 0;
  size_t length = 1;
  size_t column = 1;
  size_t width = 1;
  bool inText = false;
};

LineCell CellAt(std::string_view text, size_t column, bool utf8, DisplayMode mode) {
  size_t col = 1;
  for (const EditChar& c : LayOutLine(text, utf8, mode)) {
    col = c.column + 1;
    if (column < col + c.cells) return {c.begin, c.end - c.begin, col, c.cells, true};
    col += c.cells;
  }
  return {text.size() + (column - col), 1, column, 1, false};
}

// The cell column (from 1) the cursor stands in before byte `pos` of a
// line's text; a `pos` inside a character puts it behind that character.
size_t ColumnOfByte(std::string_view text, size_t pos, bool utf8, DisplayMode mode) {
  size_t cells = 0;
  for (const EditChar& c : LayOutLine(text, utf8, mode)) {
    if (pos <= c.begin) return c.column + 1;
    if (pos < c.end) return c.column + c.cells + 1;
    cells = c.column + c.cells;
  }
  return cells + 1 + (pos - std::min(pos, text.size()));
}

// Whether key record `ch` goes on with `typed`, the records of a character
// still being typed: it leaves the character incomplete, or it is a digit
// of an escape begun.
bool Continues(std::string_view typed, uint8_t ch) {
  std::string more(typed);
  more += static_cast<char>(ch);
  if (PendingCharacterStart(more, more.size()) < more.size()) return true;
  const bool digit = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
  const size_t n = typed.size();
  return digit && n > 0 && (typed[n - 1] == kEscapeMark || (n > 1 && typed[n - 2] == kEscapeMark));
}

// The search window: its rows and the fields' column and width.
constexpr int kSearchTop = 8;
constexpr int kSearchLeft = 8;
constexpr int kSearchRight = 72;
constexpr int kSearchFieldCol = 24;
constexpr int kSearchFieldWidth = 46;
constexpr int kSwitchRow = 12;
constexpr std::array<std::string_view, 3> kSwitchNames = {"Case sensitive", "Whole words",
                                                          "Regular expression"};
constexpr std::array<int, 3> kSwitchCols = {10, 30, 47};
constexpr std::array<char, 3> kSwitchKeys = {'C', 'W', 'R'};

// The replacement's lines: a regular expression's replacement begins a new
// line at each "\n" it holds; any other is one line.
std::vector<std::string> ReplacementLines(std::string_view text, bool regex) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (regex && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.emplace_back();
      ++i;
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// No character is being typed.
constexpr size_t kNotTyping = std::string::npos;

// A size in whole megabytes, rounded up.
std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB";
}

// A host path cut to `width` characters at its start, so its end shows.
std::string CutPath(const std::string& path, size_t width) {
  return path.size() <= width ? path : "..." + path.substr(path.size() - (width - 3));
}

class Editor {
 public:
  Editor(Shell& sh, std::string_view name) : sh_(sh), name_(name) {}

  bool Run() {
    sh_.con.VioGetCurType(savedCursor_);
    OpenBox(sh_, 2, 1, 1, Rows(), Cols(), 7, 1, kFrameNone, "", WindowPlace::kMainScreen);
    DrawTitleRow();
    if (Load()) {
      buffer_ = doc_.Text(current_);
      DrawText();
      DrawMode();
      for (;;) {
        const LineExit exit = EditCurrentLine();
        doc_.SetText(current_, buffer_);
        if (exit == LineExit::kClose) {
          if (MayClose()) break;
        } else {
          Act(exit);
        }
      }
    }
    CloseBox(sh_, 2);
    sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
    sh_.con.VioSetCurType(savedCursor_);
    return saved_;
  }

 private:
  int Rows() const { return sh_.st.ScreenRows; }
  int Cols() const { return sh_.st.ScreenCols; }
  size_t TextRows() const { return static_cast<size_t>(Rows() - 1); }
  size_t CursorRow() const { return current_ - top_ + 1; }
  int ScreenColumn() const { return static_cast<int>(column_ - view_) + 1; }
  size_t LastLine() const { return doc_.Count() - 1; }

  // ---- Opening and closing.

  bool Load() {
    bool split = false;
    EditLoadInfo info;
    const int64_t start = sh_.clock.MonotonicMs();
    bool noticed = false;
    auto keepGoing = [&] {
      if (sh_.clock.MonotonicMs() - start < kLoadMomentMs) return true;
      if (!noticed) {
        noticed = true;
        OpenBox(sh_, 3, 11, 20, 13, 60, 7, 1, kFrameSingle, "");
        WriteText(sh_.con, 12, 22, "Reading the file - Esc stops");
      }
      return !PollModalEvent(sh_).IsChar(kCharEsc);
    };
    const int rc = LoadEditFile(sh_.sys, name_, doc_, split, keepGoing, &info);
    if (noticed) CloseBox(sh_, 3);
    identity_ = info.identity;
    sh_.st.LastResult = rc;
    if (rc == kEditLoadStopped) return false;
    if (rc == kErrorNotEnoughMemory) {
      ShowMessage(sh_, name_ + " is too large to edit: " + Megabytes(info.size) +
                           ", and the editor can hold " + Megabytes(info.limit) + " now.");
      return false;
    }
    if (rc != kNoError) {
      VioCursorInfo hidden;
      hidden.attr = kCursorHidden;
      sh_.con.VioSetCurType(hidden);
      const std::string text = rc == kErrorSharingViolation
                                   ? "File already in use by another process."
                                   : "an error " + std::to_string(rc) + " occured";
      ShowMessage(sh_,
                  {.slot = 3,
                   .top = 11,
                   .left = 20,
                   .bottom = 14,
                   .right = 60,
                   .fg = 15,
                   .bg = 4,
                   .style = kFrameSingle,
                   .title = "Oops"},
                  {{.row = 12, .col = rc == kErrorSharingViolation ? 21 : 31, .text = text},
                   {.row = 13, .col = 28, .text = "Press any key to continue"}});
      return false;
    }
    if (split) {
      sh_.con.DosBeep(kBeepHz, kBeepMs);
      ShowMessage(sh_, {.slot = 3, .top = 1, .left = 1, .bottom = 3, .right = 30, .fg = 7, .bg = 1},
                  {{.row = 2, .col = 2, .text = "Long lines split - Press key"}});
    }
    OfferBackup();
    return true;
  }

  // A save in place that was cut short left the old contents in a backup:
  // the user may edit them instead of what the file holds now.
  void OfferBackup() {
    std::string where;
    if (sh_.sys.FindEditBackup(name_, where) != kNoError) return;
    const int choice =
        AskYesNo(sh_,
                 {.slot = 3,
                  .top = 8,
                  .left = 10,
                  .bottom = 14,
                  .right = 70,
                  .fg = 0,
                  .bg = 7,
                  .style = kFrameSingle},
                 {{.row = 9, .col = 12, .text = "A save of this file was cut short."},
                  {.row = 10, .col = 12, .text = "Its old contents are kept in"},
                  {.row = 11, .col = 12, .text = CutPath(where, 56)},
                  {.row = 12, .col = 12, .text = "Edit them instead?"}},
                 13, 35, kBlackOnWhite, sh_.st.HighlightAttr);
    if (choice != kChoiceYes) return;
    std::string bytes;
    const int rc = sh_.sys.ReadEditBackup(name_, EditableBytes(sh_.sys), bytes);
    if (rc != kNoError) {
      ShowMessage(sh_, "Can't read the backup: " + ErrorText(rc));
      return;
    }
    doc_.Load(std::move(bytes));
    doc_.ForgetClean();
    fromBackup_ = true;
  }

  // True when the editor may close: nothing changed, the changes were
  // saved, or the user chose not to save them.
  bool MayClose() {
    if (doc_.Unchanged()) return true;
    const int choice =
        AskYesNo(sh_,
                 {.slot = 3,
                  .top = 10,
                  .left = 20,
                  .bottom = 13,
                  .right = 60,
                  .fg = 0,
                  .bg = 7,
                  .style = kFrameSingle},
                 {{.row = 11, .col = 25, .text = "File changed. Save " + name_ + "?"}}, 12, 35,
                 kBlackOnWhite, sh_.st.HighlightAttr);
    if (choice == kChoiceYes) return Save();
    return choice == kChoiceNo;
  }

  bool Save() {
    const bool empty =
        doc_.Count() == 1 && !doc_.At(0).fromFile && TrimEnd(doc_.Text(0)).empty() && column_ == 1;
    const EditSaveMode mode =
        fromBackup_ ? EditSaveMode::kOverLoadedKeepBackup : EditSaveMode::kOverLoaded;
    int rc = SaveEditFile(sh_.sys, name_, doc_, empty, mode, identity_);
    if (rc == kErrorFileChanged) {
      // Something else stands under the name now (another file, a link to
      // one): never written through; the user may put the text there as a
      // new file.
      const int choice =
          AskYesNo(sh_,
                   {.slot = 3,
                    .top = 9,
                    .left = 10,
                    .bottom = 13,
                    .right = 70,
                    .fg = 0,
                    .bg = 7,
                    .style = kFrameSingle},
                   {{.row = 10, .col = 12, .text = name_ + " is no longer the file that was read."},
                    {.row = 11, .col = 12, .text = "Save the text under this name as a new file?"}},
                   12, 35, kBlackOnWhite, sh_.st.HighlightAttr);
      if (choice != kChoiceYes) return false;
      rc = SaveEditFile(sh_.sys, name_, doc_, empty, EditSaveMode::kAsNewFile, identity_);
      identity_.link = false;
    }
    sh_.st.LastResult = rc;
    if (rc != kNoError) {
      ShowMessage(sh_, "Can't save " + name_ + ": " + ErrorText(rc));
      return false;
    }
    if (fromBackup_) {
      // The text the backup held is in the file now.
      sh_.sys.DeleteEditBackup(name_);
      fromBackup_ = false;
    }
    doc_.MarkClean();
    lastEdit_ = LastEdit::kNone;
    saved_ = true;
    return true;
  }

  // ---- Drawing.

  void DrawTitleRow() {
    std::string title;
    if (sh_.sys.FullPath(name_, title) != kNoError) title = name_;
    WriteTextAttr(sh_.con, 1, 1, std::string(Cols(), ' '), kBlackOnWhite);
    const int len = DisplayCells(title, DisplayModeOf(sh_.con));
    WriteHostText(sh_.con, 1, std::max(1, Cols() / 2 - len / 2), title, kBlackOnWhite);
    WriteText(sh_.con, 1, 2, "R");
  }

  void DrawStatus() {
    // The trailing blanks wipe digits left over when a number gets shorter, as in going from
    // column 100 to 99.
    const std::string status =
        " " + std::to_string(current_ + 1) + "     C " + std::to_string(column_) + "   ";
    WriteText(sh_.con, 1, 3, status);
  }

  void DrawMode() {
    WriteText(sh_.con, 1, Cols() - kModeFromRight, insert_ ? "I" : " ");
    VioCursorInfo shape;
    const bool tall = Rows() > kTallScreenRows;
    shape.yStart = insert_ ? (tall ? 3 : 6) : (tall ? 6 : 11);
    shape.cEnd = 13;
    sh_.con.VioSetCurType(shape);
  }

  // Text row `row` (1-based below the title row).
  void DrawRow(size_t row) {
    const size_t index = top_ + row - 1;
    const uint8_t attr = index == current_ ? kBrightWhiteOnBlue : kWhiteOnBlue;
    const int screenRow = static_cast<int>(row) + 1;
    if (index < doc_.Count() && Utf8()) {
      DrawUtf8Row(screenRow, index == current_ ? buffer_ : doc_.Text(index), attr);
      return;
    }
    std::string shown;
    if (index < doc_.Count()) {
      const std::string text = ExpandTabs(index == current_ ? buffer_ : doc_.Text(index));
      if (view_ - 1 < text.size()) shown = text.substr(view_ - 1, static_cast<size_t>(Cols()));
    }
    shown.resize(static_cast<size_t>(Cols()), ' ');
    WriteTextAttr(sh_.con, screenRow, 1, shown, attr);
  }

  // A line of a UTF-8 file from the view's column on, character by
  // character as the editor steps over them: a grapheme as text, a tab as
  // its blanks, a wide grapheme that an edge of the screen cuts as blanks.
  void DrawUtf8Row(int screenRow, std::string_view text, uint8_t attr) {
    const size_t first = view_ - 1;
    const size_t last = first + static_cast<size_t>(Cols());
    std::string run;  // CP437 cells from screen column runCol
    size_t runCol = 1;
    auto flush = [&] {
      if (!run.empty()) WriteTextAttr(sh_.con, screenRow, static_cast<int>(runCol), run, attr);
      runCol += run.size();
      run.clear();
    };
    for (const EditChar& c : LayOutLine(text, true, Mode())) {
      const size_t start = c.column;
      const size_t stop = start + c.cells;
      if (stop <= first) continue;
      if (start >= last) break;
      const std::string_view piece = text.substr(c.begin, c.end - c.begin);
      if (c.tab || start < first || stop > last) {
        run.append(std::min(stop, last) - std::max(start, first), ' ');
      } else if (piece.find(kEscapeMark) == std::string_view::npos || piece.size() == 1) {
        run += piece;
      } else {
        flush();
        WriteHostText(sh_.con, screenRow, static_cast<int>(runCol), piece, attr);
        runCol += c.cells;
      }
    }
    run.append(static_cast<size_t>(Cols()) + 1 - runCol - run.size(), ' ');
    flush();
  }

  void DrawText() {
    for (size_t row = 1; row <= TextRows(); ++row) DrawRow(row);
  }

  // ---- The line editor.

  // Moves the cursor to `column`; the view follows so that the cursor stays
  // within screen column `lastColumn`, redrawing when it scrolls.
  void MoveTo(size_t column) { MoveTo(column, Cols()); }
  void MoveTo(size_t column, int lastColumn) {
    column_ = column;
    const auto last = static_cast<size_t>(lastColumn);
    size_t view = view_;
    if (column_ < view) {
      view = column_;
    } else if (column_ - view + 1 > last) {
      view = column_ - last + 1;
    }
    if (view != view_) {
      view_ = view;
      DrawText();
    }
  }

  bool Utf8() const { return doc_.IsUtf8(); }
  DisplayMode Mode() const { return DisplayModeOf(sh_.con); }
  LineCell Cell(size_t column) const { return CellAt(buffer_, column, Utf8(), Mode()); }
  // The cells the line's text shows, trailing blanks left out.
  size_t Length() const { return LineCells(TrimEnd(buffer_), Utf8(), Mode()); }

  // Blanks fill the line up to the character in `cell`, so that it can be
  // edited there; its byte index.
  size_t Reach(const LineCell& cell) {
    if (!cell.inText) buffer_.append(cell.column - 1 - LineCells(buffer_, Utf8(), Mode()), ' ');
    return cell.inText ? cell.index : buffer_.size();
  }

  // The cursor never stands inside a character of more than one byte (a
  // wide grapheme, an escape): it goes to the character's start, or behind
  // it with `forward`.
  void KeepOutOfEscape(bool forward) {
    if (!Utf8()) return;
    const LineCell cell = Cell(column_);
    if (!cell.inText || cell.length == 1 || cell.column == column_) return;
    const size_t after = cell.column + cell.width;
    MoveTo(forward && after <= kEditLineWidth ? after : cell.column);
  }

  // Typing goes in before the character the cursor is on (before a tab
  // when the cursor stands inside its blanks). A character CP437 lacks
  // comes as the key records of its escapes: the later ones go in beside
  // the first, in overwrite mode too, and a line too long for all of them
  // takes none of it, so that no half of a character is ever kept.
  // `typing` is where the last record typed left a character still being
  // typed (kNotTyping for none): the next goes in there, whichever cell its
  // escapes take on the way.
  void Type(uint8_t ch, size_t typing) {
    const LineCell cell = Cell(column_);
    const std::string line = buffer_;
    const bool goesOn = typing <= buffer_.size() && PendingCharacterStart(buffer_, typing) < typing;
    const size_t at = goesOn ? typing : Reach(cell);
    std::string t = std::move(buffer_);
    buffer_ = line;
    // Only where no blanks were added can a character be still being typed.
    const size_t from = PendingCharacterStart(t, at);
    const bool pending = from < at;
    if (insert_ || pending || !cell.inText) {
      t.insert(at, 1, static_cast<char>(ch));
    } else {
      t.replace(at, cell.length, 1, static_cast<char>(ch));
    }
    if (ShownWidth(TrimEnd(t)) > kEditLineWidth) {
      sh_.con.DosBeep(kBeepHz, kBeepMs);
      if (pending) {
        refused_ = t.substr(from, at + 1 - from);
        buffer_.erase(from, at - from);
        DrawRow(CursorRow());
        MoveTo(ColumnOfByte(buffer_, from, Utf8(), Mode()));
      }
      return;
    }
    // Blanks pushed past the last column fall off.
    while (ShownWidth(t) > kEditLineWidth) t.pop_back();
    buffer_ = std::move(t);
    DrawRow(CursorRow());
    const size_t column = ColumnOfByte(buffer_, at + 1, Utf8(), Mode());
    MoveTo(std::min(column, kEditLineWidth), insert_ ? Cols() : Cols() - kOverwriteTypingFromRight);
    KeepOutOfEscape(true);
    if (PendingCharacterStart(buffer_, at + 1) < at + 1) typingEnd_ = at + 1;
  }

  // Removes the character in `cell` whole (a tab, an escape) and puts the
  // cursor where it began.
  void RemoveCell(const LineCell& cell) {
    if (cell.inText) buffer_.erase(cell.index, cell.length);
    DrawRow(CursorRow());
    MoveTo(cell.column);
  }

  // ---- Undo steps.

  // Begins a step over the current line, with `neighbours` over the lines
  // above and below it too (a line operation changes how they end).
  void BeginStep(bool neighbours) {
    doc_.SetText(current_, buffer_);
    const size_t first = neighbours && current_ > 0 ? current_ - 1 : current_;
    const size_t stop = std::min(doc_.Count(), current_ + (neighbours ? 2 : 1));
    doc_.BeginStep(first, stop - first, {current_, column_});
  }
  // Stores the edited line and ends the step; false when it changed nothing.
  bool EndLineStep() {
    doc_.SetText(current_, buffer_);
    return doc_.EndStep({current_, column_});
  }

  // A typed character: a word and the blanks behind it are one step, and a
  // character that is not a blank after blanks begins the next; the later
  // records of a character being typed join the step of its first.
  void TypeKey(uint8_t ch, size_t typing, LastEdit last) {
    const bool blank = ch == kCharSpace;
    const bool joins = (last == LastEdit::kTyping || (last == LastEdit::kTypingBlanks && blank) ||
                        (last != LastEdit::kNone && typing != kNotTyping)) &&
                       doc_.ReopenStep();
    if (!joins) BeginStep(false);
    Type(ch, typing);
    if (EndLineStep()) lastEdit_ = blank ? LastEdit::kTypingBlanks : LastEdit::kTyping;
  }

  // Puts the cursor where a step undone or done again left it, the view
  // following.
  void GoTo(EditDocument::Cursor at) {
    current_ = std::min(at.line, LastLine());
    if (current_ < top_) {
      top_ = current_;
    } else if (current_ >= top_ + TextRows()) {
      top_ = current_ + 1 - TextRows();
    }
    column_ = std::clamp<size_t>(at.column, 1, kEditLineWidth);
    const auto cols = static_cast<size_t>(Cols());
    if (column_ < view_) {
      view_ = column_;
    } else if (column_ - view_ + 1 > cols) {
      view_ = column_ + 1 - cols;
    }
  }

  // ---- Search and replace.

  // Draws the search window's switches.
  void DrawSwitches() {
    const std::array<bool, 3> on = {search_.matchCase, search_.wholeWords,
                                    search_.kind == SearchKind::kRegex};
    for (size_t i = 0; i < on.size(); ++i) {
      WriteText(sh_.con, kSwitchRow, kSwitchCols[i],
                std::string(on[i] ? "[x] " : "[ ] ") + std::string(kSwitchNames[i]));
    }
  }

  // Edits one field of the search window; F10 there sets the switches.
  // False for Esc.
  bool AskField(int row, std::string& text) {
    for (;;) {
      WriteTextAttr(sh_.con, row, kSearchFieldCol, std::string(kSearchFieldWidth, ' '),
                    kBlackOnCyan);
      PlaceCursor(sh_.con, row, kSearchFieldCol);
      int exitCode = kFieldEnter;
      bool firstKeyReplaces = !text.empty();
      bool insertMode = true;
      EditField(sh_, FieldSize::Fixed(kSearchFieldWidth), text, exitCode, firstKeyReplaces,
                insertMode);
      if (exitCode == kFieldEsc) return false;
      if (exitCode == kFieldEnter) return true;
      // The switches: Enter or a letter turns one over, Esc goes back.
      ButtonRow row{.row = kSwitchRow, .normalAttr = kBlackOnWhite, .highlightAttr = kBlackOnCyan};
      for (size_t i = 0; i < kSwitchCols.size(); ++i) {
        row.buttons.push_back({.cells = {.col = kSwitchCols[i],
                                         .width = static_cast<int>(kSwitchNames[i].size()) + 4},
                               .key = kSwitchKeys[i]});
      }
      for (int start = 1;;) {
        const int chosen = ChooseButton(sh_, row, start);
        if (chosen == kChooserCancel) break;
        if (chosen == 1) search_.matchCase = !search_.matchCase;
        if (chosen == 2) search_.wholeWords = !search_.wholeWords;
        if (chosen == 3) {
          search_.kind =
              search_.kind == SearchKind::kRegex ? SearchKind::kPlain : SearchKind::kRegex;
        }
        DrawSwitches();
        start = chosen;
      }
      DrawSwitches();
    }
  }

  // Asks for the search text (and the replacement); false when the user
  // left the window.
  bool AskSearch(bool replace) {
    const int bottom = kSwitchRow + 2;
    OpenBox(sh_, 3, kSearchTop, kSearchLeft, bottom, kSearchRight, 0, 7, kFrameDouble,
            replace ? "Replace" : "Search");
    WriteText(sh_.con, kSearchTop + 2, 10, "Search for:");
    if (replace) WriteText(sh_.con, kSearchTop + 3, 10, "Replace with:");
    WriteText(sh_.con, bottom - 1, 10, "Enter goes on, F10 sets the switches, Esc leaves");
    DrawSwitches();
    bool ok = AskField(kSearchTop + 2, search_.text) && !search_.text.empty();
    if (ok && replace) ok = AskField(kSearchTop + 3, replacement_);
    CloseBox(sh_, 3);
    sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
    DrawMode();  // the field hid the cursor
    if (!ok) return false;
    std::string error;
    if (!searcher_.Prepare(search_, error)) {
      ShowMessage(sh_, "Can't search for " + search_.text + ": " + error);
      return false;
    }
    prepared_ = true;
    return true;
  }

  // The next hit from byte `from` of line `line` on, in the document's
  // program text line by line; false when there is none.
  bool FindFrom(size_t line, size_t from, size_t& hitLine, SearchHit& hit) {
    for (; line < doc_.Count(); ++line, from = 0) {
      const std::string& text = doc_.Text(line);
      if (from <= text.size() && searcher_.FindIn(text, from, hit)) {
        hitLine = line;
        return true;
      }
    }
    return false;
  }

  // The byte of the current line the cursor stands before.
  size_t CursorByte() {
    const LineCell cell = CellAt(doc_.Text(current_), column_, Utf8(), Mode());
    return cell.inText ? cell.index : doc_.Text(current_).size();
  }

  void ShowHit(size_t line, const SearchHit& hit) {
    GoTo({line, ColumnOfByte(doc_.Text(line), hit.offset, Utf8(), Mode())});
    buffer_ = doc_.Text(current_);
    DrawText();
  }

  void NotFound() { ShowMessage(sh_, "Not found: " + search_.text, "Search"); }

  // Finds the next hit behind the cursor (at it with `atCursor`).
  void Search(bool atCursor) {
    size_t line = 0;
    SearchHit hit;
    const size_t from = CursorByte() + (atCursor ? 0 : 1);
    if (FindFrom(current_, from, line, hit)) {
      ShowHit(line, hit);
    } else {
      NotFound();
    }
  }

  // Puts the replacement in place of `hit` on line `line`: the line keeps
  // its end unless the replacement holds line ends. `end` becomes the line
  // and byte behind the replacement. False, with nothing changed, when a
  // line would grow past its width.
  bool ReplaceHit(size_t& line, const SearchHit& hit, size_t& end) {
    const std::vector<std::string> parts =
        ReplacementLines(replacement_, search_.kind == SearchKind::kRegex);
    const std::string text = doc_.Text(line);
    const std::string head = text.substr(0, hit.offset) + parts[0];
    const std::string tail = text.substr(hit.offset + hit.length);
    const bool oneLine = parts.size() == 1;
    auto fits = [](const std::string& t) { return ShownWidth(TrimEnd(t)) <= kEditLineWidth; };
    if (!fits(head + (oneLine ? tail : ""))) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
      if (!fits(parts[i] + (i + 1 == parts.size() ? tail : ""))) return false;
    }
    doc_.SetText(line, head + tail);
    end = head.size();
    for (size_t i = 1; i < parts.size(); ++i) {
      doc_.Split(line, end);
      ++line;
      doc_.SetText(line, parts[i] + doc_.Text(line));
      end = parts[i].size();
    }
    return true;
  }

  // Replaces hits from the cursor on, asking at each: Yes, No, All (this
  // and every later one, as one step) or Cancel.
  void Replace() {
    size_t line = current_;
    size_t from = CursorByte();
    SearchHit hit;
    bool all = false;
    bool any = false;
    size_t left = 0;  // hits that did not fit in their line
    while (FindFrom(line, from, line, hit)) {
      any = true;
      if (!all) {
        ShowHit(line, hit);
        const int choice = AskReplace();
        if (choice == kChooserCancel || choice == 4) break;
        if (choice == 2) {
          from = hit.offset + std::max<uint64_t>(hit.length, 1);
          continue;
        }
        if (choice == 3) {
          all = true;
          current_ = line;
          BeginReplaceAll();
        } else {
          BeginStep(true);
        }
      }
      size_t end = 0;
      if (!ReplaceHit(line, hit, end)) {
        ++left;
        end = hit.offset + std::max<uint64_t>(hit.length, 1);
      } else if (hit.length == 0) {
        ++end;  // an empty hit moves on
      }
      from = end;
      if (!all) doc_.EndStep({current_, column_});
    }
    if (all) doc_.EndStep({current_, column_});
    buffer_ = doc_.Text(current_);
    DrawText();
    if (!any) NotFound();
    if (left > 0) {
      ShowMessage(sh_, std::to_string(left) + (left == 1 ? " hit was" : " hits were") +
                           " left: its line would be longer than " +
                           std::to_string(kEditLineWidth) + " columns.");
    }
  }

  // A replace-all is one step over the lines from the current one to the end.
  void BeginReplaceAll() {
    const size_t first = current_ > 0 ? current_ - 1 : current_;
    doc_.BeginStep(first, doc_.Count() - first, {current_, column_});
  }

  int AskReplace() {
    const int row = Rows() > 12 ? 4 : 1;
    ButtonRow buttons{.row = row + 2, .normalAttr = kBlackOnWhite, .highlightAttr = kBlackOnCyan};
    const std::array<std::pair<std::string_view, char>, 4> labels = {
        {{"Yes", 'Y'}, {"No", 'N'}, {"All", 'A'}, {"Cancel", 'C'}}};
    std::vector<MessageLine> lines = {{row + 1, 0, "Replace this hit?"}};
    int col = 26;
    for (const auto& [label, key] : labels) {
      const int width = static_cast<int>(label.size()) + 2;
      lines.push_back({row + 2, col + 1, std::string(label)});
      buttons.buttons.push_back({.cells = {.col = col, .width = width}, .key = key});
      col += width + 2;
    }
    return AskChoice(sh_, {3, row, 20, row + 3, 60, 0, 7, kFrameSingle, "Replace"}, lines, buttons,
                     1);
  }

  // Handles one key of the line; kNone while the key stays within it.
  LineExit LineKey(const ModalEvent& e) {
    // Only the next typed record goes on with a character being typed.
    const size_t typing = typingEnd_;
    typingEnd_ = kNotTyping;
    const LastEdit last = lastEdit_;
    lastEdit_ = LastEdit::kNone;
    if (!refused_.empty()) {
      // The rest of a character refused at the line's limit goes with it.
      if (!e.pasted && !IsExtendedKey(e.key) && Continues(refused_, e.key.chChar)) {
        refused_ += static_cast<char>(e.key.chChar);
        return LineExit::kNone;
      }
      refused_.clear();
    }
    const KbdKeyInfo& key = e.key;
    const size_t length = Length();
    if (e.pasted) {
      // A paste types its characters; its line ends begin new lines.
      if (key.chChar == kCharEnter || key.chChar == kCharCtrlEnter) return LineExit::kNewLine;
      if (IsTypedTextChar(key.chChar)) TypeKey(key.chChar, typing, last);
      return LineExit::kNone;
    }
    if (!IsExtendedKey(key)) {
      const uint8_t ch = key.chChar;
      if (ch == kCharEnter) return LineExit::kNewLine;
      if (ch == kCharEsc) return LineExit::kClose;
      if (ch == kCharCtrlY) return LineExit::kDeleteLine;
      if (ch == kCharCtrlZ) return LineExit::kUndo;
      if (ch == kCharCtrlR) return LineExit::kRedo;
      if (ch == kCharBackspace) {
        if (column_ > 1) {
          BeginStep(false);
          RemoveCell(Cell(column_ - 1));
          EndLineStep();
        }
      } else if (IsTypedTextChar(ch)) {
        TypeKey(ch, typing, last);
      }
      return LineExit::kNone;
    }
    if (IsKey(key, kScanBackspace)) return LineExit::kUndo;  // Alt+Backspace
    if (IsKey(key, kScanF7)) return LineExit::kSearch;
    if (IsKey(key, kScanShiftF7)) return LineExit::kSearchAgain;
    if (IsKey(key, ScanCtrlF(7))) return LineExit::kReplace;
    for (const ExitKey& k : kExitKeys) {
      if (IsKey(key, k.scan)) return k.exit;
    }
    if (IsKey(key, kScanUp)) return current_ > 0 ? LineExit::kLineUp : LineExit::kNone;
    if (IsKey(key, kScanDel)) {
      if (column_ == 1 && length == 0) return LineExit::kDeleteLine;
      if (column_ > length && current_ < LastLine()) {
        BeginStep(true);
        // The line joins behind the cursor, blanks filling up to it: its
        // column as the line's width counts.
        const std::string text = TrimEnd(buffer_);
        doc_.Join(current_, ShownWidth(text) + column_ - LineCells(text, Utf8(), Mode()));
        buffer_ = doc_.Text(current_);
        EndLineStep();
        DrawText();
      } else {
        BeginStep(false);
        RemoveCell(Cell(column_));
        EndLineStep();
      }
    } else if (IsKey(key, kScanF6)) {
      const LineCell cell = Cell(column_);
      BeginStep(false);
      if (cell.inText) buffer_.resize(cell.index);
      EndLineStep();
      DrawRow(CursorRow());
    } else if (IsKey(key, kScanIns)) {
      insert_ = !insert_;
      DrawMode();
    } else if (IsKey(key, kScanLeft)) {
      if (column_ > 1) MoveTo(Cell(column_ - 1).column);
    } else if (IsKey(key, kScanRight)) {
      const LineCell cell = Cell(column_);
      if (cell.column + cell.width <= kEditLineWidth) MoveTo(cell.column + cell.width);
    } else if (IsKey(key, kScanHome)) {
      MoveTo(1);
    } else if (IsKey(key, kScanEnd)) {
      MoveTo(Cell(std::min(length + 1, kEditLineWidth)).column);
    } else if (IsKey(key, kScanF2)) {
      doc_.SetText(current_, buffer_);
      Save();
    }
    return LineExit::kNone;
  }

  // Edits the current line, held in buffer_ padded to its full width, until
  // a key leaves it.
  LineExit EditCurrentLine() {
    for (;;) {
      DrawStatus();
      PlaceCursor(sh_.con, static_cast<int>(CursorRow()) + 1, ScreenColumn());
      const ModalEvent e = ReadModalEvent(sh_);
      if (!e.IsKey()) continue;
      const LineExit exit = LineKey(e);
      if (exit != LineExit::kNone) return exit;
    }
  }

  // ---- Line moves and line operations.

  void Down() {
    if (CursorRow() == TextRows()) ++top_;
    ++current_;
  }

  void Act(LineExit exit) {
    const size_t page = TextRows();
    const bool lastShown = top_ + page - 1 >= LastLine();
    switch (exit) {
      case LineExit::kLineUp:
        if (current_ == top_) --top_;
        --current_;
        break;
      case LineExit::kLineDown:
        if (current_ < LastLine()) Down();
        break;
      case LineExit::kPageDown:
        if (lastShown) {
          current_ = LastLine();
        } else {
          top_ += page;
          current_ += page;
          if (top_ + page - 1 > LastLine()) {
            const size_t back = top_ + page - 1 - LastLine();
            top_ -= back;
            current_ -= back;
          }
        }
        break;
      case LineExit::kPageUp:
        if (top_ == 0) {
          current_ = 0;
        } else if (top_ >= page) {
          top_ -= page;
          current_ -= page;
        } else {
          // Line 1 comes to the top and the cursor keeps its row.
          current_ -= top_;
          top_ = 0;
        }
        break;
      case LineExit::kFirstLine:
        top_ = 0;
        current_ = 0;
        break;
      case LineExit::kLastLine:
        if (!lastShown) top_ = LastLine() + 1 - page;
        current_ = LastLine();
        break;
      case LineExit::kDeleteLine:
        BeginStep(true);
        DeleteLine();
        doc_.EndStep({current_, column_});
        break;
      case LineExit::kNewLine:
        BeginStep(true);
        NewLine();
        doc_.EndStep({current_, column_});
        break;
      case LineExit::kUndo:
      case LineExit::kRedo: {
        EditDocument::Cursor at;
        if (exit == LineExit::kUndo ? doc_.Undo(at) : doc_.Redo(at)) GoTo(at);
        break;
      }
      case LineExit::kSearch:
        if (AskSearch(false)) Search(true);
        DrawMode();  // a window may have hidden the cursor
        break;
      case LineExit::kSearchAgain:
        if (prepared_ || AskSearch(false)) Search(false);
        DrawMode();  // a window may have hidden the cursor
        break;
      case LineExit::kReplace:
        if (AskSearch(true)) Replace();
        DrawMode();  // a window may have hidden the cursor
        break;
      default:
        break;
    }
    buffer_ = doc_.Text(current_);
    DrawText();
    KeepOutOfEscape(false);
  }

  void DeleteLine() {
    if (doc_.Count() == 1) {
      doc_.SetText(0, "");
      return;
    }
    doc_.Erase(current_);
    if (current_ > LastLine()) {
      // The last line went: the cursor moves up onto the new last line.
      current_ = LastLine();
      if (current_ < top_) top_ = current_;
    }
  }

  // Enter: in insert mode the line is split at the cursor (before a tab
  // whose blanks it stands in); a blank line goes in below a cursor behind
  // the text and above one in column 1.
  void NewLine() {
    const std::string text = doc_.Text(current_);
    const size_t n = LineCells(TrimEnd(text), Utf8(), Mode());
    const size_t c = column_;
    if (insert_) {
      if (c > n) {
        doc_.Split(current_, text.size());
      } else {
        doc_.Split(current_, c == 1 ? 0 : CellAt(text, c, Utf8(), Mode()).index);
      }
    } else if (current_ == LastLine()) {
      doc_.Insert(doc_.Count(), "");
    }
    Down();
    column_ = 1;
    view_ = 1;
  }

  Shell& sh_;
  std::string name_;
  EditDocument doc_;
  std::string buffer_;       // the current line's text while it is edited
  size_t current_ = 0;       // the line holding the cursor
  size_t top_ = 0;           // the line on the first text row
  size_t column_ = 1;        // the cursor's column in the line, from 1
  size_t view_ = 1;          // the line's column in the first screen column, from 1
  FileIdentity identity_;    // the file the name named when it was read
  bool fromBackup_ = false;  // the text came from a backup of an interrupted save
  bool insert_ = true;
  LastEdit lastEdit_ = LastEdit::kNone;  // what the key before did
  SearchOptions search_;                 // the last search and its switches
  std::string replacement_;
  TextSearcher searcher_;
  bool prepared_ = false;  // searcher_ holds search_
  bool saved_ = false;
  size_t typingEnd_ = kNotTyping;  // behind a character still being typed
  std::string refused_;            // the records of a character refused so far
  VioCursorInfo savedCursor_;
};

}  // namespace

bool EditFile(Shell& sh, std::string_view name) {
  // The editor covers the main screen, from its first column whatever the
  // caller draws from (a window centred on a wide screen, say).
  ScopedOrigin origin(sh.con, MainScreenOrigin(sh.st));
  Editor editor(sh, name);
  return editor.Run();
}

}  // namespace pdk
