/*
 * Keeps the screen as a grid of cells and the waiting input as queues, and answers the Vio, Kbd
 * and Mou calls from them. A drawing call only changes the grid; the picture goes to Present from
 * Flush, DosSleep, WaitInput and the reads that wait. Columns from callers have originCol_ added
 * before the grid is touched, and positions handed back have it taken off. Input comes in through
 * QueueKey, QueueShift and QueueMouse, and a read that finds its queue empty calls PumpInput for
 * more. Modifier changes share one queue with the keys, so that each key is seen with the
 * modifiers of its own moment.
 */
#include "platform/console.h"

#include <utf8proc.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/key_names.h"

namespace pdk {

namespace {

// The keys that end the program from the panels; the only ones taken while
// the screen cannot be seen.
bool IsQuitKey(const KbdKeyInfo& key) {
  // Esc counts by its character, whatever scan code came with it. F10 has no character, so its
  // scan code counts only beside a character of 0.
  return key.chChar == kCharEsc || (key.chScan == kScanF10 && key.chChar == 0);
}

// How long one wait for more of an open paste lasts.
constexpr int kPasteWaitMs = 100;

// One grapheme as valid UTF-8 that cannot change how the terminal shows
// anything: no control, no invisible format character but a joiner, no line
// or paragraph separator.
bool IsOneDrawableGrapheme(std::string_view utf8) {
  if (utf8.empty()) return false;
  // Carried from one code point to the next: some breaks depend on more than the last pair, as
  // with flags made of two regional indicators.
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(utf8, pos, cp);
    // Malformed UTF-8 is refused here, which also keeps the loop from standing still on a length
    // of 0.
    if (len <= 0) return false;
    pos += static_cast<size_t>(len);
    const auto c = static_cast<utf8proc_int32_t>(cp);
    switch (utf8proc_category(c)) {
      case UTF8PROC_CATEGORY_CC:
      case UTF8PROC_CATEGORY_ZL:
      case UTF8PROC_CATEGORY_ZP:
      case UTF8PROC_CATEGORY_CS:
        return false;
      case UTF8PROC_CATEGORY_CF:
        // U+200D, the zero width joiner, holds emoji sequences together; the other format
        // characters are refused.
        if (cp != 0x200D) return false;
        break;
      default:
        break;
    }
    // A break before this code point means a second grapheme begins: "ab" is refused at the b,
    // while e with a combining accent passes.
    if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, c, &state)) return false;
    previous = c;
  }
  return true;
}

}  // namespace

const char* KeySourceName(KeySource source) {
  switch (source) {
    case KeySource::kHeadless:
      return "headless";
    case KeySource::kLegacy:
      return "legacy";
    case KeySource::kModifyOtherKeys:
      return "modifyOtherKeys";
    case KeySource::kKitty:
      return "kitty";
    case KeySource::kLinuxConsole:
      return "Linux console";
  }
  return "?";
}

Console::Console(Clock& clock, int rows, int cols) : clock_(clock), grid_(rows, cols) {}

Console::~Console() = default;

// A plain cell passes. A grapheme cell needs an id from 1 to the number the table holds: with 5
// graphemes in it, 5 passes and 6 does not. Cells built by callers go through here before they
// reach the grid.
bool Console::KnownGrapheme(const Cell& cell) const {
  return !cell.IsGrapheme() || ((cell.grapheme & kGraphemeIdMask) != 0 &&
                                (cell.grapheme & kGraphemeIdMask) <= grid_.GraphemeCount());
}

// Takes a screen column, so callers add originCol_ first. The row is tested before the column and
// its error wins when both are out.
int Console::CheckCell(int row, int col) const {
  if (row < 0 || row >= grid_.Rows()) return kErrorVioRow;
  if (col < 0 || col >= grid_.Cols()) return kErrorVioCol;
  return kNoError;
}

// Mends the neighbours of a run of plain cells written over [from, end), where a two-cell grapheme
// may have lost its other half. A run over columns 10 to 12 has columns 9 and 13 looked at. At the
// screen's edges these are -1 and Cols(), which MendWideHalves has to accept.
void Console::MendEdges(int row, int from, int end) {
  grid_.MendWideHalves(row, from - 1, from - 1);
  grid_.MendWideHalves(row, end, end);
}

