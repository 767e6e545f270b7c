/*
 * Wraps a libvterm terminal so that tests can ask what a real screen would show. Bytes given to
 * Feed run through the emulator, which updates its cell grid and reports property changes and
 * bells through callbacks into the object. CellAt turns one grid cell into CP437 and VGA colours,
 * and the text readers are built on it. Cursor positions are instead asked of the emulator's state
 * at each call.
 */
#include "testsupport/vterm_screen.h"

#include <vterm.h>

#include "platform/cp437.h"

namespace pdk {

namespace {

constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Default colours are tested first, with separate foreground and background flags, because they
// also carry a colour value that could be taken for a real one.
int VgaOf(const VTermColor& c, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    const int ansi = c.indexed.idx;
    if (ansi > 15) return -2;
    // ANSI has red in bit 0 and blue in bit 2, VGA the reverse, so these two bits swap while green
    // and brightness stay: ANSI 12 (bright blue) becomes 8 | 1 = 9.
    return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
  }
  const uint32_t rgb = (uint32_t{c.rgb.red} << 16) | (uint32_t{c.rgb.green} << 8) | c.rgb.blue;
  for (int i = 0; i < 16; ++i) {
    if (kVgaPalette[i] == rgb) return i;
  }
  return -2;
}

}  // namespace

struct VtermCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursorVisible_ = val->boolean;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursorShape_ = val->number;
        break;
      case VTERM_PROP_ALTSCREEN:
        self->altScreen_ = val->boolean;
        break;
      default:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<VtermScreen*>(user)->bells;
    return 1;
  }
};

namespace {

// The slots are filled by position, so the order must match libvterm's struct; the fourth is the
// property callback and the fifth the bell.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &VtermCallbacks::SetTermProp, &VtermCallbacks::Bell,
    nullptr, nullptr, nullptr,
};

// Answers the emulator would send back (device attributes) are dropped: the
// harness answers queries itself.
void DropOutput(const char*, size_t, void*) {}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &DropOutput, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Registered before the reset below, so that the properties the reset announces already reach
  // this object. The emulator keeps the raw `this`, so the object must stay at its address.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  // Frees the screen and state as well, which belong to the terminal.
  vterm_free(vt_);
}

void VtermScreen::Feed(std::string_view bytes) {
  // A sequence or UTF-8 character may be split between calls; the emulator keeps its parsing
  // state.
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

EmuCell VtermScreen::CellAt(int row, int col) const {
  EmuCell out;
  VTermScreenCell cell;
  VTermPos pos{row, col};
  // A position outside the grid gives the default blank cell.
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return out;
  out.width = cell.width;
  // libvterm marks the second column of a wide character with -1 in place of a code point.
  if (cell.chars[0] == static_cast<uint32_t>(-1)) {
    out.rightHalf = true;
    out.cp = 0;
    out.ch = ' ';
    out.fg = VgaOf(cell.fg, false);
    out.bg = VgaOf(cell.bg, true);
    out.bold = cell.attrs.bold;
    return out;
  }
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    out.chars.push_back(static_cast<char32_t>(cell.chars[i]));
  }
  out.cp = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  if (out.cp < 0x20 || out.cp == 0x7F || (out.cp >= 0x80 && out.cp < 0xA0)) {
    // A raw control code can never be a cell's glyph; flag it loudly.
    out.ch = '!';
  } else if (auto code = UnicodeToCp437(out.cp)) {
    out.ch = *code;
  } else {
    out.ch = '?';
  }
  out.fg = VgaOf(cell.fg, false);
  out.bg = VgaOf(cell.bg, true);
  out.bold = cell.attrs.bold;
  return out;
}

// Stops at the right edge, so the result can be shorter than `len`. A wide character yields one
// byte for two columns, so later string indexes fall behind screen columns.
std::string VtermScreen::Text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c < cols_; ++c) {
    const EmuCell cell = CellAt(row, c);
    if (!cell.rightHalf) out.push_back(static_cast<char>(cell.ch));
  }
  return out;
}

std::string VtermScreen::Utf8Text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c < cols_; ++c) {
    const EmuCell cell = CellAt(row, c);
    if (cell.rightHalf) continue;
    // An empty cell has no code points, though its `cp` is a blank.
    if (cell.chars.empty()) out += ' ';
    for (char32_t cp : cell.chars) AppendUtf8(out, cp);
  }
  return out;
}

std::string VtermScreen::Dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    out += Text(r, 0, cols_);
    out += '\n';
  }
  return out;
}

// Rows are searched one at a time, so text wrapped onto the next row is not found.
bool VtermScreen::Contains(std::string_view cp437Text) const {
  for (int r = 0; r < rows_; ++r) {
    if (Text(r, 0, cols_).find(cp437Text) != std::string::npos) return true;
  }
  return false;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row;
}

int VtermScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col;
}

}  // namespace pdk
