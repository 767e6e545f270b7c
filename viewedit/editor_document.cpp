#include "viewedit/editor_document.h"

#include <algorithm>
#include <cstring>

#include "lib/trim.h"
#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kWritePiece = 64 * 1024;
constexpr size_t kTabWidth = 8;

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

bool IsPlainAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), IsPlainByte);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A cut at `at` moved back to the start of an escape it would split, so the
// character it stands for stays whole on one side.
size_t CutOutsideEscape(std::string_view text, size_t at) {
  for (size_t i = at >= 2 ? at - 2 : 0; i < at; ++i) {
    if (text[i] == kEscapeMark && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
        IsHexDigit(text[i + 2])) {
      return i;
    }
  }
  return at;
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
  return bytes.size() + tabs * (kTabWidth - 1);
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

struct Piece {
  std::string text;
  size_t begin = 0;  // span of the line's bytes it shows
  size_t end = 0;
};

// One line of the file as shown: tabs expanded over the whole line, then cut
// into pieces of at most 256 characters. A character never straddles two
// pieces but a tab's blanks may; the tab's byte belongs to the piece where
// its blanks begin.
void SplitSourceLine(std::string_view bytes, bool utf8, std::vector<Piece>& pieces) {
  pieces.clear();
  const bool plain = utf8 ? IsPlainAscii(bytes) : bytes.find('\t') == std::string_view::npos;
  if (plain && bytes.size() <= kEditLineWidth) {
    pieces.push_back({std::string(bytes), 0, bytes.size()});
    return;
  }
  Piece cur;
  size_t column = 0;
  auto flush = [&](size_t at) {
    cur.end = at;
    pieces.push_back(std::move(cur));
    cur = Piece{{}, at, at};
  };
  std::string shown;
  for (size_t pos = 0; pos < bytes.size();) {
    if (bytes[pos] == '\t') {
      if (cur.text.size() == kEditLineWidth) flush(pos);
      for (size_t n = kTabWidth - column % kTabWidth; n > 0; --n) {
        if (cur.text.size() == kEditLineWidth) flush(pos + 1);
        cur.text += ' ';
        ++column;
      }
      ++pos;
      continue;
    }
    // A run of characters that show as their own byte goes in whole, as far
    // as the piece has room.
    size_t run = pos;
    while (run < bytes.size() && bytes[run] != '\t' && (!utf8 || IsPlainByte(bytes[run]))) ++run;
    if (run > pos) {
      if (cur.text.size() == kEditLineWidth) flush(pos);
      const size_t take = std::min(run - pos, kEditLineWidth - cur.text.size());
      cur.text.append(bytes.substr(pos, take));
      column += take;
      pos += take;
      continue;
    }
    char32_t cp = 0;
    const auto len = static_cast<size_t>(std::max(1, DecodeUtf8(bytes, pos, cp)));
    shown = HostTextToProgram(bytes.substr(pos, len));
    if (cur.text.size() + shown.size() > kEditLineWidth) flush(pos);
    cur.text += shown;
    column += shown.size();
    pos += len;
  }
  flush(bytes.size());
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

bool EditDocument::Load(std::string source) {
  source_ = std::move(source);
  const std::string_view all(source_);
  lines_.clear();
  lines_.reserve(CountLf(all) + 1);
  utf8_ = IsValidUtf8(all);
  bom_.clear();
  newLineEnd_ = LineEnd::kLf;
  bool sawEnd = false;
  bool split = false;
  size_t pos = 0;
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
    if (AddSourceLine(pos, stop, end)) split = true;
    pos = next;
  } while (pos < all.size());
  return split;
}

bool EditDocument::AddSourceLine(size_t begin, size_t stop, LineEnd end) {
  const std::string_view bytes = std::string_view(source_).substr(begin, stop - begin);
  if (ShownWidthBound(bytes, utf8_) <= kEditLineWidth) {
    // One piece whatever it shows: its text can wait until it is shown.
    lines_.push_back({.text = nullptr,
                      .originOffset = begin,
                      .originLength = static_cast<uint32_t>(bytes.size()),
                      .end = end,
                      .fromFile = true});
    return false;
  }
  std::vector<Piece> pieces;
  SplitSourceLine(bytes, utf8_, pieces);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& p = pieces[i];
    lines_.push_back({.text = std::make_unique<std::string>(std::move(p.text)),
                      .originOffset = begin + p.begin,
                      .originLength = static_cast<uint32_t>(p.end - p.begin),
                      .end = i + 1 == pieces.size() ? end : LineEnd::kPiece,
                      .fromFile = true});
  }
  return pieces.size() > 1;
}

void EditDocument::Show(const Line& line) const {
  std::vector<Piece> pieces;
  SplitSourceLine(std::string_view(source_).substr(line.originOffset, line.originLength), utf8_,
                  pieces);
  line.text = std::make_unique<std::string>(std::move(pieces.front().text));
}

bool EditDocument::SetText(size_t index, std::string_view text) {
  std::string t = TrimEnd(text.substr(0, kEditLineWidth));
  if (TrimEnd(Text(index)) == t) return false;
  Line& line = lines_[index];
  *line.text = std::move(t);  // Text made it
  line.fromFile = false;
  return true;
}

void EditDocument::Insert(size_t index, std::string_view text) {
  Line line;
  line.text = std::make_unique<std::string>(TrimEnd(text.substr(0, kEditLineWidth)));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void EditDocument::Erase(size_t index) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EditDocument::Join(size_t index, size_t column) {
  if (index + 1 >= lines_.size() || column < 1) return;
  std::string head = Text(index).substr(0, column - 1);
  head.resize(column - 1, ' ');
  const std::string next = Text(index + 1);
  const size_t room = kEditLineWidth - std::min(head.size(), kEditLineWidth);
  if (TrimEnd(next).size() <= room) {
    SetText(index, head + next);
    Erase(index + 1);
    return;
  }
  const size_t cut = utf8_ ? CutOutsideEscape(next, room) : room;
  SetText(index, head + next.substr(0, cut));
  SetText(index + 1, next.substr(cut));
}

LineEnd EditDocument::EndWritten(size_t index) const {
  const Line& line = lines_[index];
  const bool last = index + 1 == lines_.size();
  if (!line.fromFile) return newLineEnd_;
  if (line.end == LineEnd::kPiece) {
    // A piece of a split line runs on only into the piece that followed it
    // in the file.
    const bool runsOn = !last && lines_[index + 1].fromFile &&
                        lines_[index + 1].originOffset == line.originOffset + line.originLength;
    return runsOn ? LineEnd::kPiece : newLineEnd_;
  }
  if (line.end == LineEnd::kNone && !last) return newLineEnd_;
  return line.end;
}

void EditDocument::AppendLineBytes(std::string& out, size_t index) const {
  const Line& line = lines_[index];
  if (line.fromFile) {
    out.append(source_, line.originOffset, line.originLength);
  } else {
    const std::string text = TrimEnd(*line.text);
    out += utf8_ ? ProgramTextToHost(text) : text;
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
    if (line.fromFile && end == line.end) {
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

}  // namespace pdk