// Writes characters and leaves the colours. Text is cut at the right edge without wrapping and
// without an error: five characters at column 78 of 80 write two.
int Console::VioWrtCharStr(std::string_view text, int row, int col) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  const int from = col;
  for (size_t i = 0; i < text.size() && col < grid_.Cols(); ++i, ++col) {
    Cell& cell = grid_.At(row, col);
    cell.ch = static_cast<uint8_t>(text[i]);
    // With an id left here the cell would still count as a grapheme, not as the character just
    // written.
    cell.grapheme = 0;
  }
  MendEdges(row, from, col);
  return kNoError;
}

int Console::VioWrtCharStrAtt(std::string_view text, int row, int col, uint8_t attr) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  const int from = col;
  for (size_t i = 0; i < text.size() && col < grid_.Cols(); ++i, ++col) {
    grid_.At(row, col) = Cell{static_cast<uint8_t>(text[i]), attr};
  }
  MendEdges(row, from, col);
  return kNoError;
}

int Console::VioWrtNAttr(uint8_t attr, int count, int row, int col) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  // Must come before the widening below, which would colour both halves of a grapheme even for a
  // count of 0.
  if (count <= 0) return kNoError;
  // Both halves of a two-cell grapheme take the colour, as the terminal
  // shows it in one.
  int end = std::min(col + count, grid_.Cols());
  // The end is already fixed, so stepping back only adds a cell: a count of 1 on a right half at
  // column 5 colours 4 and 5. On a left half at 5 the next line adds 6 instead.
  if (col > 0 && grid_.At(row, col).IsRightHalf()) --col;
  if (end < grid_.Cols() && grid_.At(row, end).IsRightHalf()) ++end;
  for (; col < end; ++col) grid_.At(row, col).attr = attr;
  return kNoError;
}

int Console::VioWrtNChar(uint8_t ch, int count, int row, int col) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  const int from = col;
  for (; count > 0 && col < grid_.Cols(); --count, ++col) {
    Cell& cell = grid_.At(row, col);
    cell.ch = ch;
    cell.grapheme = 0;
  }
  MendEdges(row, from, col);
  return kNoError;
}

int Console::VioWrtNCell(Cell cell, int count, int row, int col) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  // An id the table does not hold has nothing to draw, so the cell turns into a blank of the same
  // colour.
  if (!KnownGrapheme(cell)) cell = Cell{' ', cell.attr};
  const int from = col;
  for (; count > 0 && col < grid_.Cols(); --count, ++col) grid_.At(row, col) = cell;
  // Repeating one half of a wide grapheme can leave halves without partners anywhere in the run,
  // so all of it is mended, not just its edges.
  if (cell.IsGrapheme()) {
    grid_.MendWideHalves(row, from - 1, col);
  } else {
    MendEdges(row, from, col);
  }
  return kNoError;
}

int Console::VioWrtGraphemeAtt(std::string_view utf8, int cells, int row, int col, uint8_t attr) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  // A grapheme the table holds was checked when it went in.
  const uint16_t known = cells == 1 || cells == 2 ? grid_.FindGrapheme(utf8, cells) : 0;
  // Judged on the width as passed; after the clamp below a wrong width of 3 would look like a
  // valid 2.
  const bool valid = known != 0 || ((cells == 1 || cells == 2) && IsOneDrawableGrapheme(utf8));
  // Even a refused grapheme needs a width to blank: 0 becomes 1 and 3 becomes 2.
  cells = std::clamp(cells, 1, 2);
  const int end = std::min(col + cells, grid_.Cols());
  const bool fits = col + cells <= grid_.Cols();
  // Only a valid, fitting and new grapheme is added, so refused or cut ones take no room in the
  // table.
  const uint16_t id = !valid || !fits ? 0 : known != 0 ? known : grid_.InternGrapheme(utf8, cells);
  if (id == 0) {
    // Refused, cut by the right edge, or no room left in the table: what it
    // covers goes blank, or '?' for a grapheme the table cannot take, so
    // the cells after it stay where the caller counted them.
    const bool full = valid && fits;
    // A two-cell grapheme at column 79 of 80 blanks that one cell; with the table full, one in
    // mid-row leaves '?' and a space.
    for (int c = col; c < end; ++c) {
      grid_.At(row, c) = Cell{static_cast<uint8_t>(full && c == col ? '?' : ' '), attr};
    }
    MendEdges(row, col, end);
    // Only bad text or a bad width is an error. Being cut or finding the table full is not.
    return valid ? kNoError : kErrorInvalidParameter;
  }
  grid_.At(row, col) = Cell{grid_.Grapheme(Cell{' ', attr, id}).standIn, attr, id};
  // The next column exists, since an id other than 0 means that both cells fit.
  if (cells == 2) grid_.At(row, col + 1) = Cell{' ', attr, static_cast<uint16_t>(id | kRightHalf)};
  MendEdges(row, col, end);
  return kNoError;
}

