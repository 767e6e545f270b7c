#include "core/quick_search.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/cursor_moves.h"
#include "core/file_helpers.h"
#include "core/modal_input.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/display_text.h"
#include "lib/escape_span.h"
#include "lib/screen_helpers.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr size_t kMaxSearch = 25;
constexpr int kEchoCells = 25;
// The limit and Backspace count characters as a terminal with every glyph
// shows them (a grapheme of any script is one), whatever this one shows.
constexpr DisplayMode kCharacters = DisplayMode::kUnicode;
constexpr int kWindowFg = 0;
constexpr int kWindowBg = 7;
constexpr auto kEscapeMarkCode = static_cast<uint8_t>(kEscapeMark);
constexpr int kFirstLetterScan = kScanQ;
constexpr int kLastLetterScan = kScanM;
constexpr std::string_view kLetterKeys = "QWERTYUIOP    ASDFGHJKL    #ZXCVBNM";
constexpr std::string_view kDigitKeys = "1234567890";

// The function and navigation keys that end the search and are then
// carried out by the panels.
bool IsExitKey(const ModalEvent& e) {
  for (int n = 1; n <= 10; ++n) {
    if (e.IsScan(ScanF(n))) return true;
  }
  for (int scan : {kScanHome, kScanUp, kScanPgUp, kScanEnd, kScanDown, kScanPgDn, kScanIns}) {
    if (e.IsScan(scan)) return true;
  }
  return false;
}

bool NameBegins(const PanelState& p, int index, const std::string& text) {
  std::string name = EntryFileName(p, index);
  if (name.size() < text.size()) return false;
  name.resize(text.size());
  UpperCaseNational(name);
  return name == text;
}

// The entry the search text leads to, searching on from the cursor (past
// it when the search moves) and wrapping round to the first entry; 0 when
// no name begins so.
int FindMatch(const AppState& st, const std::string& text) {
  const PanelState& p = st.Active();
  const int count = p.entryCount();
  const int from = st.QuickSearchMoves ? p.cursor + 1 : p.cursor;
  for (int i = std::max(from, 1); i <= count; ++i) {
    if (NameBegins(p, i, text)) return i;
  }
  for (int i = 1; i <= std::min(p.cursor, count); ++i) {
    if (NameBegins(p, i, text)) return i;
  }
  return 0;
}

// Puts the bar on entry `match` as the first visible line, or as far up
// as the list allows.
void MoveBarTo(Shell& sh, int match) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  RemoveCursorBar(sh);
  const int oldTop = p.topIndex;
  p.cursor = match;
  p.topIndex = match;
  const int lastTop = p.entryCount() - FileRows(st.ScreenRows) + 1;
  if (p.topIndex > lastTop) p.topIndex = std::max(lastTop, 1);
  p.cursorRow = kFirstFileRow + match - p.topIndex;
  if (p.topIndex != oldTop) {
    // The status row lies under the window: a count other than 0 keeps
    // the redraw off it.
    const int64_t selected = p.selectedCount;
    p.selectedCount = 1;
    DrawPanel(sh, false, st.HomePanel);
    p.selectedCount = selected;
  }
  ShowCursorBar(sh);
}

// Whether a key record is a character of the search text: never an
// extended key, a control or Ctrl+Backspace (the mark with a scan code).
bool IsSearchChar(const KbdKeyInfo& key) {
  if (IsExtendedKey(key) || key.chChar < kCharSpace) return false;
  return key.chChar != kEscapeMarkCode || key.chScan == 0;
}

// The search echoes what was typed in the window's middle row from column
// o + 7, its tail when it is wider than the cells before the frame's last
// inner cell, which keeps room for the cursor.
void DrawEcho(Shell& sh, int row, int col, const std::string& typed, DisplayMode mode) {
  const std::string_view tail =
      std::string_view(typed).substr(DisplayTailStart(typed, kEchoCells, mode));
  WriteHostTextFit(sh.con, row, col, tail, kEchoCells, MakeAttr(kWindowFg, kWindowBg));
  PlaceCursor(sh.con, row, col + DisplayCells(tail, mode));
}

