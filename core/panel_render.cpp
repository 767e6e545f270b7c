/*
 * Draws the file panels, the status line, the prompt and the cursor bar from the panel state in
 * AppState, and reads directories again when a caller asks for it. DrawPanel blanks the rows,
 * scans if needed and lets DrawRows put the cursor window in order and write the entries. The
 * cursor bar is only a colour laid over a row already written, so it is painted after the rows.
 * Most functions work on the active panel; the other one is drawn by making it active for a moment
 * through ActivePanelScope. The scan works in the system's current directory, which is therefore
 * switched along with the panel and back again.
 */
#include "core/panel_render.h"

#include <algorithm>
#include <array>

#include "core/command_line.h"
#include "core/directory_scan.h"
#include "lib/ascii_case.h"
#include "lib/colour_names.h"
#include "lib/program_path.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/system.h"
#include "platform/trash_can.h"

namespace pdk {

namespace {

constexpr uint8_t kYellow = 14;
constexpr char kHiddenMark = static_cast<char>(0xB1);
constexpr char kColumnLine = static_cast<char>(0xB3);

// The layout counts rows and columns from 1, the console calls from 0; the two helpers are the
// step between them.
int Row0(int row1) {
  return row1 - 1;
}
int Col0(int col1) {
  return col1 - 1;
}

// Counts bytes, not display cells: Fit("abc", 5) gives "abc" and two blanks, and a longer text is
// cut at `width` bytes.
std::string Fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

PanelGeometry ActiveGeometry(const AppState& st) {
  return PanelGeometryOf(st, st.ActivePanel);
}

// A file row with no entry: blanks and the three column lines.
std::string EmptyRow(int nameCells) {
  // After the name come a line, 9 cells of size, a line, 8 of date, a line and 5 of time, 25 cells
  // in all. DrawRows writes its columns at name + 1, + 11 and + 20 to match, so a change here must
  // be made there too.
  std::string row(static_cast<size_t>(nameCells), ' ');
  row += "\xB3         \xB3        \xB3     ";
  return row;
}

// Only ".." itself leads up: "..." and "..foo" are directories like any
// other.
bool IsParentEntry(const FileEntry& entry) {
  // An entry without a fileName is judged by the name it shows.
  return (entry.fileName.empty() ? entry.name : entry.fileName) == "..";
}

// Seven letters between two arrow characters make nine cells, just the width of the size column.
std::string DirectoryMark(const FileEntry& entry) {
  std::string mark(1, '\x10');
  mark += IsParentEntry(entry) ? "UP--DIR" : "SUB-DIR";
  mark += '\x11';
  return mark;
}

// A link that leads nowhere has no size to show: the column says so.
constexpr std::string_view kDanglingMark =
    " \x10"
    "BROKEN\x11";

// A counted size is asked for first, so a directory whose content has been counted shows its
// number and no longer the directory mark.
std::string SizeOrMark(const FileEntry& entry) {
  if (entry.sizeCounted) {
    // A count the user stopped shows as at least what it reached.
    if (!entry.sizePartial) return FormatSizeColumn(entry.size);
    std::string shown = FormatSizeColumn(entry.size);
    // The column holds at least one digit, so a first non-blank is always found. A partial count
    // of 1234567 has two blanks before it, and the mark takes the second of them.
    const size_t first = shown.find_first_not_of(' ');
    if (first == 0) return shown;  // no room for the mark
    shown[first - 1] = '\xF2';
    return shown;
  }
  if (entry.attributes & kFileDirectory) return DirectoryMark(entry);
  if (entry.link && entry.dangling) return std::string(kDanglingMark);
  return FormatSizeColumn(entry.size);
}

void Write(Shell& sh, std::string_view text, int row1, int col1, uint8_t attr) {
  sh.con.VioWrtCharStrAtt(text, Row0(row1), Col0(col1), attr);
}

// A file row's name: a link's mark in the column's first cell, then the
// name in the cells left.
void WriteEntryName(Shell& sh, const FileEntry& e, int row, int col, int cells, uint8_t attr) {
  // With a single cell the mark would leave nothing for the name, so the name wins.
  if (e.link && cells > 1) {
    Write(sh, std::string(1, LinkMark(e)), row, col, attr);
    WriteHostTextFit(sh.con, row, col + 1, e.name, cells - 1, attr);
  } else {
    WriteHostTextFit(sh.con, row, col, e.name, cells, attr);
  }
}

uint8_t MainAttr(const AppState& st) {
  return MakeAttr(st.MAINFG, st.MAINBG);
}

// Declared ahead because DrawPanel also calls it from inside the scan; the unnamed namespace
// blocks of one source file are the same namespace, so the definition further down matches.
void DrawRows(Shell& sh, bool reread, int homePanel);

}  // namespace

namespace {

constexpr size_t kSizeColumnWidth = 9;

// A byte count as its digits and, when it is given in units, the unit letter.
struct ScaledSize {
  std::string digits;
  std::string unit;
};

// `size` in bytes, else in K, M, G, T, P or E (units of 1024, rounded up):
// the first of these that `fits` accepts, or the last (a 64-bit count is at
// most 8E).
template <typename Fits>
ScaledSize ScaleToFit(int64_t size, Fits fits) {
  // A negative count is shown as 0. In a column of 9 cells 999999999 stays in bytes, while
  // 1234567890 has ten digits and becomes 1205633K, rounded up so that a size is not shown smaller
  // than it is.
  uint64_t value = static_cast<uint64_t>(std::max<int64_t>(size, 0));
  ScaledSize scaled{std::to_string(value), ""};
  // The test comes before each step, so the value in E is returned untested; a caller with little
  // room must be ready for a text that does not fit.
  for (char unit : std::string_view("KMGTPE")) {
    if (fits(scaled)) break;
    value = (value + 1023) / 1024;
    scaled = ScaledSize{std::to_string(value), std::string(1, unit)};
  }
  return scaled;
}

}  // namespace

std::string FormatSizeColumn(int64_t size) {
  const ScaledSize s = ScaleToFit(size, [](const ScaledSize& s) {
    return s.digits.size() + s.unit.size() <= kSizeColumnWidth;
  });
  // The subtraction cannot wrap below zero: even the largest 64-bit count fits as 8388608T, eight
  // cells.
  return std::string(kSizeColumnWidth - s.digits.size() - s.unit.size(), ' ') + s.digits + s.unit;
}

// Every panel number but 1 means the right one, which gets the odd column: 81 columns give a left
// panel of 40 from column 1 and a right one of 41 from column 41.
PanelGeometry PanelGeometryOf(const AppState& st, int panel) {
  const int leftWidth = st.ScreenCols / 2;
  if (panel == 1) return {1, leftWidth};
  return {leftWidth + 1, st.ScreenCols - leftWidth};
}

// The whole sentence is measured, separators and tail included, so the number moves to a larger
// unit as soon as the line would be too long. With two files the tail takes 26 characters, which
// leaves 12 for the number in a width of 38.
std::string SelectionSummaryText(int64_t bytes, int64_t count, size_t width) {
  std::string tail = " bytes in " + std::to_string(count) + " selected file";
  if (count > 1) tail += 's';
  auto text = [&](const ScaledSize& s) { return FormatThousands(s.digits) + s.unit + tail; };
  return text(ScaleToFit(bytes, [&](const ScaledSize& s) { return text(s).size() <= width; }));
}

char LinkMark(const FileEntry& entry) {
  return entry.dangling ? '!' : '\x1A';
}

// The name part is exactly `nameCells` bytes, with or without a link mark; DrawCursorLineText
// relies on this when it cuts the name off to get the other columns. A hidden file's mark takes
// the place of the first column line.
std::string FileRowText(const FileEntry& entry, int nameCells) {
  std::string row = entry.link && nameCells > 1
                        ? LinkMark(entry) + Fit(entry.name, static_cast<size_t>(nameCells - 1))
                        : Fit(entry.name, static_cast<size_t>(nameCells));
  row += (entry.attributes & kFileHidden) ? kHiddenMark : kColumnLine;
  row += SizeOrMark(entry);
  row += kColumnLine;
  row += EntryDate(entry);
  row += kColumnLine;
  row += EntryTime(entry);
  return row;
}

std::string PromptPath(std::string_view path) {
  // Counted in cells as the prompt shows them, and cut between characters.
  constexpr int kMax = 40;
  if (DisplayCells(path, kCommandLineDisplay) <= kMax) return std::string(path);
  constexpr int kHead = 12;
  // 12 cells of head, 3 dots and 25 of tail make up the 40.
  constexpr int kTail = kMax - kHead - 3;
  const size_t head = FitDisplay(path, kHead, kCommandLineDisplay).sourceLength;
  // A tail that began before the end of the head would show the characters between them twice.
  const size_t tail = std::max(head, DisplayTailStart(path, kTail, kCommandLineDisplay));
  return std::string(path.substr(0, head)) + "..." + std::string(path.substr(tail));
}

// The one more cell is the ">" after the path.
int PromptLength(const AppState& st) {
  return DisplayCells(PromptPath(st.Active().path), kCommandLineDisplay) + 1;
}

// The directory colour is asked for before the selection, and only in a panel without short names;
// with them a directory is coloured like a file.
uint8_t RowAttr(const AppState& st, const PanelState& panel, const FileEntry& entry) {
  if ((entry.attributes & kFileDirectory) && !panel.shortNames) {
    return MakeAttr(st.HPFSDI, st.MAINBG);
  }
  if (entry.selected & 1) return MakeAttr(st.SELIFG, st.MAINBG);
  return MainAttr(st);
}

// The colour a row gets back when the cursor bar leaves it. Here the selection is asked for first,
// and a selected row stands on SELIBG instead of the panel's own background.
uint8_t RowRepaintAttr(const AppState& st, const PanelState& panel, const FileEntry& entry) {
  if (entry.selected & 1) return MakeAttr(st.SELIFG, st.SELIBG);
  if ((entry.attributes & kFileDirectory) && !panel.shortNames) {
    return MakeAttr(st.HPFSDI, st.MAINBG);
  }
  return MainAttr(st);
}

uint8_t CursorBarAttr(const AppState& st, const FileEntry& entry) {
  if (entry.selected & 1) return MakeAttr(st.SELIFG, st.SCBABG);
  return MakeAttr(st.SCBAFG, st.SCBABG);
}

void ShowKeyBar(Shell& sh, const ScreenStretch& bar) {
  if (bar.empty()) return;
  sh.con.VioWrtCellStr(bar.cells.data(), static_cast<int>(bar.cells.size()), Row0(sh.st.ScreenRows),
                       0);
}

namespace {

// Start-up shows the same directory in both panels more often than not; it
// is read once then, the copy sorted for its own panel.
bool CopyListToOtherPanel(Shell& sh) {
  // A false return leaves the other panel as it was, and the caller then has to read it itself.
  AppState& st = sh.st;
  const PanelState& from = st.Active();
  PanelState& to = st.Panel(OtherPanel(st));
  if (from.mode != PanelMode::kList || to.mode != PanelMode::kList || to.drive != from.drive ||
      to.path != from.path) {
    return false;
  }
  // The directory's own order is gone once the list is sorted.
  if (to.sortMode == SortMode::kUnsorted && from.sortMode != SortMode::kUnsorted) return false;
  to.entries = from.entries;
  to.shortNames = from.shortNames;
  to.totalBytes = from.totalBytes;
  // The selection belongs to one panel only. The flags, the count and the byte sum are cleared
  // together, as the sums must agree with the flags.
  to.selectedCount = 0;
  to.selectedBytes = 0;
  for (FileEntry& e : to.entries) e.selected = 0;
  if (to.sortMode != from.sortMode) ResortEntries(to, st.SortDescending);
  // DrawPanel knows only the active panel, so the other one is active while its copied entries are
  // drawn, without a scan.
  const ActivePanelScope scope(st, OtherPanel(st));
  DrawPanel(sh, false, st.HomePanel);
  return true;
}

}  // namespace

void DrawStartPanels(Shell& sh) {
  AppState& st = sh.st;
  auto finish = [&] {
    ShowCursorBar(sh);
    DrawPrompt(sh);
  };
  if (st.Panel(OtherPanel(st)).mode == PanelMode::kInfo) {
    // The information panel sums up the whole list.
    DrawPanel(sh, st.ReReadPending, st.HomePanel);
    DrawTitle(sh);
    RefreshInfoPanel(sh, true);
    finish();
    return;
  }
  // A large list may show its first screen while the rest is read: the
  // other panel is read then too, or given the same first entries when it
  // shows the same directory in the same order.
  bool otherRead = false;
  // Called from within the scan of the active panel, when its list holds only the first entries.
  auto rest = [&] {
    DrawTitle(sh);
    const PanelState& from = st.Active();
    const PanelState& to = st.Panel(OtherPanel(st));
    // The first entries in one order need not be the first in another, so a differently sorted
    // view of the same directory waits for the whole list.
    if (to.drive == from.drive && to.path == from.path && to.sortMode != from.sortMode) return;
    if (!CopyListToOtherPanel(sh)) {
      RedrawOtherPanel(sh);
      otherRead = true;
    }
    finish();
  };
  DrawPanel(sh, st.ReReadPending, st.HomePanel, rest);
  DrawTitle(sh);
  // A panel filled early by copying holds only the first entries and is copied again from the full
  // list. One that was read from disk is complete and is left alone. When `rest` was not called at
  // all, the other panel gets its first drawing here.
  if (!otherRead && !CopyListToOtherPanel(sh)) RedrawOtherPanel(sh);
  finish();
}

// Draws only the active panel and no cursor bar. A bar painted earlier is lost with the rows, so
// the caller shows it again afterwards.
void DrawScreen(Shell& sh) {
  DrawMenuBar(sh);
  DrawPanelFrame(sh);
  DrawPanel(sh, sh.st.ReReadPending, sh.st.HomePanel);
  DrawTitle(sh);
  DrawKeyBars(sh);
  DrawClock(sh);
}

void DrawPanel(Shell& sh, bool reread, int homePanel, const std::function<void()>& rest) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = ActiveGeometry(st);
  const std::string empty = EmptyRow(g.NameCells());
  const uint8_t mainAttr = MainAttr(st);
  const int lastRow = LastFileRow(st.ScreenRows);
  // Every row is blanked first, so that a list now shorter leaves no old entries below its end;
  // the column lines drawn here also stay under the entries written later.
  for (int row = kFirstFileRow; row <= lastRow; ++row) {
    Write(sh, empty, row, g.Interior(), mainAttr);
  }