// `count` is the room on entry and the cells read on return; an error leaves it alone. Reading
// runs on into the next row at screen column 0, not at originCol_, and stops at the last row: 100
// cells asked from the start of the bottom row of 80 give 80.
int Console::VioReadCellStr(Cell* cells, int& count, int row, int col) const {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  int n = 0;
  while (n < count && row < grid_.Rows()) {
    cells[n++] = grid_.At(row, col);
    if (++col == grid_.Cols()) {
      col = 0;
      ++row;
    }
  }
  count = n;
  return kNoError;
}

// Wraps just as VioReadCellStr does, so cells saved by one go back to the same places through the
// other while size and origin stay the same.
int Console::VioWrtCellStr(const Cell* cells, int count, int row, int col) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  int from = col;
  for (int n = 0; n < count && row < grid_.Rows(); ++n) {
    grid_.At(row, col) = KnownGrapheme(cells[n]) ? cells[n] : Cell{' ', cells[n].attr};
    if (++col == grid_.Cols()) {
      // Each row is mended as it is finished, from the start of the run in that row, with one cell
      // more on either side.
      grid_.MendWideHalves(row, from - 1, col);
      from = col = 0;
      ++row;
    }
  }
  // After a wrap `from` and `col` are both 0 and nothing is left to mend; `row` may then already
  // be past the last one.
  if (col > from) grid_.MendWideHalves(row, from - 1, col);
  return kNoError;
}

int Console::VioReadCharStr(std::string& text, int count, int row, int col) const {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  text.clear();
  for (; count > 0 && col < grid_.Cols(); --count, ++col) {
    text.push_back(static_cast<char>(grid_.At(row, col).ch));
  }
  return kNoError;
}

int Console::VioSetCurPos(int row, int col) {
  col += originCol_;
  if (const int rc = CheckCell(row, col); rc != kNoError) return rc;
  grid_.cursorRow = row;
  grid_.cursorCol = col;
  return kNoError;
}

// The cursor is kept in screen columns, so one left of the origin comes back negative.
int Console::VioGetCurPos(int& row, int& col) const {
  row = grid_.cursorRow;
  col = grid_.cursorCol - originCol_;
  return kNoError;
}

int Console::VioSetCurType(const VioCursorInfo& info) {
  grid_.cursorType = info;
  return kNoError;
}

int Console::VioGetCurType(VioCursorInfo& info) const {
  info = grid_.cursorType;
  return kNoError;
}

namespace {

// Both corners are inclusive.
struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};

// A rectangle wholly off the screen comes out empty: rows 30 to 40 on a screen of 25 give top 30
// and bottom 24.
Rect ClipRect(const ScreenGrid& g, int top, int left, int bottom, int right) {
  return Rect{std::max(top, 0), std::max(left, 0), std::min(bottom, g.Rows() - 1),
              std::min(right, g.Cols() - 1)};
}

