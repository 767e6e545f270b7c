// The display of any text: its units cover the source in order, widths are
// what they draw, no grapheme holds a control or an invisible format
// character, cuts never split a unit or exceed their width, and columns map
// back to the units they came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lib/display_text.h"
#include "platform/cp437.h"
#include "platform/host_path.h"
#include "testsupport/terminal_safety.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckText(std::string_view form, pdk::DisplayMode mode) {
  const std::vector<pdk::DisplayUnit> units = pdk::DisplayUnits(form, mode);
  uint32_t at = 0;
  int cells = 0;
  for (const pdk::DisplayUnit& unit : units) {
    Check(unit.begin == at && unit.end > unit.begin);
    const std::string_view source = form.substr(unit.begin, unit.end - unit.begin);
    if (unit.kind == pdk::DisplayUnitKind::kGrapheme) {
      Check(unit.width == 1 || unit.width == 2);
      size_t count = 0;
      for (size_t pos = 0; pos < unit.text.size(); ++count) {
        char32_t cp = 0;
        const int len = pdk::DecodeUtf8(unit.text, pos, cp);
        Check(len > 0 && !pdk::MayChangeTheTerminal(cp));
        Check(cp != 0x200D || (pos > 0 && pos + 3 < unit.text.size()));
        pos += static_cast<size_t>(len);
      }
      if (mode == pdk::DisplayMode::kLinuxConsole) Check(unit.width == 1 && count == 1);
    } else {
      Check(unit.text == source);
      Check(unit.width == (unit.kind == pdk::DisplayUnitKind::kEscape ? 3 : 1));
    }
    Check(pdk::ColumnOfSource(units, unit.begin) == cells);
    Check(pdk::SourceOfColumn(units, cells + unit.width - 1) == unit.begin);
    if (unit.begin < 256) {  // each of these reads the whole text again
      Check(pdk::NextDisplayBoundary(form, unit.begin, mode) == unit.end);
      Check(pdk::PreviousDisplayBoundary(form, unit.end, mode) == unit.begin);
    }
    at = unit.end;
    cells += unit.width;
  }
  Check(at == form.size());
  Check(pdk::DisplayCells(form, mode) == cells);
  for (int width = 0; width <= cells && width <= 40; ++width) {
    const pdk::DisplayFit fit = pdk::FitDisplay(form, width, mode);
    Check(fit.cells <= width);
    Check(pdk::ColumnOfSource(units, fit.sourceLength) == fit.cells);
    // It ends on a unit boundary and the next unit would not fit.
    size_t next = 0;
    while (next < units.size() && units[next].begin < fit.sourceLength) ++next;
    Check(next == units.size() ? fit.sourceLength == form.size()
                               : units[next].begin == fit.sourceLength);
    Check(next == units.size() || fit.cells + units[next].width > width);
    int windowCells = 0;
    for (const pdk::DisplayUnit& unit : pdk::DisplayWindow(form, width / 2, width, mode))
      windowCells += unit.width;
    Check(windowCells == width);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The input as a text in the program's form, and as host bytes.
  const std::string host = pdk::HostTextToProgram(input);
  for (pdk::DisplayMode mode : {pdk::DisplayMode::kUnicode, pdk::DisplayMode::kLinuxConsole}) {
    CheckText(input, mode);
    CheckText(host, mode);
  }
  return 0;
}
