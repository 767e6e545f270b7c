#include "core/windows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/modal_input.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {}  // namespace

void OpenBox(Shell& sh, int slot, int top, int left, int bottom, int right, int fg, int bg,
             int style, std::string_view title, WindowPlace place) {
  if (slot < 1 || slot > kBoxSlots) return;
  const bool centred = place == WindowPlace::kCentred;
  const int origin = centred ? CentredAreaOrigin(sh.st) : MainScreenOrigin(sh.st);
  // The window's area: its columns end where the screen or the place does.
  const int areaCols = std::min(sh.con.Cols() - origin, centred ? kLayoutCols : sh.st.ScreenCols);
  // A slot still open keeps what it saved: a message over a question in the
  // same slot gives the question back when it closes, and the question's
  // own close then gives back the panels.
  SavedCells& box = sh.st.Slot(slot).open.emplace_back();
  box.top = top;
  box.left = left;
  box.order = ++sh.st.WindowsOpened;
  box.origin = origin;
  box.previous = sh.con.OriginColumn();
  sh.con.SetOriginColumn(origin);
  // The shadow may hang over the screen's last row or the area's last
  // column; what lies there is still saved, so closing always puts the
  // panels back.
  const int shadowRight = std::min(right + 2, areaCols);
  SaveScreenRect(sh.con, top, left, std::min(bottom + 1, sh.con.Rows()), shadowRight, box.saved);

  style = std::clamp(style, 0, 5);
  DrawFrame(sh.con, top, left, bottom, right, fg, bg, kFrameStyles[static_cast<size_t>(style)], 1);
  sh.st.TextAttr = MakeAttr(fg, bg);

  if (shadowRight > right) {
    for (int row = top + 1; row <= bottom; ++row) {
      PaintAttr(sh.con, row, right + 1, shadowRight - right, kWhiteOnBlack);
    }
  }
  PaintAttr(sh.con, bottom + 1, left + 2, shadowRight - left - 1, kWhiteOnBlack);

  const int len = DisplayCells(title, DisplayModeOf(sh.con));
  if (len > 0 && len + 2 < right - left) {
    const std::string text = " " + std::string(title) + " ";
    WriteHostText(sh.con, top, left + (right - left - len) / 2, text, MakeAttr(fg, bg));
  }
}

void CloseBox(Shell& sh, int slot) {
  if (slot < 1 || slot > kBoxSlots) return;
  std::vector<SavedCells>& open = sh.st.Slot(slot).open;
  if (open.empty()) return;
  const SavedCells& box = open.back();
  const int current = sh.con.OriginColumn();
  sh.con.SetOriginColumn(box.origin);
  RestoreScreenRect(sh.con, box.top, box.left, box.saved);
  // A window opened after this one and still open now closes back to what
  // was in force before this one; the drawing meanwhile stays in its
  // columns.
  SavedCells* next = nullptr;
  for (int s = 1; s <= kBoxSlots; ++s) {
    for (SavedCells& other : sh.st.Slot(s).open) {
      if (other.order > box.order && (next == nullptr || other.order < next->order)) next = &other;
    }
  }
  if (next != nullptr) {
    next->previous = box.previous;
    sh.con.SetOriginColumn(current);
  } else {
    sh.con.SetOriginColumn(box.previous);
  }
  open.pop_back();
}

bool CloseLeftoverWindows(Shell& sh) {
  bool any = false;
  for (;;) {
    int last = 0;
    uint64_t order = 0;
    for (int slot = 1; slot <= kBoxSlots; ++slot) {
      const std::vector<SavedCells>& open = sh.st.Slot(slot).open;
      if (!open.empty() && open.back().order > order) {
        order = open.back().order;
        last = slot;
      }
    }
    if (last == 0) return any;
    CloseBox(sh, last);
    any = true;
  }
}

int YesNoChoice(Shell& sh, uint8_t normalAttr, uint8_t highlightAttr, int row, int col) {
  ButtonRow buttons{
      .row = row,
      .buttons = {{.cells = {.col = col, .width = 5, .clickCol = col + 1, .clickWidth = 3},
                   .key = 'Y'},
                  {.cells = {.col = col + 6, .width = 4, .clickCol = col + 7, .clickWidth = 2}}},
      .normalAttr = normalAttr,
      .highlightAttr = highlightAttr};
  // "N" leaves the question unanswered, as Esc does.
  buttons.onEvent = [](const ModalEvent& e, int) -> std::optional<int> {
    if (e.IsRightClick()) return kChoiceYes;
    if (e.IsChar('N') || e.IsChar('n')) return kChoiceCancel;
    return std::nullopt;
  };
  return ChooseButton(sh, buttons, kChoiceYes);
}

void WaitKeyOrClick(Shell& sh, int n) {
  if (n != 0) {
    sh.con.DosSleep(n);
    return;
  }
  for (;;) {
    const ModalEvent e = ReadModalEvent(sh);
    // Other events, a right click among them, keep the wait going. Pasted keys do end it, unlike
    // in YesNoChoice.
    if (e.IsKey() || e.IsLeftButton()) return;
  }
}

