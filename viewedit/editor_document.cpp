#include "viewedit/editor_document.h"

#include <algorithm>
#include <cstring>

#include "lib/escape_span.h"
#include "lib/trim.h"
#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kWritePiece = 64 * 1024;

// The eight bytes at `p` as one word.
uint64_t Word8(const char* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

constexpr uint64_t kEachByte = 0x0101010101010101u;
constexpr uint64_t kTopBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = ~kTopBits;

// The top bit of each byte of `word` that is `c`.
uint64_t BytesEqual(uint64_t word, char c) {
  const uint64_t x = word ^ (kEachByte * static_cast<uint8_t>(c));
  return ~(((x & kLowBits) + kLowBits) | x) & kTopBits;
}

// The top bit of each byte of `word` below ' ' or above '~'.
uint64_t UnplainBytes(uint64_t word) {
  const uint64_t low = word & kLowBits;
  const uint64_t below = ~((low + kEachByte * (0x80 - ' ')) | word) & kTopBits;
  const uint64_t above = ((low + kEachByte) | word) & kTopBits;
  return below | above;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    // Text is mostly ASCII: eight bytes at a time while it is.
    while (pos + 8 <= bytes.size() && (Word8(bytes.data() + pos) & kTopBits) == 0) pos += 8;
    if (pos == bytes.size()) break;
    if (static_cast<uint8_t>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp = 0;
    const int len = DecodeUtf8(bytes, pos, cp);
    if (len <= 0) return false;
    pos += static_cast<size_t>(len);
  }
  return true;
}

bool IsPlainByte(char c) {
  return c >= ' ' && c < '\x7F';
}

// At least the number of characters a line shows with, tabs expanded, when
// each of its other bytes shows as itself; npos when one does not (a
// control character or a byte above ASCII in a UTF-8 file).
size_t ShownWidthBound(std::string_view bytes, bool utf8) {
  size_t tabs = 0;
  size_t pos = 0;
  auto check = [&](char c) {
    if (c == '\t') {
      ++tabs;
      return true;
    }
    return !utf8 || IsPlainByte(c);
  };
  for (; pos + 8 <= bytes.size(); pos += 8) {
    const uint64_t word = Word8(bytes.data() + pos);
    const uint64_t tabBytes = BytesEqual(word, '\t');
    if (utf8 && (UnplainBytes(word) & ~tabBytes) != 0) return std::string_view::npos;
    tabs += static_cast<size_t>(((tabBytes >> 7) * kEachByte) >> 56);  // their count
  }
  for (; pos < bytes.size(); ++pos) {
    if (!check(bytes[pos])) return std::string_view::npos;
  }
  return bytes.size() + tabs * (kEditTabWidth - 1);
}

// The first CR or LF from `pos`, or the end of the text.
size_t FindLineEnd(std::string_view text, size_t pos) {
  const char* begin = text.data() + pos;
  const size_t left = text.size() - pos;
  const void* lf = std::memchr(begin, '\n', left);
  const size_t span = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : left;
  const void* cr = std::memchr(begin, '\r', span);
  return pos + (cr ? static_cast<size_t>(static_cast<const char*>(cr) - begin) : span);
}

size_t CountLf(std::string_view text) {
  size_t count = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p) {
    ++count;
  }
  return count;
}

// How often a load asks whether to go on, in bytes of the file.
constexpr size_t kAskEvery = size_t{4} << 20;