// Shifts the rectangle by (dr, dc) cells; cells that fall out are lost and
// cells that come free get `fill`.
void ShiftRect(ScreenGrid& g, Rect r, int dr, int dc, Cell fill) {
  const int h = r.bottom - r.top + 1;
  const int w = r.right - r.left + 1;
  // A shift beyond the size does the same as one of exactly the size: each source falls outside
  // and the whole rectangle is filled.
  dr = std::clamp(dr, -h, h);
  dc = std::clamp(dc, -w, w);
  // Walk so that each source is read before it is overwritten.
  const bool down = dr > 0 || (dr == 0 && dc > 0);
  for (int i = 0; i < h; ++i) {
    const int row = down ? r.bottom - i : r.top + i;
    for (int j = 0; j < w; ++j) {
      const int col = dc > 0 ? r.right - j : r.left + j;
      // Scrolling rows 5 to 7 up by one has dr = -1: row 5 takes 6, row 6 takes 7, and row 7 would
      // take 8, which is outside, so it gets the fill.
      const int srcRow = row - dr;
      const int srcCol = col - dc;
      const bool inside =
          srcRow >= r.top && srcRow <= r.bottom && srcCol >= r.left && srcCol <= r.right;
      g.At(row, col) = inside ? g.At(srcRow, srcCol) : fill;
    }
  }
  // A two-cell grapheme cut by the rectangle's edges, or a fill that is one,
  // leaves blanks.
  for (int row = r.top; row <= r.bottom; ++row) g.MendWideHalves(row, r.left - 1, r.right + 1);
}

}  // namespace

// Up is a negative row shift. A negative `lines` counts as 0 here and in the other three
// directions, so it never scrolls the opposite way; a rectangle off the screen is no error.
int Console::VioScrollUp(int top, int left, int bottom, int right, int lines, Cell fill) {
  Rect r = ClipRect(grid_, top, left + originCol_, bottom, right + originCol_);
  if (!r.empty()) ShiftRect(grid_, r, -std::max(lines, 0), 0, fill);
  return kNoError;
}

int Console::VioScrollDn(int top, int left, int bottom, int right, int lines, Cell fill) {
  Rect r = ClipRect(grid_, top, left + originCol_, bottom, right + originCol_);
  if (!r.empty()) ShiftRect(grid_, r, std::max(lines, 0), 0, fill);
  return kNoError;
}

int Console::VioScrollLf(int top, int left, int bottom, int right, int lines, Cell fill) {
  Rect r = ClipRect(grid_, top, left + originCol_, bottom, right + originCol_);
  if (!r.empty()) ShiftRect(grid_, r, 0, -std::max(lines, 0), fill);
  return kNoError;
}

int Console::VioScrollRt(int top, int left, int bottom, int right, int lines, Cell fill) {
  Rect r = ClipRect(grid_, top, left + originCol_, bottom, right + originCol_);
  if (!r.empty()) ShiftRect(grid_, r, 0, std::max(lines, 0), fill);
  return kNoError;
}

int Console::VioGetMode(VioModeInfo& info) const {
  info = VioModeInfo{};
  info.row = static_cast<uint16_t>(grid_.Rows());
  info.col = static_cast<uint16_t>(grid_.Cols());
  return kNoError;
}

// Only the row count is used. The grid is not resized here but in DeviceResized.
int Console::VioSetMode(const VioModeInfo& info) {
  if (info.row < 1) return kErrorVioMode;
  if (info.row == grid_.Rows()) return kNoError;
  if (!DeviceSetRows(info.row)) return kErrorVioMode;
  return kNoError;
}

int Console::VioGetConfig(VioConfigInfo& info) const {
  info = VioConfigInfo{};
  return kNoError;
}

// Afterwards the queue is empty or has a key in front, which TakeKey relies on.
void Console::ApplyShiftEventsBeforeKey() {
  while (!events_.empty() && events_.front().kind == InputEvent::Kind::kShift) {
    shiftState_ = events_.front().shift;
    events_.pop_front();
  }
}

// Even a peek applies the shift events ahead of the key, but only removal takes over the key's own
// modifiers.
bool Console::TakeKey(KbdKeyInfo& key, bool remove) {
  ApplyShiftEventsBeforeKey();
  if (events_.empty()) return false;
  key = events_.front().key;
  if (remove) {
    events_.pop_front();
    // The key's own modifiers are the freshest word on what is held.
    shiftState_ = key.fsState & (kShiftRight | kShiftLeft | kShiftCtrl | kShiftAlt | kShiftNumLock);
  }
  return true;
}

