#include "menus/pull_down_menus.h"

#include <array>
#include <functional>
#include <span>
#include <string>

#include "config/ini_file.h"
#include "core/bar_chooser.h"
#include "core/external_tool.h"
#include "core/panel_commands.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "lib/ascii_case.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/key_names.h"

namespace pdk {

namespace {

constexpr uint8_t kCheckMark = 0xFB;
constexpr int kBarRow = 1;

// Where each title stands on the bar: the columns a click hits, and the
// cells that show the open menu (a blank either side of the word).
struct BarTitle {
  BarMenu menu;
  int from;
  int to;
  int markFrom;
  int markCount;
};
constexpr BarTitle kBarTitles[] = {
    {BarMenu::kLeft, 5, 8, 4, 6},         {BarMenu::kFiles, 13, 17, 12, 7},
    {BarMenu::kCommands, 22, 29, 21, 10}, {BarMenu::kOptions, 34, 40, 33, 9},
    {BarMenu::kRight, 45, 49, 44, 7},
};

const BarTitle& TitleOf(BarMenu menu) {
  for (const BarTitle& t : kBarTitles) {
    if (t.menu == menu) return t;
  }
  return kBarTitles[0];
}

// The result each menu returns to open another one, by the menu to open
// (in BarMenu order; 0 for the menu itself).
using OpenCodes = std::array<int, 6>;
constexpr OpenCodes kFilesCodes = {0, -1, 0, -3, -2, -4};
constexpr OpenCodes kCommandsCodes = {0, -1, -3, 0, -2, -4};
constexpr OpenCodes kOptionsCodes = {0, -2, -1, -3, 0, -4};
constexpr OpenCodes kLeftCodes = {0, 0, -2, -5, -1, -6};
constexpr OpenCodes kRightCodes = {0, -6, -2, -5, -1, 0};

const OpenCodes& CodesOf(BarMenu menu) {
  switch (menu) {
    case BarMenu::kFiles:
      return kFilesCodes;
    case BarMenu::kCommands:
      return kCommandsCodes;
    case BarMenu::kOptions:
      return kOptionsCodes;
    case BarMenu::kLeft:
      return kLeftCodes;
    default:
      return kRightCodes;
  }
}

// The neighbour of `menu` in the bar's order, coming round at the ends.
BarMenu Neighbour(BarMenu menu, int dir) {
  const int n = static_cast<int>(menu) - 1 + dir;
  return static_cast<BarMenu>((n + 5) % 5 + 1);
}

// One menu's window and items. An empty item is a separator; the hot
// letters stand for the other items in order.
struct MenuLook {
  BarMenu menu;
  int top, left, bottom, right;
  int itemCol, barWidth;
  int clickFrom, clickTo;
  std::span<const std::string_view> items;
  std::string_view hotLetters;
  int reReadClickTo = 0;  // a panel menu's narrower target for "re-read"
};

constexpr std::string_view kFilesItems[] = {
    "Help            F1",
    "User menu       F2",
    "View            F3",
    "Edit            F4",
    "Copy            F5",
    "Rename or move  F6",
    "Make directory  F7",
    "Delete          F8",
    "",
    "Attributes  CTRL-F",
    "",
    "Select Group     +",
    "UnSelect Group   -",
    "Permissions   ^X C",
    "Owner/group   ^X O",
    "Symbolic link ^X S",
    "Hard link     ^X L",
    "Dir sizes     ^X D",
    "Trash panel   ^X T",
    "Restore       ^X R",
    "Quit           F10",
};
constexpr std::string_view kCommandsItems[] = {
    "Tree            ALT-F10",
    "Find file       ALT-F7",
    "History         ALT-F8",
    "Panels on/off   CTRL-O",
};
constexpr std::string_view kOptionsItems[] = {"Configuration", "Video mode"};
constexpr std::string_view kPanelItems[] = {
    "Full", "Info",     "", "Name",         "Extension", "Date",
    "Size", "Unsorted", "", "change drive", "re-read",
};

// Panel menu items.
constexpr int kItemFull = 1;
constexpr int kItemInfo = 2;
constexpr int kItemFirstSort = 4;
constexpr int kItemLastSort = 8;
constexpr int kItemDrive = 10;
constexpr int kItemReRead = 11;
// "re-read" is hit only this far from its item column.
constexpr int kReReadClickWidth = 12;

MenuLook PanelLook(int panel) {
  const int o = panel == 1 ? 0 : 40;
  return {panel == 1 ? BarMenu::kLeft : BarMenu::kRight,
          2,
          o + 2,
          14,
          o + 19,
          o + 5,
          12,
          o + 5,
          o + 19,
          kPanelItems,
          "FINEDSUCR",
          o + 5 + kReReadClickWidth - 1};
}

constexpr MenuLook kFilesLook = {BarMenu::kFiles,      2, 10, 24, 31, 12, 18, 12, 20, kFilesItems,
                                 "HUVECRMDASNPWYKITOQ"};
constexpr MenuLook kCommandsLook = {BarMenu::kCommands, 2,     19, 7, 45, 21, 23, 21, 43,
                                    kCommandsItems,     "TFHP"};
constexpr MenuLook kOptionsLook = {BarMenu::kOptions, 2,   30, 5, 46, 32, 13, 32, 44,
                                   kOptionsItems,     "CV"};

class MenuWindow {
 public:
  MenuWindow(Shell& sh, const MenuLook& look) : sh_(sh), look_(look) {}

