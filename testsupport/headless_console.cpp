/*
 * A console for tests with no device behind it: the Push methods queue input stamped with the fake
 * clock's time, and the text methods read the grid back. When a routine polls with nothing queued,
 * the idle hook may push input; otherwise the wait passes on the fake clock. Too many such waits
 * in a row throw HeadlessStarved with the screen, so a test cannot wait forever. Rows and columns
 * passed in count from 1, those of the grid from 0.
 */
#include "testsupport/headless_console.h"

#include <cstdio>
#include <cstdlib>

#include "platform/bios_keys.h"

namespace pdk {

namespace {

// Scan codes of the US layout, so typed text yields the records a real
// keyboard gives.
uint8_t ScanForChar(uint8_t ch) {
  static constexpr struct {
    uint8_t ch;
    PcKey key;
  } kControls[] = {
      {'\r', PcKey::kEnter}, {27, PcKey::kEsc}, {8, PcKey::kBackspace}, {9, PcKey::kTab}};
  PcKey key = PcKey::kNone;
  bool shifted = false;
  for (const auto& c : kControls) {
    if (c.ch == ch) key = c.key;
  }
  // Bytes from 0x80 up are not looked up and keep kNone. The lookup also sets shifted, so that the
  // record is the one for the key with Shift held.
  if (key == PcKey::kNone && ch < 0x80) key = PcKeyForChar(static_cast<char>(ch), &shifted);
  auto rec = BiosKeyRecord(key, shifted ? kShiftLeft : 0);
  return rec ? rec->chScan : 0;
}

}  // namespace

// Weak, so that a test program can link its own definition and report the failure its own way
// instead of aborting.
[[gnu::weak]] void FailHeadlessTest(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::abort();
}

HeadlessConsole::HeadlessConsole(FakeClock& clock, int rows, int cols)
    : Console(clock, rows, cols), fake_(clock) {}

HeadlessConsole::~HeadlessConsole() {
  FailIfHookUnused();
}

void HeadlessConsole::SetIdleHook(std::function<void(HeadlessConsole&)> hook) {
  // The old hook is checked before it is replaced, since hookCalled_ then starts anew for the new
  // one; the destructor checks the last.
  FailIfHookUnused();
  idleHook_ = std::move(hook);
  hookCalled_ = false;
}

void HeadlessConsole::FailIfHookUnused() const {
  if (!idleHook_ || hookCalled_) return;
  FailHeadlessTest(
      "an idle hook was set and never called: no routine polled for input, so its checks did "
      "not run; screen:\n" +
      Dump());
}

void HeadlessConsole::PushKey(uint8_t ch, uint8_t scan, uint16_t shift, uint8_t status) {
  KbdKeyInfo key;
  key.chChar = ch;
  key.chScan = scan;
  key.fsState = shift;
  key.fbStatus = status;
  key.time = static_cast<uint32_t>(fake_.MonotonicMs());
  QueueKey(key);
  idlePolls_ = 0;
}

void HeadlessConsole::PushPcKey(PcKey key, uint16_t shift) {
  auto rec = BiosKeyRecord(key, shift);
  if (rec) PushKey(rec->chChar, rec->chScan, shift);
}

void HeadlessConsole::PushText(std::string_view text) {
  for (char c : text) PushKey(static_cast<uint8_t>(c), ScanForChar(static_cast<uint8_t>(c)));
}

void HeadlessConsole::PushPaste(std::string_view text) {
  // Pasted characters carry scan code 0 and the pasted mark, which tells them from the typed ones
  // of PushText.
  for (char c : text) PushKey(static_cast<uint8_t>(c), 0, 0, kKbdPasted);
}

void HeadlessConsole::PushShift(uint16_t shift) {
  QueueShift(shift);
  idlePolls_ = 0;
}

void HeadlessConsole::PushMouse(uint16_t fs, int row1, int col1) {
  MouEventInfo ev;
  ev.fs = fs;
  // The low bit is forced on so that the time is never 0: at clock 0 the event gets 1, at 1000 it
  // gets 1001.
  ev.time = static_cast<uint32_t>(fake_.MonotonicMs()) | 1u;
  ev.row = static_cast<uint16_t>(row1 - 1);
  ev.col = static_cast<uint16_t>(col1 - 1);
  QueueMouse(ev);
  idlePolls_ = 0;
}

void HeadlessConsole::PushClick(int row1, int col1) {
  PushMouse(kMouButton1, row1, col1);
  // The release is a second event in the same cell with no button set.
  PushMouse(0, row1, col1);
}

std::string HeadlessConsole::Text(int row1, int col1, int len) const {
  std::string out;
  // Stops at the grid's edge, so a length reaching past it gives a shorter text.
  for (int c = col1 - 1; c < col1 - 1 + len && Grid().Contains(row1 - 1, c); ++c) {
    const Cell& cell = Grid().At(row1 - 1, c);
    if (!cell.IsGrapheme()) {
      // A grapheme is added once, at its left cell, and its right half is skipped; the text's byte
      // count can therefore differ from `len`.
      out.push_back(static_cast<char>(cell.ch));
    } else if (!cell.IsRightHalf()) {
      out += Grid().Grapheme(cell).utf8;
    }
  }
  return out;
}

uint8_t HeadlessConsole::Attr(int row1, int col1) const {
  return Grid().At(row1 - 1, col1 - 1).attr;
}

uint8_t HeadlessConsole::Char(int row1, int col1) const {
  return Grid().At(row1 - 1, col1 - 1).ch;
}

std::string HeadlessConsole::Dump() const {
  std::string out;
  for (int r = 1; r <= Rows(); ++r) {
    out += Text(r, 1, Cols());
    out += '\n';
  }
  return out;
}

std::string HeadlessConsole::DumpWithAttributes() const {
  std::string out;
  char hex[4];
  for (int r = 1; r <= Rows(); ++r) {
    out += Text(r, 1, Cols());
    out += '\n';
    for (int c = 1; c <= Cols(); ++c) {
      std::snprintf(hex, sizeof hex, "%02X", Attr(r, c));
      out += hex;
    }
    out += '\n';
  }
  return out;
}

void HeadlessConsole::Present(const ScreenGrid& /*grid*/) {
  if (recordPresents) presented.push_back(DumpWithAttributes());
  ++presents;
}

void HeadlessConsole::PumpInput(int waitMs) {
  // With input waiting, no time passes and the hook is not called.
  if (InputQueued()) return;
  pollWaitMs = waitMs;
  if (idleHook_) {
    // Set before the call, so that a hook that throws still counts as called.
    hookCalled_ = true;
    idleHook_(*this);
  }
  if (InputQueued()) {
    idlePolls_ = 0;
    return;
  }
  // Nothing came: the wait passes on the virtual clock.
  fake_.Advance(waitMs);
  // Only a wait can starve: a look that does not wait (the cancel poll
  // between files) is the routine going on with its work.
  if (waitMs > 0 && ++idlePolls_ > kIdleLimit) {
    // The count starts over, so a test that catches the exception can go on polling.
    idlePolls_ = 0;
    throw HeadlessStarved(Dump());
  }
}

bool HeadlessConsole::DeviceSetRows(int rows) {
  // Refused before anything changes; an accepted change keeps the columns.
  if (rows > maxRows) return false;
  DeviceResized(rows, Cols());
  TakeResize();
  return true;
}

}  // namespace pdk
