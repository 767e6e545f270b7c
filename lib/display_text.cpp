#include "lib/display_text.h"

#include <utf8proc.h>

#include <algorithm>

#include "lib/escape_span.h"
#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kEmojiPresentation = 0xFE0F;

// One character of the source: a CP437 code of the text itself, a host
// character spelled by escapes, or a host byte that must stay an escape
// (not UTF-8, or a character that could change how text is shown).
struct SourceChar {
  enum class Kind : uint8_t { kCp437, kHost, kHostBytes };
  Kind kind = Kind::kCp437;
  char32_t cp = 0;
  uint32_t begin = 0;
  uint32_t end = 0;
};

int HexValue(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

const utf8proc_property_t& Property(char32_t cp) {
  return *utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
}

bool IsPictographic(char32_t cp) {
  return Property(cp).boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

bool IsRegionalIndicator(char32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

bool IsEmojiModifier(char32_t cp) {
  return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

bool IsMark(char32_t cp) {
  const auto cat = Property(cp).category;
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_MC || cat == UTF8PROC_CATEGORY_ME;
}

// Characters that could change how the terminal shows this or other text,
// and those whose width no terminal agrees on (unassigned in our tables).
// The joiner is judged by its neighbours, elsewhere.
bool MustEscape(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
  switch (Property(cp).category) {
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

// The characters of `text`: runs of escapes decoded as UTF-8 where they
// spell it, every other escape a host byte of its own.
void ReadSourceChars(std::string_view text, std::vector<SourceChar>& out) {
  std::string bytes;
  for (size_t pos = 0; pos < text.size();) {
    if (!EscapeAt(text, pos)) {
      const auto code = static_cast<uint8_t>(text[pos]);
      out.push_back({SourceChar::Kind::kCp437, code == 0 ? U' ' : Cp437ToUnicode(code),
                     static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 1)});
      ++pos;
      continue;
    }
    const size_t runStart = pos;
    bytes.clear();
    while (EscapeAt(text, pos)) {
      bytes.push_back(static_cast<char>(HexValue(text[pos + 1]) * 16 + HexValue(text[pos + 2])));
      pos += kEscapeLength;
    }
    for (size_t i = 0; i < bytes.size();) {
      char32_t cp = 0;
      const int len = DecodeUtf8(bytes, i, cp);
      const size_t n = len > 0 ? static_cast<size_t>(len) : 1;
      const auto begin = static_cast<uint32_t>(runStart + i * kEscapeLength);
      const auto end = static_cast<uint32_t>(runStart + (i + n) * kEscapeLength);
      out.push_back(
          {len > 0 ? SourceChar::Kind::kHost : SourceChar::Kind::kHostBytes, cp, begin, end});
      i += n;
    }
  }
  // Only now are the neighbours known: a joiner stays only between two
  // pictographs (the first one's modifiers and selectors between them).
  for (size_t i = 0; i < out.size(); ++i) {
    SourceChar& c = out[i];
    if (c.kind != SourceChar::Kind::kHost) continue;
    if (c.cp == kZeroWidthJoiner) {
      size_t back = i;
      while (back > 0 && out[back - 1].kind == SourceChar::Kind::kHost &&
             Property(out[back - 1].cp).boundclass == UTF8PROC_BOUNDCLASS_EXTEND) {
        --back;
      }
      const bool afterPictograph = back > 0 && out[back - 1].kind != SourceChar::Kind::kHostBytes &&
                                   IsPictographic(out[back - 1].cp);
      const bool beforePictograph = i + 1 < out.size() &&
                                    out[i + 1].kind == SourceChar::Kind::kHost &&
                                    IsPictographic(out[i + 1].cp);
      if (!afterPictograph || !beforePictograph) c.kind = SourceChar::Kind::kHostBytes;
    } else if (MustEscape(c.cp)) {
      c.kind = SourceChar::Kind::kHostBytes;
    }
  }
}

void AppendEscapes(std::string_view text, const SourceChar& c, std::vector<DisplayUnit>& out) {
  for (uint32_t pos = c.begin; pos < c.end; pos += kEscapeLength) {
    out.push_back({DisplayUnitKind::kEscape, static_cast<uint8_t>(kEscapeLength), pos,
                   static_cast<uint32_t>(pos + kEscapeLength),
                   std::string(text.substr(pos, kEscapeLength))});
  }
}

void AppendCp437(std::string_view text, const SourceChar& c, std::vector<DisplayUnit>& out) {
  out.push_back({DisplayUnitKind::kCp437, 1, c.begin, c.end, std::string(1, text[c.begin])});
}

// A host character shown alone, as what it is where it can be, else as its
// escapes.
void AppendAlone(std::string_view text, const SourceChar& c, DisplayMode mode,
                 std::vector<DisplayUnit>& out) {
  if (c.kind == SourceChar::Kind::kCp437) return AppendCp437(text, c, out);
  const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c.cp));
  const int widest = mode == DisplayMode::kLinuxConsole ? 1 : 2;
  if (c.kind == SourceChar::Kind::kHostBytes || width < 1 || width > widest || IsMark(c.cp)) {
    return AppendEscapes(text, c, out);
  }
  DisplayUnit unit{DisplayUnitKind::kGrapheme, static_cast<uint8_t>(width), c.begin, c.end, {}};
  AppendUtf8(unit.text, c.cp);
  out.push_back(std::move(unit));
}

// The width of a grapheme, from its first character: a pictograph asked to
// show as an emoji, and a flag (a pair of regional indicators), take two.
int GraphemeWidth(const SourceChar* first, const SourceChar* last) {
  int width = 1;  // a CP437 code is one cell, whatever its glyph
  if (first->kind != SourceChar::Kind::kCp437) {
    width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(first->cp));
    if (width < 1 || IsMark(first->cp)) return 0;
  }
  if (IsPictographic(first->cp) &&
      std::any_of(first, last, [](const SourceChar& c) { return c.cp == kEmojiPresentation; })) {
    width = 2;
  }
  if (IsRegionalIndicator(first->cp) && last - first > 1 && IsRegionalIndicator(first[1].cp))
    width = 2;
  return std::min(width, 2);
}

void AppendGrapheme(std::string_view text, const SourceChar* first, const SourceChar* last,
                    DisplayMode mode, std::vector<DisplayUnit>& out) {
  if (last - first == 1) return AppendAlone(text, *first, mode, out);
  const int width = GraphemeWidth(first, last);
  if (width == 0 || mode == DisplayMode::kLinuxConsole) {
    // No base to stand on, or a screen that cannot stack: the parts.
    for (const SourceChar* c = first; c != last; ++c) AppendAlone(text, *c, mode, out);
    return;
  }
  DisplayUnit unit{
      DisplayUnitKind::kGrapheme, static_cast<uint8_t>(width), first->begin, (last - 1)->end, {}};
  for (const SourceChar* c = first; c != last; ++c) AppendUtf8(unit.text, c->cp);
  out.push_back(std::move(unit));
}

bool NeedsUnits(std::string_view text) {
  return text.find(kEscapeMark) != std::string_view::npos;
}

}  // namespace

std::vector<DisplayUnit> DisplayUnits(std::string_view text, DisplayMode mode) {
  std::vector<DisplayUnit> out;
  out.reserve(text.size());
  if (!NeedsUnits(text)) {
    for (size_t pos = 0; pos < text.size(); ++pos) {
      out.push_back({DisplayUnitKind::kCp437, 1, static_cast<uint32_t>(pos),
                     static_cast<uint32_t>(pos + 1), std::string(1, text[pos])});
    }
    return out;
  }
  std::vector<SourceChar> chars;
  chars.reserve(text.size());
  ReadSourceChars(text, chars);
  const SourceChar* const end = chars.data() + chars.size();
  for (const SourceChar* c = chars.data(); c != end;) {
    if (c->kind == SourceChar::Kind::kHostBytes) {
      AppendEscapes(text, *c, out);
      ++c;
      continue;
    }
    const SourceChar* next = c + 1;
    utf8proc_int32_t state = 0;
    while (next != end && next->kind != SourceChar::Kind::kHostBytes) {
      const SourceChar& prev = next[-1];
      // A skin tone after anything but a pictograph is a swatch of its own,
      // as terminals draw it.
      if (IsEmojiModifier(next->cp) && !IsPictographic(prev.cp)) break;
      if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev.cp),
                                           static_cast<utf8proc_int32_t>(next->cp), &state)) {
        break;
      }
      ++next;
    }
    AppendGrapheme(text, c, next, mode, out);
    c = next;
  }
  return out;
}

