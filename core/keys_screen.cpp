/*
 * Runs a loop that turns console input into text lines, one for each event, under a fixed heading.
 * The console hands each event to an input tap, which queues it as a trace. The loop takes the
 * matching record from the keyboard or mouse queue, formats the trace and adds the line to the
 * log. Log lines are kept in memory so that a resize can repaint them. The formatting functions
 * touch no console or screen state, so they can be called without a running screen.
 */
#include "core/keys_screen.h"

#include <cstdio>
#include <deque>
#include <vector>

#include "lib/colour_names.h"
#include "lib/display_text.h"
#include "lib/screen_helpers.h"
#include "platform/host_path.h"
#include "platform/key_names.h"

namespace pdk {

namespace {

// First log row, counted from 0. Rows 0 to 4 hold the title, the keyboard source, the shift state,
// the event count and the column heading.
constexpr int kLogTop = 5;
constexpr int kLineCells = 80;

// Pads or cuts to exactly `width` bytes, not cells, so it suits text with one byte to a cell. The
// bytes column can hold UTF-8 and is left to DrawLine.
std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  if (s.size() > width) s.resize(width);
  return s;
}

// "Alt Ctrl Shift NumLock" with a dash run for each one not held.
std::string ShiftWords(uint16_t state) {
  struct Word {
    uint16_t bits;
    const char* name;
  } const kWords[] = {{kShiftAlt, "Alt"},
                      {kShiftCtrl, "Ctrl"},
                      {kShiftLeft | kShiftRight, "Shift"},
                      {kShiftNumLock, "NumLock"}};
  std::string out;
  for (const Word& w : kWords) {
    if (!out.empty()) out += ' ';
    const std::string name = w.name;
    // Dashes as long as the name keep each word in its place. The whole is always 22 characters,
    // such as "Alt ---- ----- -------", so a column of 23 leaves one blank after it.
    out += (state & w.bits) ? name : std::string(name.size(), '-');
  }
  return out;
}

class KeysScreen {
 public:
  explicit KeysScreen(Console& con) : con_(con) {}

  int Run() {
    con_.SetInputTap([this](const InputTrace& t) { traces_.push_back(t); });
    uint16_t mouse = 0;
    con_.MouOpen(mouse);
    VioCursorInfo hidden;
    hidden.attr = kCursorHidden;
    con_.VioSetCurType(hidden);
    DrawAll();
    while (escapes_ < 2) {
      if (con_.TakeResize()) DrawAll();
      DrawStatus();
      // Idle, the screen waits for input without waking on a timer.
      if (traces_.empty()) con_.WaitInput(60 * 1000);
      while (!traces_.empty()) {
        InputTrace t = std::move(traces_.front());
        traces_.pop_front();
        switch (t.kind) {
          case InputTrace::Kind::kKey: {
            KbdKeyInfo key;
            // The trace carries the bytes and the queue carries the key record, so the two are
            // joined here. With nothing queued, the trace's own key is logged.
            if (con_.KbdCharIn(key, kIoNoWait) == kNoError) t.key = key;
            LogKey(t);
            break;
          }
          case InputTrace::Kind::kMouse: {
            MouEventInfo ev;
            // Only takes the event off the mouse queue; the line is made from the trace.
            con_.MouReadEventQue(ev, kIoNoWait);
            AddLine(FormatTraceLine(t, 0));
            break;
          }
          case InputTrace::Kind::kShift:
          case InputTrace::Kind::kRefused:
            AddLine(FormatTraceLine(t, 0));
            break;
        }
      }
      // Keys queued before the screen began have no trace of their bytes;
      // this also applies modifier events left after the last key.
      InputTrace t;
      while (con_.KbdCharIn(t.key, kIoNoWait) == kNoError) {
        LogKey(t);
        // Keys queued behind the second Esc stay unread.
        if (escapes_ >= 2) break;
      }
    }
    // The tap holds `this`, and RunKeysScreen uses a temporary object, so the tap must be gone
    // before Run returns.
    con_.SetInputTap(nullptr);
    con_.MouClose(mouse);
    return 0;
  }