// The program text of a line's bytes: a UTF-8 file's characters as CP437
// or escapes, its tabs kept; any other file's bytes as they are.
std::string BytesToText(std::string_view bytes, bool utf8) {
  if (!utf8) return std::string(bytes);
  std::string out;
  for (size_t pos = 0;;) {
    const size_t tab = bytes.find('\t', pos);
    out += HostTextToProgram(bytes.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
    if (tab == std::string_view::npos) return out;
    out += '\t';
    pos = tab + 1;
  }
}

// The bytes a changed line's program text is written as.
std::string TextToBytes(std::string_view text, bool utf8) {
  if (!utf8) return std::string(text);
  std::string out;
  for (size_t pos = 0;;) {
    const size_t tab = text.find('\t', pos);
    out += ProgramTextToHost(text.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
    if (tab == std::string_view::npos) return out;
    out += '\t';
    pos = tab + 1;
  }
}

// The columns a character of program text that begins in column `column`
// (from 0) counts towards a line's 256: a tab its blanks, anything else a
// column for each byte (an escape its three), as the line's width counts.
size_t ProgramColumns(const EditChar& c, size_t column) {
  return c.tab ? kEditTabWidth - column % kEditTabWidth : c.end - c.begin;
}

// The ends of the pieces of one line of the file, each showing at most 256
// columns, a tab's from the piece's start; a character never straddles two
// pieces. One pass over the bytes: a run of characters that show as their
// own byte is taken as far as the piece has room.
void CutSourceLine(std::string_view bytes, bool utf8, std::vector<size_t>& cuts,
                   const std::function<bool()>& keepGoing, bool& stopped) {
  cuts.clear();
  size_t column = 0;
  size_t asked = 0;
  std::string shown;
  for (size_t pos = 0; pos < bytes.size();) {
    if (column == kEditLineWidth) {
      cuts.push_back(pos);
      column = 0;
      if (keepGoing && pos - asked >= kAskEvery) {
        asked = pos;
        if (!keepGoing()) {
          stopped = true;
          return;
        }
      }
    }
    const char c = bytes[pos];
    if (c != '\t' && (!utf8 || IsPlainByte(c))) {
      const size_t limit = std::min(bytes.size(), pos + (kEditLineWidth - column));
      size_t run = pos;
      while (run < limit && bytes[run] != '\t' && (!utf8 || IsPlainByte(bytes[run]))) ++run;
      column += run - pos;
      pos = run;
      continue;
    }
    size_t len = 1;
    size_t width = 0;
    if (c == '\t') {
      width = kEditTabWidth - column % kEditTabWidth;
    } else {
      char32_t cp = 0;
      len = static_cast<size_t>(std::max(1, DecodeUtf8(bytes, pos, cp)));
      shown = HostTextToProgram(bytes.substr(pos, len));
      width = shown.size();
    }
    if (column + width > kEditLineWidth) {
      cuts.push_back(pos);
      column = 0;
      if (c == '\t') width = kEditTabWidth;
    }
    column += width;
    pos += len;
  }
  cuts.push_back(bytes.size());
}

}  // namespace

std::string_view LineEndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::kLf:
      return "\n";
    case LineEnd::kCrLf:
      return "\r\n";
    case LineEnd::kCr:
      return "\r";
    default:
      return {};
  }
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\t') {
      out.append(kEditTabWidth - out.size() % kEditTabWidth, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

size_t ShownWidth(std::string_view text) {
  size_t width = 0;
  for (const char c : text)
    width = c == '\t' ? (width / kEditTabWidth + 1) * kEditTabWidth : width + 1;
  return width;
}

std::vector<EditChar> LayOutLine(std::string_view text, bool utf8, DisplayMode mode) {
  std::vector<EditChar> out;
  out.reserve(text.size());
  uint32_t column = 0;
  auto addTab = [&](size_t pos) {
    const auto cells = static_cast<uint8_t>(kEditTabWidth - column % kEditTabWidth);
    out.push_back(
        {static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 1), column, cells, true});
    column += cells;
  };
  if (!utf8) {
    for (size_t pos = 0; pos < text.size(); ++pos) {
      if (text[pos] == '\t') {
        addTab(pos);
      } else {
        out.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 1), column++, 1});
      }
    }
    return out;
  }
  // Tabs part the text: what lies between two of them is shown on its own.
  for (size_t pos = 0;;) {
    const size_t tab = std::min(text.find('\t', pos), text.size());
    for (const DisplayUnit& u : DisplayUnits(text.substr(pos, tab - pos), mode)) {
      out.push_back({static_cast<uint32_t>(pos + u.begin), static_cast<uint32_t>(pos + u.end),
                     column, u.width});
      column += u.width;
    }
    if (tab == text.size()) return out;
    addTab(tab);
    pos = tab + 1;
  }
}

