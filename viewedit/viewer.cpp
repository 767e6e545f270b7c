#include "viewedit/viewer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/edit_field.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/line_index.h"
#include "lib/screen_helpers.h"
#include "lib/text_search.h"
#include "platform/cp437.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr uint64_t kChunkBytes = 8192;
constexpr size_t kLineWidth = 256;
// After a piece's first byte this many more show where it ends, a CR LF
// behind it included.
constexpr size_t kPieceSpan = kLineWidth + 2;
// The bytes of a UTF-8 character that a piece's last 256th byte begins may
// lie behind the piece: at most this many.
constexpr size_t kCharacterTail = 3;
constexpr int kColumnStep = 10;
constexpr size_t kTabWidth = 8;
// Marks a wrapped part that the next row continues, one past the width.
constexpr char kWrapMark = '\xFF';
constexpr int kViewerSlot = 2;
constexpr int kSearchSlot = 3;
constexpr uint8_t kScanShiftF7 = kScanShiftF1 + 6;
constexpr uint8_t kScanW = 0x11;
// Rows of the file shown above a hit.
constexpr size_t kHitContext = 3;
// A search that lasts longer than this shows how far it got.
constexpr int64_t kSearchProgressMs = 300;
constexpr int kSearchWidth = 56;
// The line count reads this much while no key waits.
constexpr uint64_t kIndexBlock = 1 << 20;
constexpr int kGoToWidth = 30;
constexpr uint64_t kHexRowBytes = 16;
// How often a followed file is asked for its size.
constexpr int64_t kTailPollMs = 200;
constexpr std::string_view kTailMark = " Following the end: any key stops ";
// The search for the start of a line reads backwards in blocks that grow
// from the first to the last size, so a short line costs one small read
// and a line of gigabytes few large ones.
constexpr uint64_t kFirstSearchBlock = 1024;
constexpr uint64_t kLastSearchBlock = 1 << 20;
constexpr uint64_t kSearchLimit = 16 << 20;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineEndByte(char c) {
  return c == '\r' || c == '\n';
}

// Whether a file that begins with `bytes` may be UTF-8: every character
// decodes, the last one perhaps cut off where the bytes stop before the
// file's end.
bool MayBeUtf8(std::string_view bytes, bool atEnd) {
  for (size_t pos = 0; pos < bytes.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(bytes, pos, cp);
    if (len < 0 || (len == 0 && atEnd)) return false;
    if (len == 0) break;
    pos += static_cast<size_t>(len);
  }
  return true;
}

// How pieces become rows: as the text of a UTF-8 file (shown by graphemes,
// as `display` shows them) or byte by byte, and wrapped at `width` cells.
struct PieceForm {
  bool utf8 = false;
  bool wrap = false;
  size_t width = 0;
  DisplayMode display = DisplayMode::kUnicode;
};

// One row of the table: a piece of a line of at most 256 characters (tabs
// expanded; in a UTF-8 file 256 cells), or in wrap mode one part of such a
// piece. A UTF-8 file's rows hold program text, shown as host text.
struct ViewRow {
  uint64_t start = 0;  // file offset of the piece
  uint64_t next = 0;   // file offset after the piece and its line end
  int part = 0;        // the wrapped part of the piece, 0 for its first
  std::string text;
};

std::string ExpandTabs(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    if (c == '\t') {
      out.append(kTabWidth - out.size() % kTabWidth, ' ');
    } else {
      out.push_back(c);
    }
    if (out.size() >= kLineWidth) break;
  }
  if (out.size() > kLineWidth) out.resize(kLineWidth);
  return out;
}

// A UTF-8 line's bytes as program text, its tabs expanded by cells and
// cut to 256 cells between graphemes: each run between tabs is shown on
// its own, so a tab's blanks never join what follows.
std::string Utf8PieceText(std::string_view raw, DisplayMode mode) {
  std::string out;
  int cells = 0;
  for (size_t pos = 0; pos <= raw.size() && cells < static_cast<int>(kLineWidth);) {
    const size_t tab = std::min(raw.find('\t', pos), raw.size());
    const std::string run = HostTextToProgram(raw.substr(pos, tab - pos));
    const DisplayFit fit = FitDisplay(run, static_cast<int>(kLineWidth) - cells, mode);
    out.append(run, 0, fit.sourceLength);
    cells += fit.cells;
    if (fit.sourceLength < run.size() || tab == raw.size()) break;
    const int blanks = std::min(static_cast<int>(kTabWidth) - cells % static_cast<int>(kTabWidth),
                                static_cast<int>(kLineWidth) - cells);
    out.append(static_cast<size_t>(blanks), ' ');
    cells += blanks;
    pos = tab + 1;
  }
  return out;
}

// Adds the rows of one piece: itself, or in wrap mode its parts of `width`
// characters (trailing blanks left out), each but the last marked. A UTF-8
// file's parts are cut by cells between graphemes; a part that a wide one
// would overfill is padded, so the mark stands one past the width.
void AddPiece(std::vector<ViewRow>& rows, uint64_t start, uint64_t next, std::string text,
              const PieceForm& form) {
  const size_t width = form.width;
  const size_t used = text.find_last_not_of(' ') + 1;  // 0 for blanks only
  if (!form.wrap || (form.utf8 ? DisplayCells(std::string_view(text).substr(0, used),
                                              form.display) <= static_cast<int>(width)
                               : used <= width)) {
    rows.push_back({start, next, 0, std::move(text)});
    return;
  }
  int part = 0;
  for (size_t from = 0; from < used;) {
    size_t length = std::min(width, used - from);
    size_t cells = length;
    if (form.utf8) {
      const std::string_view rest = std::string_view(text).substr(from, used - from);
      const DisplayFit fit = FitDisplay(rest, static_cast<int>(width), form.display);
      // A unit wider than the screen (an escape on a narrow one) goes whole.
      length = fit.sourceLength > 0 ? fit.sourceLength : NextDisplayBoundary(rest, 0, form.display);
      cells = static_cast<size_t>(fit.cells);
    }
    std::string piece = text.substr(from, length);
    from += length;
    if (from < used) {
      piece.append(width > cells ? width - cells : 0, ' ');
      piece.push_back(kWrapMark);
    }
    rows.push_back({start, next, part++, std::move(piece)});
  }
}