  // Opens the window, lets the user choose and closes it again; `extra`
  // draws what the window shows beside its items.
  int Run(const std::function<void()>& extra = {}) {
    Console& con = sh_.con;
    AppState& st = sh_.st;
    // A drop-down hangs from its title on the bar, which stays at the
    // left of the screen whatever its width: it is not centred as the
    // windows laid out for 80 columns are.
    const ScopedOrigin origin(con, MainScreenOrigin(st));
    const BarTitle& title = TitleOf(look_.menu);
    PaintAttr(con, kBarRow, title.markFrom, title.markCount, kWhiteOnBlack);
    OpenBox(sh_, 1, look_.top, look_.left, look_.bottom, look_.right, 0, 7, kFrameSingle, "",
            WindowPlace::kMainScreen);
    for (int item = 1; item <= Count(); ++item) {
      const int row = RowOf(item);
      if (IsSeparator(item)) {
        std::string line(1, '\xC3');
        line.append(static_cast<size_t>(look_.right - look_.left - 1), '\xC4');
        line += '\xB4';
        WriteText(con, row, look_.left, line);
        continue;
      }
      WriteText(con, row, look_.itemCol, Text(item));
      MarkHotLetter(item, row);
    }
    if (extra) extra();
    VioCursorInfo cursor;
    con.VioGetCurType(cursor);
    cursor.attr = kCursorHidden;
    con.VioSetCurType(cursor);

    BarList list{.count = Count(),
                 .top = look_.top + 1,
                 .left = look_.itemCol,
                 .width = look_.barWidth,
                 .normalAttr = kBlackOnWhite,
                 .highlightAttr = st.HighlightAttr};
    list.decorate = [this](int item, int row) { MarkHotLetter(item, row); };
    list.isSeparator = [this](int item) { return IsSeparator(item); };
    list.hotKey = [this](const KbdKeyInfo& key) { return HotItem(key.chChar); };
    list.onEvent = [this](const ModalEvent& e, int) { return OnEvent(e); };
    const int result = ChooseFromList(sh_, list, 1);

    PaintAttr(con, kBarRow, title.markFrom, title.markCount, MakeAttr(st.STROFG, st.STROBG));
    CloseBox(sh_, 1);
    st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
    return result;
  }

 private:
  int Count() const { return static_cast<int>(look_.items.size()); }
  int RowOf(int item) const { return look_.top + item; }
  std::string_view Text(int item) const { return look_.items[static_cast<size_t>(item - 1)]; }
  bool IsSeparator(int item) const { return Text(item).empty(); }

  // The hot letter of `item` (its first occurrence in the text, in any
  // case), or 0 for a separator.
  char HotLetter(int item) const {
    int k = 0;
    for (int i = 1; i <= Count(); ++i) {
      if (IsSeparator(i)) continue;
      if (i == item) return look_.hotLetters[static_cast<size_t>(k)];
      ++k;
    }
    return 0;
  }

  void MarkHotLetter(int item, int row) {
    const char hot = HotLetter(item);
    if (hot == 0) return;
    const std::string_view text = Text(item);
    for (size_t i = 0; i < text.size(); ++i) {
      if (Upper(text[i]) == hot) {
        PaintAttr(sh_.con, row, look_.itemCol + static_cast<int>(i), 1, kYellowOnWhite);
        return;
      }
    }
  }

  int HotItem(uint8_t ch) const {
    if (ch == 0) return 0;
    for (int item = 1; item <= Count(); ++item) {
      if (HotLetter(item) == Upper(static_cast<char>(ch))) return item;
    }
    return 0;
  }