size_t LineCells(std::string_view text, bool utf8, DisplayMode mode) {
  const std::vector<EditChar> chars = LayOutLine(text, utf8, mode);
  return chars.empty() ? 0 : chars.back().column + chars.back().cells;
}

bool EditDocument::Load(std::string source, const std::function<bool()>& keepGoing, bool* stopped) {
  source_ = std::move(source);
  const std::string_view all(source_);
  lines_.clear();
  steps_.clear();
  done_ = 0;
  clean_ = 0;
  open_ = false;
  lines_.reserve(CountLf(all) + 1);
  utf8_ = IsValidUtf8(all);
  bom_.clear();
  newLineEnd_ = LineEnd::kLf;
  bool sawEnd = false;
  bool split = false;
  bool halted = false;
  size_t pos = 0;
  size_t asked = 0;
  if (utf8_ && all.starts_with(kByteOrderMark)) {
    bom_ = kByteOrderMark;
    pos = bom_.size();
  }
  do {
    const size_t stop = FindLineEnd(all, pos);
    LineEnd end = LineEnd::kNone;
    size_t next = stop;
    if (stop < all.size()) {
      end = all[stop] == '\n'                                ? LineEnd::kLf
            : stop + 1 < all.size() && all[stop + 1] == '\n' ? LineEnd::kCrLf
                                                             : LineEnd::kCr;
      next = stop + LineEndBytes(end).size();
    }
    if (end != LineEnd::kNone && !sawEnd) {
      newLineEnd_ = end;
      sawEnd = true;
    }
    if (AddSourceLine(pos, stop, end, keepGoing, halted)) split = true;
    if (!halted && keepGoing && next - asked >= kAskEvery) {
      asked = next;
      halted = !keepGoing();
    }
    if (halted) break;
    pos = next;
  } while (pos < all.size());
  if (stopped) *stopped = halted;
  if (halted) {
    lines_.clear();
    source_.clear();
    return false;
  }
  return split;
}

bool EditDocument::AddSourceLine(size_t begin, size_t stop, LineEnd end,
                                 const std::function<bool()>& keepGoing, bool& stopped) {
  const std::string_view bytes = std::string_view(source_).substr(begin, stop - begin);
  if (ShownWidthBound(bytes, utf8_) <= kEditLineWidth) {
    // One line whatever it shows: its text can wait until it is shown.
    lines_.push_back({.text = nullptr,
                      .originOffset = begin,
                      .originLength = static_cast<uint32_t>(bytes.size()),
                      .end = end,
                      .sourceEnd = end,
                      .fromFile = true});
    return false;
  }
  std::vector<size_t> cuts;
  CutSourceLine(bytes, utf8_, cuts, keepGoing, stopped);
  if (stopped) return false;
  size_t from = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const bool last = i + 1 == cuts.size();
    lines_.push_back({.text = nullptr,
                      .originOffset = begin + from,
                      .originLength = static_cast<uint32_t>(cuts[i] - from),
                      .end = end,
                      .sourceEnd = last ? end : LineEnd::kNone,
                      .fromFile = true,
                      .continues = i > 0});
    from = cuts[i];
  }
  return cuts.size() > 1;
}

void EditDocument::Show(const Line& line) const {
  line.text = std::make_unique<std::string>(
      BytesToText(std::string_view(source_).substr(line.originOffset, line.originLength), utf8_));
}

std::string EditDocument::CutToWidth(std::string_view text) const {
  size_t column = 0;
  for (const EditChar& c : LayOutLine(text, utf8_, DisplayMode::kUnicode)) {
    const size_t width = ProgramColumns(c, column);
    if (column + width > kEditLineWidth) return std::string(text.substr(0, c.begin));
    column += width;
  }
  return std::string(text);
}

bool EditDocument::SetText(size_t index, std::string_view text) {
  std::string t = CutToWidth(text);
  const std::string& old = Text(index);
  if (EndsLine(index) ? TrimEnd(t) == TrimEnd(old) : t == old) return false;
  Line& line = lines_[index];
  *line.text = std::move(t);  // Text made it
  line.fromFile = false;
  return true;
}