// The bytes of the piece [pos, end) of `buf` that the piece shows when it
// is UTF-8 text: the characters that begin in it, the bytes of one that
// begins before it left to the piece before.
std::string_view Utf8PieceBytes(std::string_view buf, size_t pos, size_t end) {
  auto continuation = [&](size_t at) {
    return at < buf.size() && (static_cast<uint8_t>(buf[at]) & 0xC0) == 0x80;
  };
  const size_t limit = std::min(buf.size(), end + kCharacterTail);
  for (size_t back = 0; back < kCharacterTail && pos < end && continuation(pos); ++back) ++pos;
  while (end < limit && continuation(end)) ++end;
  return buf.substr(pos, end - pos);
}

// Cuts `buf`, the file's bytes from `offset`, into pieces that begin before
// `limit`: a line ends at CR LF, LF or CR, and a line longer than 256
// characters goes on in a new piece after each 256. A piece is cut the same
// from wherever the cutting starts, as long as it starts at a piece, so
// forward and backward loads agree. `atEnd`: the file ends with `buf`, so
// its last text ends a piece without a line end.
void CutPieces(std::string_view buf, uint64_t offset, size_t limit, bool atEnd, PieceForm form,
               std::vector<ViewRow>& rows) {
  size_t pos = 0;
  while (pos < limit && pos < buf.size()) {
    const size_t span = std::min(buf.size(), pos + kLineWidth + 1);
    size_t end = pos;
    while (end < span && !IsLineEndByte(buf[end])) ++end;
    size_t next = 0;
    if (end < span) {
      next = end + 1;
      if (buf[end] == '\r' && next < buf.size() && buf[next] == '\n') ++next;
    } else if (buf.size() - pos > kLineWidth) {
      end = next = pos + kLineWidth;
    } else if (atEnd) {
      end = next = buf.size();
    } else {
      break;
    }
    std::string text;
    if (form.utf8) {
      std::string_view raw = Utf8PieceBytes(buf, pos, end);
      if (offset + pos == 0 && raw.starts_with(kByteOrderMark)) raw.remove_prefix(3);
      text = Utf8PieceText(raw, form.display);
    } else {
      text = ExpandTabs(buf.substr(pos, end - pos));
    }
    AddPiece(rows, offset + pos, offset + next, std::move(text), form);
    pos = next;
  }
}

// One row of the hex view: the offset in `digits` hexadecimal digits, the
// 16 bytes in hex (a dash between the eighth and the ninth) and the bytes
// as characters; a short last row leaves the missing bytes blank.
std::string HexRowText(uint64_t offset, std::string_view bytes, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, offset >>= 4)
    out[static_cast<size_t>(i)] = kDigits[offset & 15];
  out += ": ";
  for (size_t i = 0; i < kHexRowBytes; ++i) {
    if (i < bytes.size()) {
      const auto u = static_cast<uint8_t>(bytes[i]);
      out += kDigits[u >> 4];
      out += kDigits[u & 15];
    } else {
      out += "  ";
    }
    out += i == 7 && bytes.size() > 8 ? '-' : ' ';
  }
  out += ' ';
  out.append(bytes);
  return out;
}

// The hex rows of `buf`, the file's bytes from `offset` (a multiple of 16).
void CutHexRows(std::string_view buf, uint64_t offset, int digits, std::vector<ViewRow>& rows) {
  for (size_t pos = 0; pos < buf.size(); pos += kHexRowBytes) {
    const size_t n = std::min<size_t>(kHexRowBytes, buf.size() - pos);
    rows.push_back(
        {offset + pos, offset + pos + n, 0, HexRowText(offset + pos, buf.substr(pos, n), digits)});
  }
}

class Viewer {
 public:
  Viewer(Shell& sh, std::string_view name) : sh_(sh), name_(name) {}

  void Run();

 private:
  struct KeyRow {
    uint8_t scan;
    bool (Viewer::*condition)();
    void (Viewer::*action)();
  };
  static const KeyRow kKeys[];

  size_t Visible() const { return static_cast<size_t>(sh_.st.ScreenRows - 1); }
  int Cols() const { return sh_.st.ScreenCols; }
  size_t WrapWidth() const { return static_cast<size_t>(Cols()); }
  // The leftmost column that still shows a screen's width of the 256
  // characters: the line's last one in the screen's last column, or the
  // first column on a screen that holds the line whole.
  int RightmostColumn() const { return std::max(1, RowCells() - Cols() + 1); }
  // The most cells a row holds: a piece of a line, or a hex row.
  int RowCells() const {
    return hex_ ? HexDigits() + 2 + 3 * static_cast<int>(kHexRowBytes) + 1 +
                      static_cast<int>(kHexRowBytes)
                : static_cast<int>(kLineWidth);
  }
  // Eight digits of offset, ten in a file of 4 GiB or more.
  int HexDigits() const { return fileSize_ > 0xFFFFFFFFull ? 10 : 8; }
  // Rows are UTF-8 text, drawn as host text.
  bool TextUtf8() const { return utf8_ && !hex_; }
  uint8_t FillAttr() const { return MakeAttr(sh_.st.VIEWFG, sh_.st.VIEWBG); }
  PieceForm Form() const { return {utf8_, wrap_, WrapWidth(), DisplayModeOf(sh_.con)}; }

  bool Read(uint64_t offset, uint64_t length, std::string& buf);
  bool LoadForward();
  bool LoadBackward();
  bool FindLineStart(uint64_t at, uint64_t& lineStart, bool& known);
  void EnsureBelow(size_t count);
  void EnsureAbove(size_t count);
  void DropAbove();
  void DropBelow();

  std::string Cells(size_t index, int from, int count) const;
  void DrawRow(size_t screenRow);
  void DrawRows();
  void DrawColumns(int screenCol, int count);
  void ScrollText(void (*scroll)(Console&, int, int, int, int, int, uint8_t), int count);

