#include "platform/terminal_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace pdk {

namespace {

// Rewriting a few unchanged cells is shorter than a cursor move around them.
constexpr int kMaxGap = 3;

constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// VGA numbers red as 4 and blue as 1; ANSI the other way round.
int AnsiIndex(int vga) {
  // Bits 1 and 3 (green and bright) stay, bits 0 and 2 swap: VGA 14 gives 10 | 0 | 1 = 11, VGA 9
  // gives 8 | 4 | 0 = 12.
  return (vga & 0x0A) | ((vga & 1) << 2) | ((vga & 4) >> 2);
}

void AppendColour(std::string& out, int vga, bool background, const RenderOptions& options) {
  if (options.truecolor) {
    const uint32_t rgb = kVgaPalette[vga];
    out += background ? "48;2;" : "38;2;";
    AppendNumber(out, static_cast<int>(rgb >> 16));
    out += ';';
    AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(rgb & 0xFF));
    return;
  }
  const int ansi = AnsiIndex(vga);
  const int base = background ? 40 : 30;
  // Bright colours use the 90 and 100 ranges, not bold: ANSI 11 as foreground is 30 + 60 + 3 = 93,
  // ANSI 12 as background 40 + 60 + 4 = 104.
  AppendNumber(out, (ansi & 8) ? base + 60 + (ansi & 7) : base + ansi);
}

int Foreground(uint8_t attr) {
  return attr & 0x0F;
}

int Background(uint8_t attr, const RenderOptions& options) {
  // The Linux console has no bright backgrounds; its dark twin is nearest.
  const int bg = attr >> 4;
  return options.linuxConsole ? (bg & 7) : bg;
}

}  // namespace

CursorForm CursorFormOf(const VioCursorInfo& info, int rows) {
  if (info.attr == kCursorHidden) return CursorForm::kHidden;
  // Taller modes have shorter character cells.
  const int cellHeight = rows > 34 ? 8 : 16;
  return info.yStart < cellHeight / 2 ? CursorForm::kBlock : CursorForm::kUnderline;
}

std::string SgrForAttr(uint8_t attr, const RenderOptions& options) {
  std::string out = "\x1b[0;";
  AppendColour(out, Foreground(attr), false, options);
  out += ';';
  AppendColour(out, Background(attr, options), true, options);
  out += 'm';
  return out;
}

std::string TooSmallMessage(int termRows, int termCols) {
  return "Paneldeck needs " + std::to_string(kScreenCols) + " x " + std::to_string(kMinScreenRows) +
         "; this is " + std::to_string(termCols) + " x " + std::to_string(termRows) +
         ". F10 quits.";
}

TerminalRenderer::TerminalRenderer() : front_(0, 0) {}

void TerminalRenderer::SetOptions(const RenderOptions& options) {
  options_ = options;
  // The same attribute can map to other colours under new options, so cells already sent no longer
  // count as shown.
  Invalidate();
}

void TerminalRenderer::SetTerminalSize(int rows, int cols) {
  if (rows == termRows_ && cols == termCols_) return;
  termRows_ = rows;
  termCols_ = cols;
  // Terminals reflow or clip their contents on a resize; trust nothing.
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  valid_ = false;
  tooSmall_ = false;
  penAttr_ = -1;
  curRow_ = curCol_ = -1;
  formKnown_ = false;
  visibleKnown_ = false;
}

void TerminalRenderer::Render(const ScreenGrid& grid, std::string& out) {
  if (termRows_ < kMinScreenRows || termCols_ < kScreenCols) {
    if (tooSmall_) return;
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    std::string text = TooSmallMessage(termRows_, termCols_);
    // A cut line cannot wrap. The text is plain ASCII, so bytes equal columns, and max keeps a
    // negative width from becoming a huge size.
    if (static_cast<int>(text.size()) > termCols_) text.resize(std::max(termCols_, 0));
    out += text;
    // When it grows, everything is drawn again.
    Invalidate();
    // Must follow Invalidate, which clears tooSmall_ and visibleKnown_. Later calls then return
    // early until something invalidates again.
    tooSmall_ = true;
    visibleKnown_ = true;
    visible_ = false;
    return;
  }
  RenderCells(grid, out);
  RenderCursor(grid, out);
}

