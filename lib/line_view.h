// The cursor and the sideways scroll of a one-line window over a text in the
// program's form (the command line, a dialog field): positions are source
// offsets that stand between the characters the screen shows (a grapheme, or
// an escape of a byte that is no UTF-8, is one character), columns count
// cells. Past the text's end each blank is a character of one cell.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lib/display_text.h"

namespace pdk {

class LineView {
 public:
  LineView(std::string_view text, DisplayMode mode);

  // The characters the text shows as.
  size_t Characters() const { return units_.size(); }
  // The characters before `pos` (blanks past the end counted).
  size_t CharactersBefore(size_t pos) const;
  // The cell column (0-based) of `pos`.
  int ColumnOf(size_t pos) const;
  // The start of the character that holds the byte at `pos`.
  size_t StartOf(size_t pos) const;
  // The end of the character that holds the byte at `pos`.
  size_t EndOf(size_t pos) const;
  // The character boundary after `pos`, and before it (0 stays 0).
  size_t Next(size_t pos) const;
  size_t Previous(size_t pos) const;
  // The position of the `count`th character boundary (past the end, blanks).
  size_t AfterCharacters(size_t count) const;

  // Where a `width`-cell window that showed from `scroll` starts now so that
  // `pos` is visible and no more of the window than the cursor's cell stays
  // empty at its right: a character boundary, moved by as few cells as will
  // do.
  size_t Scroll(size_t scroll, size_t pos, int width) const;

 private:
  std::string_view text_;
  DisplayMode mode_;
  std::vector<DisplayUnit> units_;
  std::vector<int> columns_;  // where each unit starts
  int cells_ = 0;
};

}  // namespace pdk