int DisplayCells(std::string_view text, DisplayMode mode) {
  if (!NeedsUnits(text)) return static_cast<int>(text.size());
  int cells = 0;
  for (const DisplayUnit& unit : DisplayUnits(text, mode)) cells += unit.width;
  return cells;
}

DisplayFit FitDisplay(std::string_view text, int maxCells, DisplayMode mode) {
  if (maxCells <= 0) return {};
  if (!NeedsUnits(text)) {
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCells));
    return {n, static_cast<int>(n)};
  }
  DisplayFit fit;
  for (const DisplayUnit& unit : DisplayUnits(text, mode)) {
    if (fit.cells + unit.width > maxCells) break;
    fit.cells += unit.width;
    fit.sourceLength = unit.end;
  }
  return fit;
}

std::vector<DisplayRow> SplitDisplayRows(std::string_view text, int maxCells, DisplayMode mode) {
  std::vector<DisplayRow> rows(1);
  for (const DisplayUnit& unit : DisplayUnits(text, mode)) {
    DisplayRow& row = rows.back();
    if (row.cells > 0 && row.cells + unit.width > maxCells) {
      rows.push_back({unit.begin, unit.begin, 0});
    }
    rows.back().end = unit.end;
    rows.back().cells += unit.width;
  }
  return rows;
}

