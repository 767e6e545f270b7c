// The program's working state: both panels with their file lists, the
// settings and colours, the command line and its history, the last input
// event and the saved screens. Start-up creates one AppState; every modal
// routine reads and changes it in place through its Shell.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result_codes.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "lib/text_search.h"
#include "platform/console.h"
#include "platform/key_names.h"
#include "platform/system.h"

namespace pdk {

// What a panel shows: the information page, a file list or an archive's
// members.
enum class PanelMode { kInfo = 1, kList = 2, kArchive = 3 };

// A panel's order: by name, extension, date or size, or the directory's
// own; kNone until the initialisation file or start-up sets one.
enum class SortMode { kNone = 0, kName = 1, kExtension = 2, kDate = 3, kSize = 4, kUnsorted = 5 };

// The first file row of a panel (1-based).
inline constexpr int kFirstFileRow = 4;

// One file of a panel.
struct FileEntry {
  std::string name;      // display form (CP437), at most 64 characters drawn
  std::string fileName;  // the exact name in the program's form; empty when unknown
  std::string sortKey;
  int64_t size = 0;
  // The last write as packed DOS date and time (FDate, FTime); shown as
  // " 1.02.26" and " 9.05" (EntryDate, EntryTime). Packed, a list of many
  // entries holds them in four bytes, and the date sort sees the whole year.
  uint16_t date = 0;
  uint16_t time = 0;
  uint16_t attributes = 0;
  bool undated = false;   // date and time are shown blank
  bool link = false;      // the entry is a symbolic link
  bool dangling = false;  // a symbolic link that leads nowhere
  // A directory whose size was counted: `size` holds the bytes below it
  // (what was counted before the user stopped, when `sizePartial`), shown
  // in place of the directory tag until the panel is read again.
  bool sizeCounted = false;
  bool sizePartial = false;
  int selected = 0;  // bit 0 set: the entry is selected
};

// What an archive panel knows of its archive from the last read: the
// archiver whose commands apply (an archive kind, 0 for none), the variants
// of the configured unzip and zip, the self-extracting mark, the member
// count and each member's name as stored, by the name the panel shows.
struct ArchiveTree;
struct ArchiveState {
  int archiver = 0;
  bool unzipVariant = false;
  bool zipVariant = false;
  bool selfExtracting = false;
  int memberCount = 0;
  std::vector<std::pair<std::string, std::string>> storedNames;
  // An archive read by the program itself: its members, kept in memory
  // while the panel shows it, and the directory inside it that the panel
  // shows (its key, and how many parts of `path` it adds).
  std::shared_ptr<const ArchiveTree> tree;
  std::string inside;
  int depth = 0;
};

// The state of one panel.
struct PanelState {
  std::vector<FileEntry> entries;  // display order; Entry() indexes from 1
  int cursor = 1;
  int cursorRow = kFirstFileRow;
  int topIndex = 1;
  int visibleLines = 0;
  SortMode sortMode = SortMode::kNone;
  PanelMode mode = PanelMode::kList;
  bool shortNames = false;
  bool trashFiles = false;  // the list is a trash's files directory
  int64_t selectedCount = 0;
  int64_t selectedBytes = 0;
  int64_t totalBytes = 0;
  int drive = 0;  // 1 = A ... 26 = Z; 0 not yet set
  std::string path;
  std::string archiveName;
  ArchiveState archive;
  // The directory the panel showed before its last change of directory
  // ("cd -" goes back there); empty until it changed.
  std::string previousPath;