int Console::KbdCharIn(KbdKeyInfo& key, int wait) {
  key = KbdKeyInfo{};
  if (!TakeKey(key, true)) {
    if (wait == kIoNoWait) {
      // A read that does not wait polls the device once and leaves the drawing unpresented.
      PumpInput(0);
      if (!TakeKey(key, true)) {
        key = KbdKeyInfo{};
        return kErrorKbdNoKey;
      }
    } else {
      // The user has to see what is drawn before being waited for. Only a key ends the loop; a
      // shift event or a resize does not.
      Present(grid_);
      while (!TakeKey(key, true)) PumpInput(1000);
    }
  }
  key.fbStatus |= kKbdFinalChar;
  return kNoError;
}

// Having no key is not an error here: the caller tells it from kKbdFinalChar missing in fbStatus.
// A key found stays queued for the next read.
int Console::KbdPeek(KbdKeyInfo& key) {
  key = KbdKeyInfo{};
  if (!TakeKey(key, false)) {
    PumpInput(0);
    if (!TakeKey(key, false)) {
      key = KbdKeyInfo{};
      return kNoError;
    }
  }
  key.fbStatus |= kKbdFinalChar;
  return kNoError;
}

int Console::KbdFlushBuffer() {
  // Pumped first, so that keys already at the device are dropped as well.
  PumpInput(0);
  for (const InputEvent& e : events_) {
    // The modifier changes still count; losing a release would leave the key reported as held.
    if (e.kind == InputEvent::Kind::kShift) shiftState_ = e.shift;
  }
  events_.clear();
  return kNoError;
}

// Appends the pasted characters at the front of the queue. `limit` bounds the whole of `text`:
// with 3 characters in it and a limit of 5, pasting "abcd" adds "ab", drops the rest and returns
// false. What is dropped still leaves the queue, so it cannot arrive later as typing.
bool Console::TakePastedText(std::string& text, size_t limit) {
  bool whole = true;
  for (;;) {
    while (!events_.empty()) {
      const InputEvent& e = events_.front();
      // A typed key or a shift event ends the run and stays queued for KbdCharIn.
      if (e.kind != InputEvent::Kind::kKey || !(e.key.fbStatus & kKbdPasted)) return whole;
      if (text.size() < limit) {
        text.push_back(static_cast<char>(e.key.chChar));
      } else {
        whole = false;
      }
      events_.pop_front();
    }
    if (!DevicePasteOpen()) return whole;
    // The device ends a paste whose end marker never comes after a silence,
    // so this wait ends.
    PumpInput(kPasteWaitMs);
  }
}

// Queued shift events are left for KbdCharIn, which applies them in order
// with the keys, so a key read together with its modifier's release still
// reports the modifier held.
int Console::KbdGetStatus(KbdInfo& info) {
  info = status_;
  // A modifier counts as held when either the events applied so far or the device's poll says so.
  info.fsState = static_cast<uint16_t>(shiftState_ | toggles_ | PolledShiftState());
  return kNoError;
}

int Console::KbdSetStatus(const KbdInfo& info) {
  status_ = info;
  // Only the toggles are taken over; held modifiers in `info` are left out, as no release would
  // follow to clear them.
  toggles_ = info.fsState & (kShiftNumLock | kShiftCapsLock | kShiftInsert | kShiftScrollLock);
  return kNoError;
}

int Console::KbdOpen() {
  return kNoError;
}
int Console::KbdClose() {
  return kNoError;
}

int Console::MouOpen(uint16_t& handle) {
  mouseOpen_ = true;
  handle = 1;
  return kNoError;
}

int Console::MouClose(uint16_t /*handle*/) {
  mouseOpen_ = false;
  // Clicks from before the close must not turn up after the next MouOpen.
  mouse_.clear();
  return kNoError;
}

