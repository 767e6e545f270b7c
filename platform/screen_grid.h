// A rectangle of screen cells (CP437 code and attribute byte) with a text
// cursor. The console draws into one; the terminal renderer compares two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdk {

// The screen the program lays out: 80 columns, and at least 24 rows (the
// default size of most terminal windows). A smaller terminal shows a note.
inline constexpr int kScreenCols = 80;
inline constexpr int kMinScreenRows = 24;

// One screen cell: a CP437 character and background * 16 + foreground.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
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
  ScreenGrid(int rows, int cols) { Resize(rows, cols); }

  // Resizes, keeping the cells that still fit; new cells are blank.
  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Contains(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }
  Cell& At(int row, int col) { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  const Cell& At(int row, int col) const { return cells_[static_cast<size_t>(row) * cols_ + col]; }

  int cursorRow = 0;
  int cursorCol = 0;
  VioCursorInfo cursorType;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace pdk
