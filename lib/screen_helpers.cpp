/*
 * Draws frames and text, scrolls rectangles, and saves and restores screen contents through the
 * console's Vio calls. Drawing, cursor and save/restore functions take rows and columns counted
 * from 1 and subtract 1 for the console; the scroll wrappers pass their coordinates on unchanged,
 * so those count from 0. A saved stretch records the screen width, which the restore compares with
 * the current one to choose how to write it back.
 */
#include "lib/screen_helpers.h"

#include <string>

namespace pdk {

void DrawFrame(Console& con, int top, int left, int bottom, int right, int fg, int bg,
               std::string_view chars, int fill) {
  // Indexes 0 to 8 are read below, so a shorter string is replaced as a whole.
  if (chars.size() < 9) chars = kSingleFrame;
  // The smallest frame is 3 by 3; a smaller one, or one partly off the screen, draws nothing.
  if (left > right - 2 || top > bottom - 2 || left < 1 || top < 1 || right > con.Cols() ||
      bottom > con.Rows()) {
    return;
  }
  const int w = right - left + 1;
  const uint8_t attr = MakeAttr(fg, bg);
  std::string line;
  line.reserve(static_cast<size_t>(w));

  line.assign(1, chars[0]);
  line.append(static_cast<size_t>(w - 2), chars[1]);
  line += chars[2];
  con.VioWrtCharStrAtt(line, top - 1, left - 1, attr);

  std::string middle(1, chars[3]);
  // With fill 0 only the two edges are written and the interior keeps its contents.
  if (fill != 0) middle.append(static_cast<size_t>(w - 2), chars[4]);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    con.VioWrtCharStrAtt(middle, row - 1, left - 1, attr);
    con.VioWrtCharStrAtt(std::string_view(&chars[5], 1), row - 1, right - 1, attr);
  }

  line.assign(1, chars[6]);
  line.append(static_cast<size_t>(w - 2), chars[7]);
  line += chars[8];
  con.VioWrtCharStrAtt(line, bottom - 1, left - 1, attr);
}

void WriteText(Console& con, int row, int col, std::string_view text) {
  con.VioWrtCharStr(text, row - 1, col - 1);
}

void WriteTextAttr(Console& con, int row, int col, std::string_view text, uint8_t attr) {
  con.VioWrtCharStrAtt(text, row - 1, col - 1, attr);
}

void PaintAttr(Console& con, int row, int col, int count, uint8_t attr) {
  con.VioWrtNAttr(attr, count, row - 1, col - 1);
}

void ClearScreen(Console& con, uint8_t attr) {
  con.VioScrollUp(0, 0, con.Rows() - 1, con.Cols() - 1, con.Rows(), Cell{' ', attr});
  con.VioSetCurPos(0, 0);
}

void PlaceCursor(Console& con, int row, int col) {
  con.VioSetCurPos(row - 1, col - 1);
}

void SaveScreenRect(const Console& con, int top, int left, int bottom, int right,
                    ScreenStretch& buffer) {
  const int width = con.Cols();
  if (top < 1 || left < 1 || bottom > con.Rows() || right > width) return;
  // The stretch runs on through whole rows between the corners: at width 80, rows 2 to 4 and
  // columns 10 to 20 give 2 * 80 + 11 = 171 cells.
  const int count = (bottom - top) * width + (right - left + 1);
  if (count <= 0) return;
  buffer.width = width;
  buffer.cells.resize(static_cast<size_t>(count));
  int read = count;
  con.VioReadCellStr(buffer.cells.data(), read, top - 1, left - 1);
  // Keeps only as many cells as the count holds after the read.
  buffer.cells.resize(static_cast<size_t>(read));
}

void RestoreScreenRect(Console& con, int row, int col, const ScreenStretch& buffer) {
  if (row < 1 || col < 1 || row > con.Rows() || col > con.Cols()) return;
  if (buffer.width == con.Cols() || buffer.width == 0) {
    con.VioWrtCellStr(buffer.cells.data(), static_cast<int>(buffer.cells.size()), row - 1, col - 1);
    return;
  }
  // The screen changed width since the save: put each cell back at the row
  // and column it was taken from, dropping what no longer fits.
  int r = row - 1;
  int c = col - 1;
  for (const Cell& cell : buffer.cells) {
    if (r >= con.Rows()) break;
    if (c < con.Cols()) con.VioWrtNCell(cell, 1, r, c);
    // Wraps at the saved width, not the current one: a stretch saved at width 80 from column 79
    // has its third cell at column 1 of the next row.
    if (++c == buffer.width) {
      c = 0;
      ++r;
    }
  }
}

void ScrollRectUp(Console& con, int top, int left, int bottom, int right, int count, uint8_t attr) {
  con.VioScrollUp(top, left, bottom, right, count, Cell{' ', attr});
}

void ScrollRectDown(Console& con, int top, int left, int bottom, int right, int count,
                    uint8_t attr) {
  con.VioScrollDn(top, left, bottom, right, count, Cell{' ', attr});
}

void ScrollRectLeft(Console& con, int top, int left, int bottom, int right, int count,
                    uint8_t attr) {
  con.VioScrollLf(top, left, bottom, right, count, Cell{' ', attr});
}

void ScrollRectRight(Console& con, int top, int left, int bottom, int right, int count,
                     uint8_t attr) {
  con.VioScrollRt(top, left, bottom, right, count, Cell{' ', attr});
}

}  // namespace pdk