  bool CanDown();
  bool CanUp();
  bool NotWrapped() { return !wrap_ && !hex_; }
  bool NotLastColumn() { return column_ < RightmostColumn(); }
  bool NotFirstColumn() { return column_ > 1; }
  void Wrap();
  void LineDown();
  void LineUp();
  void PageDown();
  void PageUp();
  void GoStart();
  void GoEnd();
  void ColumnRight();
  void ColumnLeft();
  void TenRight();
  void TenLeft();
  void FirstColumn();
  void LastColumn();
  bool Always() { return true; }
  bool AskSearch();
  void Search();
  void SearchNext();
  void FindAndShow(bool backward);
  void ShowHit();
  bool ProgressPoll(std::string_view doing, uint64_t done, uint64_t total, int64_t startMs,
                    bool& shown);
  size_t LoadAround(uint64_t at);
  void ShowFrom(uint64_t at);
  bool Indexing() const { return !failed_ && index_.Scanned() < fileSize_; }
  void IndexStep();
  void GoTo();
  void GoToLine(uint64_t line);
  bool LoadHexForward();
  bool LoadHexBackward();
  void ToggleHex();
  void Follow();
  void DrawTitle();

  Shell& sh_;
  std::string name_;
  std::vector<ViewRow> rows_;
  size_t top_ = 0;  // the row on the first text row
  // The bytes the rows cover; a load goes on from either end.
  uint64_t begin_ = 0;
  uint64_t end_ = 0;
  uint64_t fileSize_ = std::numeric_limits<uint64_t>::max();  // as of the last load
  int column_ = 1;
  bool wrap_ = false;
  bool utf8_ = false;    // the file's first chunk is valid UTF-8
  bool failed_ = false;  // a load could not open the file
  TextSearcher searcher_;
  bool prepared_ = false;  // searcher_ holds the last search
  bool haveHit_ = false;   // hit_ is the last hit, the start of the next search
  SearchHit hit_;
  bool hex_ = false;      // the hex view, F4
  uint64_t textTop_ = 0;  // the text view's top when F4 turned to hex
  LineIndex index_;       // fed while no key waits, kept while the viewer is open
};

const Viewer::KeyRow Viewer::kKeys[] = {
    {kScanF2, &Viewer::NotWrapped, &Viewer::Wrap},
    {kScanDown, &Viewer::CanDown, &Viewer::LineDown},
    {kScanUp, &Viewer::CanUp, &Viewer::LineUp},
    {kScanPgDn, &Viewer::CanDown, &Viewer::PageDown},
    {kScanPgUp, &Viewer::CanUp, &Viewer::PageUp},
    {kScanHome, &Viewer::CanUp, &Viewer::GoStart},
    {kScanEnd, &Viewer::CanDown, &Viewer::GoEnd},
    {kScanRight, &Viewer::NotLastColumn, &Viewer::ColumnRight},
    {kScanLeft, &Viewer::NotFirstColumn, &Viewer::ColumnLeft},
    {kScanCtrlRight, &Viewer::NotLastColumn, &Viewer::TenRight},
    {kScanCtrlLeft, &Viewer::NotFirstColumn, &Viewer::TenLeft},
    {kScanCtrlPgUp, &Viewer::NotFirstColumn, &Viewer::FirstColumn},
    {kScanCtrlPgDn, &Viewer::NotLastColumn, &Viewer::LastColumn},
    {kScanF7, &Viewer::Always, &Viewer::Search},
    {kScanShiftF7, &Viewer::Always, &Viewer::SearchNext},
    {ScanAltF(8), &Viewer::Always, &Viewer::GoTo},
    {kScanF4, &Viewer::Always, &Viewer::ToggleHex},
    {kScanF9, &Viewer::Always, &Viewer::Follow},
};

// Every load opens the file afresh, so a file deleted or made unreadable
// while it is shown ends the viewer at the next load.
bool Viewer::Read(uint64_t offset, uint64_t length, std::string& buf) {
  System& sys = sh_.sys;
  HFile file = 0;
  uint16_t action = 0;
  const int rc = sys.DosOpen(name_, file, action, 0, kFileArchived, kFileOpen,
                             kOpenAccessReadOnly | kOpenShareDenyNone);
  sh_.st.LastResult = rc;
  if (rc != kNoError) {
    failed_ = true;
    return false;
  }
  FileStatus status;
  if (sys.DosQFileInfo(file, 1, status) == kNoError) fileSize_ = status.cbFile;
  buf.assign(static_cast<size_t>(length), '\0');
  size_t got = 0;
  uint64_t at = 0;
  // A read error keeps what was read before it.
  if (sys.DosChgFilePtr(file, static_cast<int64_t>(offset), kFileBegin, at) == kNoError) {
    while (got < buf.size()) {
      size_t n = 0;
      if (sys.DosRead(file, buf.data() + got, buf.size() - got, n) != kNoError || n == 0) break;
      got += n;
    }
  }
  sys.DosClose(file);
  buf.resize(got);
  return true;
}

