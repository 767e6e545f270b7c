// The terminal console: the console services on a real terminal (raw mode,
// the alternate screen, diff rendering, the key decoder, the mouse) and on
// the Linux virtual console. Built by the program's start-up; tests run it
// on a pseudo-terminal.
#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/terminal_renderer.h"

namespace pdk {

// Modifiers that only polling can tell, as console shift bits (kShiftCtrl,
// kShiftAlt, kShiftLeft, kShiftNumLock).
class ShiftSource {
 public:
  virtual ~ShiftSource() = default;
  // The modifiers held and the NumLock state now.
  virtual uint16_t PollShiftState() = 0;
};

// The shift bits for the Linux console's own shift word (TIOCLINUX subcode 6:
// bit 0 Shift, 2 Ctrl, 3 Alt) and keyboard flags (KDGKBLED: 0x02 NumLock).
uint16_t ShiftStateFromLinux(int shiftWord, int keyboardFlags);

// The Linux console's shift state, read from the console on `fd`.
class LinuxShiftSource final : public ShiftSource {
 public:
  explicit LinuxShiftSource(int fd) : fd_(fd) {}
  // Both ioctls failing (not a virtual console) reads as nothing held.
  uint16_t PollShiftState() override;

 private:
  int fd_;
};

// How to take the terminal. Defaults suit the program; tests override.
struct TerminalSetup {
  int fd = -1;            // the terminal; -1 opens /dev/tty
  std::string term;       // $TERM
  std::string colorTerm;  // $COLORTERM
  bool forceLinuxConsole = false;
  std::unique_ptr<ShiftSource> shiftSource;  // replaces the console's own
  int probeMs = 200;                         // how long to wait for the keyboard probe's answer
  bool handleSignals = true;
};

// The setup for the program itself, from the environment.
TerminalSetup TerminalSetupFromEnvironment();

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(Clock& clock);
  ~TerminalConsole() override;

  // Takes the terminal: raw mode, the keyboard probe, the alternate screen,
  // mouse and key modes. False with `error` set (a reason, without the
  // program name) when there is no terminal.
  bool Start(TerminalSetup setup, std::string& error);
  // Gives the terminal back as it was found. Also done by the destructor.
  void Stop();

  // The child's launcher ignores SIGINT and SIGQUIT around both calls, so
  // that no interrupt key finds the terminal cooked with the program's
  // handlers in place; the child gets the default actions.
  void LeaveScreen() override;
  void EnterScreen() override;
  int ChildTerminal() const override { return started_ ? fd_ : -1; }
  void ShowUserScreen(bool shown) override;
  void WriteUserScreen(std::string_view text) override;
  // An xterm title (OSC 2) kept on the terminal's title stack; never on
  // the Linux console, which shows no title and would print the text.
  void SetTitle(std::string_view title) override;
  void RestoreTitle() override;

  // True on the Linux virtual console (its own ioctl answers, whatever TERM
  // says): no alternate screen, no modes.
  bool IsLinuxConsole() const { return linuxConsole_; }
  // True when the probe found the kitty keyboard protocol.
  bool KittyKeyboard() const { return kitty_; }
  // The escape sequences written on entering and on giving the terminal back.
  const std::string& EnterSequence() const { return enterSeq_; }
  const std::string& RestoreSequence() const { return restoreSeq_; }

 protected:
  void Present(const ScreenGrid& grid) override;
  void PumpInput(int waitMs) override;
  bool DeviceSetRows(int rows) override;
  uint16_t PolledShiftState() override;
  bool DevicePasteOpen() const override { return decoder_.Pasting(); }
  void Bell() override;

 private:
  void Probe(int probeMs);
  void ReadTerminalSize(int& rows, int& cols) const;
  void TakeSize();
  void HandleSignalFlags();
  void ForgetHeldModifiers();
  // Takes up a resize or a continue and repaints; true when the grid's
  // size changed.
  bool TakeSignals();
  void Dispatch(std::vector<DecodedEvent>& events);
  void WriteAll(const std::string& bytes) const;
  void SaveUserScreen();
  void RestoreUserScreen();
  void BuildSequences();

  int fd_ = -1;
  bool ownFd_ = false;
  bool started_ = false;
  bool handleSignals_ = false;
  bool linuxConsole_ = false;
  bool virtualConsole_ = false;  // KDGKBTYPE answered: a real virtual console
  bool kitty_ = false;
  bool titles_ = false;      // the terminal takes titles
  bool titleSaved_ = false;  // its own title is on its title stack
  bool left_ = false;
  bool userShown_ = false;
  bool hungUp_ = false;
  int termRows_ = 25;
  int termCols_ = 80;
  int vcsaFd_ = -1;
  std::vector<char> userScreen_;  // the Linux console's screen as /dev/vcsa gives it
  std::unique_ptr<ShiftSource> shiftSource_;
  uint16_t polledShift_ = 0;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  std::string enterSeq_;
  std::string restoreSeq_;
  std::string out_;
};

}  // namespace pdk