 private:
  // Logs a key already taken from the keyboard, with the shift state after
  // it, and counts the Esc presses in a row.
  void LogKey(const InputTrace& t) {
    KbdInfo status;
    con_.KbdGetStatus(status);
    const bool esc = t.key.chChar == kCharEsc && t.key.chScan == kScanEsc;
    // Esc, a, Esc, Esc counts 1, 0, 1, 2. Mouse, shift and refused events don't come through here,
    // so they leave the count alone.
    escapes_ = esc ? escapes_ + 1 : 0;
    AddLine(FormatTraceLine(t, status.fsState));
  }

  int LogRows() const { return con_.Rows() - kLogTop; }
  size_t Width() const { return static_cast<size_t>(con_.Cols()); }

  void DrawAll() {
    con_.VioScrollUp(0, 0, con_.Rows() - 1, con_.Cols() - 1, con_.Rows(), Cell{' ', kWhiteOnBlack});
    con_.VioWrtCharStrAtt(
        Pad(" Paneldeck key diagnostics", Width() - 20) + Pad("Esc twice ends", 20), 0, 0,
        kBrightWhiteOnBlue);
    con_.VioWrtCharStrAtt(Pad("Event   Record         Modifiers              Bytes", Width()), 4, 0,
                          kBlackOnWhite);
    con_.VioWrtCharStrAtt(Pad("Events: " + std::to_string(events_), Width()), 3, 0, kWhiteOnBlack);
    const int rows = LogRows();
    // Shows the newest lines that fit: with 50 lines and 20 log rows, drawing starts at index 30.
    const size_t first = lines_.size() > static_cast<size_t>(rows) ? lines_.size() - rows : 0;
    for (size_t i = first; i < lines_.size(); ++i) {
      DrawLine(lines_[i], kLogTop + static_cast<int>(i - first));
    }
    shownLines_ = static_cast<int>(lines_.size() - first);
    // Forces the next DrawStatus to write rows 1 and 2, which the clearing above has blanked.
    shownStatus_ = -1;
  }

  void DrawStatus() {
    KbdInfo status;
    con_.KbdGetStatus(status);
    // Packs source and shift state into one number, the state in the low 16 bits, so that a change
    // in either one redraws the status.
    const int line = static_cast<int>(con_.Source()) * 0x10000 + status.fsState;
    if (line == shownStatus_) return;
    shownStatus_ = line;
    std::string source = std::string("Keyboard source: ") + KeySourceName(con_.Source());
    source += con_.HasLiveShiftState() ? " (live modifiers)" : " (modifiers with keys only)";
    con_.VioWrtCharStrAtt(Pad(source, Width()), 1, 0, kWhiteOnBlack);
    con_.VioWrtCharStrAtt(Pad("Shift state:", 14), 2, 0, kWhiteOnBlack);
    con_.VioWrtCharStrAtt(Pad(ShiftWords(status.fsState), Width() - 14), 2, 14, kYellowOnBlack);
  }

  // A log line holds host text (the bytes typed): drawn as the screen
  // shows it, cut by cells and padded to the width.
  void DrawLine(const std::string& line, int row) {
    WriteHostTextFit(con_, row + 1, 1, line, con_.Cols(), kWhiteOnBlack);
  }

  void AddLine(const std::string& line) {
    ++events_;
    con_.VioWrtCharStrAtt(Pad("Events: " + std::to_string(events_), Width()), 3, 0, kWhiteOnBlack);
    lines_.push_back(line);
    // Bounds the memory used; `events_` goes on counting past 200.
    if (lines_.size() > 200) lines_.erase(lines_.begin());
    const int rows = LogRows();
    // Until the log area is full, lines go below each other. With 20 rows, the 21st line scrolls
    // the area up by one and is drawn on the bottom row.
    if (shownLines_ < rows) {
      DrawLine(line, kLogTop + shownLines_);
      ++shownLines_;
      return;
    }
    con_.VioScrollUp(kLogTop, 0, con_.Rows() - 1, con_.Cols() - 1, 1, Cell{' ', kWhiteOnBlack});
    DrawLine(line, con_.Rows() - 1);
  }

