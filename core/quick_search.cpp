#include "core/quick_search.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/cursor_moves.h"
#include "core/file_helpers.h"
#include "core/modal_input.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/screen_helpers.h"

namespace pdk {

namespace {

constexpr int kMaxSearch = 25;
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
  if (st.KeyChar != kCharNone || !st.AltHeld) return false;
  return (st.KeyScan >= kFirstLetterScan && st.KeyScan <= kLastLetterScan) ||
         (st.KeyScan >= kScanAlt1 && st.KeyScan <= kScanAlt0);
}

int QuickSearch(Shell& sh, int scan) {
  AppState& st = sh.st;
  char c = QuickSearchStartChar(scan);
  if (c == ' ') return 0;
  const int o = (st.ActivePanel - 1) * 40;
  const int row = st.ScreenRows - 3;
  OpenBox(sh, 1, st.ScreenRows - 4, o + 5, st.ScreenRows - 2, o + 33, 0, 7, kFrameDouble,
          "QuickSearch");
  const int startCursor = st.Active().cursor;
  std::string text;
  int result = 0;
  bool haveChar = true;
  while (result == 0) {
    if (haveChar && static_cast<int>(text.size()) < kMaxSearch) {
      std::string upper(1, c);
      UpperCaseNational(upper);
      text += upper;
      const int match = FindMatch(st, text);
      if (match > 0) {
        WriteText(sh.con, row, o + 6 + static_cast<int>(text.size()), std::string(1, c));
        MoveBarTo(sh, match);
      } else {
        text.pop_back();
      }
    }
    haveChar = false;
    PlaceCursor(sh.con, row, o + 7 + static_cast<int>(text.size()));
    const ModalEvent e = ReadModalEvent(sh);
    if (!e.IsKey()) continue;
    const uint8_t ch = e.key.chChar;
    if (e.pasted) {
      c = static_cast<char>(ch);
      haveChar = ch >= kCharSpace;
    } else if (ch == kCharBackspace && !text.empty()) {
      WriteText(sh.con, row, o + 6 + static_cast<int>(text.size()), " ");
      text.pop_back();
    } else if (ch == kCharEnter) {
      result = kScanEnter;
    } else if (ch == kCharEsc) {
      result = kCharEsc;
    } else if (IsExitKey(e)) {
      result = e.key.chScan;
    } else if (!IsExtendedChar(ch) && ch >= kCharSpace) {
      c = static_cast<char>(ch);
      haveChar = true;
    }
  }
  CloseBox(sh, 1);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
  // The status line was under the window while the bar moved.
  if (st.Active().cursor != startCursor) AfterCursorMove(sh);
  return result;
}

int QuickSearchKey(Shell& sh) {
  AppState& st = sh.st;
  const int result = QuickSearch(sh, st.KeyScan);
  KbdInfo status;
  sh.con.KbdGetStatus(status);
  st.AltHeld = (status.fsState & kShiftAlt) != 0;
  st.CtrlHeld = (status.fsState & kShiftCtrl) != 0;
  return result;
}

}  // namespace pdk
