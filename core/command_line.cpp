#include "core/command_line.h"

#include <algorithm>

#include "core/panel_render.h"
#include "lib/trim.h"

namespace pdk {

namespace {

constexpr int kLayoutCols = 80;

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Removes shell quotes from a directory target: 'x' and "x" stand for x,
// whatever x holds, and the quotes may cover any part of the target. A
// backslash stays what it is in a path, a separator.
std::string Unquote(std::string_view text) {
  std::string out;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        out += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else {
      out += c;
    }
  }
  return out;
}

// The line padded with blanks to the editable width; editing works on this
// form and the result is trimmed again.
std::string Padded(const AppState& st) {
  std::string text = st.CommandLine;
  const size_t w = static_cast<size_t>(CommandWidth(st));
  if (text.size() < w) text.append(w - text.size(), ' ');
  return text;
}

}  // namespace

int CommandWidth(const AppState& st) {
  return kLayoutCols - PromptLength(st);
}

void UpdateCommandColumn(AppState& st) {
  st.CommandPos = std::clamp(st.CommandPos, 1, std::max(1, CommandWidth(st)));
  st.CommandColumn = std::min(PromptLength(st) + st.CommandPos, kLayoutCols);
}

void RedrawCommandLine(Shell& sh) {
  DrawPrompt(sh);
  UpdateCommandColumn(sh.st);
}

void ClearCommandLine(Shell& sh) {
  sh.st.CommandLine.clear();
  sh.st.CommandPos = 1;
  RedrawCommandLine(sh);
}

bool IsCommandLineEditKey(uint8_t keyChar, int keyScan) {
  if ((keyChar >= 32 && keyChar <= 165) || keyChar == 225 || keyChar == 8) return true;
  if (keyChar != 0 && keyChar != 0xE0) return false;  // 0xE0: the grey keys
  return keyScan == 0x53 || keyScan == 0x4B || keyScan == 0x4D || keyScan == 0x75 ||
         keyScan == 0x77;
}

void EditCommandLine(Shell& sh) {
  AppState& st = sh.st;
  const int w = CommandWidth(st);
  if (w < 1) return;
  std::string text = Padded(st);
  int& pos = st.CommandPos;
  pos = std::clamp(pos, 1, w);
  const uint8_t ch = st.KeyChar;
  const size_t at = static_cast<size_t>(pos - 1);

  if ((ch >= 32 && ch <= 165) || ch == 225) {
    if (text[static_cast<size_t>(w - 1)] != ' ') {
      sh.con.DosBeep(800, 250);
      return;
    }
    text.insert(at, 1, static_cast<char>(ch));
    text.erase(static_cast<size_t>(w), 1);  // the blank that made room
    if (pos < w) ++pos;
  } else if (ch == 8) {
    if (pos > 1) {
      text.erase(at - 1, 1);
      --pos;
    }
  } else if (ch == 0 && st.KeyScan == 0x53) {
    // The last position can be deleted as well: a user at the end of a
    // full line expects Del to remove what stands under the cursor.
    text.erase(at, 1);
  } else if (ch == 0 && st.KeyScan == 0x4B) {
    if (pos > 1) --pos;
  } else if (ch == 0 && st.KeyScan == 0x4D) {
    if (pos < w) ++pos;
  } else if (ch == 0 && st.KeyScan == 0x77) {
    pos = 1;
  } else if (ch == 0 && st.KeyScan == 0x75) {
    const size_t end = TrimEnd(text).size();
    pos = std::min(static_cast<int>(end) + 1, w);
  } else {
    return;
  }
  st.CommandLine = TrimEnd(text);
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
    const std::string line = Padded(st);
    const size_t len = static_cast<size_t>(std::max(st.CommandPos - 1, 0));
    const std::string_view prefix = std::string_view(line).substr(0, std::min(len, line.size()));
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
  const int w = CommandWidth(st);
  if (static_cast<int>(text.size()) >= w) {
    text.resize(static_cast<size_t>(std::max(w, 0)));
    st.CommandPos = w;
  } else {
    st.CommandPos = static_cast<int>(text.size()) + 1;
  }
  st.CommandLine = text;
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
    const char letter = Upper(text[0]);
    req.drive = (letter >= 'A' && letter <= 'Z') ? letter - 'A' + 1 : 0;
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
  const std::string t = TrimBoth(target);
  req.kind = CommandRequest::Kind::kChangeDirectory;
  // A bare cd goes home, as in the shell; so does an unquoted "~" only.
  if (t.empty()) {
    req.fromHome = true;
  } else if (t[0] == '~' && (t.size() == 1 || IsSeparator(t[1]))) {
    req.fromHome = true;
    req.target = Unquote(std::string_view(t).substr(1));
  } else {
    req.target = Unquote(t);
  }
  return req;
}

}  // namespace pdk