// The next chunk after the rows, with enough bytes behind it to finish the
// piece it ends in.
bool Viewer::LoadForward() {
  if (failed_ || end_ >= fileSize_) return false;
  if (hex_) return LoadHexForward();
  const uint64_t want = kChunkBytes + kPieceSpan + kCharacterTail;
  std::string buf;
  if (!Read(end_, want, buf)) return false;
  const bool atEnd = buf.size() < want || end_ + buf.size() >= fileSize_;
  std::vector<ViewRow> more;
  // The file's start tells whether it is UTF-8 text.
  if (end_ == 0) utf8_ = MayBeUtf8(buf, atEnd);
  CutPieces(buf, end_, std::min<size_t>(kChunkBytes, buf.size()), atEnd, Form(), more);
  if (more.empty()) return false;
  if (rows_.empty()) begin_ = more.front().start;
  rows_.insert(rows_.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
  end_ = rows_.back().next;
  return true;
}

// The chunk before the rows. Its pieces are cut from the start of the line
// that its first byte belongs to (or the last whole 256 before that byte),
// so they are the pieces a forward load makes.
bool Viewer::LoadBackward() {
  if (failed_ || begin_ == 0) return false;
  if (hex_) return LoadHexBackward();
  const uint64_t stop = begin_;
  const uint64_t chunk = stop > kChunkBytes ? stop - kChunkBytes : 0;
  uint64_t lineStart = 0;
  bool known = true;
  if (!FindLineStart(chunk, lineStart, known)) return false;
  uint64_t from = lineStart;
  if (!known) {
    // Pieces of 256 that meet the rows in memory exactly.
    from = stop - kLineWidth * ((stop - chunk + kLineWidth - 1) / kLineWidth);
  } else if (chunk - lineStart >= 2) {
    // Stays short of the line's end, where a piece of exactly 256 would end.
    from += kLineWidth * ((chunk - lineStart - 2) / kLineWidth);
  }
  const uint64_t want = stop - from + 2 + kCharacterTail;
  std::string buf;
  if (!Read(from, want, buf)) return false;
  std::vector<ViewRow> more;
  CutPieces(buf, from, static_cast<size_t>(std::min<uint64_t>(stop - from, buf.size())),
            buf.size() < want, Form(), more);
  if (more.empty()) return false;
  const bool wasEmpty = rows_.empty();
  top_ += more.size();
  rows_.insert(rows_.begin(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
  begin_ = rows_.front().start;
  if (wasEmpty) end_ = rows_.back().next;
  return true;
}

// A chunk of hex rows after the rows; a short last row that the file has
// grown past since is made again whole.
bool Viewer::LoadHexForward() {
  uint64_t from = end_ - end_ % kHexRowBytes;
  if (!rows_.empty() && rows_.back().start == from && end_ % kHexRowBytes != 0) rows_.pop_back();
  std::string buf;
  if (!Read(from, kChunkBytes, buf) || buf.empty()) return false;
  const bool wasEmpty = rows_.empty();
  CutHexRows(buf, from, HexDigits(), rows_);
  if (wasEmpty) begin_ = from;
  end_ = rows_.back().next;
  return true;
}

// A chunk of hex rows before the rows (up to the file's end when they are
// empty: the last row may be short).
bool Viewer::LoadHexBackward() {
  const uint64_t stop = begin_ + (kHexRowBytes - begin_ % kHexRowBytes) % kHexRowBytes;
  const uint64_t from = stop > kChunkBytes ? stop - kChunkBytes : 0;
  std::string buf;
  if (!Read(from, stop - from, buf) || buf.empty()) return false;
  std::vector<ViewRow> more;
  CutHexRows(buf, from, HexDigits(), more);
  const bool wasEmpty = rows_.empty();
  top_ += more.size();
  rows_.insert(rows_.begin(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
  begin_ = from;
  if (wasEmpty) end_ = rows_.back().next;
  return true;
}

// F4: the hex view from the row that holds the text's top, and back to the
// text at the same place (where the text was when the hex row is the one
// it was turned at).
void Viewer::ToggleHex() {
  const uint64_t at = top_ < rows_.size() ? rows_[top_].start : begin_;
  hex_ = !hex_;
  column_ = 1;
  if (hex_) {
    textTop_ = at;
    rows_.clear();
    top_ = 0;
    begin_ = end_ = at - at % kHexRowBytes;
    EnsureBelow(Visible());
    DrawRows();
    return;
  }
  ShowFrom(at == textTop_ - textTop_ % kHexRowBytes ? textTop_ : at);
}

// F9: the file's last screen, shown again each time the file grows, until
// a key (which does nothing else). A file cut shorter is shown from its
// new end.
void Viewer::Follow() {
  AppState& st = sh_.st;
  const int markCol = std::max(1, Cols() - static_cast<int>(kTailMark.size()) + 1);
  WriteTextAttr(sh_.con, 1, markCol, kTailMark, MakeAttr(st.VIEWFG, st.VIEWBG));
  GoEnd();
  std::string probe;
  while (!failed_) {
    const ModalEvent e = ReadModalEvent(sh_, sh_.clock.MonotonicMs() + kTailPollMs);
    if (e.kind != ModalKind::kNone) break;
    const uint64_t shown = rows_.empty() ? 0 : rows_.back().next;
    if (!Read(shown, 1, probe)) break;
    if (fileSize_ == shown) continue;
    if (fileSize_ < shown) {
      rows_.clear();
      top_ = 0;
      begin_ = end_ = 0;
    }
    GoEnd();
  }
  if (!failed_) DrawTitle();
}

// The start of the line that the byte at `at` belongs to: the last place at
// or before it that follows a line end (a CR directly before an LF is not
// one yet), or the file's start. `known` is false when none lies within
// kSearchLimit: a file of gigabytes without a line end must not be read
// whole for one screen.
bool Viewer::FindLineStart(uint64_t at, uint64_t& lineStart, bool& known) {
  known = true;
  const uint64_t floor = at > kSearchLimit ? at - kSearchLimit : 0;
  uint64_t high = at;
  uint64_t block = kFirstSearchBlock;
  std::string buf;
  while (high > floor) {
    const uint64_t low = std::max(floor, high > block ? high - block : 0);
    // The byte at `high` too: it tells whether a CR before it is a line end.
    if (!Read(low, high - low + 1, buf)) return false;
    for (uint64_t q = high; q > low; --q) {
      const size_t before = static_cast<size_t>(q - 1 - low);
      if (before >= buf.size()) continue;
      const char c = buf[before];
      const bool lfAfter = before + 1 < buf.size() && buf[before + 1] == '\n';
      if (c == '\n' || (c == '\r' && !lfAfter)) {
        lineStart = q;
        return true;
      }
    }
    high = low;
    block = std::min(block * 4, kLastSearchBlock);
  }
  lineStart = 0;
  known = floor == 0;
  return true;
}

// Rows above the top's piece go before a forward load, rows below the
// screen's before a backward one: the table holds a chunk and a screenful.
void Viewer::DropAbove() {
  size_t cut = std::min(top_, rows_.size());
  while (cut > 0 && cut < rows_.size() && rows_[cut].part != 0) --cut;
  rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(cut));
  top_ -= cut;
  begin_ = rows_.empty() ? end_ : rows_.front().start;
}

void Viewer::DropBelow() {
  size_t keep = std::min(rows_.size(), top_ + Visible());
  while (keep > 0 && keep < rows_.size() && rows_[keep].part != 0) ++keep;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(keep), rows_.end());
  end_ = rows_.empty() ? begin_ : rows_.back().next;
}

// Loads until `count` rows from the top are in memory or the file ends.
void Viewer::EnsureBelow(size_t count) {
  if (rows_.size() >= top_ + count || end_ >= fileSize_) return;
  DropAbove();
  while (rows_.size() < top_ + count && LoadForward()) {
  }
}

// Loads until `count` rows lie above the top or the file's start is in
// memory.
void Viewer::EnsureAbove(size_t count) {
  if (top_ >= count || begin_ == 0) return;
  DropBelow();
  while (top_ < count && LoadBackward()) {
  }
}

std::string Viewer::Cells(size_t index, int from, int count) const {
  std::string out;
  if (index < rows_.size()) {
    const std::string& text = rows_[index].text;
    if (static_cast<size_t>(from) < text.size())
      out = text.substr(static_cast<size_t>(from), count);
  }
  out.resize(static_cast<size_t>(count), ' ');
  return out;
}

// Text rows are screen rows 2 to ScreenRows; a file that is not UTF-8 has
// only its characters written, the cells keeping the window's colours. A
// UTF-8 file's rows are host text, drawn in the window's colours from the
// cell in column_: a wide grapheme that an edge cuts shows as blanks.
void Viewer::DrawRow(size_t screenRow) {
  const int row = static_cast<int>(screenRow) + 2;
  if (TextUtf8()) {
    const size_t index = top_ + screenRow;
    WriteHostTextWindow(sh_.con, row, 1, index < rows_.size() ? rows_[index].text : "", column_ - 1,
                        Cols(), FillAttr());
    return;
  }
  WriteText(sh_.con, row, 1, Cells(top_ + screenRow, column_ - 1, Cols()));
}

void Viewer::DrawRows() {
  for (size_t r = 0; r < Visible(); ++r) DrawRow(r);
}

// Rewrites `count` screen columns from `screenCol` (0-based) of every row.
// A UTF-8 file's rows are drawn whole: a wide grapheme that an edge cut
// before the move may fit whole now, and one that fitted may be cut.
void Viewer::DrawColumns(int screenCol, int count) {
  if (TextUtf8()) return DrawRows();
  for (size_t r = 0; r < Visible(); ++r) {
    WriteText(sh_.con, static_cast<int>(r) + 2, screenCol + 1,
              Cells(top_ + r, column_ - 1 + screenCol, count));
  }
}

void Viewer::ScrollText(void (*scroll)(Console&, int, int, int, int, int, uint8_t), int count) {
  scroll(sh_.con, 1, 0, sh_.st.ScreenRows - 1, Cols() - 1, count, FillAttr());
}

bool Viewer::CanDown() {
  EnsureBelow(Visible() + 1);
  return rows_.size() > top_ + Visible();
}

bool Viewer::CanUp() {
  EnsureAbove(1);
  return top_ > 0;
}

// The row on top stays on top: it is the first part of its piece.
void Viewer::Wrap() {
  wrap_ = true;
  std::vector<ViewRow> wrapped;
  size_t newTop = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i == top_) newTop = wrapped.size();
    AddPiece(wrapped, rows_[i].start, rows_[i].next, std::move(rows_[i].text), Form());
  }
  rows_ = std::move(wrapped);
  top_ = newTop;
  EnsureBelow(Visible());
  DrawRows();
}

void Viewer::LineDown() {
  ++top_;
  ScrollText(ScrollRectUp, 1);
  DrawRow(Visible() - 1);
}

void Viewer::LineUp() {
  --top_;
  ScrollText(ScrollRectDown, 1);
  DrawRow(0);
}

void Viewer::PageDown() {
  EnsureBelow(2 * Visible());
  top_ = std::min(top_ + Visible(), rows_.size() - Visible());
  DrawRows();
}

void Viewer::PageUp() {
  EnsureAbove(Visible());
  top_ = top_ > Visible() ? top_ - Visible() : 0;
  DrawRows();
}

void Viewer::GoStart() {
  if (begin_ > 0) {
    rows_.clear();
    begin_ = end_ = 0;
    top_ = 0;
    LoadForward();
    EnsureBelow(Visible());
  }
  top_ = 0;
  DrawRows();
}

// The last rows of the file, read backwards from its end, the last line
// also when no line end follows it.
void Viewer::GoEnd() {
  if (end_ < fileSize_) {
    rows_.clear();
    top_ = 0;
    begin_ = end_ = fileSize_;
    while (rows_.size() < Visible() && LoadBackward()) {
    }
  }
  top_ = rows_.size() > Visible() ? rows_.size() - Visible() : 0;
  DrawRows();
}

void Viewer::ColumnRight() {
  ScrollText(ScrollRectLeft, 1);
  ++column_;
  DrawColumns(Cols() - 1, 1);
}

void Viewer::ColumnLeft() {
  ScrollText(ScrollRectRight, 1);
  --column_;
  DrawColumns(0, 1);
}

void Viewer::TenRight() {
  const int step = std::min(kColumnStep, RightmostColumn() - column_);
  column_ += step;
  ScrollText(ScrollRectLeft, step);
  DrawColumns(Cols() - step, step);
}

void Viewer::TenLeft() {
  const int step = std::min(kColumnStep, column_ - 1);
  column_ -= step;
  ScrollText(ScrollRectRight, step);
  DrawColumns(0, step);
}

void Viewer::FirstColumn() {
  column_ = 1;
  DrawRows();
}

void Viewer::LastColumn() {
  column_ = RightmostColumn();
  DrawRows();
}

// The search window: the text and its switches. Alt+C, Alt+W, Alt+R,
// Alt+X and Alt+B set the switches before the text is typed (F10 in the
// text returns to them); Enter searches, Esc leaves the viewer as it was.
bool Viewer::AskSearch() {
  AppState& st = sh_.st;
  SearchOptions& o = st.ViewerSearch;
  const int top = std::max(2, st.ScreenRows / 2 - 3);
  const int left = std::max(1, Cols() / 2 - kSearchWidth / 2 - 2);
  OpenBox(sh_, kSearchSlot, top, left, top + 5, left + kSearchWidth + 3, 0, 7, kFrameDouble,
          "Search");
  const uint8_t attr = kBlackOnWhite;
  WriteTextAttr(sh_.con, top + 1, left + 2, "Search for:", attr);
  WriteTextAttr(sh_.con, top + 4, left + 2, "Alt+C Alt+W Alt+R Alt+X Alt+B switch, F10 back here",
                attr);
  auto box = [](bool on) { return std::string(on ? "[x] " : "[ ] "); };
  std::string text = HostTextToProgram(o.text);
  bool firstKeyReplaces = !text.empty();
  bool insertMode = true;
  bool search = false;
  for (;;) {
    WriteTextAttr(sh_.con, top + 3, left + 2,
                  box(o.matchCase) + "Case  " + box(o.wholeWords) + "Words  " +
                      box(o.kind == SearchKind::kRegex) + "Regex  " +
                      box(o.kind == SearchKind::kHex) + "Hex  " + box(st.ViewerSearchBackward) +
                      "Backward",
                  attr);
    WriteTextAttr(sh_.con, top + 2, left + 2, std::string(kSearchWidth, ' '),
                  MakeAttr(st.STROFG, st.STROBG));
    WriteHostText(sh_.con, top + 2, left + 2, text, MakeAttr(st.STROFG, st.STROBG));
    WaitModalInput(sh_);
    KbdKeyInfo key;
    sh_.con.KbdPeek(key);
    if (IsExtendedKey(key)) {
      const uint8_t scan = key.chScan;
      bool taken = true;
      if (scan == kScanC) {
        o.matchCase = !o.matchCase;
      } else if (scan == kScanW) {
        o.wholeWords = !o.wholeWords;
      } else if (scan == kScanR) {
        o.kind = o.kind == SearchKind::kRegex ? SearchKind::kPlain : SearchKind::kRegex;
      } else if (scan == kScanX) {
        o.kind = o.kind == SearchKind::kHex ? SearchKind::kPlain : SearchKind::kHex;
      } else if (scan == kScanB) {
        st.ViewerSearchBackward = !st.ViewerSearchBackward;
      } else {
        taken = false;
      }
      if (taken) {
        ReadModalEvent(sh_);
        continue;
      }
    }
    PlaceCursor(sh_.con, top + 2, left + 2);
    int exitCode = kFieldEnter;
    FieldSize size = FieldSize::Fixed(kSearchWidth);
    size.maxChars = 256;
    size.display = DisplayModeOf(sh_.con);
    EditField(sh_, size, text, exitCode, firstKeyReplaces, insertMode);
    if (exitCode == kFieldF10) continue;
    search = exitCode == kFieldEnter && !text.empty();
    break;
  }
  CloseBox(sh_, kSearchSlot);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  if (!search) return false;
  // The field holds program text; the file is searched for its host bytes.
  o.text = ProgramTextToHost(text);
  o.utf8 = utf8_;
  std::string error;
  prepared_ = searcher_.Prepare(o, error);
  if (!prepared_) ShowMessage(sh_, "Can't search: " + error);
  return prepared_;
}

void Viewer::Search() {
  if (AskSearch()) FindAndShow(sh_.st.ViewerSearchBackward);
}

// The last search again, from the last hit (the one the window last
// asked for when this viewer has none yet).
void Viewer::SearchNext() {
  if (!prepared_) {
    SearchOptions o = sh_.st.ViewerSearch;
    if (o.text.empty()) return Search();
    o.utf8 = utf8_;
    std::string error;
    prepared_ = searcher_.Prepare(o, error);
    if (!prepared_) return ShowMessage(sh_, "Can't search: " + error);
  }
  FindAndShow(sh_.st.ViewerSearchBackward);
}

// Between blocks: after a moment a window shows how far the search got,
// and an Esc among the keys typed since stops it.
bool Viewer::ProgressPoll(std::string_view doing, uint64_t done, uint64_t total, int64_t startMs,
                          bool& shown) {
  if (sh_.clock.MonotonicMs() - startMs < kSearchProgressMs) return true;
  const int top = std::max(2, sh_.st.ScreenRows / 2 - 2);
  const int left = std::max(1, Cols() / 2 - 15);
  if (!shown) {
    OpenBox(sh_, kSearchSlot, top, left, top + 2, left + 30, 0, 7, kFrameDouble, "");
    shown = true;
  }
  const uint64_t percent = total > 0 ? std::min<uint64_t>(100, done * 100 / total) : 100;
  WriteTextAttr(sh_.con, top + 1, left + 2,
                std::string(doing) + "... " + std::to_string(percent) + "%   ", kBlackOnWhite);
  sh_.con.Flush();
  for (ModalEvent e = PollModalEvent(sh_); e.kind != ModalKind::kNone; e = PollModalEvent(sh_)) {
    if (e.IsChar(kCharEsc)) return false;
  }
  return true;
}

// Searches and shows the hit; the file is opened once for the whole
// search.
void Viewer::FindAndShow(bool backward) {
  // From the last hit while it is on the screen, else from the top row.
  uint64_t from = top_ < rows_.size() ? rows_[top_].start : begin_;
  const size_t bottom = std::min(rows_.size(), top_ + Visible());
  if (haveHit_ && bottom > top_ && hit_.offset >= from && hit_.offset < rows_[bottom - 1].next) {
    from = backward ? hit_.offset : hit_.offset + 1;
  }
  const int64_t startMs = sh_.clock.MonotonicMs();
  bool shown = false;
  SearchHit hit;
  int rc = kNoError;
  const int result = FindInFile(
      sh_.sys, name_, searcher_, from, backward,
      [&](uint64_t searched, uint64_t total) {
        return ProgressPoll("Searching", searched, total, startMs, shown);
      },
      hit, fileSize_, rc);
  if (shown) CloseBox(sh_, kSearchSlot);
  sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
  if (result == kSearchReadFailed) {
    return ShowMessage(sh_, "Can't search " + name_ + ": " + ErrorText(rc));
  }
  if (result == kSearchCancelled) return;
  if (result == kSearchNotFound) {
    return ShowMessage(sh_, "Not found: " + HostTextToProgram(sh_.st.ViewerSearch.text));
  }
  hit_ = hit;
  haveHit_ = true;
  ShowHit();
}

// Loads the rows from the piece that holds the byte at `at` (the file's
// last piece when `at` lies past its end) and returns that piece's row.
size_t Viewer::LoadAround(uint64_t at) {
  if (hex_) {
    rows_.clear();
    top_ = 0;
    begin_ = end_ = at - at % kHexRowBytes;
    LoadForward();
    return 0;
  }
  uint64_t lineStart = 0;
  bool known = true;
  if (!FindLineStart(at, lineStart, known)) return 0;
  if (!known) lineStart = at - at % kLineWidth;
  rows_.clear();
  top_ = 0;
  begin_ = end_ = lineStart;
  while (LoadForward() && rows_.back().next <= at) {
  }
  size_t index = 0;
  while (index + 1 < rows_.size() && rows_[index + 1].start <= at) ++index;
  return index;
}

// The piece that holds the byte at `at` on the first text row.
void Viewer::ShowFrom(uint64_t at) {
  if (fileSize_ > 0 && at >= fileSize_) return GoEnd();
  top_ = LoadAround(at);
  EnsureBelow(Visible());
  DrawRows();
}

// One block more of the line count, read while no key waits.
void Viewer::IndexStep() {
  std::string buf;
  if (!Read(index_.Scanned(), kIndexBlock, buf)) return;
  if (buf.empty()) {
    // The file ends sooner than it did: what is counted stands.
    fileSize_ = index_.Scanned();
    return;
  }
  index_.Feed(buf);
}

// The window of Alt+F8: a line number ("10000"), a percentage of the size
// ("50%") or a byte offset ("0x1F000").
void Viewer::GoTo() {
  AppState& st = sh_.st;
  const int top = std::max(2, st.ScreenRows / 2 - 2);
  const int left = std::max(1, Cols() / 2 - kGoToWidth / 2 - 2);
  OpenBox(sh_, kSearchSlot, top, left, top + 3, left + kGoToWidth + 3, 0, 7, kFrameDouble, "Go to");
  WriteTextAttr(sh_.con, top + 1, left + 2, "Line, n% or 0xOffset:", kBlackOnWhite);
  WriteTextAttr(sh_.con, top + 2, left + 2, std::string(kGoToWidth, ' '),
                MakeAttr(st.STROFG, st.STROBG));
  PlaceCursor(sh_.con, top + 2, left + 2);
  std::string text;
  int exitCode = kFieldEnter;
  bool firstKeyReplaces = false;
  bool insertMode = true;
  EditField(sh_, FieldSize::Fixed(kGoToWidth), text, exitCode, firstKeyReplaces, insertMode);
  CloseBox(sh_, kSearchSlot);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  if (exitCode != kFieldEnter || text.empty()) return;
  const std::string_view t = text;
  auto number = [](std::string_view digits, int base, uint64_t& value) {
    if (digits.empty()) return false;
    value = 0;
    for (char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0 || value > (std::numeric_limits<uint64_t>::max() - d) / base) return false;
      value = value * base + static_cast<uint64_t>(d);
    }
    return true;
  };
  uint64_t value = 0;
  if (t.starts_with("0x") || t.starts_with("0X")) {
    if (number(t.substr(2), 16, value)) return ShowFrom(value);
  } else if (t.ends_with('%')) {
    if (number(t.substr(0, t.size() - 1), 10, value) && value <= 100) {
      const uint64_t size = fileSize_ == std::numeric_limits<uint64_t>::max() ? 0 : fileSize_;
      // In two steps, so that a size of many gigabytes cannot overflow.
      return ShowFrom(size / 100 * value + size % 100 * value / 100);
    }
  } else if (number(t, 10, value) && value > 0) {
    return GoToLine(value);
  }
  ShowMessage(sh_, "Not a line number, a percentage or an offset: " + text);
}