// Runs the search from its first key record, `pending`: a character goes
// into the search whole, so the records of a character CP437 lacks (its
// escapes) are gathered until it is complete, and a character that leads
// to no name leaves the search as it was.
int RunSearch(Shell& sh, std::string pending) {
  AppState& st = sh.st;
  const DisplayMode mode = DisplayModeOf(sh.con);
  // The window belongs to the panel: it stands at the panel's left, on the
  // main screen.
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const int o = PanelGeometryOf(st, st.ActivePanel).left - 1;
  const int row = st.ScreenRows - 3;
  OpenBox(sh, 1, st.ScreenRows - 4, o + 5, st.ScreenRows - 2, o + 33, kWindowFg, kWindowBg,
          kFrameDouble, "QuickSearch", WindowPlace::kMainScreen);
  const int startCursor = st.Active().cursor;
  std::string typed;  // the accepted characters as typed
  int result = 0;
  while (result == 0) {
    if (!pending.empty() && PendingCharacterStart(pending, pending.size()) == pending.size()) {
      const std::string longer = typed + pending;
      pending.clear();
      if (DisplayUnits(longer, kCharacters).size() <= kMaxSearch) {
        std::string upper = longer;
        UpperCaseNational(upper);
        const int match = FindMatch(st, upper);
        if (match > 0) {
          typed = longer;
          MoveBarTo(sh, match);
        }
      }
    }
    DrawEcho(sh, row, o + 7, typed, mode);
    const ModalEvent e = ReadModalEvent(sh);
    if (!e.IsKey()) continue;
    const uint8_t ch = e.key.chChar;
    if (e.pasted) {
      if (IsSearchChar(e.key)) pending.push_back(static_cast<char>(ch));
    } else if (ch == kCharBackspace) {
      // One character as the screen shows it, a grapheme of any script,
      // or the part of one still being typed.
      if (!pending.empty()) {
        pending.clear();
      } else if (!typed.empty()) {
        typed.resize(PreviousDisplayBoundary(typed, typed.size(), kCharacters));
      }
    } else if (ch == kCharEnter) {
      result = kScanEnter;
    } else if (ch == kCharEsc) {
      result = kCharEsc;
    } else if (IsExitKey(e)) {
      result = e.key.chScan;
    } else if (IsSearchChar(e.key)) {
      pending.push_back(static_cast<char>(ch));
    }
  }
  CloseBox(sh, 1);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  // The status line was under the window while the bar moved.
  if (st.Active().cursor != startCursor) AfterCursorMove(sh);
  return result;
}

}  // namespace

char QuickSearchStartChar(int scan) {
  if (scan >= kFirstLetterScan && scan <= kLastLetterScan) {
    return kLetterKeys[static_cast<size_t>(scan - kFirstLetterScan)];
  }
  if (scan >= kScanAlt1 && scan <= kScanAlt0) {
    return kDigitKeys[static_cast<size_t>(scan - kScanAlt1)];
  }
  return ' ';
}

bool QuickSearchApplies(Shell& sh) {
  const AppState& st = sh.st;
  if (!st.AltHeld) return false;
  if (st.KeyChar == kCharNone) {
    return (st.KeyScan >= kFirstLetterScan && st.KeyScan <= kLastLetterScan) ||
           (st.KeyScan >= kScanAlt1 && st.KeyScan <= kScanAlt0);
  }
  // Alt with a letter of another script: the terminal sends Esc before the
  // character, or reports it with Alt, and it comes as the first record of
  // its program form (ASCII letters come as the Alt keys above).
  KbdKeyInfo key;
  key.chChar = st.KeyChar;
  key.chScan = st.KeyScan;
  return !(st.KeyStatus & kKbdPasted) && IsSearchChar(key) && st.KeyChar >= kEscapeMarkCode;
}

int QuickSearch(Shell& sh, int scan) {
  const char c = QuickSearchStartChar(scan);
  if (c == ' ') return 0;
  return RunSearch(sh, std::string(1, c));
}

int QuickSearchTyped(Shell& sh, uint8_t first) {
  return RunSearch(sh, std::string(1, static_cast<char>(first)));
}

int QuickSearchKey(Shell& sh) {
  AppState& st = sh.st;
  const int result =
      st.KeyChar == kCharNone ? QuickSearch(sh, st.KeyScan) : QuickSearchTyped(sh, st.KeyChar);
  KbdInfo status;
  sh.con.KbdGetStatus(status);
  st.AltHeld = (status.fsState & kShiftAlt) != 0;
  st.CtrlHeld = (status.fsState & kShiftCtrl) != 0;
  return result;
}

}  // namespace pdk