void EditDocument::Insert(size_t index, std::string_view text) {
  Line line;
  line.text = std::make_unique<std::string>(CutToWidth(text));
  line.end = newLineEnd_;
  if (index == lines_.size() && index > 0 && lines_.back().end == LineEnd::kNone) {
    lines_.back().end = newLineEnd_;
    line.end = LineEnd::kNone;
  }
  // A line of its own: what follows it no longer continues what was before.
  if (index < lines_.size()) lines_[index].continues = false;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void EditDocument::Erase(size_t index) {
  const Line& gone = lines_[index];
  if (index > 0 && EndsLine(index) && (gone.continues || index + 1 == lines_.size())) {
    lines_[index - 1].end = gone.end;  // the line, or the file, ends as it did
  }
  if (!gone.continues && !EndsLine(index)) lines_[index + 1].continues = false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EditDocument::Split(size_t index, size_t at) {
  const std::string text = Text(index);
  at = std::min(at, text.size());
  if (at == 0 && !text.empty()) {
    // A blank line comes before it and the line itself stays as read.
    Line blank;
    blank.text = std::make_unique<std::string>();
    blank.end = newLineEnd_;
    blank.continues = lines_[index].continues;
    lines_[index].continues = false;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(blank));
    return;
  }
  Line rest;
  rest.text = std::make_unique<std::string>(text.substr(at));
  Line& line = lines_[index];
  rest.end = line.end;
  if (at < text.size()) {
    line.text->resize(at);
    line.fromFile = false;
  }
  line.end = newLineEnd_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(rest));
}

void EditDocument::Join(size_t index, size_t column) {
  if (index + 1 >= lines_.size() || column < 1) return;
  // The line up to the cursor, blanks filling up to it.
  const std::string& text = Text(index);
  std::string head;
  size_t width = 0;
  for (const EditChar& c : LayOutLine(text, utf8_, DisplayMode::kUnicode)) {
    const size_t w = ProgramColumns(c, width);
    if (width + w > column - 1) break;
    head.append(text, c.begin, c.end - c.begin);
    width += w;
  }
  head.append(column - 1 - width, ' ');
  const std::string next = Text(index + 1);
  // As much of the next line as fits behind it, whole characters (whole
  // graphemes of a UTF-8 file) only.
  size_t cut = 0;
  for (const EditChar& c : LayOutLine(next, utf8_, DisplayMode::kUnicode)) {
    const size_t w = ProgramColumns(c, width);
    if (width + w > kEditLineWidth) break;
    width += w;
    cut = c.end;
  }
  Line& line = lines_[index];
  Line& following = lines_[index + 1];
  line.fromFile = false;
  if (TrimEnd(next.substr(cut)).empty()) {
    *line.text = head + next.substr(0, cut);
    line.end = following.end;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    return;
  }
  *line.text = head + next.substr(0, cut);
  *following.text = next.substr(cut);
  following.fromFile = false;
}

LineEnd EditDocument::EndWritten(size_t index) const {
  if (!EndsLine(index)) return LineEnd::kNone;
  const Line& line = lines_[index];
  if (index + 1 == lines_.size()) return line.end;
  return line.end == LineEnd::kNone ? newLineEnd_ : line.end;
}

void EditDocument::AppendLineBytes(std::string& out, size_t index) const {
  const Line& line = lines_[index];
  if (line.fromFile) {
    out.append(source_, line.originOffset, line.originLength);
  } else {
    out += TextToBytes(EndsLine(index) ? TrimEnd(*line.text) : *line.text, utf8_);
  }
  out += LineEndBytes(EndWritten(index));
}