  // Only a file list is read again; a panel of any other kind is drawn from memory even when
  // `reread` is set.
  const bool rescan = reread && panel.mode == PanelMode::kList;
  if (rescan) {
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    // The window the cursor stands in must lie in the first entries.
    const int rows = panel.topIndex + FileRows(st.ScreenRows) - 1;
    // With the top at entry 11 and 18 file rows the first 28 entries are needed. A cursor outside
    // that window would make DrawRows jump to the first entry, so such a panel waits for the full
    // scan.
    const bool windowed =
        panel.topIndex >= 1 && panel.cursor >= panel.topIndex && panel.cursor <= rows;
    if (rest && windowed) {
      const EarlyView early{rows, [&] {
                              DrawRows(sh, reread, homePanel);
                              rest();
                              // Puts the first picture on the screen now, while the scan still has
                              // entries to read.
                              sh.con.Flush();
                            }};
      ScanDirectory(sh, "*.*", &early);
    } else {
      ScanDirectory(sh, "*.*");
    }
  }
  // Runs after an early view too, since the window and the count of visible lines must follow the
  // complete list.
  DrawRows(sh, reread, homePanel);
}

namespace {

// DrawPanel once the list is read: the rows, the status line and the prompt.
void DrawRows(Shell& sh, bool reread, int homePanel) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  const PanelGeometry g = ActiveGeometry(st);
  const int col = g.Interior();
  const int name = g.NameCells();
  const int count = panel.entryCount();
  // A cursor and window that do not fit together, or lie beyond the list, go back to the first
  // entry. An empty list ends here too, with cursor 1 and no entry behind it, which is why the
  // functions below check the count before they use CursorEntry.
  if (count < panel.cursor || panel.cursor < 1 || panel.topIndex < 1 ||
      panel.topIndex > panel.cursor || panel.cursor - panel.topIndex >= FileRows(st.ScreenRows)) {
    panel.topIndex = 1;
    panel.cursorRow = kFirstFileRow;
    panel.cursor = 1;
  }
  panel.cursorRow = panel.cursor - panel.topIndex + kFirstFileRow;
  // Lines past the end of the list are taken off: 30 entries with the top at 20 and 18 rows leave
  // 11 lines, entries 20 to 30.
  int visible = std::min(count, FileRows(st.ScreenRows));
  while (visible > 0 && count < panel.topIndex + visible - 1) --visible;
  panel.visibleLines = visible;