  // Number of valid entries.
  int entryCount() const { return static_cast<int>(entries.size()); }
  // Entry `index` counted from 1; the index must lie in 1..entryCount().
  FileEntry& Entry(int index) {
    assert(index >= 1 && index <= entryCount());
    return entries[static_cast<size_t>(index - 1)];
  }
  const FileEntry& Entry(int index) const {
    assert(index >= 1 && index <= entryCount());
    return entries[static_cast<size_t>(index - 1)];
  }
  // The entry under the cursor; the panel must have entries.
  FileEntry& CursorEntry() { return Entry(cursor); }
  const FileEntry& CursorEntry() const { return Entry(cursor); }
};

// One rule of [EXTENSIONS]: files whose extension equals `extension`
// (capitals, without the dot) run `command` followed by their name.
struct ExtensionRule {
  std::string extension;
  std::string command;
};

// One user-menu entry: its label, its hot key (a capital letter, or NUL and a
// function key's scan code; empty for none) and its command lines.
struct MenuEntry {
  std::string label;
  std::string hotKey;
  std::vector<std::string> commands;
};

inline constexpr int kMaxMenuEntries = 15;
inline constexpr int kMaxMenuCommands = 10;
inline constexpr int kHistorySize = 20;
inline constexpr int kBoxSlots = 10;

// The seven archiver commands of [ARCER].
struct ArchiverCommands {
  std::string zip;
  std::string unzip;
  std::string zoo;
  std::string unzoo;
  std::string lzh;
  std::string unarj;
  std::string arc;
};

// The cells under one open window, saved when it opened; `order` counts the
// windows opened, so the one opened last can be told.
struct SavedCells {
  int top = 0;
  int left = 0;
  uint64_t order = 0;
  // The console origin the window is drawn from, and the one in force
  // before it opened, which its close puts back.
  int origin = 0;
  int previous = 0;
  ScreenStretch saved;
};

// One window save slot: the windows open in it, the innermost last (a window
// opened in a slot that is still open nests inside the one there).
struct BoxSlot {
  std::vector<SavedCells> open;
};

// The seven archive extensions; position n is archive type n.
inline constexpr std::array<std::string_view, 7> kArchiveExtensions = {"ZIP", "LZH", "ARJ", "ARC",
                                                                       "ZOO", "SQZ", "PAK"};

struct AppState {
  // Panels 1 (left) and 2 (right); use Panel(n).
  std::array<PanelState, 2> panels;
  int ActivePanel = 1;
  int HomePanel = 1;
  int MenuPanel = 0;

  // Screen geometry, read from the console at start-up and after a resize.
  // Everything laid out across the whole screen (panels, bars, command
  // line, viewer, editor) takes its width from `ScreenCols`; it starts at
  // screen column `ScreenLeft` (0-based), which is 0 unless the classic
  // layout keeps 80 columns centred in a wider terminal.
  int ScreenRows = 25;
  int ScreenCols = kScreenCols;
  int ScreenLeft = 0;
  // CLASSIC80 of the initialisation file: the 80-column layout, centred,
  // whatever the terminal's width.
  bool ClassicLayout = false;

  // Settings of the initialisation file.
  std::string EditorCommand;
  std::string ViewerCommand;
  std::string SessionOptions;
  bool WaitAfterCommand = false;
  std::string TempPath;
  bool ShowHidden = false;
  bool KeepNameCase = false;
  bool QuickSearchMoves = true;
  bool ShowGifInfo = false;
  bool TrashOnDelete = false;  // TRASH Y: F8 moves to the trash
  int SaverMinutes = 0;
  bool InternalOnPlainKeys = true;

  // Colours, numbers 0 to 15.
  int MAINFG = 0;
  int MAINBG = 0;
  int HEADFG = 14;
  int SELIFG = 0;
  int SELIBG = 0;
  int SCBAFG = 0;
  int SCBABG = 0;
  int STROFG = 0;
  int STROBG = 0;
  int VIEWFG = 7;
  int VIEWBG = 0;
  int HPFSDI = 15;

  // Derived at start-up.
  int ViewKeyInternal = kScanF3;
  int EditKeyInternal = kScanF4;
  int IdleSeconds = 20000;
  uint8_t HighlightAttr = kBlackOnCyan;

  // The current output colour, background * 16 + foreground.
  uint8_t TextAttr = kWhiteOnBlack;

  // Tables of the initialisation file.
  std::vector<ExtensionRule> ExtensionRules;
  std::vector<MenuEntry> MenuEntries;
  ArchiverCommands Archivers;
  bool RWLIST = false;
  bool LWLIST = true;

  // The running program file in DOS form (...\PANDEK.EXE).
  std::string ProgramPath;

  // Command line and history.
  std::string CommandLine;
  int CommandPos = 1;
  int CommandColumn = 1;
  // Characters of CommandLine scrolled out at the left of the prompt row.
  int CommandScroll = 0;
  std::array<std::string, kHistorySize> History;
  int HistoryCount = 0;
  int HistoryCursor = 0;
  bool FromHistory = false;

  // Input state.
  uint8_t KeyChar = 0;
  int KeyScan = 0;
  uint8_t KeyStatus = 0;  // fbStatus of the key read (kKbdPasted)
  bool CtrlHeld = false;
  bool AltHeld = false;
  uint16_t MouseHandle = 0;
  int MouseRow = 0;
  int MouseCol = 0;
  bool MouseLeft = false;
  bool MouseRight = false;
  bool CompatKeyboard = false;
  int LastResult = 0;

  // Saved screens.
  ScreenStretch UserScreen;
  ScreenStretch PanelScreen;
  ScreenStretch KeyBarNormal;
  ScreenStretch KeyBarAlt;
  ScreenStretch KeyBarCtrl;
  std::array<BoxSlot, kBoxSlots> BoxSlots;  // use Slot(n), n = 1..10
  uint64_t WindowsOpened = 0;               // every OpenBox counts

