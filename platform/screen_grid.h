// A rectangle of screen cells with a text cursor. A cell shows a CP437 code
// or one grapheme (a character and the marks that follow it) of the grid's
// own table, one or two cells wide. The console draws into one; the terminal
// renderer compares two.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdk {

// The smallest screen the program lays out: 80 columns and 24 rows (the
// default size of most terminal windows); a larger terminal is used whole,
// a smaller one shows a note.
inline constexpr int kScreenCols = 80;
inline constexpr int kMinScreenRows = 24;

// Cell::grapheme: the id of a grapheme in the grid's table (never 0), with
// kRightHalf set in the right cell of a two-cell grapheme.
inline constexpr uint16_t kGraphemeIdMask = 0x7FFF;
inline constexpr uint16_t kRightHalf = 0x8000;

// One screen cell: background * 16 + foreground, and what it shows. With
// `grapheme` 0 it shows the CP437 character `ch`, and stays as small as a
// code and an attribute. Otherwise it shows a grapheme of the grid's table
// and `ch` is the CP437 stand-in that reads of the grid give for it: the
// grapheme's own code where it is one character CP437 has, else '?'; a ' '
// in the right half of a two-cell grapheme.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  uint16_t grapheme = 0;
  bool IsGrapheme() const { return grapheme != 0; }
  bool IsRightHalf() const { return (grapheme & kRightHalf) != 0; }
  friend bool operator==(const Cell& a, const Cell& b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  }
};
static_assert(sizeof(Cell) == 4);

// A grapheme of the grid's table.
struct GraphemeEntry {
  std::string utf8;
  uint8_t width = 1;  // cells: 1 or 2
  uint8_t standIn = '?';
  // Terminals disagree on how many cells it takes (emoji sequences, flags,
  // a variation selector): the renderer blanks its cells first, places what
  // follows it explicitly, and rewrites up to `span` cells from its start,
  // the most a terminal that draws each of its characters apart could cover.
  bool uncertain = false;
  uint8_t span = 1;
};

// Cursor shape: start and end scan lines of a 16-line cell, attr 0xFFFF hidden.
struct VioCursorInfo {
  uint16_t yStart = 14;
  uint16_t cEnd = 15;
  uint16_t cx = 1;
  uint16_t attr = 0;
  friend bool operator==(const VioCursorInfo&, const VioCursorInfo&) = default;
};

inline constexpr uint16_t kCursorHidden = 0xFFFF;

class ScreenGrid {
 public:
  // Distinct graphemes a grid can hold; ids are never reused, so cells saved
  // from the grid and written back later still show what they showed.
  static constexpr size_t kMaxGraphemes = kGraphemeIdMask;

  ScreenGrid(int rows, int cols) { Resize(rows, cols); }

  // Resizes, keeping the cells that still fit; new cells are blank, and a
  // two-cell grapheme cut by the new right edge becomes a blank.
  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Contains(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }
  Cell& At(int row, int col) { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  const Cell& At(int row, int col) const { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  // True when the first `cols` cells of `row` equal those of `other`.
  bool SameRowStart(const ScreenGrid& other, int row, int cols) const;

  // The id of `utf8` (one grapheme, already checked) in the table, added with
  // `width` cells when new; 0 when the table is full.
  uint16_t InternGrapheme(std::string_view utf8, int width);
  // The id of `utf8` shown `width` cells wide when the table holds it, else 0.
  uint16_t FindGrapheme(std::string_view utf8, int width) const;
  // The table's entry for a grapheme cell (either half).
  const GraphemeEntry& Grapheme(const Cell& cell) const {
    return graphemes_[(cell.grapheme & kGraphemeIdMask) - 1];
  }
  size_t GraphemeCount() const { return graphemes_.size(); }

  // Blanks (keeping the attribute) every half of a two-cell grapheme in
  // columns `from` to `to` of `row` whose other half is not beside it, and
  // gives a right half its left half's attribute. Writers call it on the
  // cells at the edges of what they wrote.
  void MendWideHalves(int row, int from, int to);

  int cursorRow = 0;
  int cursorCol = 0;
  VioCursorInfo cursorType;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell> cells_;
  std::vector<GraphemeEntry> graphemes_;
  std::unordered_map<std::string, uint16_t> graphemeIds_;
};

}  // namespace pdk