  for (int i = 1; i <= visible; ++i) {
    const FileEntry& e = panel.Entry(panel.topIndex + i - 1);
    const int row = i + kFirstFileRow - 1;
    const uint8_t attr = RowAttr(st, panel, e);
    WriteEntryName(sh, e, row, col, name, attr);
    // Replaces the column line that DrawPanel's blank row put in this cell.
    if (e.attributes & kFileHidden) Write(sh, std::string(1, kHiddenMark), row, col + name, attr);
    Write(sh, SizeOrMark(e), row, col + name + 1, attr);
    Write(sh, EntryDate(e), row, col + name + 11, attr);
    Write(sh, EntryTime(e), row, col + name + 20, attr);
  }

  // The name and the selection summary share one screen row, so the name is written only when
  // nothing is selected; otherwise the summary is left to the caller.
  if (panel.selectedCount == 0) ShowStatusName(sh);
  // Only the home panel owns the prompt. The path is padded to the full screen width, which also
  // wipes a command line shown there before.
  if (homePanel == st.ActivePanel && reread) {
    Write(sh, Fit(PromptPath(panel.path) + ">", st.ScreenCols), st.ScreenRows - 1, 1,
          kWhiteOnBlack);
  }
}

}  // namespace

// Changes only the colours of the row; its text must already stand there. It trusts cursorRow,
// which DrawRows and PlaceCursor keep in step with cursor and topIndex.
void PaintCursorLine(Shell& sh, uint8_t attr, uint8_t selectedAttr) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.entryCount() == 0 || panel.cursor < 1 || panel.cursor > panel.entryCount()) return;
  const bool selected = panel.CursorEntry().selected & 1;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = ActiveGeometry(st);
  sh.con.VioWrtNAttr(selected ? selectedAttr : attr, g.InteriorWidth(), Row0(panel.cursorRow),
                     Col0(g.Interior()));
}

