#include "tools/user_menu.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/bar_chooser.h"
#include "core/command_run.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/ascii_case.h"
#include "lib/program_path.h"
#include "platform/key_names.h"

namespace pdk {

namespace {

constexpr int kSlot = 1;
constexpr int kLeft = 25;
constexpr int kRight = 55;
constexpr int kLabelCol = 28;
constexpr int kLabelWidth = 25;

// The hot key a key record stands for: a function key as NUL and its scan
// code, any other key as its character.
std::string HotKeyOf(const KbdKeyInfo& key) {
  const uint8_t scan = key.chScan;
  const bool functionKey =
      (scan >= kScanF1 && scan <= kScanF10) || scan == kScanF11 || scan == kScanF12;
  if (functionKey) return std::string(1, '\0') + static_cast<char>(scan);
  if (IsExtendedChar(key.chChar)) return {};
  return std::string(1, static_cast<char>(key.chChar));
}

// The first entry, in table order, whose hot key the key is; 0 for none.
int EntryForKey(const AppState& st, int count, const KbdKeyInfo& key) {
  const std::string hot = HotKeyOf(key);
  if (hot.empty()) return 0;
  for (int i = 0; i < count; ++i) {
    if (st.MenuEntries[static_cast<size_t>(i)].hotKey == hot) return i + 1;
  }
  return 0;
}

int Choose(Shell& sh, int count) {
  const AppState& st = sh.st;
  const int top = st.ScreenRows / 2 - count / 2 - 1;
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i) labels.push_back(st.MenuEntries[static_cast<size_t>(i)].label);
  BarList list{.count = count,
               .top = top + 1,
               .left = kLabelCol,
               .width = kLabelWidth,
               .normalAttr = kBlackOnWhite,
               .highlightAttr = st.HighlightAttr,
               .outsideClickCancels = true};
  // The labels come from the user's file, in any script: drawn as host
  // text, cut by cells.
  list.drawItem = DrawTextLines(sh, labels, kLabelCol, kLabelWidth, kBlackOnWhite);
  // Function keys are extended keys, which the chooser keeps for moving.
  list.onEvent = [&](const ModalEvent& e, int) -> std::optional<int> {
    if (!e.IsKey() || e.pasted) return std::nullopt;
    const int item = EntryForKey(st, count, e.key);
    if (item > 0) return item;
    return std::nullopt;
  };
  return ChooseFromWindow(sh,
                          {.slot = kSlot,
                           .top = top,
                           .left = kLeft,
                           .bottom = top + count + 1,
                           .right = kRight,
                           .title = "User Menu"},
                          labels, list);
}

// Runs the lines of `entry` in order until one changes directory or drive
// and is refused.
void RunEntry(Shell& sh, const MenuEntry& entry) {
  for (const std::string& line : entry.commands) {
    if (line.empty() || IsSkippedCdLine(line)) continue;
    if (ExecuteCommandText(sh, line) != kNoError) return;
  }
}

}  // namespace

bool IsSkippedCdLine(std::string_view line) {
  if (line.size() <= 2) return false;
  if (Upper(line[0]) != 'C' || Upper(line[1]) != 'D') return false;
  const char third = line[2];
  return third != ' ' && !IsSeparator(third) && line.substr(2, 2) != "..";
}

int UserMenu(Shell& sh) {
  const int count = std::min(static_cast<int>(sh.st.MenuEntries.size()), kMaxMenuEntries);
  if (count == 0) return 0;
  const int chosen = Choose(sh, count);
  if (chosen == kChooserCancel) return 0;
  // The window is gone before the lines run: a directory change redraws
  // the panel beneath it.
  RunEntry(sh, sh.st.MenuEntries[static_cast<size_t>(chosen - 1)]);
  return chosen;
}

bool UserMenuKeyApplies(Shell& sh) {
  return !sh.st.MenuEntries.empty();
}

void UserMenuKey(Shell& sh) {
  if (UserMenu(sh) > 0) ReReadActivePanel(sh);
  sh.con.MouFlushQue(sh.st.MouseHandle);
}

}  // namespace pdk
