// The console services: a grid of cells (CP437 codes, or graphemes given as
// UTF-8) with a text cursor, a keyboard of PC key records with a shift
// state, and a mouse event queue. Every module
// draws and reads input through a Console; the terminal console and the
// headless test console derive from it and supply only the device side.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/screen_grid.h"

namespace pdk {

// Result codes of the console services (OS/2 numbering).
inline constexpr int kNoError = 0;
inline constexpr int kErrorInvalidParameter = 87;
inline constexpr int kErrorVioRow = 358;
inline constexpr int kErrorVioCol = 359;
inline constexpr int kErrorVioMode = 355;
inline constexpr int kErrorKbdNoKey = 447;  // non-waiting read found nothing

// KbdCharIn and MouReadEventQue wait options.
inline constexpr int kIoWait = 0;
inline constexpr int kIoNoWait = 1;

// Shift-state bits of KbdKeyInfo::fsState and KbdInfo::fsState.
inline constexpr uint16_t kShiftRight = 0x0001;
inline constexpr uint16_t kShiftLeft = 0x0002;
inline constexpr uint16_t kShiftCtrl = 0x0004;
inline constexpr uint16_t kShiftAlt = 0x0008;
inline constexpr uint16_t kShiftScrollLock = 0x0010;
inline constexpr uint16_t kShiftNumLock = 0x0020;
inline constexpr uint16_t kShiftCapsLock = 0x0040;
inline constexpr uint16_t kShiftInsert = 0x0080;

// KbdKeyInfo::fbStatus bits.
inline constexpr uint8_t kKbdFinalChar = 0x40;  // the record holds a key
inline constexpr uint8_t kKbdPasted = 0x01;     // the key came from a bracketed paste

// One key record: character (0 or 0xE0 for extended keys) and scan code.
struct KbdKeyInfo {
  uint8_t chChar = 0;
  uint8_t chScan = 0;
  uint8_t fbStatus = 0;
  uint8_t bNlsShift = 0;
  uint16_t fsState = 0;
  uint32_t time = 0;
};

struct KbdInfo {
  uint16_t cb = 10;
  uint16_t fsMask = 0;
  uint16_t chTurnAround = 0;
  uint16_t fsInterim = 0;
  uint16_t fsState = 0;
};

// MouEventInfo::fs bits. The wheel bits are this host's addition.
inline constexpr uint16_t kMouMoveNoButton = 0x0001;
inline constexpr uint16_t kMouMoveButton1 = 0x0002;
inline constexpr uint16_t kMouButton1 = 0x0004;
inline constexpr uint16_t kMouMoveButton2 = 0x0008;
inline constexpr uint16_t kMouButton2 = 0x0010;
inline constexpr uint16_t kMouMoveButton3 = 0x0020;
inline constexpr uint16_t kMouButton3 = 0x0040;
inline constexpr uint16_t kMouWheelUp = 0x0100;
inline constexpr uint16_t kMouWheelDown = 0x0200;

// One mouse event; row and col are 0-based cells. fs 0 with time 0 is "none".
struct MouEventInfo {
  uint16_t fs = 0;
  uint32_t time = 0;
  uint16_t row = 0;
  uint16_t col = 0;
};

// The column of a mouse event left of the console origin: in none of the
// columns drawn from it, so it hits no window and no target there.
inline constexpr uint16_t kMouseColumnOutside = 0xFFFF;

struct VioModeInfo {
  uint16_t cb = 12;
  uint8_t fbType = 1;  // bit 0: text mode with colour burst (not monochrome)
  uint8_t color = 4;   // bits per colour: 4 = 16 colours
  uint16_t col = 80;
  uint16_t row = 25;
  uint16_t hres = 720;
  uint16_t vres = 400;
};

struct VioConfigInfo {
  uint16_t cb = 10;
  uint16_t adapter = 3;  // VGA
  uint16_t display = 3;  // colour display
  uint32_t cbMemory = 256 * 1024;
};

// Where the key records come from, for the diagnostics screen.
enum class KeySource { kHeadless, kLegacy, kModifyOtherKeys, kKitty, kLinuxConsole };
const char* KeySourceName(KeySource source);

// One queued input event. Shift events carry the live modifiers reported by
// the terminal on their own (kitty's modifier presses and releases).
struct InputEvent {
  enum class Kind { kKey, kShift };
  Kind kind = Kind::kKey;
  KbdKeyInfo key;
  uint16_t shift = 0;
};

// One input event as the device delivered it, with the bytes it came from,
// for the key diagnostics screen.
struct InputTrace {
  enum class Kind { kKey, kShift, kMouse, kRefused };
  Kind kind = Kind::kKey;
  std::string raw;
  KbdKeyInfo key;
  uint16_t shift = 0;
  MouEventInfo mouse;
};

class Console {
 public:
  // At most about this many key and shift events wait to be taken; the device
  // reads more input only as the program takes them, so a flood (a huge
  // paste) waits in the terminal instead of growing the queue.
  static constexpr size_t kMaxQueuedInput = 4096;

