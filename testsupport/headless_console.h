// The headless console: the same grid and services as the terminal, fed by
// a script of key records, shift states and mouse events, on a virtual
// clock. Tests run modal routines on it and read back the cells they drew.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/console.h"
#include "testsupport/fake_clock.h"

namespace pdk {

class HeadlessConsole final : public Console {
 public:
  explicit HeadlessConsole(FakeClock& clock, int rows = 25, int cols = 80);
  // Fails the test when the idle hook set last was never called.
  ~HeadlessConsole() override;

  // Script. Keys are PC key records: character and scan code.
  void PushKey(uint8_t ch, uint8_t scan, uint16_t shift = 0, uint8_t status = 0);
  // The record the PC keyboard gives for `key` with the modifiers `shift`
  // (nothing is pushed for a combination it gives no key for).
  void PushPcKey(PcKey key, uint16_t shift = 0);
  // Types CP437 text as plain character keys (scan codes of the US layout).
  void PushText(std::string_view text);
  // CP437 text as one bracketed paste (character records marked pasted).
  void PushPaste(std::string_view text);
  void PushShift(uint16_t shift);
  // A mouse event at a 1-based cell.
  void PushMouse(uint16_t fs, int row1, int col1);
  // A left click (press and release) at a 1-based cell.
  void PushClick(int row1, int col1);

  // Called whenever a routine polls with nothing queued; it may check the
  // screen and push the next input. After `kIdleLimit` such polls in a row
  // that wait (a look that does not wait never counts) with nothing pushed
  // the console fails the test by throwing HeadlessStarved, so a routine
  // that waits for input no test gives ends the test instead of hanging it.
  // A hook that is replaced, cleared or left at the end without having been
  // called once fails the test too: the checks in it never ran.
  void SetIdleHook(std::function<void(HeadlessConsole&)> hook);
  static constexpr int kIdleLimit = 2000;

  // Screen checks, 1-based as the screen layout is described. Text gives
  // CP437 cells as their codes and grapheme cells as their UTF-8, a
  // two-cell grapheme once (its right half gives nothing). Char gives a
  // cell's code, for a grapheme cell its stand-in.
  std::string Text(int row1, int col1, int len) const;
  uint8_t Attr(int row1, int col1) const;
  uint8_t Char(int row1, int col1) const;
  // The whole screen as text lines (CP437 bytes, graphemes as in Text), for
  // golden dumps.
  std::string Dump() const;
  // Characters and attributes, one line of hex attributes after each text line.
  std::string DumpWithAttributes() const;

  int presents = 0;  // how often the device was brought up to date
  // With recordPresents, the screen (DumpWithAttributes) at every present.
  bool recordPresents = false;
  std::vector<std::string> presented;
  int beeps = 0;         // bells rung
  int leaveScreens = 0;  // child handovers
  bool userScreenShown = false;
  std::string userScreenText;  // what was written on the user screen
  int maxRows = 60;            // heights above this are refused by VioSetMode

  // For the idle hook: how long the routine polling now would wait for
  // input (0 for a look without waiting).
  int pollWaitMs = 0;

  void LeaveScreen() override { ++leaveScreens; }
  void ShowUserScreen(bool shown) override { userScreenShown = shown; }
  void WriteUserScreen(std::string_view text) override {
    if (userScreenShown) userScreenText += text;
  }
  // Reports modifier presses and releases of their own, as kitty does, so
  // the key bars follow pushed shift states.
  void SetLiveShift(bool live) { SetSource(KeySource::kHeadless, live); }
  // Resizes as a terminal would, reported through TakeResize.
  void Resize(int rows, int cols) { DeviceResized(rows, cols); }
  // The terminal is too small to show the screen (input is held back).
  void SetTooSmall(bool tooSmall) { SetDeviceTooSmall(tooSmall); }

 protected:
  void Present(const ScreenGrid& grid) override;
  void PumpInput(int waitMs) override;
  bool DeviceSetRows(int rows) override;
  void Bell() override { ++beeps; }

 private:
  FakeClock& fake_;
  void FailIfHookUnused() const;

  std::function<void(HeadlessConsole&)> idleHook_;
  bool hookCalled_ = false;
  int idlePolls_ = 0;
};

// Fails the running test with `why` without throwing. The test binary links
// the version that reports through GoogleTest; elsewhere (the benchmarks) a
// weak default prints `why` and aborts.
void FailHeadlessTest(const std::string& why);

// Thrown (in tests only) when a routine starves for input.
struct HeadlessStarved : std::runtime_error {
  explicit HeadlessStarved(const std::string& screen)
      : std::runtime_error("routine waited for input that the test never gave; screen:\n" +
                           screen) {}
};

}  // namespace pdk
