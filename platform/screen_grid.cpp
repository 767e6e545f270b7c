/*
 * Rebuilds the cells at a new size, then pulls the cursor inside.
 */
#include "platform/screen_grid.h"

#include <algorithm>

namespace pdk {

void ScreenGrid::Resize(int rows, int cols) {
  std::vector<Cell> cells(static_cast<size_t>(rows) * cols);
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(cols, cols_); ++c) {
      // At still indexes by the old cols_, so the members change only after this copy.
      cells[static_cast<size_t>(r) * cols + c] = At(r, c);
    }
  }
  cells_ = std::move(cells);
  rows_ = rows;
  cols_ = cols;
  cursorRow = std::clamp(cursorRow, 0, std::max(0, rows - 1));
  cursorCol = std::clamp(cursorCol, 0, std::max(0, cols - 1));
}

}  // namespace pdk
