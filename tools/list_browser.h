// The bar over a list of text lines in a window, walked with the cursor
// keys, the page keys and the mouse: the directory tree's window and the
// find-file hit list share it. The caller opens and closes the window; the
// browser draws the list area and the bar.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/modal_input.h"
#include "core/shell.h"

namespace pdk {

// Where the list lies on the screen (1-based) and how it is coloured.
struct BrowserGeometry {
  int firstRow = 3;    // screen row of the list's first row
  int rows = 1;        // list rows
  int textCol = 1;     // first column of the text and of the bar
  int textWidth = 1;   // cells of a line and of the bar
  int scrollLeft = 1;  // the columns that scroll with the list
  int scrollRight = 1;
  uint8_t normalAttr = 0x70;
  uint8_t barAttr = 0x30;
};

enum class BrowserExit { kChosen, kEscape, kOtherKey };

class ListBrowser {
 public:
  // `texts` are the lines (CP437), cut or padded to the width when drawn;
  // they must outlive the browser. The bar starts on line `start` (from 1),
  // on its own row when the first page holds it, else on the last row.
  ListBrowser(Shell& sh, const BrowserGeometry& geometry, const std::vector<std::string>& texts,
              int start);

  // Draws every row of the list area and the bar.
  void Draw();
  // Reads input until Enter (or a double click on the bar's line) chooses
  // the line under the bar (kChosen, `chosen` its index from 1), Esc
  // (kEscape), or a key `ends` accepts (kOtherKey, the key left in `key`).
  BrowserExit Run(int& chosen, const std::function<bool(const ModalEvent&)>& ends = {},
                  ModalEvent* key = nullptr);

 private:
  int First() const { return index_ - row_ + 1; }
  int ScreenRow(int row) const { return g_.firstRow + row - 1; }
  void DrawLine(int line, int row);
  void DrawPage();
  void Bar(uint8_t attr);
  void Place(int index, int row);
  void LineDown();
  void LineUp();
  void PageDown();
  void PageUp();
  void Scroll(int lines);
  void Home();
  void End();

  Shell& sh_;
  BrowserGeometry g_;
  const std::vector<std::string>& texts_;
  int count_ = 0;
  int index_ = 1;
  int row_ = 1;
};

}  // namespace pdk
