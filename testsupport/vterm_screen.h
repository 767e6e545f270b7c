// A real terminal emulator (libvterm) fed with the program's output, read
// back as CP437 cells. The renderer tests and the pseudo-terminal harness
// compare what a terminal would show with what the program drew.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace pdk {

// One emulator cell: the glyph in CP437 (0x20 for an empty cell, '?' when
// the glyph is not in CP437), its code point, and its colours as VGA
// numbers (-1 for the terminal's default colour, -2 for an RGB value that
// is not a VGA palette colour).
struct EmuCell {
  uint8_t ch = ' ';
  char32_t cp = U' ';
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
  void Resize(int rows, int cols);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  EmuCell CellAt(int row, int col) const;
  // One row as CP437 text, `len` cells from `col` (0-based).
  std::string Text(int row, int col, int len) const;
  // The whole screen, one line per row, trailing blanks kept.
  std::string Dump() const;
  bool Contains(std::string_view cp437Text) const;

  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // 1 block, 2 underline
  bool AltScreen() const { return altScreen_; }
  int bells = 0;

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
