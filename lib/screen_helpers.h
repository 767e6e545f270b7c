// Screen routines shared by every window and full-screen view: frames, saved
// and restored stretches of the screen, and rectangle scrolls. They keep no
// state; callers are the windows, the panels, the viewer and the editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/display_text.h"
#include "platform/console.h"

namespace pdk {

// The attribute of `fg` on `bg`.
inline uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>(bg * 16 + fg);
}

// A saved stretch of the screen: cells in reading order over rows `width`
// cells long, so a restore puts them back where they were taken.
struct ScreenStretch {
  int width = 0;
  std::vector<Cell> cells;
  bool empty() const { return cells.empty(); }
};

// The nine frame characters (CP437) of the single-line frame, in the order
// top-left, top edge, top-right, left edge, fill, right edge, bottom-left,
// bottom edge, bottom-right.
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9";
inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC";

// Draws a frame from (top, left) to (bottom, right), 1-based and inclusive,
// in `fg` on `bg` with the nine characters of `chars` (the single-line frame
// when it has fewer than nine); the interior is filled when `fill` is not 0.
// Nothing is drawn unless the frame is at least 3 x 3 and lies on the screen.
void DrawFrame(Console& con, int top, int left, int bottom, int right, int fg, int bg,
               std::string_view chars, int fill);

// Text at a 1-based (row, col), as windows and screens are described.
// WriteText keeps the cells' colours, WriteTextAttr sets them, PaintAttr
// recolours `count` cells. Text is CP437 and clipped at the screen's right
// edge.
void WriteText(Console& con, int row, int col, std::string_view text);
void WriteTextAttr(Console& con, int row, int col, std::string_view text, uint8_t attr);
void PaintAttr(Console& con, int row, int col, int count, uint8_t attr);
// Host text: a name, a path or other text of the host in the program's
// form, drawn as the screen shows it (lib/display_text): CP437 characters
// through the table, a run of escapes that spells UTF-8 as its graphemes,
// what is unsafe or not UTF-8 as its escapes. The program's own texts go
// through WriteText instead. DisplayModeOf says how `con` shows it.
// WriteHostText draws `text` at a 1-based (row, col), clipped at the right
// edge, and returns the cells it took; WriteHostTextFit draws it cut to
// exactly `cells` cells, between graphemes, blanks padding what is left;
// WriteHostTextWindow draws columns [firstColumn, firstColumn + cells) of
// it (0-based) in the same way, for a line scrolled sideways.
DisplayMode DisplayModeOf(const Console& con);
int WriteHostText(Console& con, int row, int col, std::string_view text, uint8_t attr);
void WriteHostTextFit(Console& con, int row, int col, std::string_view text, int cells,
                      uint8_t attr);
void WriteHostTextWindow(Console& con, int row, int col, std::string_view text, int firstColumn,
                         int cells, uint8_t attr);
// The source position where the longest tail of `text` that takes at most
// `maxCells` cells begins (a grapheme or escape is kept or left whole).
size_t DisplayTailStart(std::string_view text, int maxCells, DisplayMode mode);
// A name or path for a window `cells` cells wide: whole when it fits, else
// "..." and the longest tail that fits after it, which tells names apart.
std::string FitName(std::string_view name, int cells, DisplayMode mode);
// The column from which host text `text` is drawn so that it centres on
// column `centre`: `centre` less half the cells it takes.
int CentredColumn(const Console& con, int centre, std::string_view text);

// While it lives, `con` draws (and reads the mouse) from screen column
// `origin` as its column 0; the origin before it comes back after.
class ScopedOrigin {
 public:
  ScopedOrigin(Console& con, int origin) : con_(con), saved_(con.OriginColumn()) {
    con.SetOriginColumn(origin);
  }
  ~ScopedOrigin() { con_.SetOriginColumn(saved_); }
  ScopedOrigin(const ScopedOrigin&) = delete;
  ScopedOrigin& operator=(const ScopedOrigin&) = delete;

 private:
  Console& con_;
  int saved_;
};

// Blanks the whole screen in `attr` and puts the cursor on the first cell.
void ClearScreen(Console& con, uint8_t attr);
// Puts the text cursor on a 1-based (row, col).
void PlaceCursor(Console& con, int row, int col);

// Reads the stretch from (top, left) to (bottom, right), 1-based, in reading
// order over full screen rows into `buffer`. A range that starts before the
// first row or column or ends beyond the screen leaves `buffer` unchanged.
void SaveScreenRect(const Console& con, int top, int left, int bottom, int right,
                    ScreenStretch& buffer);

// Writes `buffer` back from (row, col), 1-based, in reading order, as far as
// the screen reaches; a start outside the screen does nothing.
void RestoreScreenRect(Console& con, int row, int col, const ScreenStretch& buffer);

// Scroll the rectangle by `count` lines or columns; freed cells become blanks
// in `attr`. These take 0-based rows and columns.
void ScrollRectUp(Console& con, int top, int left, int bottom, int right, int count, uint8_t attr);
void ScrollRectDown(Console& con, int top, int left, int bottom, int right, int count,
                    uint8_t attr);
void ScrollRectLeft(Console& con, int top, int left, int bottom, int right, int count,
                    uint8_t attr);
void ScrollRectRight(Console& con, int top, int left, int bottom, int right, int count,
                     uint8_t attr);

}  // namespace pdk