void ShowCursorBar(Shell& sh) {
  const AppState& st = sh.st;
  PaintCursorLine(sh, MakeAttr(st.SCBAFG, st.SCBABG), MakeAttr(st.SELIFG, st.SCBABG));
}

// Works on the row the cursor is on now, so it has to be called before the cursor moves. The same
// colour is passed twice because RowRepaintAttr has already looked at the selection.
void RemoveCursorBar(Shell& sh) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.entryCount() == 0 || panel.cursor < 1 || panel.cursor > panel.entryCount()) return;
  const FileEntry& e = panel.CursorEntry();
  const uint8_t attr = RowRepaintAttr(st, panel, e);
  PaintCursorLine(sh, attr, attr);
}

// Writes the text as well as the bar's colours, for a row whose content has changed. The name goes
// through WriteEntryName, the remaining columns are FileRowText without its first `name` bytes.
void DrawCursorLineText(Shell& sh) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.entryCount() == 0 || panel.cursor < 1 || panel.cursor > panel.entryCount()) return;
  const FileEntry& e = panel.CursorEntry();
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = ActiveGeometry(st);
  const int name = g.NameCells();
  const uint8_t attr = CursorBarAttr(st, e);
  WriteEntryName(sh, e, panel.cursorRow, g.Interior(), name, attr);
  Write(sh, FileRowText(e, name).substr(static_cast<size_t>(name)), panel.cursorRow,
        g.Interior() + name, attr);
}