  // Other shared flags and values.
  bool ReReadPending = false;
  bool SortDescending = false;
  bool ShowDescriptions = false;
  std::vector<int> DriveList;
  int ArchiveType = 0;
  std::string CopyTarget;
  // Where the last copy or move sent the cursor's entry when it went alone
  // (the panel's cursor follows a rename there); empty otherwise.
  std::string CopiedTo;
  FileFindBuf SearchBuffer;  // the record of the last search of the file helpers
  // The viewer's last search, offered again by the next viewer.
  SearchOptions ViewerSearch;
  bool ViewerSearchBackward = false;

  // Start-up.
  VioCursorInfo SavedCursor;
  KbdInfo KbdState;

  // Main loop.
  int64_t IdleDeadlineMs = 0;
  bool AltBarShown = false;
  bool CtrlBarShown = false;
  // Time (monotonic ms) and 1-based cell of the last left press, for double
  // clicks.
  int64_t LastClickTimeMs = -1000000;
  int LastClickRow = 0;
  int LastClickCol = 0;

  // Set when the program must end: the main loop returns ExitCode and the
  // program prints ExitMessage (console lines) once the terminal is restored.
  bool ExitRequested = false;
  int ExitCode = 0;
  std::string ExitMessage;

  // Panel `n` (1 or 2).
  PanelState& Panel(int n) { return panels[static_cast<size_t>(n == 2 ? 1 : 0)]; }
  const PanelState& Panel(int n) const { return panels[static_cast<size_t>(n == 2 ? 1 : 0)]; }
  PanelState& Active() { return Panel(ActivePanel); }
  const PanelState& Active() const { return Panel(ActivePanel); }
  // Window save slot `n` (1 to 10).
  BoxSlot& Slot(int n) { return BoxSlots[static_cast<size_t>(n - 1)]; }
  int DriveCount() const { return static_cast<int>(DriveList.size()); }
  // Asks the main loop to end the program with `code`, printing `message`.
  void RequestExit(int code, std::string message = {});
};

// The file name of entry `index` of panel `panel`: the stored name when the
// entry has one, otherwise rebuilt from its display form.
std::string EntryFileName(const PanelState& panel, int index);
// The same for the active panel.
std::string EntryFileName(const AppState& st, int index);
// The file name of the active panel's cursor entry; empty when it has none.
std::string CursorFileName(const AppState& st);

// 2 when `ActivePanel` is 1, otherwise 1.
int OtherPanel(const AppState& st);

// The width the windows and dialogs are laid out for, whatever the screen's.
inline constexpr int kLayoutCols = 80;
// The console origin of the main screen (panels, bars, command line, the
// viewer and editor): the layout's left edge.
inline int MainScreenOrigin(const AppState& st) {
  return st.ScreenLeft;
}
// The console origin of a window laid out for 80 columns: that area
// centred in the layout, moved right by (ScreenCols - 80) / 2.
inline int CentredAreaOrigin(const AppState& st) {
  return st.ScreenLeft + (st.ScreenCols > kLayoutCols ? (st.ScreenCols - kLayoutCols) / 2 : 0);
}
// Takes the layout's width from a terminal `deviceCols` wide (at least 80
// are drawn): all of it, or with ClassicLayout 80 columns centred in it.
inline void TakeScreenWidth(AppState& st, int deviceCols) {
  const int cols = std::max(kLayoutCols, deviceCols);
  st.ScreenCols = st.ClassicLayout ? kLayoutCols : cols;
  st.ScreenLeft = st.ClassicLayout ? (cols - kLayoutCols) / 2 : 0;
}

// `digits` with "." between the groups of three counted from the right.
std::string FormatThousands(std::string_view digits);

// The letter of drive `drive` (1 is A).
char DriveLetter(int drive);
// The drive number (1 to 26) of a drive letter in either case; 0 for any
// other character.
int DriveNumber(char letter);
// The program's full path of `dir` on `drive`: "C:\" and the directory
// below the root (no leading backslash; trailing blanks are dropped).
std::string DrivePath(int drive, std::string_view dir);

// Makes `panel` the active panel while the guard lives and gives the
// previous one back on every way out, also from a nested dialog or an early
// return. Routines that act on the other panel set it through this guard.
class ActivePanelScope {
 public:
  ActivePanelScope(AppState& st, int panel) : st_(st), saved_(st.ActivePanel) {
    st.ActivePanel = panel;
  }
  ~ActivePanelScope() { st_.ActivePanel = saved_; }
  ActivePanelScope(const ActivePanelScope&) = delete;
  ActivePanelScope& operator=(const ActivePanelScope&) = delete;

 private:
  AppState& st_;
  int saved_;
};

}  // namespace pdk
