#include "core/command_line.h"

#include <algorithm>

#include "core/panel_render.h"
#include "lib/ascii_case.h"
#include "lib/line_view.h"
#include "lib/program_path.h"
#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/shell_words.h"

namespace pdk {

namespace {

// Each host byte comes from at most three characters of program text (an
// escape), so a longer text never fits.
constexpr size_t kCommandLineMaxChars = 3 * kCommandLineHostBytes;

// The name-form escape of a backslash that belongs to a name.
constexpr std::string_view kEscapedBackslash =
    "\x7F"
    "5C";

// A key record that stands for a character of the line: every CP437 code
// from the blank up, the escape mark 0x7F too (Ctrl+Backspace is 0x7F with
// Backspace's scan code), and 0xE0 only as a character (the grey keys bring
// a scan code with it).
bool IsLineCharacter(uint8_t ch, int scan) {
  if (ch == kEscapeMark) return scan != kScanBackspace;
  if (ch == kCharExtended) return scan == 0;
  return ch >= 32;
}

// The characters a backslash escapes outside quotes, as the shell reads
// them: the blank and the shell's special characters. Before any other
// character a backslash is a path separator.
bool IsShellEscaped(char c) {
  return std::string_view(" \t'\"\\$`&;|<>()*?[]{}#~!=%^").find(c) != std::string_view::npos;
}

// A character of a name as program text: the ones a name escapes (a
// backslash, which would separate, and the wildcards) as the escape.
void AppendNameCharacter(std::string& out, char c) {
  if (c == '\\' || c == '*' || c == '?') {
    AppendEscapedBytes(out, std::string_view(&c, 1));
  } else {
    out += c;
  }
}

// Removes shell quotes from a directory target, understanding every form
// the quoting of inserted names writes: 'x' stands for x whatever x holds,
// "x" for x, and outside quotes a backslash before a blank or a shell
// special character for that character (\' for the quote, "My\ Docs"); the
// quotes may cover any part of the target. Elsewhere a backslash is what it
// is in a path, a separator; inside single quotes it is part of a name, as
// the quoting of a name holding one means it.
std::string Unquote(std::string_view text) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else if (quote == '\'' && c == '\\') {
        out += kEscapedBackslash;
      } else {
        out += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\\' && i + 1 < text.size() && IsShellEscaped(text[i + 1])) {
      AppendNameCharacter(out, text[++i]);
    } else {
      out += c;
    }
  }
  return out;
}

// The highest cursor position (0-based): behind the text, or on the
// window's last cell while the text is narrower (the cursor may stand on
// blanks there).
size_t MaxCommandAt(const AppState& st, const LineView& view) {
  const size_t len = st.CommandLine.size();
  const int spare = CommandWidth(st) - 1 - view.ColumnOf(len);
  return len + static_cast<size_t>(std::max(spare, 0));
}

// Inserts `text` at the cursor (blanks filling up to a cursor behind the
// line's end) and moves the cursor behind it; false, with nothing changed,
// when the result would not fit.
bool InsertAtCursor(AppState& st, std::string_view text) {
  std::string line = st.CommandLine;
  const size_t at = static_cast<size_t>(std::max(st.CommandPos, 1) - 1);
  if (line.size() < at) line.append(at - line.size(), ' ');
  line.insert(at, text);
  line = TrimEnd(line);
  if (!FitsCommandLine(line)) return false;
  st.CommandLine = std::move(line);
  // Typed text may complete an escape or a character with what stands
  // behind it: the cursor goes behind the whole character.
  const size_t after = at + text.size();
  const LineView view(st.CommandLine, kCommandLineDisplay);
  const size_t start = view.StartOf(after);
  st.CommandPos = static_cast<int>(start < after ? view.EndOf(after) : after) + 1;
  return true;
}

}  // namespace

int CommandWidth(const AppState& st) {
  return st.ScreenCols - PromptLength(st);
}