std::string StatusFactsText(const EntryFacts& facts, int room) {
  // The group gives way first, then the owner, then the permissions.
  const std::string perms = PermissionText(facts.mode);
  for (const std::string& text :
       {perms + " " + facts.owner + " " + facts.group, perms + " " + facts.owner, perms}) {
    // Compared as signed numbers, because the status line passes a negative room when the name
    // fills it. With 10 characters of permissions, an owner of 4 and a group of 5 the forms take
    // 21, 15 and 10, so a room of 18 shows permissions and owner.
    if (static_cast<int>(text.size()) <= room) return text;
  }
  return {};
}

namespace {

// What the status line and the information panel tell of the cursor's
// entry in a file list; false for any other panel or an entry that cannot
// be read.
bool CursorFacts(Shell& sh, EntryFacts& facts) {
  const PanelState& panel = sh.st.Active();
  if (panel.mode != PanelMode::kList || panel.cursor < 1 || panel.cursor > panel.entryCount()) {
    return false;
  }
  // By the panel's own directory: the other panel is drawn from wherever
  // the system stands.
  const std::string name = EntryFileName(panel, panel.cursor);
  return sh.sys.QueryEntryFacts(panel.path.empty() ? name : JoinPath(panel.path, name), facts) ==
         kNoError;
}

}  // namespace