// Counts on to line `line` when the count has not reached it (with its
// progress, Esc stopping it), then reads from the kept start before it.
void Viewer::GoToLine(uint64_t line) {
  const int64_t startMs = sh_.clock.MonotonicMs();
  bool shown = false;
  bool stopped = false;
  while (index_.LinesKnown() < line && Indexing() && !stopped) {
    IndexStep();
    stopped = !ProgressPoll("Counting lines", index_.Scanned(), fileSize_, startMs, shown);
  }
  if (shown) CloseBox(sh_, kSearchSlot);
  sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
  if (stopped || failed_) return;
  if (line > index_.LinesKnown()) return GoEnd();
  const LineIndex::Mark mark = index_.Nearest(line);
  uint64_t at = mark.offset;
  uint64_t count = mark.line;
  bool pendingCr = false;
  std::string buf;
  while (count < line && at < fileSize_) {
    const uint64_t from = at;
    if (!Read(from, kIndexBlock, buf) || buf.empty()) return;
    ForEachLineStart(buf, from, pendingCr, [&](uint64_t start) {
      at = start;
      return ++count < line;
    });
    if (count < line) at = from + buf.size();
  }
  ShowFrom(at);
}

// Loads the rows around the hit, a few rows above it on the screen, turns
// the columns so that it shows, and marks its cells.
void Viewer::ShowHit() {
  size_t index = LoadAround(hit_.offset);
  if (index >= rows_.size()) return;
  // The piece's text up to the hit and through it, as the row shows it.
  const uint64_t pieceStart = rows_[index].start;
  std::string through;
  int col = 0;
  int width = 1;
  if (hex_) {
    // The hit's bytes in this row, in hex.
    const uint64_t in = hit_.offset - pieceStart;
    col = HexDigits() + 2 + 3 * static_cast<int>(in);
    width = 3 * static_cast<int>(std::min<uint64_t>(hit_.length, kHexRowBytes - in)) - 1;
  } else {
    if (!Read(pieceStart, hit_.offset + hit_.length - pieceStart, through)) return;
    const std::string before = through.substr(0, static_cast<size_t>(hit_.offset - pieceStart));
    const DisplayMode mode = DisplayModeOf(sh_.con);
    auto cells = [&](const std::string& raw) -> int {
      if (!utf8_) return static_cast<int>(ExpandTabs(raw).size());
      return DisplayCells(Utf8PieceText(raw, mode), mode);
    };
    col = cells(before);
    width = std::max(1, cells(through) - col);
  }
  // In wrap mode the hit lies in the part that holds its first cell.
  while (wrap_ && index + 1 < rows_.size() && rows_[index + 1].start == pieceStart &&
         col >= Cols()) {
    ++index;
    col -= Cols();
  }
  top_ = index;
  EnsureAbove(kHitContext);
  const size_t above = std::min(top_, kHitContext);
  top_ -= above;
  index = top_ + above;
  EnsureBelow(Visible());
  if (!wrap_ && (col < column_ - 1 || col + width > column_ - 1 + Cols())) {
    column_ = std::clamp(col - Cols() / 2 + 1, 1, RightmostColumn());
  }
  DrawRows();
  const int shownCol = wrap_ ? col : col - (column_ - 1);
  width = std::min(width, Cols() - shownCol);
  if (index >= top_ && index - top_ < Visible() && shownCol >= 0 && width > 0) {
    PaintAttr(sh_.con, static_cast<int>(index - top_) + 2, shownCol + 1, width,
              MakeAttr(sh_.st.VIEWBG, sh_.st.VIEWFG));
  }
}