  Console& con_;
  std::deque<InputTrace> traces_;
  std::vector<std::string> lines_;
  int shownLines_ = 0;
  int events_ = 0;
  int shownStatus_ = -1;
  int escapes_ = 0;
};

}  // namespace

std::string EscapeRawBytes(std::string_view raw) {
  std::string out;
  char hex[8];
  for (unsigned char b : raw) {
    // Must come before the test for controls, which would write ESC as "^[".
    if (b == 0x1B) {
      out += "\\e";
    } else if (b == '\\') {
      // Doubled so that a typed backslash can't be mistaken for the start of an escape.
      out += "\\\\";
    } else if (b < 0x20) {
      out += '^';
      // Adding 0x40 gives the letter of the control key: 0x01 becomes ^A, 0x0D becomes ^M.
      out += static_cast<char>(b + 0x40);
    } else if (b == 0x7F) {
      out += "^?";
    } else if (b >= 0x80) {
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::string RawBytesAsText(std::string_view raw) {
  const std::string text = HostTextToProgram(raw);
  std::string out;
  for (const DisplayUnit& u : DisplayUnits(text, DisplayMode::kUnicode)) {
    const std::string_view source = std::string_view(text).substr(u.begin, u.end - u.begin);
    // A backslash can be displayed but still needs doubling. Units that can't be shown go back to
    // their host bytes first, so U+202E reads \xE2\x80\xAE while a Cyrillic letter is copied as it
    // is.
    if (u.kind == DisplayUnitKind::kEscape || source == "\\") {
      out += EscapeRawBytes(ProgramTextToHost(source));
    } else {
      out += source;
    }
  }
  return out;
}

std::string FormatTraceLine(const InputTrace& t, uint16_t status) {
  char text[64];
  std::string line;
  switch (t.kind) {
    case InputTrace::Kind::kKey: {
      const uint8_t ch = t.key.chChar;
      // The glyph of the character, so pasted and typed text can be read.
      const char glyph = (ch >= kCharSpace && ch != kCharExtended) ? static_cast<char>(ch) : ' ';
      std::snprintf(text, sizeof text, "%-7s %02X:%02X '%c'",
                    (t.key.fbStatus & kKbdPasted) ? "paste" : "key", t.key.chScan, ch, glyph);
      line = Pad(text, 23);
      // A modifier counts as held if either source has it. When Alt+A and the release of Alt
      // arrive together, the status may already be clear while the key record still says Alt.
      line += Pad(ShiftWords(status | t.key.fsState), 23);
      break;
    }
    case InputTrace::Kind::kShift:
      line = Pad("shift", 23) + Pad(ShiftWords(t.shift), 23);
      break;
    case InputTrace::Kind::kMouse:
      std::snprintf(text, sizeof text, "mouse   row %d col %d fs %04X", t.mouse.row, t.mouse.col,
                    t.mouse.fs);
      // Mouse and refused lines have no modifiers, so they fill both columns (23 + 23) and the
      // bytes still start at cell 46.
      line = Pad(text, 46);
      break;
    case InputTrace::Kind::kRefused:
      line = Pad("refused not in code page 437", 46);
      break;
  }
  line += RawBytesAsText(t.raw);
  if (DisplayCells(line, DisplayMode::kUnicode) > kLineCells) {
    // Measured in cells but cut at a byte length, so no character is split. A line of 80 cells
    // stays whole; one of 81 is cut to at most 77 plus the dots.
    line.resize(FitDisplay(line, kLineCells - 3, DisplayMode::kUnicode).sourceLength);
    line += "...";
  }
  return line;
}

int RunKeysScreen(Console& con) {
  return KeysScreen(con).Run();
}

}  // namespace pdk