bool EditDocument::Write(const std::function<bool(std::string_view)>& sink, bool empty) const {
  if (empty) return true;
  std::string out = bom_;
  out.reserve(kWritePiece + 2 * kEditLineWidth);
  // Unchanged lines that follow each other in the file go out as one span
  // of it, without a copy; a short span joins the text around it.
  size_t runBegin = 0;
  size_t runEnd = 0;
  auto flushRun = [&](size_t begin, size_t end) {
    if (end - begin < kWritePiece) {
      out.append(source_, begin, end - begin);
      if (out.size() >= kWritePiece) {
        if (!sink(out)) return false;
        out.clear();
      }
      return true;
    }
    if (!out.empty()) {
      if (!sink(out)) return false;
      out.clear();
    }
    return sink(std::string_view(source_).substr(begin, end - begin));
  };
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    const LineEnd end = EndWritten(i);
    if (line.fromFile && end == line.sourceEnd) {
      // Its bytes and its own end, as they lie in the file.
      const size_t begin = line.originOffset;
      const size_t stop = begin + line.originLength + LineEndBytes(end).size();
      if (runEnd != begin || runEnd == runBegin) {
        if (!flushRun(runBegin, runEnd)) return false;
        runBegin = begin;
      }
      runEnd = stop;
      continue;
    }
    if (!flushRun(runBegin, runEnd)) return false;
    runBegin = runEnd = 0;
    AppendLineBytes(out, i);
    if (out.size() >= kWritePiece) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
  if (!flushRun(runBegin, runEnd)) return false;
  return out.empty() || sink(out);
}

uint64_t EditDocument::OutputSize(bool empty) const {
  if (empty) return 0;
  uint64_t size = bom_.size();
  std::string scratch;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.fromFile) {
      size += line.originLength + LineEndBytes(EndWritten(i)).size();
    } else {
      scratch.clear();
      AppendLineBytes(scratch, i);
      size += scratch.size();
    }
  }
  return size;
}

EditDocument::Line EditDocument::Copy(const Line& line) const {
  Line out;
  if (line.text) out.text = std::make_unique<std::string>(*line.text);
  out.originOffset = line.originOffset;
  out.originLength = line.originLength;
  out.end = line.end;
  out.sourceEnd = line.sourceEnd;
  out.fromFile = line.fromFile;
  out.continues = line.continues;
  return out;
}

bool EditDocument::SameLine(const Line& a, const Line& b) const {
  if (a.fromFile != b.fromFile || a.end != b.end || a.continues != b.continues) return false;
  if (a.fromFile) return a.originOffset == b.originOffset && a.originLength == b.originLength;
  return *a.text == *b.text;  // a changed line always has its text
}

void EditDocument::BeginStep(size_t first, size_t count, Cursor before) {
  steps_.resize(done_);  // what was undone can no longer be put forward
  if (clean_ != kNoStep && clean_ > done_) clean_ = kNoStep;
  Step step;
  step.first = first;
  step.countBefore = lines_.size();
  step.before = before;
  step.lines.reserve(count);
  for (size_t i = first; i < first + count; ++i) step.lines.push_back(Copy(lines_[i]));
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  open_ = true;
}

bool EditDocument::EndStep(Cursor after) {
  if (!open_) return false;
  open_ = false;
  Step& step = steps_.back();
  step.after = after;
  step.span = step.lines.size() + lines_.size() - step.countBefore;
  bool same = step.span == step.lines.size();
  for (size_t i = 0; same && i < step.span; ++i)
    same = SameLine(step.lines[i], lines_[step.first + i]);
  if (!same) return true;
  steps_.pop_back();
  done_ = steps_.size();
  return false;
}

bool EditDocument::ReopenStep() {
  if (open_ || done_ == 0 || done_ != steps_.size() || clean_ == done_) return false;
  open_ = true;
  return true;
}

void EditDocument::Swap(Step& step) {
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(step.first);
  std::vector<Line> taken(std::make_move_iterator(first),
                          std::make_move_iterator(first + static_cast<std::ptrdiff_t>(step.span)));
  const auto at = lines_.erase(first, first + static_cast<std::ptrdiff_t>(step.span));
  lines_.insert(at, std::make_move_iterator(step.lines.begin()),
                std::make_move_iterator(step.lines.end()));
  step.span = step.lines.size();
  step.lines = std::move(taken);
}

bool EditDocument::Undo(Cursor& at) {
  open_ = false;
  if (done_ == 0) return false;
  Step& step = steps_[--done_];
  Swap(step);
  at = step.before;
  return true;
}

bool EditDocument::Redo(Cursor& at) {
  open_ = false;
  if (done_ == steps_.size()) return false;
  Step& step = steps_[done_++];
  Swap(step);
  at = step.after;
  return true;
}

}  // namespace pdk