void Viewer::DrawTitle() {
  AppState& st = sh_.st;
  Console& con = sh_.con;
  const std::string title = "View " + name_;
  const uint8_t titleAttr = MakeAttr(st.VIEWBG, st.VIEWFG);
  WriteTextAttr(con, 1, 1, std::string(Cols(), ' '), titleAttr);
  const int len = DisplayCells(title, DisplayModeOf(con));
  WriteHostText(con, 1, std::max(1, Cols() / 2 - len / 2), title, titleAttr);
}

void Viewer::Run() {
  AppState& st = sh_.st;
  Console& con = sh_.con;
  OpenBox(sh_, kViewerSlot, 1, 1, st.ScreenRows, Cols(), st.VIEWFG, st.VIEWBG, kFrameNone, "",
          WindowPlace::kMainScreen);
  DrawTitle();

  LoadForward();
  EnsureBelow(Visible());
  if (!failed_) {
    VioCursorInfo hidden;
    hidden.attr = kCursorHidden;
    con.VioSetCurType(hidden);
    DrawRows();
  }
  while (!failed_) {
    // Lines are counted while no key waits; the first screen is up before.
    const ModalEvent e = Indexing() ? PollModalEvent(sh_) : ReadModalEvent(sh_);
    if (e.kind == ModalKind::kNone) {
      // What the last key drew reaches the terminal before the count goes on.
      sh_.con.Flush();
      IndexStep();
      continue;
    }
    if (e.IsChar(kCharEsc)) break;
    if (!e.IsKey() || e.pasted || !IsExtendedChar(e.key.chChar)) continue;
    for (const KeyRow& row : kKeys) {
      if (e.IsScan(row.scan) && (this->*row.condition)() && !failed_) (this->*row.action)();
    }
  }
  if (failed_) {
    // Why, in words: a FIFO or a device is refused as a denied open.
    int code = st.LastResult;
    if (code == kErrorAccessDenied && sh_.sys.QueryRegularFile(name_) == kErrorNotRegularFile) {
      code = kErrorNotRegularFile;
    }
    st.LastResult = code;
    ShowMessage(sh_, "Can't view " + name_ + ": " + ErrorText(code));
  }
  CloseBox(sh_, kViewerSlot);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
}

}  // namespace