void ShowStatusName(Shell& sh) {
  AppState& st = sh.st;
  const PanelState& panel = st.Active();
  std::string name;
  if (panel.cursor >= 1 && panel.cursor <= panel.entryCount()) name = panel.CursorEntry().name;
  // In a trash, where the entry came from.
  TrashedEntry trashed;
  // When the trash has no record of the entry, its own name stays.
  if (!name.empty() && name != ".." && panel.mode == PanelMode::kList && panel.trashFiles &&
      ReadTrashedEntry(sh.sys, CursorFileName(st), trashed) == kNoError) {
    name = HostTextToProgram(trashed.original);
  }
  EntryFacts facts;
  const bool known = !name.empty() && CursorFacts(sh, facts);
  if (known && facts.link) name += " -> " + facts.linkText;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = ActiveGeometry(st);
  const int width = g.InteriorWidth();
  // The name and a link's target come first, whole; the facts stand at the
  // right in what room is left.
  const int used = DisplayCells(name, DisplayModeOf(sh.con));
  // One cell is kept for the blank between name and facts. In a width of 38 a name of 12 cells
  // leaves room for 25; facts of 21 then give the name 16 cells, and the blank and the facts fill
  // the other 22.
  const std::string right = known ? StatusFactsText(facts, width - used - 1) : "";
  const int nameCells = right.empty() ? width : width - static_cast<int>(right.size()) - 1;
  WriteHostTextFit(sh.con, st.ScreenRows - 3, g.Interior(), name, nameCells, MainAttr(st));
  if (right.empty()) return;
  Write(sh, " " + right, st.ScreenRows - 3, g.Interior() + nameCells, MainAttr(st));
}

// The facts are those of the active panel's entry, while `panel` is only the place they are drawn
// in.
void ShowEntryFacts(Shell& sh, int panel) {
  AppState& st = sh.st;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = PanelGeometryOf(st, panel);
  // Two rows below the summary's rule, inside the page's 40 columns.
  const int width = std::min(g.InteriorWidth(), 38) - 2;
  const int col = g.Interior() + 1;
  const uint8_t attr = MainAttr(st);
  EntryFacts facts;
  const bool known = CursorFacts(sh, facts);
  const std::string line = known ? StatusFactsText(facts, width) : "";
  // Written even when nothing is known: the padding wipes the facts of the entry shown before.
  Write(sh, Fit(line, static_cast<size_t>(width)), kInfoFactsRow, col, attr);
  std::string leads;
  if (known && facts.link) leads = "-> " + facts.linkText;
  WriteHostTextFit(sh.con, kInfoFactsRow + 1, col, leads, width, attr);
}

void ShowSelectionSummary(Shell& sh) {
  AppState& st = sh.st;
  const PanelState& panel = st.Active();
  const int row = st.ScreenRows - 3;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = ActiveGeometry(st);
  const auto width = static_cast<size_t>(g.InteriorWidth());
  // The row is cleared before the count is looked at, so taking back the last selection leaves it
  // blank and not with the old sum. A shorter sum also leaves no remains of a longer one.
  sh.con.VioWrtCharStr(std::string(width, ' '), Row0(row), Col0(g.Interior()));
  if (panel.selectedCount <= 0) return;
  std::string text = SelectionSummaryText(panel.selectedBytes, panel.selectedCount, width);
  // Only a count of twelve digits or more leaves no room, even in E.
  if (text.size() > width) text.resize(width);
  // Centred in the panel: a text of 30 in a panel of 40 from column 1 begins at column 6 and ends
  // at 35.
  const int col = g.left + g.width / 2 - static_cast<int>(text.size()) / 2;
  Write(sh, text, row, col, MakeAttr(kYellow, st.MAINBG));
}

void DrawPrompt(Shell& sh) {
  AppState& st = sh.st;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  UpdateCommandColumn(st);
  const std::string_view line = st.CommandLine;
  // The scroll offset is cut to the line's length, because substr throws when it starts beyond the
  // end, as it would after the line became shorter.
  const std::string shown =
      PromptPath(st.Active().path) + ">" +
      std::string(line.substr(std::min(line.size(), static_cast<size_t>(st.CommandScroll))));
  WriteHostTextFit(sh.con, st.ScreenRows - 1, 1, shown, st.ScreenCols, kWhiteOnBlack);
}

std::string QuitDirectory(const PanelState& panel) {
  if (panel.mode != PanelMode::kArchive) return panel.path;
  // The archive's own path less the directories inside it.
  std::string path = panel.path;
  // Runs depth + 1 times: at depth 0 only the archive's name is taken off, at depth 1 the inner
  // directory and then the archive. It stops early when no separator is left.
  for (int i = 0; i <= panel.archive.depth && HasSeparator(path); ++i) path = ParentPath(path);
  return path;
}

// The drive is selected before the directory. For a panel inside an archive the directory is the
// one that holds the archive, as the system cannot stand inside it.
void EnterActiveDirectory(Shell& sh) {
  const PanelState& panel = sh.st.Active();
  if (panel.drive >= 1 && panel.drive <= 26) {
    sh.sys.DosSelectDisk(static_cast<uint16_t>(panel.drive));
  }
  const std::string dir = QuitDirectory(panel);
  if (!dir.empty()) sh.sys.DosChDir(dir);
}