  Console(Clock& clock, int rows, int cols);
  virtual ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Text output. Rows and columns are 0-based; text is CP437. Output is
  // clipped at the right edge; a row outside the screen is kErrorVioRow.
  // VioWrtCharStr keeps the cells' attributes; VioWrtNAttr recolours only.
  int VioWrtCharStr(std::string_view text, int row, int col);
  int VioWrtCharStrAtt(std::string_view text, int row, int col, uint8_t attr);
  int VioWrtNAttr(uint8_t attr, int count, int row, int col);
  int VioWrtNChar(uint8_t ch, int count, int row, int col);
  int VioWrtNCell(Cell cell, int count, int row, int col);
  // Writes one grapheme, given as UTF-8, `cells` (1 or 2) cells wide, at
  // (row, col) in `attr`. Whatever the write covers of another two-cell
  // grapheme, its other half goes blank. A two-cell grapheme that does not
  // fit before the right edge leaves a blank. Text that is not exactly one
  // grapheme of valid UTF-8, or that holds a control or an invisible format
  // character other than a joiner, is refused with kErrorInvalidParameter
  // and its cells go blank.
  int VioWrtGraphemeAtt(std::string_view utf8, int cells, int row, int col, uint8_t attr);

  // Screen save: `count` cells from (row, col), running on into later rows.
  // VioReadCellStr sets `count` to the number of cells read; grapheme cells
  // read back whole and write back as they were. VioReadCharStr gives each
  // cell's CP437 code, and for a grapheme cell its stand-in (see Cell).
  int VioReadCellStr(Cell* cells, int& count, int row, int col) const;
  int VioWrtCellStr(const Cell* cells, int count, int row, int col);
  int VioReadCharStr(std::string& text, int count, int row, int col) const;

  // Cursor: position and shape (attr 0xFFFF hides it; a shape whose start
  // line is 0 or near the top is a block, otherwise an underline).
  int VioSetCurPos(int row, int col);
  int VioGetCurPos(int& row, int& col) const;
  int VioSetCurType(const VioCursorInfo& info);
  int VioGetCurType(VioCursorInfo& info) const;

  // The rectangle top..bottom x left..right (inclusive, clipped to the screen)
  // is shifted by `lines` (all of it when `lines` exceeds it); freed cells get
  // `fill`.
  int VioScrollUp(int top, int left, int bottom, int right, int lines, Cell fill);
  int VioScrollDn(int top, int left, int bottom, int right, int lines, Cell fill);
  int VioScrollLf(int top, int left, int bottom, int right, int lines, Cell fill);
  int VioScrollRt(int top, int left, int bottom, int right, int lines, Cell fill);

  // Mode: the grid's size. VioSetMode asks the device for a row count; a
  // height the device cannot show is kErrorVioMode and the mode stays.
  int VioGetMode(VioModeInfo& info) const;
  int VioSetMode(const VioModeInfo& info);
  int VioGetConfig(VioConfigInfo& info) const;