  // The sideways keys and every left click; the chooser sees the rest.
  std::optional<int> OnEvent(const ModalEvent& e) {
    const OpenCodes& codes = CodesOf(look_.menu);
    if (e.IsScan(kScanLeft)) return codes[static_cast<size_t>(Neighbour(look_.menu, -1))];
    if (e.IsScan(kScanRight)) return codes[static_cast<size_t>(Neighbour(look_.menu, 1))];
    if (!e.IsLeftClick()) return std::nullopt;
    if (e.row == kBarRow) return codes[static_cast<size_t>(BarMenuAt(e.col))];
    const int item = e.row - look_.top;
    if (item < 1 || item > Count() || IsSeparator(item)) return 0;
    const int to =
        look_.reReadClickTo != 0 && item == kItemReRead ? look_.reReadClickTo : look_.clickTo;
    if (e.col < look_.clickFrom || e.col > to) return 0;
    return item;
  }

  Shell& sh_;
  const MenuLook& look_;
};

// Gives panel `panel` sort order `order` (1 to 5); an order it has
// already changes nothing.
void ApplySortOrder(Shell& sh, int panel, int order) {
  AppState& st = sh.st;
  PanelState& p = st.Panel(panel);
  const auto mode = static_cast<SortMode>(order);
  if (p.sortMode == mode) return;
  if (p.mode == PanelMode::kInfo) {
    // Its list is read in this order when it shows one again.
    p.sortMode = mode;
    return;
  }
  if (panel == st.ActivePanel) {
    SetSortMode(sh, mode);
    return;
  }
  {
    // An unsorted list is read again, from the panel's own directory.
    const ActivePanelScope scope(st, panel);
    EnterActiveDirectory(sh);
    SetSortMode(sh, mode);
    RemoveCursorBar(sh);
  }
  EnterActiveDirectory(sh);
}

}  // namespace

BarMenu BarMenuAt(int col) {
  for (const BarTitle& t : kBarTitles) {
    if (col >= t.from && col <= t.to) return t.menu;
  }
  return BarMenu::kNone;
}

BarMenu MenuOpenedBy(BarMenu from, int result) {
  if (result >= 0 || from == BarMenu::kNone) return BarMenu::kNone;
  const OpenCodes& codes = CodesOf(from);
  for (size_t i = 1; i < codes.size(); ++i) {
    if (codes[i] == result) return static_cast<BarMenu>(i);
  }
  return BarMenu::kNone;
}

int FilesMenu(Shell& sh) {
  return MenuWindow(sh, kFilesLook).Run();
}

int CommandsMenu(Shell& sh) {
  return MenuWindow(sh, kCommandsLook).Run();
}

int OptionsMenu(Shell& sh) {
  const int result = MenuWindow(sh, kOptionsLook).Run();
  if (result != 1) return result;
  return ConfigurationCommand(sh) == kDone ? 1 : 0;
}

int PanelMenu(Shell& sh, int& choice, int panel) {
  if (choice >= 1 && choice <= 5) {
    ApplySortOrder(sh, panel, choice);
    return choice;
  }
  const MenuLook look = PanelLook(panel);
  const int o = panel == 1 ? 0 : 40;
  const int item = MenuWindow(sh, look).Run([&] {
    const int order = static_cast<int>(sh.st.Panel(panel).sortMode);
    if (order < 1 || order > 5) return;
    const int row = look.top + kItemFirstSort + order - 1;
    WriteTextAttr(sh.con, row, o + 3, std::string(1, static_cast<char>(kCheckMark)),
                  kYellowOnWhite);
  });
  choice = item;
  if (item >= kItemFirstSort && item <= kItemLastSort) {
    const int order = item - kItemFirstSort + 1;
    ApplySortOrder(sh, panel, order);
    return order;
  }
  switch (item) {
    case kItemFull:
      return kPanelMenuFull;
    case kItemInfo:
      return kPanelMenuInfo;
    case kItemDrive:
      return kPanelMenuDrive;
    case kItemReRead:
      return kPanelMenuReRead;
    default:
      return item;  // 0 or a code that opens another menu
  }
}

int ConfigurationCommand(Shell& sh) {
  AppState& st = sh.st;
  if (TrimBoth(st.EditorCommand).empty()) {
    // The shell would be asked to run the file's name as a command.
    ShowMessage(sh, kNoEditorText);
    return kNothingDone;
  }
  // The tool's run saves the screen and puts it back around the editor.
  RunExternalTool(sh, st.EditorCommand, IniFileName(st.ProgramPath));
  // Only the settings change: the start-up choices stay as they are.
  IniChoices scratch;
  ReadIniFile(sh, scratch);
  return kDone;
}

}  // namespace pdk
