#include "viewedit/editor_document.h"

#include <algorithm>

#include "lib/trim.h"
#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kWritePiece = 64 * 1024;
constexpr size_t kTabWidth = 8;

bool IsValidUtf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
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

bool EditDocument::Load(std::string source, const std::vector<SourceLine>& lines) {
  source_ = std::move(source);
  lines_.clear();
  lines_.reserve(lines.size());
  utf8_ = IsValidUtf8(source_);
  bom_.clear();
  newLineEnd_ = LineEnd::kLf;
  for (const SourceLine& sl : lines) {
    if (sl.end != LineEnd::kNone) {
      newLineEnd_ = sl.end;
      break;
    }
  }
  bool split = false;
  uint64_t offset = 0;
  std::vector<Piece> pieces;
  for (const SourceLine& sl : lines) {
    uint64_t skip = 0;
    if (offset == 0 && utf8_ &&
        std::string_view(source_).substr(0, sl.length).starts_with(kByteOrderMark)) {
      bom_ = kByteOrderMark;
      skip = bom_.size();
    }
    const std::string_view bytes =
        std::string_view(source_).substr(offset + skip, sl.length - skip);
    SplitSourceLine(bytes, utf8_, pieces);
    if (pieces.size() > 1) split = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
      Piece& p = pieces[i];
      lines_.push_back({.text = std::move(p.text),
                        .originOffset = offset + skip + p.begin,
                        .originLength = static_cast<uint32_t>(p.end - p.begin),
                        .end = i + 1 == pieces.size() ? sl.end : LineEnd::kPiece,
                        .fromFile = true});
    }
    offset += sl.length + LineEndBytes(sl.end).size();
  }
  if (lines_.empty()) {
    lines_.emplace_back();
    lines_.back().fromFile = true;
  }
  return split;
}

bool EditDocument::SetText(size_t index, std::string_view text) {
  std::string t = TrimEnd(text.substr(0, kEditLineWidth));
  Line& line = lines_[index];
  if (TrimEnd(line.text) == t) return false;
  line.text = std::move(t);
  line.fromFile = false;
  return true;
}

void EditDocument::Insert(size_t index, std::string_view text) {
  Line line;
  line.text = TrimEnd(text.substr(0, kEditLineWidth));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void EditDocument::Erase(size_t index) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EditDocument::Join(size_t index, size_t column) {
  if (index + 1 >= lines_.size() || column < 1) return;
  std::string head = lines_[index].text.substr(0, column - 1);
  head.resize(column - 1, ' ');
  const std::string next = lines_[index + 1].text;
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
    const std::string text = TrimEnd(line.text);
    out += utf8_ ? ProgramTextToHost(text) : text;
  }
  out += LineEndBytes(EndWritten(index));
}

bool EditDocument::Write(const std::function<bool(std::string_view)>& sink, bool empty) const {
  if (empty) return true;
  std::string out = bom_;
  out.reserve(kWritePiece + 2 * kEditLineWidth);
  for (size_t i = 0; i < lines_.size(); ++i) {
    AppendLineBytes(out, i);
    if (out.size() >= kWritePiece) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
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