  // Keyboard. KbdCharIn with kIoNoWait returns kErrorKbdNoKey (and an empty
  // record) when no key is queued; with kIoWait it waits. Shift events queued
  // before a key are applied as the key is taken, then the key's own
  // modifiers re-synchronise the state.
  int KbdCharIn(KbdKeyInfo& key, int wait);
  int KbdPeek(KbdKeyInfo& key);
  int KbdFlushBuffer();
  // The rest of a bracketed paste whose first key was just read: takes the
  // pasted key records queued behind it, and those the device still
  // delivers while the paste lasts, appending their characters to `text`
  // while it is shorter than `limit`. False when the paste held more: its
  // whole rest is taken all the same, so no part of it arrives as keys.
  bool TakePastedText(std::string& text, size_t limit);
  int KbdGetStatus(KbdInfo& info);
  int KbdSetStatus(const KbdInfo& info);
  int KbdOpen();
  int KbdClose();

  // Mouse.
  int MouOpen(uint16_t& handle);
  int MouClose(uint16_t handle);
  int MouReadEventQue(MouEventInfo& event, int wait);
  int MouFlushQue(uint16_t handle);
  // The terminal draws the pointer itself: these two do nothing, and no
  // window needs to hide the pointer while it draws.
  int MouDrawPtr(uint16_t handle);
  int MouRemovePtr(uint16_t handle);

  // Miscellaneous services without visible effect here but the bell.
  int DosBeep(int frequency, int duration);
  int DosSetCp(int codePage);
  int DosDevIOCtlKbdRate(int rate, int delay);
  // Brings the device up to date, then sleeps the full time.
  int DosSleep(int ms);

  // Brings the device up to date and waits until input is queued or `maxMs`
  // passed. Polling loops use it instead of a fixed sleep. Returns true when
  // input is waiting.
  bool WaitInput(int maxMs);
  // Brings the device up to date (one write of the changed cells).
  void Flush();

  // Hands the device to a child process (normal screen, cooked mode, cursor
  // shown, mouse off) and takes it back (everything repainted, keys typed
  // meanwhile and left unread by the child discarded).
  virtual void LeaveScreen() {}
  virtual void EnterScreen() {}
  // The terminal a child is given (a descriptor the console keeps open), or
  // -1 when the device is no terminal.
  virtual int ChildTerminal() const { return -1; }
  // Shows the user screen (what programs left on the normal screen) until
  // called with false; input keeps arriving meanwhile.
  virtual void ShowUserScreen(bool /*shown*/) {}
  // Writes CP437 text at the user screen's cursor while it is shown, below
  // what programs left there; "\n" begins a new line.
  virtual void WriteUserScreen(std::string_view /*text*/) {}
  // Shows `title` (printable ASCII) as the terminal window's title, where
  // the terminal has one; the first call keeps the title it had, which
  // RestoreTitle gives back.
  virtual void SetTitle(std::string_view /*title*/) {}
  virtual void RestoreTitle() {}
  // True once after the device changed size; the grid has the new size.
  bool TakeResize();
  // True while the device is too small to show the screen and shows a note
  // instead. Meanwhile only the quit keys (F10, Esc) are queued; other keys
  // and mouse events are dropped, as nothing they act on can be seen.
  bool DeviceTooSmall() const { return tooSmall_; }

  // Diagnostics: `tap` sees every input event as it is queued (also mouse
  // events while the mouse is closed, and refused characters).
  void SetInputTap(std::function<void(const InputTrace&)> tap) { tap_ = std::move(tap); }

