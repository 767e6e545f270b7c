/*
 * Draws, saves and scrolls parts of the screen through the Vio calls of Console, turning the
 * callers' 1-based positions into 0-based ones; the four rectangle scrolls pass theirs on as they
 * are. Host text goes one of two ways: without the escape mark a byte is a cell and arithmetic on
 * the length will do, with it the text is split into display units whose widths decide where to
 * cut. SaveScreenRect and RestoreScreenRect work as a pair through ScreenStretch, whose width
 * tells the restore how the cells were laid out.
 */
#include "lib/screen_helpers.h"

#include <algorithm>
#include <string>

namespace pdk {

void DrawFrame(Console& con, int top, int left, int bottom, int right, int fg, int bg,
               std::string_view chars, int fill) {
  if (chars.size() < 9) chars = kSingleFrame;
  // Past this test w is at least 3, so w - 2 cannot turn into a huge count when it is cast to
  // size_t.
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
  // Without a fill, middle is the left edge alone, so the cells inside keep what they show. The
  // right edge is written on its own in the loop and so needs no fill to reach its column.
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

namespace {

// Text without the escape mark is CP437 all through: one cell a byte.
bool PlainCp437(std::string_view text) {
  return text.find('\x7F') == std::string_view::npos;
}

// Draws `units` from 0-based (row, col) on; CP437 units go out in runs.
// Returns the cells they take (as far as the screen reaches).
int DrawUnits(Console& con, int row, int col, const std::vector<DisplayUnit>& units, uint8_t attr) {
  const int start = col;
  std::string run;
  int runCol = col;
  auto flush = [&] {
    if (!run.empty()) con.VioWrtCharStrAtt(run, row, runCol, attr);
    run.clear();
  };
  for (const DisplayUnit& unit : units) {
    if (col >= con.Cols()) break;
    if (unit.kind == DisplayUnitKind::kGrapheme) {
      // The open run must end here: CP437 text after the grapheme would otherwise be added to it
      // and land on the grapheme's own cells.
      flush();
      con.VioWrtGraphemeAtt(unit.text, unit.width, row, col, attr);
      col += unit.width;
    } else {
      if (run.empty()) runCol = col;
      run += unit.text;
      col += static_cast<int>(unit.text.size());
    }
  }
  flush();
  // A wide unit may start in the last column and reach past it. On 80 columns, a letter and a
  // two-cell grapheme drawn from column 78 bring col to 81, and the result is 80 - 78 = 2.
  return std::min(col, con.Cols()) - start;
}

}  // namespace

DisplayMode DisplayModeOf(const Console& con) {
  return con.NarrowFont() ? DisplayMode::kLinuxConsole : DisplayMode::kUnicode;
}

int WriteHostText(Console& con, int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > con.Rows() || col < 1 || col > con.Cols()) return 0;
  if (PlainCp437(text)) {
    con.VioWrtCharStrAtt(text, row - 1, col - 1, attr);
    // The text may be longer than the room: from column 79 of 80 there are 80 - 79 + 1 = 2 cells
    // left.
    return std::min(static_cast<int>(text.size()), con.Cols() - col + 1);
  }
  return DrawUnits(con, row - 1, col - 1, DisplayUnits(text, DisplayModeOf(con)), attr);
}

void WriteHostTextFit(Console& con, int row, int col, std::string_view text, int cells,
                      uint8_t attr) {
  WriteHostTextWindow(con, row, col, text, 0, cells, attr);
}

void WriteHostTextWindow(Console& con, int row, int col, std::string_view text, int firstColumn,
                         int cells, uint8_t attr) {
  if (row < 1 || row > con.Rows() || col < 1 || col > con.Cols() || cells <= 0) return;
  if (PlainCp437(text)) {
    // substr throws when it starts past the end, so a line scrolled out of sight starts at its end
    // and is drawn as blanks only. A negative first column counts as 0.
    const size_t from = std::min(text.size(), static_cast<size_t>(std::max(firstColumn, 0)));
    std::string shown(text.substr(from, static_cast<size_t>(cells)));
    shown.resize(static_cast<size_t>(cells), ' ');
    con.VioWrtCharStrAtt(shown, row - 1, col - 1, attr);
    return;
  }
  DrawUnits(con, row - 1, col - 1, DisplayWindow(text, firstColumn, cells, DisplayModeOf(con)),
            attr);
}

size_t DisplayTailStart(std::string_view text, int maxCells, DisplayMode mode) {
  if (PlainCp437(text)) {
    const size_t keep = static_cast<size_t>(std::max(maxCells, 0));
    return text.size() > keep ? text.size() - keep : 0;
  }
  const std::vector<DisplayUnit> units = DisplayUnits(text, mode);
  size_t start = text.size();
  int cells = 0;
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    // Stops at the first unit that does not fit, even if a narrower one comes before it, since the
    // tail must be one unbroken piece. If the last unit is already too wide, start stays at the
    // end of the text.
    if (cells + it->width > maxCells) break;
    cells += it->width;
    start = it->begin;
  }
  return start;
}

// The three dots are never cut, so a name that is too wide fits the window only when `cells` is at
// least 3.
std::string FitName(std::string_view name, int cells, DisplayMode mode) {
  if (DisplayCells(name, mode) <= cells) return std::string(name);
  return "..." + std::string(name.substr(DisplayTailStart(name, cells - 3, mode)));
}

int CentredColumn(const Console& con, int centre, std::string_view text) {
  // Five cells around column 40 start at 38 and end at 42. Text much wider than the screen can
  // give a column below 1, where WriteHostText draws nothing.
  return centre - DisplayCells(text, DisplayModeOf(con)) / 2;
}

void PaintAttr(Console& con, int row, int col, int count, uint8_t attr) {
  con.VioWrtNAttr(attr, count, row - 1, col - 1);
}

void ClearScreen(Console& con, uint8_t attr) {
  // Scrolling by the full height leaves no old row behind, so one call blanks everything.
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
  // `right` may be less than `left` when the stretch spans rows: row 3, column 70 to row 4, column
  // 10 on 80 columns gives 80 + (10 - 70 + 1) = 21 cells.
  const int count = (bottom - top) * width + (right - left + 1);
  if (count <= 0) return;
  buffer.width = width;
  buffer.cells.resize(static_cast<size_t>(count));
  int read = count;
  con.VioReadCellStr(buffer.cells.data(), read, top - 1, left - 1);
  buffer.cells.resize(static_cast<size_t>(read));
}

void RestoreScreenRect(Console& con, int row, int col, const ScreenStretch& buffer) {
  if (row < 1 || col < 1 || row > con.Rows() || col > con.Cols()) return;
  // With equal widths the cells fall into place in one write. Width 0, a stretch that was never
  // saved into, must go this way too: in the loop below c would never reach it and no row would
  // end.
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
    // On a narrower screen the cells beyond the edge are skipped but still counted, so the next
    // row starts with the right cell.
    if (c < con.Cols()) con.VioWrtNCell(cell, 1, r, c);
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
