#include "tools/screen_saver.h"

#include <array>
#include <string>

#include "core/modal_input.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"

namespace pdk {

namespace {

constexpr std::array<uint8_t, 3> kStarChars = {'*', 0xF9, 0xFA};

struct StarCell {
  int row = 0;  // 0-based
  int col = 0;
};

// Which stars are on the screen and whether the next step adds or takes
// away one.
struct StarField {
  std::array<StarCell, kSaverStars> stars{};
  int counter = 0;
  bool drawing = true;
};

// One step: a new star in a random colour, or the oldest one blanked. All
// four numbers are drawn either way, so the sequence of chance stays the
// same whatever the phase. Stars fall on the main screen's columns, drawn
// from the screen's first column.
void Step(Shell& sh, StarField& field) {
  RandomSource& random = sh.random;
  const int colour = static_cast<int>(15 * random.NextUniform()) + 1;
  StarCell cell;
  cell.row = static_cast<int>(sh.st.ScreenRows * random.NextUniform());
  cell.col = MainScreenOrigin(sh.st) + static_cast<int>(sh.st.ScreenCols * random.NextUniform());
  const uint8_t ch = kStarChars[static_cast<size_t>(3 * random.NextUniform()) % 3];
  const bool drawing = field.drawing;
  StarCell& slot = field.stars[static_cast<size_t>(field.counter)];
  if (drawing) {
    slot = cell;
  } else {
    cell = slot;
  }
  if (++field.counter == kSaverStars) {
    field.counter = 0;
    field.drawing = !field.drawing;
  }
  // A removed star becomes the blank the screen was cleared to: a dark
  // glyph on black may still show on a terminal that keeps a minimum
  // contrast.
  ScopedOrigin whole(sh.con, 0);
  if (drawing) {
    sh.con.VioWrtCharStrAtt(std::string(1, static_cast<char>(ch)), cell.row, cell.col,
                            MakeAttr(colour, 0));
  } else {
    sh.con.VioWrtCharStrAtt(" ", cell.row, cell.col, kWhiteOnBlack);
  }
}

// True when the user acted. The mouse is asked first, so that a movement
// ends the saver and leaves a key typed with it for the panels; every
// queued mouse event is taken, as the pointer's releases and moves within
// its cell do not count.
bool UserActed(Shell& sh, int& mouseRow, int& mouseCol) {
  for (ModalEvent e = PollMouseEvent(sh.con); e.kind == ModalKind::kMouse;
       e = PollMouseEvent(sh.con)) {
    const bool moved = e.row != mouseRow || e.col != mouseCol;
    mouseRow = e.row;
    mouseCol = e.col;
    const bool wheel = e.action == MouseAction::kWheelUp || e.action == MouseAction::kWheelDown;
    if (moved || wheel || (e.buttons & (kLeftButton | kRightButton)) != 0) return true;
  }
  KbdKeyInfo key;
  return sh.con.KbdCharIn(key, kIoNoWait) == kNoError;
}

// Waits until `dueMs` or until the user acts (true); the wait ends as soon
// as input arrives.
bool UserActsBefore(Shell& sh, int64_t dueMs, int& mouseRow, int& mouseCol) {
  do {
    if (UserActed(sh, mouseRow, mouseCol)) return true;
  } while (WaitModalInput(sh, dueMs));
  return false;
}

}  // namespace

void ScreenSaver(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  VioCursorInfo cursor;
  con.VioGetCurType(cursor);
  int cursorRow = 0;
  int cursorCol = 0;
  con.VioGetCurPos(cursorRow, cursorCol);
  // The whole terminal is saved, blanked and put back from its first
  // column, whatever origin the caller draws from; the pointer is read as
  // the caller reads it.
  {
    ScopedOrigin whole(con, 0);
    SaveScreenRect(con, 1, 1, con.Rows(), con.Cols(), st.PanelScreen);
  }

  // The start cell is the one the pointer stands on now: the last one the
  // panels saw, or what the first event reports (the release of the click
  // that started the saver, say).
  int mouseRow = st.MouseRow;
  int mouseCol = st.MouseCol;
  if (const ModalEvent first = PollMouseEvent(con); first.kind == ModalKind::kMouse) {
    mouseRow = first.row;
    mouseCol = first.col;
  }

  VioCursorInfo hidden = cursor;
  hidden.attr = kCursorHidden;
  con.VioSetCurType(hidden);
  {
    ScopedOrigin whole(con, 0);
    ClearScreen(con, kWhiteOnBlack);
  }
  StarField field;
  for (;;) {
    Step(sh, field);
    if (UserActsBefore(sh, sh.clock.MonotonicMs() + kSaverStepMs, mouseRow, mouseCol)) break;
  }

  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  {
    ScopedOrigin whole(con, 0);
    RestoreScreenRect(con, 1, 1, st.PanelScreen);
  }
  con.VioSetCurPos(cursorRow, cursorCol);
  con.VioSetCurType(cursor);
  st.MouseRow = mouseRow;
  st.MouseCol = mouseCol;
}

}  // namespace pdk