int FindInFile(System& sys, std::string_view fileName, const TextSearcher& searcher, uint64_t from,
               bool backward, const std::function<bool(uint64_t, uint64_t)>& poll, SearchHit& hit,
               uint64_t& size, int& rc) {
  HFile file = 0;
  uint16_t action = 0;
  rc = sys.DosOpen(fileName, file, action, 0, kFileArchived, kFileOpen,
                   kOpenAccessReadOnly | kOpenShareDenyNone);
  if (rc != kNoError) return kSearchReadFailed;
  FileStatus status;
  rc = sys.DosQFileInfo(file, 1, status);
  if (rc != kNoError) {
    sys.DosClose(file);
    return kSearchReadFailed;
  }
  size = status.cbFile;
  const SearchRead read = [&](uint64_t offset, size_t length, std::string& out) {
    out.resize(length);
    uint64_t at = 0;
    rc = sys.DosChgFilePtr(file, static_cast<int64_t>(offset), kFileBegin, at);
    if (rc != kNoError) return false;
    size_t got = 0;
    while (got < length) {
      size_t n = 0;
      rc = sys.DosRead(file, out.data() + got, length - got, n);
      if (rc != kNoError) return false;
      if (n == 0) break;
      got += n;
    }
    out.resize(got);
    return true;
  };
  const uint64_t total = backward ? std::min(from, size) : size - std::min(from, size);
  const int result = searcher.Find(
      read, size, from, backward, [&](uint64_t searched) { return !poll || poll(searched, total); },
      hit);
  sys.DosClose(file);
  return result;
}

void ViewFile(Shell& sh, std::string_view fileName) {
  // The viewer covers the main screen, from its first column whatever the
  // caller draws from (a window centred on a wide screen, say).
  ScopedOrigin origin(sh.con, MainScreenOrigin(sh.st));
  Viewer(sh, fileName).Run();
}

}  // namespace pdk
