// Drawing of the main screen outside dialogs: menu bar and clock, the three
// key bars, panel frames, titles and headings, file rows, the cursor bar, the
// status line and selection summary, and the command-line prompt. Called by
// start-up, the main loop, directory and drive changes and every command that
// changes a panel.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/screen_frame.h"
#include "core/shell.h"
#include "platform/system.h"

namespace pdk {

// Where a panel lies across the main screen: the left one has half of
// `ScreenCols` (rounded down), the right one the rest. Columns are 1-based
// from the main screen's origin.
struct PanelGeometry {
  int left = 1;    // the frame's first column
  int width = 40;  // frame to frame, both included

  int Right() const { return left + width - 1; }
  int Interior() const { return left + 1; }
  int InteriorWidth() const { return width - 2; }
  // A file row's name column: what the size, date and time columns and
  // their three column lines (25 cells) leave of the interior.
  int NameCells() const { return InteriorWidth() - 25; }
};
// The geometry of panel `panel` (1 or 2) on the screen `st` describes.
PanelGeometry PanelGeometryOf(const AppState& st, int panel);
// The number of file rows of a screen with `screenRows` rows.
inline int FileRows(int screenRows) {
  return screenRows - 8;
}
// The last file row (1-based).
inline int LastFileRow(int screenRows) {
  return screenRows - 5;
}

// The size column of a file row, right-aligned in 9 characters; a size
// whose digits do not fit is given in K, M, G or T (units of 1024, rounded
// up) so that it still fits.
std::string FormatSizeColumn(int64_t size);
// The selection summary, "1.234 bytes in 1 selected file" ("files" for more
// than one), at most `width` characters (a panel's interior): bytes whose
// digits do not fit are given in K, M, G, T, P or E as in the size column,
// so no word is ever cut.
std::string SelectionSummaryText(int64_t bytes, int64_t count, size_t width);
// The characters of a file row, `nameCells` + 25: name, hidden mark or
// column line, size or directory mark, date and time with their column
// lines. The name is its first `nameCells` characters in the program's
// form; the panel draws it by cells.
std::string FileRowText(const FileEntry& entry, int nameCells);
// The path as the prompt shows it: whole when it has at most 40 characters,
// otherwise its start, "..." and its end, 40 characters in all.
std::string PromptPath(std::string_view path);
// The length of the prompt (shortened path and ">") of the active panel;
// CommandColumn is this plus CommandPos less the characters scrolled out.
int PromptLength(const AppState& st);

// The attributes of a file row: in a full redraw, when the cursor bar left it,
// and under the cursor bar.
uint8_t RowAttr(const AppState& st, const PanelState& panel, const FileEntry& entry);
uint8_t RowRepaintAttr(const AppState& st, const PanelState& panel, const FileEntry& entry);
uint8_t CursorBarAttr(const AppState& st, const FileEntry& entry);

// Writes one saved key bar on the bottom row.
void ShowKeyBar(Shell& sh, const ScreenStretch& bar);

// Fills the panels that start-up has framed: the active panel read from
// disk with its title and cursor bar, the other one as a list or as the
// information panel, and the prompt.
void DrawStartPanels(Shell& sh);
// The whole screen except the other panel: menu bar, the active panel's
// frame, rows and title, the key bars and the clock.
void DrawScreen(Shell& sh);
// Draws the active panel's file rows and status line; with `reread` the
// selection totals are cleared and the directory is scanned again first
// (file lists only). When `homePanel` is the active panel and the list was
// re-read, the prompt is written again without the typed text.
//
// With `rest`, a large directory may show its first screen before it is
// read whole: the rows are drawn from the first entries, `rest` draws the
// rest of the screen, and the screen is shown; then the whole list is read
// and the rows drawn again (the same rows). `rest` is not called when the
// list is read at once; the caller draws the rest after DrawPanel either
// way.
void DrawPanel(Shell& sh, bool reread, int homePanel, const std::function<void()>& rest = {});
// Recolours the interior cells of the active panel's cursor row with `attr`, or
// `selectedAttr` when the cursor's entry is selected.
void PaintCursorLine(Shell& sh, uint8_t attr, uint8_t selectedAttr);
// Shows the cursor bar on the active panel's cursor row.
void ShowCursorBar(Shell& sh);
// Gives the active panel's cursor row its normal colours again.
void RemoveCursorBar(Shell& sh);
// Writes the whole text of the cursor's entry on its row in the cursor-bar
// colours (after a scroll brought the row in).
void DrawCursorLineText(Shell& sh);
// A link's mark in the first cell of the name column: an arrow (CP437
// 0x1A) for a link, "!" for a link that leads nowhere.
char LinkMark(const FileEntry& entry);
// The facts of an entry for `room` characters: permissions as a long
// listing writes them, owner and group; the group gives way first, then
// the owner, then the permissions (empty).
std::string StatusFactsText(const EntryFacts& facts, int room);
// The status line shows the cursor's entry (in a trash's files directory,
// the path it came from): its name (with " -> " and the
// target text for a link) at the left, cut at its end only where it is
// wider than the panel, and its permissions, owner and group at the right
// as far as they fit beside it (StatusFactsText).
void ShowStatusName(Shell& sh);
// The information panel's rows of the cursor's entry.
inline constexpr int kInfoFactsRow = 16;
// Writes the permissions, owner and group of the active panel's cursor
// entry into the information panel `panel`, and on the row below where a
// link leads ("-> target"); blanks for an entry of no file list.
void ShowEntryFacts(Shell& sh, int panel);
// The status line shows the selection summary ("1.234 bytes in 1 selected
// file"), or blanks when nothing is selected.
void ShowSelectionSummary(Shell& sh);
// Writes the prompt (shortened path and ">") and the part of CommandLine
// its window shows, blank-padded to 80 cells, on the command-line row in
// attribute 7; CommandColumn and the window's scroll follow the cursor.
void DrawPrompt(Shell& sh);

// Reads and draws the other panel, then makes the active panel's directory
// current again. An information panel is redrawn as such.
void RedrawOtherPanel(Shell& sh);
// The active panel's drive and path from the system's current drive and
// directory; both stay as they are when those cannot be read.
void ReadActivePath(Shell& sh);
// After the active panel's directory changed: re-reads and draws it, takes
// drive and path from the system, draws the cursor bar and title, refreshes
// an information panel opposite and empties the command line.
void ReReadActivePanel(Shell& sh);
// Re-reads the active panel from disk after a command that acted on the
// entry `name` (renamed it, made it, changed it): the cursor goes on the
// entry of exactly that name, or, when none has it, stays where it was in
// the list (within its new length), its row kept where it can be. Clears
// the selection; draws the rows, the cursor bar and an information panel
// opposite. A panel that is not a file list is drawn as DrawPanel draws it.
void ReReadPanelOn(Shell& sh, std::string_view name);
// The same on the list as it stands (re-sorted in memory after a change):
// the cursor on `name` or where it was, the rows and the cursor bar drawn.
void FollowEntry(Shell& sh, std::string_view name);
// ReReadPanelOn with the cursor's own entry: the re-read after a command
// that ran in the panel's directory.
void ReReadPanelKeepingCursor(Shell& sh);
// The name that `path` (a path as the dialogs take it) has in the active
// panel's directory when it lies directly in it; empty otherwise.
std::string NameInActiveDirectory(Shell& sh, std::string_view path);
// Selects or unselects the cursor's entry and updates the totals and the
// summary; on the last entry the cursor bar is painted again.
void ToggleSelection(Shell& sh);
// Writes the picture size line of the GIF file under the cursor into the
// information panel `panel` (18 blanks for any other file).
void ShowGifSize(Shell& sh, int panel);
// The size line of a picture from the first bytes of its file (its logical
// screen descriptor): " W x H x COLOURS   ", or 18 blanks when fewer than
// the 11 bytes it needs are given.
std::string GifSizeText(std::span<const uint8_t> head);
// Redraws the information panel opposite the active one, when it is one:
// the whole page with `full`, else its directory summary.
void RefreshInfoPanel(Shell& sh, bool full);
// Makes drive and directory of the active panel current (for an archive
// panel, the directory that holds the archive).
void EnterActiveDirectory(Shell& sh);
// The directory a panel stands for (the one made current for it, the one
// the quit leaves for): its `path`, or for an archive panel the directory
// that holds the archive.
std::string QuitDirectory(const PanelState& panel);

}  // namespace pdk
