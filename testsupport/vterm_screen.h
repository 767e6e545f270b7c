// A real terminal emulator (libvterm) fed with the program's output, read
// back as CP437 cells or as the characters it holds. The renderer tests and the pseudo-terminal
// harness compare what a terminal would show with what the program drew.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace pdk {

// One emulator cell: the glyph in CP437 (0x20 for an empty cell, '?' when
// the glyph is not in CP437), its first code point, every code point it
// holds (the emulator keeps at most six), its width in cells, and its
// colours as VGA numbers (-1 for the terminal's default colour, -2 for an
// RGB value that is not a VGA palette colour). The right half of a
// two-cell character holds no code point and has rightHalf set.
struct EmuCell {
  uint8_t ch = ' ';
  char32_t cp = U' ';
  std::u32string chars;
  int width = 1;
  bool rightHalf = false;
  int fg = -1;
  int bg = -1;
  bool bold = false;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int cols);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Feeds terminal output.
  void Feed(std::string_view bytes);
  // Changes the emulator's size as a window resize would.
  void Resize(int rows, int cols);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // The cell at 0-based (row, col).
  EmuCell CellAt(int row, int col) const;
  // One row as CP437 text, `len` cells from `col` (0-based); the right half
  // of a two-cell character gives nothing.
  std::string Text(int row, int col, int len) const;
  // The same cells as UTF-8, each cell's code points as the emulator holds
  // them.
  std::string Utf8Text(int row, int col, int len) const;
  // The whole screen, one line per row, trailing blanks kept.
  std::string Dump() const;
  // True when some row holds `cp437Text`.
  bool Contains(std::string_view cp437Text) const;

  // The cursor's 0-based position, its visibility and shape, the screen.
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // 1 block, 2 underline
  bool AltScreen() const { return altScreen_; }
  int bells = 0;  // bells rung

 private:
  friend struct VtermCallbacks;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  int rows_;
  int cols_;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  bool altScreen_ = false;
};

}  // namespace pdk
