// Reading a directory into a panel's entry list and ordering it: the display
// form and case of names, the packed date and time as text, the sort keys and
// the two quicksorts. Called by the panel renderer, directory changes, drive
// switches and every subsystem that rebuilds a list (archive panels sort too).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/shell.h"

namespace pdk {

// The marker codes that lead every sort key, so that ".." comes first, then
// the directories, then (ascending) hidden entries, then the other files.
inline constexpr uint8_t kKeyParent = 0x00;
inline constexpr uint8_t kKeyParentDescending = 0xFF;
inline constexpr uint8_t kKeyDirectory = 0x01;
inline constexpr uint8_t kKeyDirectoryDescending = 0xFE;
inline constexpr uint8_t kKeyHidden = 0x02;

// Reads the current directory of the current drive with `pattern` ("*.*" for
// panels) into the active panel: entries, entryCount, totalBytes and
// shortNames, sorted by the panel's sortMode (ascending, or descending with
// SortDescending). The caller clears the selection totals. Nothing is ever
// created in the directory. st.LastResult gets the last system code.
// The reading is the search; what follows is BuildEntries.
//
// With `early`, a large directory sorted by name or extension with hidden
// entries left out has its first `rows` entries listed first; the panel
// then holds just those (the same the whole list begins with) while
// `shown` runs, which draws and shows them; then the whole list is read.
struct EarlyView {
  int rows = 0;
  std::function<void()> shown;
};
void ScanDirectory(Shell& sh, std::string_view pattern, const EarlyView* early = nullptr);

// What BuildEntries takes from the directory and the settings.
struct EntryOptions {
  bool root = false;        // the drive's root, which has no ".."
  bool shortNames = false;  // the drive keeps 8.3 names
  bool keepNameCase = false;
  bool showHidden = false;
  SortMode sortMode = SortMode::kName;  // SortMode::kUnsorted keeps the search's order
  bool descending = false;
};

// Turns the entries of a directory search, in the search's order and with
// fileName, size, attributes, date, time and link set, into a panel's list:
// leaves out ".", a root's "..", nameless entries and (unless shown) hidden
// ones; adds ".." below a root when the search gave none; sets the display
// names and the sort keys and sorts. Returns the sum of the sizes. Touches
// no file: the listing is the caller's.
int64_t BuildEntries(std::vector<FileEntry>& entries, const EntryOptions& options);

// The extension of `name` as the extension rules and the extension sort see
// it: the text after the first ".", unless `known` is given and refuses it,
// in which case the text after the last "." ("report.final.pdf" gives "pdf",
// while "x.tar.gz" still gives "tar.gz" when `known` accepts it). Without
// `known` it is the text after the last ".". Empty when the name has no ".".
std::string_view NameExtension(std::string_view name,
                               const std::function<bool(std::string_view)>& known = {});

// The sort key of `entry` for `sortMode` (1 to 4) with its marker code:
// name and size keys hold the whole name and the whole 64-bit size, date
// keys the four-digit year, month, day and time to the second.
// `descending` selects the markers of the descending order.
std::string BuildSortKey(const FileEntry& entry, SortMode sortMode, bool descending);

// The packed last-write date as "d.mm.yy" right-aligned in 8 characters and
// the packed time as "h.mm" right-aligned in 5.
std::string FormatPackedDate(uint16_t packed);
std::string FormatPackedTime(uint16_t packed);
// The same of an entry; blanks for an undated one.
std::string EntryDate(const FileEntry& entry);
std::string EntryTime(const FileEntry& entry);

// Sorts `count` entries of `panel` from the 1-based index `first` by sortKey,
// moving whole records; keys compare as unsigned codes, and equal keys by
// the exact name (fileName, else name), so a list comes out in the same
// order on every read. The pending ranges live on the heap, so no list is
// too long for it.
void SortEntries(PanelState& panel, int first, int count);
// The same in descending order.
void SortEntriesDescending(PanelState& panel, int first, int count);

// Rebuilds every sort key of `panel` for its sortMode and sorts the whole
// list (descending with `descending`). An unsorted panel is left as it is.
void ResortEntries(PanelState& panel, bool descending);

}  // namespace pdk
