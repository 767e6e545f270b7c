// What the screen shows for a text in the program's form: its CP437
// characters as they are, a run of escapes that spells valid UTF-8 as the
// host characters it stands for, grouped into graphemes of one or two cells,
// and everything that could hide or reorder text as its escapes. Pure: used
// by whatever draws a name or host text and by the fields that edit one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// The terminal a text is shown on. The Linux console's font has no wide
// glyphs and its screen cannot stack marks, so there every grapheme that is
// wide or more than one character is shown as its parts: CP437 characters
// as they are and host characters as their escapes.
enum class DisplayMode : uint8_t { kUnicode, kLinuxConsole };

// How a unit's `text` is drawn.
enum class DisplayUnitKind : uint8_t {
  kCp437,     // one CP437 code of the text itself, drawn through the table
  kEscape,    // one host byte as its escape: the mark and two hex digits,
              // three CP437 codes drawn through the table, three cells
  kGrapheme,  // one grapheme of host text, `text` its UTF-8 bytes
};

// One thing the screen shows: `width` cells (a kCp437 or kEscape unit has one
// cell per CP437 code of `text`; a grapheme 1 or 2, never 0), made from the
// bytes [begin, end) of the source text. The units of a text cover its
// bytes in order, each unit starting where the one before ends.
struct DisplayUnit {
  DisplayUnitKind kind = DisplayUnitKind::kCp437;
  uint8_t width = 1;
  uint32_t begin = 0;
  uint32_t end = 0;
  std::string text;
};

// The units the screen shows for `text` (a text in the program's form).
std::vector<DisplayUnit> DisplayUnits(std::string_view text, DisplayMode mode);

// The cells `text` takes on the screen.
int DisplayCells(std::string_view text, DisplayMode mode);

// The longest prefix of a text that fits a width: `sourceLength` bytes of the
// source taking `cells` cells (at most the width asked for; less when the
// next grapheme or escape would not fit whole, and the caller pads).
struct DisplayFit {
  size_t sourceLength = 0;
  int cells = 0;
};
DisplayFit FitDisplay(std::string_view text, int maxCells, DisplayMode mode);

// One row of a text split to a width: the source bytes [begin, end) and the
// cells they take.
struct DisplayRow {
  size_t begin = 0;
  size_t end = 0;
  int cells = 0;
};
// `text` split into rows of at most `maxCells` cells, each cut between
// units (never inside a grapheme or an escape) and as full as the next
// unit allows. An empty text is one empty row; a unit wider than a whole
// row, which only a row of fewer than three cells meets, takes a row alone.
std::vector<DisplayRow> SplitDisplayRows(std::string_view text, int maxCells, DisplayMode mode);

// The units that show columns [firstColumn, firstColumn + cells) of `text`
// (columns 0-based), exactly `cells` cells wide: a unit cut by either edge
// is left out and blanks take its place, and blanks pad the end. A blank is
// a kCp437 unit holding ' ' whose source range is empty, at the start of the
// unit it stands in for (the end of the text for the padding).
std::vector<DisplayUnit> DisplayWindow(std::string_view text, int firstColumn, int cells,
                                       DisplayMode mode);

// The column (0-based) at which the unit holding source byte `pos` starts;
// the text's cells for a `pos` at or past its end.
int ColumnOfSource(const std::vector<DisplayUnit>& units, size_t pos);
// The source position of the unit that shows `column` (either half of a
// wide grapheme gives its start); the end of the text past its last cell.
size_t SourceOfColumn(const std::vector<DisplayUnit>& units, int column);

// Where the cursor of a field goes from `pos` (a source position): the
// nearest unit boundary after it, or before it, as the screen shows the
// units (so a grapheme, or an escape, is stepped over and deleted whole).
// The end of the text and 0 stay put.
size_t NextDisplayBoundary(std::string_view text, size_t pos, DisplayMode mode);
size_t PreviousDisplayBoundary(std::string_view text, size_t pos, DisplayMode mode);

}  // namespace pdk
