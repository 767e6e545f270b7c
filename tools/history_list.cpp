/*
 * Lets the user pick an earlier command from a framed list and either runs it again or puts it on
 * the command line. The chooser draws and returns only a number, with the edit choice encoded as
 * an offset above the plain ones; the key action decodes that number and copies the entry from the
 * history. Text is therefore cut only on the screen, while the command used stays whole.
 */
#include "tools/history_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bar_chooser.h"
#include "core/command_line.h"
#include "core/command_run.h"
#include "core/windows.h"
#include "platform/key_names.h"

namespace pdk {

namespace {

constexpr int kSlot = 1;
constexpr int kLeft = 20;
constexpr int kRight = 60;
constexpr int kTextCol = 23;
constexpr int kTextWidth = 35;

}  // namespace

int HistoryList(Shell& sh, int count, std::span<const std::string> texts) {
  count = std::min(count, static_cast<int>(texts.size()));
  if (count <= 0) return 0;
  const AppState& st = sh.st;
  // With 25 rows and 3 entries this is 12 - 1 - 1 = 10: the frame's top is row 10 and the entries
  // stand on rows 11 to 13.
  const int top = st.ScreenRows / 2 - count / 2 - 1;
  // A command may hold text of any script: each line is drawn as host text,
  // cut by cells.
  const std::vector<std::string> lines(texts.begin(), texts.begin() + count);
  BarList list{.count = count,
               .top = top + 1,
               .left = kTextCol,
               .width = kTextWidth,
               .normalAttr = kBlackOnWhite,
               .highlightAttr = st.HighlightAttr};
  list.drawItem = DrawTextLines(sh, lines, kTextCol, kTextWidth, kBlackOnWhite);
  // Only Ctrl+Enter is answered here; without a value the list handles the event itself.
  list.onEvent = [](const ModalEvent& e, int current) -> std::optional<int> {
    if (e.IsChar(kCharCtrlEnter) && current > 0) return kHistoryEdit + current;
    return std::nullopt;
  };
  return ChooseFromWindow(sh,
                          {.slot = kSlot,
                           .top = top,
                           .left = kLeft,
                           .bottom = top + count + 1,
                           .right = kRight,
                           .title = "History"},
                          lines, list);
}

bool HistoryListKeyApplies(Shell& sh) {
  return sh.st.HistoryCount > 0;
}

void HistoryListKey(Shell& sh) {
  AppState& st = sh.st;
  const int result = HistoryList(sh, st.HistoryCount, st.History);
  // 102 means edit entry 2, so plain entry numbers must not exceed 100.
  const bool edit = result > kHistoryEdit;
  const int entry = edit ? result - kHistoryEdit : result;
  if (entry < 1 || entry > st.HistoryCount) return;
  st.CommandLine = st.History[static_cast<size_t>(entry - 1)];
  if (edit) {
    // One past the last character, counted from 1: 3 for "ls".
    st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
    RedrawCommandLine(sh);
    return;
  }
  // Must be set while the line executes, so that it is not added to the history again.
  st.FromHistory = true;
  ExecuteCommandLine(sh);
  // An archive panel leaves the line alone; the next typed line counts.
  st.FromHistory = false;
}

}  // namespace pdk
