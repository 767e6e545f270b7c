// The terminal renderer: turns the difference between what the terminal is
// believed to show and the console's grid into the bytes that bring it up to
// date. Pure (no I/O); the terminal console sends its output in one write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_grid.h"

namespace pdk {

// What the terminal can do, decided once at start-up.
struct RenderOptions {
  bool truecolor = false;     // exact VGA palette through 24-bit SGR
  bool linuxConsole = false;  // no bright backgrounds, no cursor shapes
};

// The cursor forms a terminal can show.
enum class CursorForm { kHidden, kBlock, kUnderline };

// The form a cursor shape takes on a screen of `rows` rows: a shape that
// starts in the upper half of the character cell is a block.
CursorForm CursorFormOf(const VioCursorInfo& info, int rows);

// The SGR sequence that selects attribute `attr` (background * 16 +
// foreground, VGA colour order) on a terminal with `options`.
std::string SgrForAttr(uint8_t attr, const RenderOptions& options);

// The text shown instead of the screen while the terminal is below 80 x 24.
std::string TooSmallMessage(int termRows, int termCols);

class TerminalRenderer {
 public:
  TerminalRenderer();

  void SetOptions(const RenderOptions& options);
  // The terminal's own size; the grid is drawn from its top left corner.
  void SetTerminalSize(int rows, int cols);
  // Forgets everything the terminal was believed to show: the next Render
  // clears it and draws every cell.
  void Invalidate();

  // Appends to `out` what makes the terminal show `grid` and its cursor;
  // appends nothing when the terminal already shows it.
  void Render(const ScreenGrid& grid, std::string& out);

 private:
  void RenderCells(const ScreenGrid& grid, std::string& out);
  void RenderCursor(const ScreenGrid& grid, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void SetPen(uint8_t attr, std::string& out);

  RenderOptions options_;
  int termRows_ = 25;
  int termCols_ = 80;
  bool valid_ = false;     // front_ reflects the terminal
  bool tooSmall_ = false;  // the terminal shows the size message
  ScreenGrid front_;
  int penAttr_ = -1;  // -1: unknown
  int curRow_ = -1;   // -1: unknown
  int curCol_ = -1;
  CursorForm form_ = CursorForm::kHidden;
  bool formKnown_ = false;
  bool visibleKnown_ = false;
  bool visible_ = false;
};

}  // namespace pdk