// Waiting needs MouOpen first, as QueueMouse keeps nothing while the mouse is closed. Without
// waiting, an empty queue gives a default event and kNoError. With an origin of 20, a click at
// screen column 25 is reported as 5.
int Console::MouReadEventQue(MouEventInfo& event, int wait) {
  event = MouEventInfo{};
  if (mouse_.empty()) PumpInput(0);
  if (wait == kIoWait) {
    Present(grid_);
    while (mouse_.empty()) PumpInput(1000);
  }
  if (mouse_.empty()) return kNoError;
  event = mouse_.front();
  mouse_.pop_front();
  // Reported in the columns of what is drawn now; a click left of them (the
  // margin of a centred window or of the classic layout) lies in none.
  event.col =
      event.col < originCol_ ? kMouseColumnOutside : static_cast<uint16_t>(event.col - originCol_);
  return kNoError;
}

int Console::MouFlushQue(uint16_t /*handle*/) {
  PumpInput(0);
  mouse_.clear();
  return kNoError;
}

int Console::MouDrawPtr(uint16_t /*handle*/) {
  return kNoError;
}
int Console::MouRemovePtr(uint16_t /*handle*/) {
  return kNoError;
}

int Console::DosBeep(int /*frequency*/, int /*duration*/) {
  Bell();
  return kNoError;
}

int Console::DosSetCp(int /*codePage*/) {
  return kNoError;
}
int Console::DosDevIOCtlKbdRate(int /*rate*/, int /*delay*/) {
  return kNoError;
}

int Console::DosSleep(int ms) {
  // What was drawn before the pause has to be visible during it.
  Present(grid_);
  clock_.SleepMs(ms);
  return kNoError;
}

bool Console::WaitInput(int maxMs) {
  Present(grid_);
  // A single pump, not a loop, so false can also mean that it returned without queueing anything.
  // A negative time only polls.
  if (!InputQueued()) PumpInput(std::max(maxMs, 0));
  return InputQueued();
}

void Console::Flush() {
  Present(grid_);
}

// Reading clears the flag, so several resizes between two calls are reported as one.
bool Console::TakeResize() {
  const bool r = resized_;
  resized_ = false;
  return r;
}

void Console::QueueKey(const KbdKeyInfo& key, std::string_view raw) {
  InputTrace t;
  t.key = key;
  // A key dropped because the screen is too small is still traced.
  if (tooSmall_ && !IsQuitKey(key)) {
    Trace(std::move(t), raw);
    return;
  }
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key = key;
  events_.push_back(e);
  Trace(std::move(t), raw);
}

// Queued even while the screen is too small, so the modifiers are right when keys are taken again.
void Console::QueueShift(uint16_t shift, std::string_view raw) {
  InputEvent e;
  e.kind = InputEvent::Kind::kShift;
  e.shift = shift;
  events_.push_back(e);
  InputTrace t;
  t.kind = InputTrace::Kind::kShift;
  t.shift = shift;
  Trace(std::move(t), raw);
}

void Console::QueueMouse(const MouEventInfo& event, std::string_view raw) {
  if (mouseOpen_ && !tooSmall_) {
    // Reports nobody takes (a window reading only keys) age out.
    if (mouse_.size() >= kMaxQueuedInput) mouse_.pop_front();
    mouse_.push_back(event);
  }
  InputTrace t;
  t.kind = InputTrace::Kind::kMouse;
  t.mouse = event;
  Trace(std::move(t), raw);
}

void Console::RefuseInput(std::string_view raw) {
  Bell();
  InputTrace t;
  t.kind = InputTrace::Kind::kRefused;
  Trace(std::move(t), raw);
}

void Console::Trace(InputTrace trace, std::string_view raw) {
  if (!tap_) return;
  trace.raw = raw;
  tap_(trace);
}

void Console::DeviceResized(int rows, int cols) {
  // An unchanged size keeps the grid and does not set the flag for TakeResize.
  if (rows == grid_.Rows() && cols == grid_.Cols()) return;
  grid_.Resize(rows, cols);
  resized_ = true;
}

// A typed key has nothing to gather and leaves `text` alone; false comes only from a paste that
// went over `limit`.
bool TakeKeyText(Console& con, bool pasted, size_t limit, std::string& text) {
  return !pasted || con.TakePastedText(text, limit);
}

}  // namespace pdk