void RedrawOtherPanel(Shell& sh) {
  AppState& st = sh.st;
  if (st.Panel(OtherPanel(st)).mode == PanelMode::kInfo) {
    RefreshInfoPanel(sh, true);
    return;
  }
  {
    const ActivePanelScope scope(st, OtherPanel(st));
    EnterActiveDirectory(sh);
    DrawPanel(sh, st.ReReadPending, st.HomePanel);
  }
  // The scope has ended and the first panel is active again; without this call the system would
  // stay in the other panel's directory and later relative names would be looked up there.
  EnterActiveDirectory(sh);
}

// Drive and path are set only after both queries have succeeded, so a failure leaves the panel
// with its old pair and not with a mixed one.
void ReadActivePath(Shell& sh) {
  PanelState& panel = sh.st.Active();
  uint16_t drive = 0;
  uint32_t map = 0;
  std::string dir;
  if (sh.sys.DosQCurDisk(drive, map) != kNoError || drive < 1 || drive > 26) return;
  if (sh.sys.DosQCurDir(0, dir) != kNoError) return;
  panel.drive = drive;
  panel.path = DrivePath(drive, dir);
}

// The path is taken from the system's current directory after the drawing, so the title, and the
// prompt at the end, come after it. The typed command is dropped, and CommandPos, which counts
// from 1, goes back to its start.
void ReReadActivePanel(Shell& sh) {
  AppState& st = sh.st;
  st.ReReadPending = true;
  DrawPanel(sh, st.ReReadPending, st.HomePanel);
  ReadActivePath(sh);
  ShowCursorBar(sh);
  DrawTitle(sh);
  RefreshInfoPanel(sh, false);
  st.CommandLine.clear();
  st.CommandPos = 1;
  DrawPrompt(sh);
}

namespace {

// The cursor after a re-read: on the entry named exactly `name`, else at
// index `was` cut to the list's length. The window keeps its top while the
// cursor lies in it, else the cursor keeps its screen row where it can.
void PlaceCursor(AppState& st, std::string_view name, int was, int top, int row) {
  PanelState& p = st.Active();
  const int count = p.entryCount();
  const int rows = FileRows(st.ScreenRows);
  int at = 0;
  for (int i = 1; i <= count && at == 0 && !name.empty(); ++i) {
    if (EntryFileName(p, i) == name) at = i;
  }
  // An empty list gives index 1. The inner max is needed because clamp is undefined when its upper
  // limit is below the lower one.
  if (at == 0) at = std::clamp(was, 1, std::max(count, 1));
  // Keeps the last page full where the list allows it: 30 entries in 18 rows let the top go no
  // further than 13.
  top = std::clamp(top, 1, std::max(1, count - rows + 1));
  if (at < top || at >= top + rows) {
    // An entry outside the window is put on the cursor's old screen row: entry 25 with the cursor
    // on the fifth line gives top 21. Entry 3 would give a top below 1 and is cut to 1, which
    // moves the cursor up to the third line.
    top = std::clamp(at - (row - kFirstFileRow), 1, at);
    // Reached when the old row lies below the rows there are now; the entry then goes on the last
    // one.
    if (at - top >= rows) top = at - rows + 1;
  }
  p.cursor = at;
  p.topIndex = top;
  p.cursorRow = at - top + kFirstFileRow;
}

}  // namespace

void ReReadPanelOn(Shell& sh, std::string_view name) {
  AppState& st = sh.st;
  PanelState& p = st.Active();
  if (p.mode != PanelMode::kList) {
    DrawPanel(sh, true, st.HomePanel);
    ShowCursorBar(sh);
    return;
  }
  // The name may be the old list's own, which the scan lets go.
  const std::string wanted(name);
  // The old position is noted before the scan, because PlaceCursor measures the new one against
  // it.
  const int was = p.cursor;
  const int top = p.topIndex;
  const int row = p.cursorRow;
  p.selectedCount = 0;
  p.selectedBytes = 0;
  ScanDirectory(sh, "*.*");
  PlaceCursor(st, wanted, was, top, row);
  // Drawn without a re-read, as the list has just been scanned and a second scan would only repeat
  // it.
  DrawPanel(sh, false, st.HomePanel);
  ShowCursorBar(sh);
  RefreshInfoPanel(sh, true);
}