bool FitsCommandLine(std::string_view text) {
  return FitsHostBytes(text, kCommandLineHostBytes);
}

void UpdateCommandColumn(AppState& st) {
  const int w = std::max(1, CommandWidth(st));
  const LineView view(st.CommandLine, kCommandLineDisplay);
  const size_t maxAt = MaxCommandAt(st, view);
  const size_t at =
      view.StartOf(std::min(static_cast<size_t>(std::max(st.CommandPos, 1) - 1), maxAt));
  st.CommandPos = static_cast<int>(at) + 1;
  const size_t scroll = view.Scroll(static_cast<size_t>(std::max(st.CommandScroll, 0)), at, w);
  st.CommandScroll = static_cast<int>(scroll);
  st.CommandColumn =
      std::min(PromptLength(st) + 1 + view.ColumnOf(at) - view.ColumnOf(scroll), st.ScreenCols);
}

void RedrawCommandLine(Shell& sh) {
  UpdateCommandColumn(sh.st);
  DrawPrompt(sh);
}

void ClearCommandLine(Shell& sh) {
  sh.st.CommandLine.clear();
  sh.st.CommandPos = 1;
  sh.st.CommandScroll = 0;
  RedrawCommandLine(sh);
}

bool IsCommandLineEditKey(uint8_t keyChar, int keyScan) {
  if (IsLineCharacter(keyChar, keyScan) || keyChar == kCharBackspace) return true;
  if (keyChar != 0 && keyChar != kCharExtended) return false;
  return keyScan == kScanDel || keyScan == kScanLeft || keyScan == kScanRight ||
         keyScan == kScanCtrlEnd || keyScan == kScanCtrlHome;
}

void EditCommandLine(Shell& sh) {
  AppState& st = sh.st;
  if (CommandWidth(st) < 1) return;
  UpdateCommandColumn(st);
  std::string& line = st.CommandLine;
  int& pos = st.CommandPos;
  const uint8_t ch = st.KeyChar;
  const size_t at = static_cast<size_t>(pos - 1);
  const LineView view(line, kCommandLineDisplay);

  if (IsLineCharacter(ch, st.KeyScan)) {
    std::string text(1, static_cast<char>(ch));
    // A paste is one piece of text: it goes in whole or not at all.
    const bool whole =
        TakeKeyText(sh.con, (st.KeyStatus & kKbdPasted) != 0, kCommandLineMaxChars, text);
    if (!whole || !InsertAtCursor(st, text)) sh.con.DosBeep(800, 250);
  } else if (ch == kCharBackspace) {
    // A character the screen shows as one (a grapheme, an escape) is one
    // step of the cursor and one deletion.
    if (pos > 1) {
      const size_t from = view.Previous(at);
      if (from < line.size()) line.erase(from, std::min(at, line.size()) - from);
      pos = static_cast<int>(from) + 1;
    }
  } else if (ch == 0 && st.KeyScan == kScanDel) {
    if (at < line.size()) line.erase(at, view.Next(at) - at);
  } else if (ch == 0 && st.KeyScan == kScanLeft) {
    if (pos > 1) pos = static_cast<int>(view.Previous(at)) + 1;
  } else if (ch == 0 && st.KeyScan == kScanRight) {
    const size_t next = view.Next(at);
    if (next <= MaxCommandAt(st, view)) pos = static_cast<int>(next) + 1;
  } else if (ch == 0 && st.KeyScan == kScanCtrlHome) {
    pos = 1;
  } else if (ch == 0 && st.KeyScan == kScanCtrlEnd) {
    pos = static_cast<int>(line.size()) + 1;
  } else {
    return;
  }
  line = TrimEnd(line);
  RedrawCommandLine(sh);
}

void AddToHistory(AppState& st, std::string_view text) {
  if (st.FromHistory) return;
  std::move_backward(st.History.begin(), st.History.end() - 1, st.History.end());
  st.History[0] = std::string(text);
  st.HistoryCount = std::min(st.HistoryCount + 1, kHistorySize);
}