namespace {

void OpenWithLines(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines) {
  OpenBox(sh, box.slot, box.top, box.left, box.bottom, box.right, box.fg, box.bg, box.style,
          box.title);
  const DisplayMode mode = DisplayModeOf(sh.con);
  const uint8_t attr = MakeAttr(box.fg, box.bg);
  for (const MessageLine& line : lines) {
    int col = line.col;
    if (col == 0) {
      const int inside = box.right - box.left - 1;
      col = box.left + 1 + std::max(0, (inside - DisplayCells(line.text, mode)) / 2);
    }
    // A line never runs over the right edge of the frame, nor halves a
    // grapheme there.
    const size_t fits = FitDisplay(line.text, box.right - col, mode).sourceLength;
    WriteHostText(sh.con, line.row, col, std::string_view(line.text).substr(0, fits), attr);
  }
}

// OpenBox left the window's colour as the current one. This sets STROFG on STROBG, not whatever
// was current before the window.
void CloseAndRestoreColour(Shell& sh, const WindowBox& box) {
  CloseBox(sh, box.slot);
  sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
}

}  // namespace

void ShowMessage(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines) {
  OpenWithLines(sh, box, lines);
  WaitKeyOrClick(sh, 0);
  CloseAndRestoreColour(sh, box);
}

int AskYesNo(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines, int row,
             int col, uint8_t normalAttr, uint8_t highlightAttr) {
  OpenWithLines(sh, box, lines);
  // One column right of `col`, because YesNoChoice highlights a blank before the word as well.
  WriteText(sh.con, row, col + 1, "Yes   No");
  const int choice = YesNoChoice(sh, normalAttr, highlightAttr, row, col);
  CloseAndRestoreColour(sh, box);
  return choice;
}

int AskChoice(Shell& sh, const WindowBox& box, const std::vector<MessageLine>& lines,
              const ButtonRow& buttons, int start) {
  OpenWithLines(sh, box, lines);
  const int choice = ChooseButton(sh, buttons, start);
  CloseAndRestoreColour(sh, box);
  return choice;
}

int ChooseFromWindow(Shell& sh, const WindowBox& box, std::span<const std::string> labels,
                     const BarList& list) {
  const DisplayMode mode = DisplayModeOf(sh.con);
  std::vector<MessageLine> lines;
  for (size_t i = 0; i < labels.size(); ++i) {
    lines.push_back(
        {.row = list.top + static_cast<int>(i),
         .col = list.left,
         .text = labels[i].substr(0, FitDisplay(labels[i], list.width, mode).sourceLength)});
  }
  OpenWithLines(sh, box, lines);
  const int choice = ChooseFromList(sh, list, 1);
  CloseAndRestoreColour(sh, box);
  return choice;
}

void ShowMessage(Shell& sh, std::string_view text, std::string_view title) {
  constexpr int kMaxCells = 74;
  constexpr int kMinWidth = 41;
  const DisplayMode mode = DisplayModeOf(sh.con);
  // However long the text, the window stays on the screen: a text of more
  // rows than fit ends in "...".
  const size_t maxRows = static_cast<size_t>(std::clamp(sh.con.Rows() - 8, 1, 8));
  const std::vector<DisplayRow> split = SplitDisplayRows(text, kMaxCells, mode);
  std::vector<std::string> rows;
  int longest = 0;
  for (size_t i = 0; i < split.size() && i < maxRows; ++i) {
    rows.emplace_back(text.substr(split[i].begin, split[i].end - split[i].begin));
    longest = std::max(longest, split[i].cells);
  }
  if (split.size() > maxRows) {
    std::string& last = rows.back();
    last.resize(FitDisplay(last, kMaxCells - 3, mode).sourceLength);
    last += "...";
    longest = std::max(longest, DisplayCells(last, mode));
  }
  const int width = std::max(kMinWidth, longest + 4);
  const int left = (kLayoutCols - width) / 2 + 1;
  const int count = static_cast<int>(rows.size());
  const int top = count <= 1 ? 12 : std::max(3, 13 - count / 2);
  std::vector<MessageLine> lines;
  for (int i = 0; i < count; ++i) {
    // One row is centred; the rows of a longer text read from the left.
    lines.push_back({.row = top + i,
                     .col = count == 1 ? 0 : left + 2,
                     .text = std::move(rows[static_cast<size_t>(i)])});
  }
  ShowMessage(sh,
              {.top = top - 1,
               .left = left,
               .bottom = top + count,
               .right = left + width - 1,
               .fg = 15,
               .bg = 4,
               .style = kFrameSingle,
               .title = title},
              lines);
}

std::string DirectoryErrorText(int code) {
  // A name missing on the way to a directory is a directory that is not there.
  if (code == kErrorFileNotFound || code == kErrorPathNotFound) return "no such directory";
  std::string text = ErrorText(code);
  // A code the table does not know keeps its number, so it can be looked up.
  if (text == ErrorText(kErrorHostBase)) text = ErrorTextWithCode(code);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

void ShowDriveNotReady(Shell& sh) {
  ShowMessage(sh, "Drive not ready", "Error");
}

void ShowNotAnArchive(Shell& sh) {
  ShowMessage(sh, {.top = 10, .left = 18, .bottom = 13, .right = 62, .title = "Archiv-Viewer"},
              {{.row = 11, .col = 21, .text = "Oops... this seems to be not an archive"},
               {.row = 12, .col = 29, .text = "at least I can't read it"}});
}

}  // namespace pdk