  KeySource Source() const { return source_; }
  // True when the device reports modifier presses and releases on their own,
  // so the Alt and Ctrl key bars can follow them.
  bool HasLiveShiftState() const { return liveShift_; }
  // True when the device's font has no wide glyphs and cannot stack marks
  // (the Linux console): whoever draws host text shows it there as its
  // parts. The device sets it as it starts; tests may set it themselves.
  bool NarrowFont() const { return narrowFont_; }
  void SetNarrowFont(bool narrow) { narrowFont_ = narrow; }
  const ScreenGrid& Grid() const { return grid_; }
  // The screen column (0-based) where column 0 of what is drawn now lies:
  // every Vio call's columns, the cursor's and the mouse events' are taken
  // from there. 0 for the main screen; a window laid out for 80 columns is
  // drawn with the origin that centres it in a wider screen.
  int OriginColumn() const { return originCol_; }
  void SetOriginColumn(int col) { originCol_ = std::max(col, 0); }
  Clock& GetClock() { return clock_; }
  int Rows() const { return grid_.Rows(); }
  int Cols() const { return grid_.Cols(); }

 protected:
  // Device side. Present brings the device up to date with the grid.
  // PumpInput gathers what the device has, waiting up to `waitMs` for some,
  // and queues it with QueueKey/QueueShift/QueueMouse.
  virtual void Present(const ScreenGrid& grid) = 0;
  virtual void PumpInput(int waitMs) = 0;
  // Asks the device for `rows` rows; false when it cannot show them.
  virtual bool DeviceSetRows(int rows) { return rows == grid_.Rows(); }
  // Modifiers that only polling can tell (the Linux console); or-ed into the
  // shift state by KbdGetStatus.
  virtual uint16_t PolledShiftState() { return 0; }
  // True while the device is inside a bracketed paste whose end has not
  // arrived yet.
  virtual bool DevicePasteOpen() const { return false; }
  virtual void Bell() {}

  // `raw` is what the device sent for the event, shown by the diagnostics.
  void QueueKey(const KbdKeyInfo& key, std::string_view raw = {});
  void QueueShift(uint16_t shift, std::string_view raw = {});
  void QueueMouse(const MouEventInfo& event, std::string_view raw = {});
  // A typed character the program cannot hold: rings the bell.
  void RefuseInput(std::string_view raw);
  bool InputQueued() const { return !events_.empty() || !mouse_.empty(); }
  // How many more key and shift events the queue takes before it is full.
  size_t InputRoom() const {
    return events_.size() >= kMaxQueuedInput ? 0 : kMaxQueuedInput - events_.size();
  }
  // The device changed size: resize the grid and report it through TakeResize.
  void DeviceResized(int rows, int cols);
  void SetDeviceTooSmall(bool tooSmall) { tooSmall_ = tooSmall; }
  void SetSource(KeySource source, bool liveShift) {
    source_ = source;
    liveShift_ = liveShift;
  }
  ScreenGrid& MutableGrid() { return grid_; }

 private:
  // kErrorVioRow or kErrorVioCol when (row, col) lies off the grid, else kNoError.
  int CheckCell(int row, int col) const;
  // After a write of columns [from, end) of `row`: a two-cell grapheme that
  // the write cut in half goes blank.
  void MendEdges(int row, int from, int end);
  // False for a cell naming a grapheme this grid never held.
  bool KnownGrapheme(const Cell& cell) const;
  void ApplyShiftEventsBeforeKey();
  void Trace(InputTrace trace, std::string_view raw);
  bool TakeKey(KbdKeyInfo& key, bool remove);

  Clock& clock_;
  ScreenGrid grid_;
  std::deque<InputEvent> events_;
  std::deque<MouEventInfo> mouse_;
  uint16_t shiftState_ = 0;
  uint16_t toggles_ = 0;  // NumLock, CapsLock, Insert as set by KbdSetStatus
  KbdInfo status_;
  KeySource source_ = KeySource::kHeadless;
  bool liveShift_ = false;
  bool resized_ = false;
  bool tooSmall_ = false;
  bool mouseOpen_ = false;
  bool narrowFont_ = false;
  int originCol_ = 0;
  std::function<void(const InputTrace&)> tap_;
};

// The text a key just read brings into a line or field: `text` holds its
// character; a pasted key brings the whole rest of its paste with it, so a
// paste goes in whole or not at all. False when the paste held more than
// `limit` characters (its rest is taken all the same).
bool TakeKeyText(Console& con, bool pasted, size_t limit, std::string& text);

}  // namespace pdk