void RecallHistory(Shell& sh, bool prefixSearch) {
  AppState& st = sh.st;
  const int n = st.HistoryCount;
  if (n <= 0) return;
  if (++st.HistoryCursor > n) st.HistoryCursor = 1;
  if (!prefixSearch) {
    st.CommandLine = st.History[static_cast<size_t>(st.HistoryCursor - 1)];
    st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
  } else {
    std::string line = st.CommandLine;
    const size_t len = static_cast<size_t>(std::max(st.CommandPos - 1, 0));
    if (line.size() < len) line.append(len - line.size(), ' ');
    const std::string_view prefix = std::string_view(line).substr(0, len);
    int found = 0;
    // From the cursor's entry to the last, then from the first round to it.
    for (int k = 0; k < n && found == 0; ++k) {
      const int i = (st.HistoryCursor - 1 + k) % n + 1;
      const std::string& entry = st.History[static_cast<size_t>(i - 1)];
      if (entry.size() >= prefix.size() && entry.compare(0, prefix.size(), prefix) == 0) found = i;
    }
    if (found > 0) {
      st.CommandLine = st.History[static_cast<size_t>(found - 1)];
      st.HistoryCursor = found;
    } else {
      --st.HistoryCursor;
    }
  }
  RedrawCommandLine(sh);
}

void AppendToCommandLine(Shell& sh, std::string_view quotedName) {
  AppState& st = sh.st;
  std::string text(quotedName);
  text += ' ';
  const std::string line = TrimBoth(st.CommandLine);
  if (!line.empty()) text = line + " " + text;
  if (!FitsCommandLine(text)) {
    // A cut name would name another file.
    sh.con.DosBeep(800, 250);
    return;
  }
  st.CommandLine = text;
  st.CommandPos = static_cast<int>(text.size()) + 1;
  RedrawCommandLine(sh);
}

void RestoreKeyboardMode(Shell& sh) {
  KbdInfo info = sh.st.KbdState;
  info.fsMask = 5;  // echo on, binary input
  sh.con.KbdSetStatus(info);
}

CommandRequest ParseCommandLine(std::string_view text) {
  CommandRequest req;
  if (text.size() == 2 && text[1] == ':') {
    req.kind = CommandRequest::Kind::kChangeDrive;
    req.drive = DriveNumber(text[0]);
    return req;
  }
  if (text.size() < 2 || Upper(text[0]) != 'C' || Upper(text[1]) != 'D') return req;
  std::string_view target;
  if (text.size() == 2) {
    target = {};
  } else if (text[2] == ' ') {
    target = text.substr(3);
  } else if (IsSeparator(text[2]) || text.substr(2, 2) == "..") {
    target = text.substr(2);
  } else {
    return req;  // CDPLAYER and its kin are programs
  }
  const ShellReading shell = ReadShellText(target);
  const std::string t = TrimBoth(target);
  if (shell.substitution && !shell.control) {
    req.kind = CommandRequest::Kind::kNoChange;
    req.target = t;
    return req;
  }
  if (shell.operators) return req;  // "cd x && make" is the shell's
  req.kind = CommandRequest::Kind::kChangeDirectory;
  const bool tilde = !t.empty() && t[0] == '~';
  const bool homeForm = tilde && (t.size() == 1 || IsSeparator(t[1]));
  if (shell.expands || (tilde && !homeForm)) {
    // Variables and "~user" are the shell's to expand.
    req.expand = true;
    req.target = t;
  } else if (t == "-") {
    req.previous = true;
  } else if (t.empty()) {
    // A bare cd goes home, as in the shell; so does an unquoted "~" only.
    req.fromHome = true;
  } else if (homeForm) {
    req.fromHome = true;
    req.target = Unquote(std::string_view(t).substr(1));
  } else {
    req.target = Unquote(t);
  }
  return req;
}

}  // namespace pdk
