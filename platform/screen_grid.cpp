/*
 * Holds the cells of a text screen and the table of graphemes they refer to. Text is interned
 * first, which measures it once and yields an id; cells store that id, with kRightHalf added in
 * the second cell of a wide grapheme. Entries are appended and not removed, so an id stays valid
 * while the grid lives. Resizing can cut a wide pair, so it ends with the same mending pass that
 * writers use.
 */
#include "platform/screen_grid.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace pdk {

namespace {

// Fills in what the renderer and the reads need to know of a grapheme.
GraphemeEntry DescribeGrapheme(std::string_view utf8, int width) {
  GraphemeEntry e;
  e.utf8 = std::string(utf8);
  e.width = static_cast<uint8_t>(width);
  int codePoints = 0;
  int visible = 0;
  bool selector = false;
  char32_t first = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(utf8, pos, cp);
    if (len <= 0) break;
    pos += static_cast<size_t>(len);
    if (codePoints++ == 0) first = cp;
    if (utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) > 0) ++visible;
    if (cp == 0xFE0E || cp == 0xFE0F) selector = true;
  }
  // Other graphemes keep the default '?', and so do characters whose code is below 0x20 or is
  // 0x7F.
  if (codePoints == 1 && width == 1) {
    if (auto code = UnicodeToCp437(first); code && *code >= 0x20 && *code != 0x7F) {
      e.standIn = *code;
    }
  }
  e.uncertain = visible > 1 || selector;
  // Two visible characters in a two-cell grapheme give max(2, 4) = 4; the clamp keeps large counts
  // within the byte.
  e.span = static_cast<uint8_t>(std::clamp(std::max(width, 2 * visible), 1, 255));
  return e;
}

}  // namespace

void ScreenGrid::Resize(int rows, int cols) {
  std::vector<Cell> cells(static_cast<size_t>(rows) * cols);
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(cols, cols_); ++c) {
      cells[static_cast<size_t>(r) * cols + c] = At(r, c);
    }
  }
  cells_ = std::move(cells);
  const int oldRows = rows_;
  rows_ = rows;
  cols_ = cols;
  // Runs after rows_ and cols_ change because the mending checks against them; the cut can split a
  // pair only at the last column.
  for (int r = 0; r < std::min(rows, oldRows); ++r) MendWideHalves(r, cols - 1, cols - 1);
  cursorRow = std::clamp(cursorRow, 0, std::max(0, rows - 1));
  cursorCol = std::clamp(cursorCol, 0, std::max(0, cols - 1));
}

bool ScreenGrid::SameRowStart(const ScreenGrid& other, int row, int cols) const {
  return std::memcmp(&At(row, 0), &other.At(row, 0), sizeof(Cell) * static_cast<size_t>(cols)) == 0;
}

uint16_t ScreenGrid::FindGrapheme(std::string_view utf8, int width) const {
  std::string key(utf8);
  key.push_back(static_cast<char>('0' + width));
  const auto it = graphemeIds_.find(key);
  return it == graphemeIds_.end() ? 0 : it->second;
}

uint16_t ScreenGrid::InternGrapheme(std::string_view utf8, int width) {
  std::string key(utf8);
  // The width is part of the key: "A" at one cell is stored as "A1", apart from "A2".
  key.push_back(static_cast<char>('0' + width));
  if (auto it = graphemeIds_.find(key); it != graphemeIds_.end()) return it->second;
  if (graphemes_.size() >= kMaxGraphemes) return 0;
  graphemes_.push_back(DescribeGrapheme(utf8, width));
  // Taken after the append, so the first id is 1 and 0 stays free for "no grapheme".
  const auto id = static_cast<uint16_t>(graphemes_.size());
  graphemeIds_.emplace(std::move(key), id);
  return id;
}

void ScreenGrid::MendWideHalves(int row, int from, int to) {
  if (row < 0 || row >= rows_) return;
  from = std::max(from, 0);
  to = std::min(to, cols_ - 1);
  for (int col = from; col <= to; ++col) {
    Cell& cell = At(row, col);
    if (!cell.IsGrapheme()) continue;
    const uint16_t id = cell.grapheme & kGraphemeIdMask;
    if (cell.IsRightHalf()) {
      const Cell* left = col > 0 ? &At(row, col - 1) : nullptr;
      // A left neighbour that is itself a right half fails here, as its kRightHalf bit differs
      // from the masked id.
      if (left && left->grapheme == id && Grapheme(*left).width == 2) {
        cell.attr = left->attr;
      } else {
        cell = Cell{' ', cell.attr};
      }
    } else if (Grapheme(cell).width == 2) {
      const Cell* right = col + 1 < cols_ ? &At(row, col + 1) : nullptr;
      if (!right || right->grapheme != (id | kRightHalf)) cell = Cell{' ', cell.attr};
    }
  }
}

}  // namespace pdk