std::vector<DisplayUnit> DisplayWindow(std::string_view text, int firstColumn, int cells,
                                       DisplayMode mode) {
  std::vector<DisplayUnit> out;
  if (cells <= 0) return out;
  out.reserve(static_cast<size_t>(cells));
  firstColumn = std::max(firstColumn, 0);
  const int lastColumn = firstColumn + cells;
  const auto blank = [](uint32_t at) {
    return DisplayUnit{DisplayUnitKind::kCp437, 1, at, at, " "};
  };
  int column = 0;
  int filled = 0;
  for (DisplayUnit& unit : DisplayUnits(text, mode)) {
    const int start = column;
    const int stop = column + unit.width;
    column = stop;
    if (stop <= firstColumn) continue;
    if (start >= lastColumn) break;
    if (start >= firstColumn && stop <= lastColumn) {
      filled += unit.width;
      out.push_back(std::move(unit));
      continue;
    }
    // Cut by an edge: the part of it that lies inside becomes blanks.
    const int inside = std::min(stop, lastColumn) - std::max(start, firstColumn);
    for (int i = 0; i < inside; ++i) out.push_back(blank(unit.begin));
    filled += inside;
  }
  for (; filled < cells; ++filled) out.push_back(blank(static_cast<uint32_t>(text.size())));
  return out;
}

int ColumnOfSource(const std::vector<DisplayUnit>& units, size_t pos) {
  int column = 0;
  for (const DisplayUnit& unit : units) {
    if (pos < unit.end) return column;
    column += unit.width;
  }
  return column;
}

size_t SourceOfColumn(const std::vector<DisplayUnit>& units, int column) {
  int at = 0;
  for (const DisplayUnit& unit : units) {
    at += unit.width;
    if (column < at) return unit.begin;
  }
  return units.empty() ? 0 : units.back().end;
}

size_t NextDisplayBoundary(std::string_view text, size_t pos, DisplayMode mode) {
  if (pos >= text.size()) return text.size();
  if (!NeedsUnits(text)) return pos + 1;
  for (const DisplayUnit& unit : DisplayUnits(text, mode)) {
    if (pos < unit.end) return unit.end;
  }
  return text.size();
}

size_t PreviousDisplayBoundary(std::string_view text, size_t pos, DisplayMode mode) {
  if (pos == 0) return 0;
  pos = std::min(pos, text.size());
  if (!NeedsUnits(text)) return pos - 1;
  size_t previous = 0;
  for (const DisplayUnit& unit : DisplayUnits(text, mode)) {
    if (pos <= unit.begin) break;
    previous = unit.begin;
    if (pos < unit.end) break;
  }
  return previous;
}

}  // namespace pdk