// Scans nothing: it finds the entry again in the list as it now stands in memory, after its order
// or position may have changed. A name not in the list leaves the cursor on its index.
void FollowEntry(Shell& sh, std::string_view name) {
  PanelState& p = sh.st.Active();
  PlaceCursor(sh.st, name, p.cursor, p.topIndex, p.cursorRow);
  DrawPanel(sh, false, sh.st.HomePanel);
  ShowCursorBar(sh);
}

void ReReadPanelKeepingCursor(Shell& sh) {
  ReReadPanelOn(sh, CursorFileName(sh.st));
}

// Both paths are resolved from the system's current directory, not from the panel's path, so the
// system must stand in the active directory. The result is empty when a path cannot be resolved,
// has no last part or lies in another directory.
std::string NameInActiveDirectory(Shell& sh, std::string_view path) {
  std::string full;
  std::string here;
  if (path.empty() || sh.sys.FullPath(path, full) != kNoError ||
      sh.sys.FullPath(".", here) != kNoError) {
    return {};
  }
  const std::string_view name = LastPart(full);
  if (!HasSeparator(full) || name.empty()) return {};
  return ParentPath(full) == WithoutClosingSeparator(here) ? std::string(name) : std::string();
}

void ToggleSelection(Shell& sh) {
  AppState& st = sh.st;
  PanelState& panel = st.Active();
  if (panel.cursor < 1 || panel.cursor > panel.entryCount()) return;
  FileEntry& e = panel.CursorEntry();
  if (!(e.selected & 1)) {
    e.selected = 1;
    ++panel.selectedCount;
    // The same size is taken off again when the entry is deselected, so a size that changes while
    // the entry is selected must be corrected in selectedBytes as well.
    panel.selectedBytes += e.size;
  } else {
    e.selected = 0;
    --panel.selectedCount;
    panel.selectedBytes -= e.size;
  }
  // Only on the last entry is the bar painted here in its new colour; on the others that is left
  // to the caller.
  if (panel.cursor == panel.entryCount()) ShowCursorBar(sh);
  ShowSelectionSummary(sh);
}

std::string GifSizeText(std::span<const uint8_t> head) {
  if (head.size() < 11) return std::string(18, ' ');
  // A GIF stores width and height low byte first, and the low three bits of byte 10 give the size
  // of the colour table. Bytes 40 01 hex make 64 + 256 = 320, and bits of 7 make 1 << 8 = 256
  // colours.
  const int width = head[6] | (head[7] << 8);
  const int height = head[8] | (head[9] << 8);
  const int colours = 1 << (1 + (head[10] & 7));
  std::string text = " " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                     std::to_string(colours) + "   ";
  return text;
}

void ShowGifSize(Shell& sh, int panel) {
  AppState& st = sh.st;
  const PanelState& active = st.Active();
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const int col = PanelGeometryOf(st, panel).left + 11;
  // Stays blank for any entry that is no GIF or cannot be opened, which wipes the size shown for
  // the entry before.
  std::string text(18, ' ');
  if (active.cursor >= 1 && active.cursor <= active.entryCount()) {
    const std::string name = EntryFileName(active, active.cursor);
    if (name.size() >= 4 && AsciiUpper(name.substr(name.size() - 4)) == ".GIF") {
      HFile file = 0;
      uint16_t action = 0;
      // The name has no path, so the file is looked for in the system's current directory, which
      // must be the active panel's.
      if (sh.sys.DosOpen(name, file, action, 0, kFileNormal, kFileOpen,
                         kOpenAccessReadOnly | kOpenShareDenyWrite) == kNoError) {
        std::array<uint8_t, 11> head{};
        size_t got = 0;
        sh.sys.DosRead(file, head.data(), head.size(), got);
        sh.sys.DosClose(file);
        // Only the bytes really read are passed on, so a file shorter than the header gives blanks
        // and not a size made from the zeros in the buffer.
        text = GifSizeText(std::span<const uint8_t>(head.data(), got));
      }
    }
  }
  Write(sh, text, 18, col, MakeAttr(kYellow, st.MAINBG));
}

// Does nothing unless the other panel is an information panel and its drawing function is
// installed, so callers need not ask first.
void RefreshInfoPanel(Shell& sh, bool full) {
  const int other = OtherPanel(sh.st);
  if (sh.st.Panel(other).mode != PanelMode::kInfo) return;
  if (sh.hooks != nullptr && sh.hooks->drawInfoPanel != nullptr) {
    sh.hooks->drawInfoPanel(sh, full ? 1 : 0, other);
  }
}

}  // namespace pdk