void TerminalRenderer::RenderCells(const ScreenGrid& grid, std::string& out) {
  const bool full = !valid_ || front_.Rows() != grid.Rows() || front_.Cols() != grid.Cols();
  if (full) {
    out += "\x1b[0m\x1b[2J";
    penAttr_ = -1;
    front_.Resize(grid.Rows(), grid.Cols());
    valid_ = true;
  }
  const int rows = std::min(grid.Rows(), termRows_);
  const int cols = std::min(grid.Cols(), termCols_);
  for (int row = 0; row < rows; ++row) {
    if (!full && front_.SameRowStart(grid, row, cols)) continue;
    int col = 0;
    while (col < cols) {
      if (!full && front_.At(row, col) == grid.At(row, col)) {
        ++col;
        continue;
      }
      // A two-cell grapheme is drawn from its left half.
      if (col > 0 && grid.At(row, col).IsRightHalf()) --col;
      // A run of changed cells, bridging short gaps of unchanged ones.
      int end = col + 1;
      for (int next = end; next < cols && next - end <= kMaxGap; ++next) {
        if (full || !(front_.At(row, next) == grid.At(row, next))) end = next + 1;
      }
      MoveTo(row, col, out);
      const Cell* src = &grid.At(row, 0);
      Cell* dst = &front_.At(row, 0);
      bool placed = true;  // the terminal's cursor stands at `col`
      while (col < end) {
        // The program's own text: a stretch of CP437 cells.
        for (; col < end && !src[col].IsGrapheme(); ++col) {
          SetPen(src[col].attr, out);
          AppendCp437AsUtf8(out, src[col].ch);
          dst[col] = src[col];
        }
        if (col >= end) break;
        const Cell cell = src[col];
        SetPen(cell.attr, out);
        if (cell.IsRightHalf() || grid.Grapheme(cell).width > cols - col) {
          // A right half without its left (only a grid written around the
          // console's services holds one), or a terminal narrower than the
          // grid cutting the grapheme: a blank keeps the columns.
          out += ' ';
          dst[col++] = cell;
          continue;
        }
        const GraphemeEntry& g = grid.Grapheme(cell);
        if (g.uncertain) {
          // Where the terminal gives it fewer cells, the rest shows blank;
          // where more, it covers cells after it, which are drawn again.
          out += "\x1b[";
          AppendNumber(out, g.width);
          out += 'X';
          end = std::max(end, std::min(cols, col + g.span));
        }
        out += g.utf8;
        for (int c = col; c < col + g.width; ++c) dst[c] = src[c];
        col += g.width;
        end = std::max(end, col);
        placed = !g.uncertain;
        if (!placed && col < end) {
          curRow_ = -1;
          MoveTo(row, col, out);
          placed = true;
        }
      }
      // Without autowrap the cursor stays on the last column, but terminals
      // disagree on what the next character does there.
      curCol_ = placed && end < termCols_ ? end : -1;
      if (curCol_ < 0) curRow_ = -1;
    }
  }
}

void TerminalRenderer::RenderCursor(const ScreenGrid& grid, std::string& out) {
  CursorForm form = CursorFormOf(grid.cursorType, grid.Rows());
  if (grid.cursorRow >= std::min(grid.Rows(), termRows_) ||
      grid.cursorCol >= std::min(grid.Cols(), termCols_)) {
    form = CursorForm::kHidden;
  }
  if (form == CursorForm::kHidden) {
    if (!visibleKnown_ || visible_) out += "\x1b[?25l";
    visibleKnown_ = true;
    visible_ = false;
    return;
  }
  // Drawing cells leaves the cursor behind the last one, so this comes after RenderCells; MoveTo
  // sends nothing if the position already fits.
  MoveTo(grid.cursorRow, grid.cursorCol, out);
  if (!options_.linuxConsole && (!formKnown_ || form_ != form)) {
    out += form == CursorForm::kBlock ? "\x1b[2 q" : "\x1b[4 q";
    form_ = form;
    formKnown_ = true;
  }
  if (!visibleKnown_ || !visible_) out += "\x1b[?25h";
  visibleKnown_ = true;
  visible_ = true;
}

void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  if (row == curRow_ && col == curCol_) return;
  out += "\x1b[";
  // Omitted parameters mean 1: (0, 0) becomes ESC[H, (3, 0) becomes ESC[4H and (0, 5) becomes
  // ESC[1;6H.
  if (row != 0 || col != 0) AppendNumber(out, row + 1);
  if (col != 0) {
    out += ';';
    AppendNumber(out, col + 1);
  }
  out += 'H';
  curRow_ = row;
  curCol_ = col;
}

void TerminalRenderer::SetPen(uint8_t attr, std::string& out) {
  if (penAttr_ == attr) return;
  if (penAttr_ < 0) {
    out += SgrForAttr(attr, options_);
    penAttr_ = attr;
    return;
  }
  const uint8_t old = static_cast<uint8_t>(penAttr_);
  const bool fgChanged = Foreground(old) != Foreground(attr);
  const bool bgChanged = Background(old, options_) != Background(attr, options_);
  // Stored even when nothing is sent: on the Linux console 0x1F and 0x9F show the same background,
  // so changing between them needs no bytes.
  penAttr_ = attr;
  if (!fgChanged && !bgChanged) return;
  out += "\x1b[";
  if (fgChanged) AppendColour(out, Foreground(attr), false, options_);
  if (fgChanged && bgChanged) out += ';';
  if (bgChanged) AppendColour(out, Background(attr, options_), true, options_);
  out += 'm';
}

}  // namespace pdk
