/*
 * Converts between source offsets, characters and cell columns of one line by binary search over
 * the units and their starting columns, both built once in the constructor. Past the text's end
 * each offset is one more character and one more cell, which the lookups answer without a search.
 * Only a view of the text is kept, so the text must outlive the object.
 */
#include "lib/line_view.h"

#include <algorithm>

namespace pdk {

LineView::LineView(std::string_view text, DisplayMode mode)
    : text_(text), mode_(mode), units_(DisplayUnits(text, mode)) {
  columns_.reserve(units_.size());
  for (const DisplayUnit& u : units_) {
    columns_.push_back(cells_);
    cells_ += u.width;
  }
}

size_t LineView::CharactersBefore(size_t pos) const {
  if (pos >= text_.size()) return units_.size() + (pos - text_.size());
  // Units cover the text without gaps, so the first whose end lies past `pos` holds it.
  const auto it = std::upper_bound(units_.begin(), units_.end(), pos,
                                   [](size_t p, const DisplayUnit& u) { return p < u.end; });
  return static_cast<size_t>(it - units_.begin());
}

int LineView::ColumnOf(size_t pos) const {
  if (pos >= text_.size()) return cells_ + static_cast<int>(pos - text_.size());
  return columns_[CharactersBefore(pos)];
}

size_t LineView::StartOf(size_t pos) const {
  if (pos >= text_.size()) return pos;
  return units_[CharactersBefore(pos)].begin;
}

size_t LineView::EndOf(size_t pos) const {
  if (pos >= text_.size()) return pos + 1;
  return units_[CharactersBefore(pos)].end;
}

size_t LineView::Next(size_t pos) const {
  if (pos >= text_.size()) return pos + 1;
  return NextDisplayBoundary(text_, pos, mode_);
}

size_t LineView::Previous(size_t pos) const {
  if (pos > text_.size()) return pos - 1;
  return PreviousDisplayBoundary(text_, pos, mode_);
}

size_t LineView::AfterCharacters(size_t count) const {
  if (count >= units_.size()) return text_.size() + (count - units_.size());
  return units_[count].begin;
}

size_t LineView::Scroll(size_t scroll, size_t pos, int width) const {
  const int w = std::max(width, 1);
  scroll = StartOf(std::min(scroll, text_.size()));
  const int cursor = ColumnOf(pos);
  // The first boundary at or after a column, and the last at or before it
  // (a boundary is a unit's start or the text's end).
  auto fromColumn = [&](int column) {
    const auto it = std::lower_bound(columns_.begin(), columns_.end(), column);
    return AfterCharacters(static_cast<size_t>(it - columns_.begin()));
  };
  auto toColumn = [&](int column) {
    if (column >= cells_) return text_.size();
    const auto it = std::upper_bound(columns_.begin(), columns_.end(), column);
    return AfterCharacters(static_cast<size_t>(std::max<ptrdiff_t>(it - columns_.begin() - 1, 0)));
  };
  // With 10 cells and a width of 5 the window may start at column 6 at most, leaving one cell for
  // the cursor after the text. `toColumn` rounds down, so a wide grapheme there can push the
  // cursor one cell out; the last step, which rounds up, brings it back in.
  if (ColumnOf(scroll) > std::max(0, cells_ + 1 - w)) scroll = toColumn(cells_ + 1 - w);
  if (cursor < ColumnOf(scroll)) scroll = StartOf(pos);
  if (cursor - ColumnOf(scroll) > w - 1) scroll = fromColumn(cursor - w + 1);
  return scroll;
}

}  // namespace pdk
