/*
 * Checks how text is split into display units and everything computed from them: widths, cuts,
 * rows, windows and cursor steps. Expected strings are mostly what a terminal would receive, so
 * Shown turns units back into UTF-8, while ExpectSoundUnits holds the rules that any text must
 * meet in either mode. Inputs are mostly host text passed through HostNameToProgram, so a
 * character CP437 lacks takes three source bytes per UTF-8 byte, and the offsets in the assertions
 * count those. The corpus tests compare each result with a plain walk over the same units; the
 * others pin single cases by hand.
 */
#include "lib/display_text.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/host_path.h"
#include "testsupport/name_corpus.h"
#include "testsupport/terminal_safety.h"

namespace pdk {
namespace {

// The same text can split into different units in each mode, so a property is checked in both.
constexpr DisplayMode kModes[] = {DisplayMode::kUnicode, DisplayMode::kLinuxConsole};

// What a terminal is sent for the units, as UTF-8.
std::string Shown(const std::vector<DisplayUnit>& units) {
  std::string out;
  for (const DisplayUnit& unit : units) {
    if (unit.kind == DisplayUnitKind::kGrapheme) {
      out += unit.text;
    } else {
      // An escape goes through the same table as plain text, so its mark 0x7F comes out as ⌂ and
      // an expected string reads "⌂C2⌂9B". The cast keeps codes from 0x80 up from turning negative
      // where char is signed.
      for (char c : unit.text) AppendCp437AsUtf8(out, static_cast<uint8_t>(c));
    }
  }
  return out;
}

std::string Shown(std::string_view form, DisplayMode mode = DisplayMode::kUnicode) {
  return Shown(DisplayUnits(form, mode));
}

std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(utf8, pos, cp);
    // An ASSERT returns without a value, which a function returning a vector cannot do. So the
    // failure is only recorded here, and the break below ends the loop, since a length of 0 would
    // never move `pos`.
    EXPECT_GT(len, 0) << "a grapheme that is not UTF-8";
    if (len <= 0) break;
    out.push_back(cp);
    pos += static_cast<size_t>(len);
  }
  return out;
}

// What holds for the units of any text: they cover the source in order,
// their widths are what they draw, escapes are the source's own escapes, no
// grapheme holds a control or an invisible format character, and the
// console is never sent a wide or a stacked grapheme.
void ExpectSoundUnits(std::string_view form, DisplayMode mode) {
  const std::vector<DisplayUnit> units = DisplayUnits(form, mode);
  uint32_t at = 0;
  int cells = 0;
  for (const DisplayUnit& unit : units) {
    // Fatal, unlike the checks below, because the substr relies on them: an `end` before `begin`
    // would wrap round to a huge length.
    ASSERT_EQ(unit.begin, at);
    ASSERT_GT(unit.end, unit.begin);
    at = unit.end;
    cells += unit.width;
    const std::string_view source = form.substr(unit.begin, unit.end - unit.begin);
    switch (unit.kind) {
      case DisplayUnitKind::kCp437:
        EXPECT_EQ(unit.width, 1);
        EXPECT_EQ(unit.text, source);
        break;
      case DisplayUnitKind::kEscape:
        EXPECT_EQ(unit.width, 3);
        EXPECT_EQ(unit.text, source);
        break;
      case DisplayUnitKind::kGrapheme: {
        EXPECT_TRUE(unit.width == 1 || unit.width == 2);
        const std::vector<char32_t> cps = CodePoints(unit.text);
        for (size_t i = 0; i < cps.size(); ++i) {
          EXPECT_FALSE(MayChangeTheTerminal(cps[i])) << std::hex << static_cast<uint32_t>(cps[i]);
          // A joiner with nothing on one side joins nothing and would be invisible, so it may only
          // stand inside a grapheme.
          if (cps[i] == 0x200D) {
            EXPECT_TRUE(i > 0 && i + 1 < cps.size()) << "a joiner at an edge";
          }
        }
        if (mode == DisplayMode::kLinuxConsole) {
          EXPECT_EQ(unit.width, 1);
          EXPECT_EQ(cps.size(), 1u);
        }
        break;
      }
    }
  }
  // With the check that each unit begins at `at`, this proves that no source byte is skipped or
  // left over at the end. An empty text passes with no units and 0 cells.
  EXPECT_EQ(at, form.size());
  EXPECT_EQ(cells, DisplayCells(form, mode));
}

TEST(DisplayText, CorpusWidthsAndUnits) {
  const std::vector<CorpusName> corpus = ReadNameCorpus();
  // Without a floor on its size, an empty corpus would let the loop pass with nothing checked.
  ASSERT_GE(corpus.size(), 40u);
  for (const CorpusName& name : corpus) {
    SCOPED_TRACE(name.label);
    const std::string form = HostNameToProgram(name.host);
    EXPECT_EQ(DisplayCells(form, DisplayMode::kUnicode), name.cells);
    EXPECT_EQ(DisplayCells(form, DisplayMode::kLinuxConsole), name.consoleCells);
    for (DisplayMode mode : kModes) ExpectSoundUnits(form, mode);
  }
}

TEST(DisplayText, ShowsHostTextAndEscapesWhatCouldHideIt) {
  struct Case {
    const char* label;
    std::string host;
    std::string shown;
  };
  // Valid UTF-8 is still escaped when drawing it would hide or reorder text: U+202E turns the
  // direction of what follows and U+200B has no width, and each is three bytes, so three escapes.
  // A mark at the start has no letter to sit on and a joiner at the end joins nothing, while
  // joiners between emoji stay. C0 AF is an overlong form, which is not valid UTF-8, so each byte
  // is escaped by itself.
  const Case cases[] = {
      {"cyrillic", "Документы", "Документы"},
      {"cjk", "日本語.txt", "日本語.txt"},
      {"decomposed", "e\u0301cole", "e\u0301cole"},
      {"override", "evil\u202Etxt.exe", "evil⌂E2⌂80⌂AEtxt.exe"},
      {"zero-width space", "a\u200Bb", "a⌂E2⌂80⌂8Bb"},
      {"c1", "\u009B31m", "⌂C2⌂9B31m"},
      {"escape", "\x1B[2J", "⌂1B[2J"},
      {"invalid", "caf\xE9", "caf⌂E9"},
      {"overlong", "\xC0\xAF", "⌂C0⌂AF"},
      {"lone mark", "\u0301a", "⌂CC⌂81a"},
      {"lone joiner", "a\u200D", "a⌂E2⌂80⌂8D"},
      {"family", "👨\u200D👩\u200D👧", "👨\u200D👩\u200D👧"},
      {"name rules", "a:b?", "a:b?"},
      {"the mark as a host character", "⌂", "⌂"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Shown(HostNameToProgram(c.host)), c.shown);
  }
}

TEST(DisplayText, GraphemesAreOneUnitEach) {
  const std::string decomposed = HostNameToProgram("e\u0301x");
  const std::vector<DisplayUnit> units = DisplayUnits(decomposed, DisplayMode::kUnicode);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].kind, DisplayUnitKind::kGrapheme);
  EXPECT_EQ(units[0].text, "e\u0301");
  EXPECT_EQ(units[0].end, 7u);  // "e" and two escapes
  EXPECT_EQ(units[1].kind, DisplayUnitKind::kCp437);

  const std::vector<DisplayUnit> family =
      DisplayUnits(HostNameToProgram("👨\u200D👩\u200D👧\u200D👦"), DisplayMode::kUnicode);
  // Four emoji of four bytes and three joiners of three make 25 host bytes, so 75 source bytes
  // become a single unit of two cells.
  ASSERT_EQ(family.size(), 1u);
  EXPECT_EQ(family[0].width, 2);
}

TEST(DisplayText, ProgramTextKeepsItsGlyphs) {
  // Codes below 32 and a mark that starts no escape are the program's own
  // glyphs, and small hex digits are no escape.
  const std::string own =
      "\x01\x7Fzz\x7F"
      "e2\xB3";
  // The literal is written in two pieces because \x takes every hex digit that follows, and
  // "\x7Fe2" would be read as one number.
  const std::vector<DisplayUnit> units = DisplayUnits(own, DisplayMode::kUnicode);
  ASSERT_EQ(units.size(), own.size());
  for (const DisplayUnit& unit : units) EXPECT_EQ(unit.kind, DisplayUnitKind::kCp437);
  EXPECT_EQ(Shown(units), "☺⌂zz⌂e2│");
}

TEST(DisplayText, ConsoleGetsEscapesForWhatItCannotDraw) {
  // The choice is made per grapheme. 日 is wide, so its three bytes become nine cells of escapes.
  // The accented letter is two characters, so the "e" stays and the mark's two bytes are escaped.
  // A Cyrillic letter is one character in one cell and is drawn as it is.
  EXPECT_EQ(Shown(HostNameToProgram("日x"), DisplayMode::kLinuxConsole), "⌂E6⌂97⌂A5x");
  EXPECT_EQ(Shown(HostNameToProgram("e\u0301"), DisplayMode::kLinuxConsole), "e⌂CC⌂81");
  EXPECT_EQ(Shown(HostNameToProgram("Дом"), DisplayMode::kLinuxConsole), "Дом");
}

TEST(DisplayText, CutsFallBetweenGraphemesAtEveryWidth) {
  for (const CorpusName& name : ReadNameCorpus()) {
    const std::string form = HostNameToProgram(name.host);
    for (DisplayMode mode : kModes) {
      SCOPED_TRACE(name.label + (mode == DisplayMode::kUnicode ? "" : " (console)"));
      const std::vector<DisplayUnit> units = DisplayUnits(form, mode);
      const int total = DisplayCells(form, mode);
      for (int width = 0; width <= total; ++width) {
        SCOPED_TRACE(width);
        const DisplayFit fit = FitDisplay(form, width, mode);
        EXPECT_LE(fit.cells, width);
        // It ends on a unit boundary, and the next unit would not fit.
        size_t whole = 0;
        int cells = 0;
        for (const DisplayUnit& unit : units) {
          // The walk stops at the first unit that does not fit, even if a narrower one follows,
          // because the result must be a prefix. For "a日b" at width 2 it keeps "a" alone, one
          // cell, although "b" would fit.
          if (cells + unit.width > width) break;
          cells += unit.width;
          whole = unit.end;
        }
        EXPECT_EQ(fit.sourceLength, whole);
        EXPECT_EQ(fit.cells, cells);

        const std::vector<DisplayUnit> window = DisplayWindow(form, 0, width, mode);
        int windowCells = 0;
        for (const DisplayUnit& unit : window) windowCells += unit.width;
        EXPECT_EQ(windowCells, width);
        // The prefix is split into units afresh, so this also shows that a cut at a boundary does
        // not change how the text before it is drawn. The blanks stand for the unit that did not
        // fit: "日本" at width 3 is 日 and one blank.
        EXPECT_EQ(Shown(window), Shown(DisplayUnits(form.substr(0, fit.sourceLength), mode)) +
                                     std::string(static_cast<size_t>(width - fit.cells), ' '));
      }
      EXPECT_EQ(FitDisplay(form, total, mode).sourceLength, form.size());
    }
  }
}

TEST(DisplayText, SourcePositionsAndColumnsRoundTrip) {
  for (const CorpusName& name : ReadNameCorpus()) {
    const std::string form = HostNameToProgram(name.host);
    for (DisplayMode mode : kModes) {
      SCOPED_TRACE(name.label);
      const std::vector<DisplayUnit> units = DisplayUnits(form, mode);
      int column = 0;
      // Starts at 0 because a step back from the first unit, which begins at 0, stays there.
      size_t previous = 0;
      for (const DisplayUnit& unit : units) {
        EXPECT_EQ(ColumnOfSource(units, unit.begin), column);
        // The last byte of a unit gives the same column as its first, so a position inside an
        // escape or a grapheme counts as the unit's start.
        EXPECT_EQ(ColumnOfSource(units, unit.end - 1), column);
        for (int cell = 0; cell < unit.width; ++cell)
          EXPECT_EQ(SourceOfColumn(units, column + cell), unit.begin);
        EXPECT_EQ(NextDisplayBoundary(form, unit.begin, mode), unit.end);
        EXPECT_EQ(PreviousDisplayBoundary(form, unit.end, mode), unit.begin);
        EXPECT_EQ(PreviousDisplayBoundary(form, unit.begin, mode), previous);
        previous = unit.begin;
        column += unit.width;
      }
      // `column` has now summed all widths, so it is the column just past the last cell and must
      // map to the end of the text and back.
      EXPECT_EQ(ColumnOfSource(units, form.size()), column);
      EXPECT_EQ(SourceOfColumn(units, column), form.size());
      EXPECT_EQ(NextDisplayBoundary(form, form.size(), mode), form.size());
      EXPECT_EQ(PreviousDisplayBoundary(form, 0, mode), 0u);
    }
  }
}

TEST(DisplayText, WindowBlanksWideGraphemesCutByItsEdges) {
  // Columns: 日 0-1, 本 2-3, 語 4-5.
  const std::string form = HostNameToProgram("日本語");
  // Columns 1 to 4 hold the right half of 日, all of 本 and the left half of 語. Each half becomes
  // one blank, which gives three units.
  const std::vector<DisplayUnit> window = DisplayWindow(form, 1, 4, DisplayMode::kUnicode);
  EXPECT_EQ(Shown(window), " 本 ");
  ASSERT_EQ(window.size(), 3u);
  EXPECT_EQ(window[0].begin, window[0].end);
  // 日 is three UTF-8 bytes, each an escape of three source bytes, so 本 begins at 9.
  EXPECT_EQ(window[1].begin, 9u);
  // 語 fills columns 4 and 5 and three blanks pad the rest; the next window starts past the text's
  // six cells, so it is padding alone.
  EXPECT_EQ(Shown(DisplayWindow(form, 4, 5, DisplayMode::kUnicode)), "語   ");
  EXPECT_EQ(Shown(DisplayWindow(form, 7, 2, DisplayMode::kUnicode)), "  ");
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// Long texts are split into rows by cells, each row ending between units:
// a wide grapheme, a grapheme with its marks and an escape go to the next
// row whole, and a row is as full as the next unit allows.
TEST(DisplayText, SplitRowsFallBetweenUnitsByCells) {
  const std::string ri = HostNameToProgram("\u65e5");   // ⌂E6⌂97⌂A5, 2 cells
  const std::string hon = HostNameToProgram("\u672c");  // ⌂E6⌂9C⌂AC
  // `rows` holds the source text of each row, not what is drawn. In the console case `ri` and
  // `hon` make six escapes of three cells. A row of 7 cells takes two of them, as a third would
  // need 9, so the rows are source bytes 0 to 6, 6 to 12 and 12 to 18, and the middle one joins
  // the last escape of `ri` to the first of `hon`.
  struct Case {
    const char* what;
    std::string text;
    int cells;
    DisplayMode mode;
    std::vector<std::string> rows;
  } cases[] = {
      {"empty", "", 5, DisplayMode::kUnicode, {""}},
      {"program text by bytes", "abcdefgh", 3, DisplayMode::kUnicode, {"abc", "def", "gh"}},
      {"an exact fit leaves no empty row", "abcdef", 3, DisplayMode::kUnicode, {"abc", "def"}},
      {"wide graphemes whole",
       HostNameToProgram("\u65e5\u672c\u8a9e"),
       5,
       DisplayMode::kUnicode,
       {ri + hon, HostNameToProgram("\u8a9e")}},
      {"a cell left over before a wide one",
       "a" + ri + hon,
       2,
       DisplayMode::kUnicode,
       {"a", ri, hon}},
      {"marks stay on their letter",
       HostNameToProgram("e\u0301e\u0301e\u0301"),
       2,
       DisplayMode::kUnicode,
       {HostNameToProgram("e\u0301e\u0301"), HostNameToProgram("e\u0301")}},
      {"an escape whole",
       HostNameToProgram("ab\xff"),
       4,
       DisplayMode::kUnicode,
       {"ab", HostNameToProgram("\xff")}},
      {"a joined emoji whole",
       HostNameToProgram("a\U0001F468\u200D\U0001F469\u200D\U0001F467b"),
       2,
       DisplayMode::kUnicode,
       {"a", HostNameToProgram("\U0001F468\u200D\U0001F469\u200D\U0001F467"), "b"}},
      {"words and names",
       HostNameToProgram("Can't delete \u65e5\u672c\u8a9e.txt"),
       10,
       DisplayMode::kUnicode,
       {"Can't dele", HostNameToProgram("te \u65e5\u672c\u8a9e."), "txt"}},
      {"a unit wider than a row takes one alone", ri + hon, 1, DisplayMode::kUnicode, {ri, hon}},
      {"the console splits between escapes",
       ri + hon,
       7,
       DisplayMode::kLinuxConsole,
       {ri.substr(0, 6), ri.substr(6) + hon.substr(0, 3), hon.substr(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<DisplayRow> rows = SplitDisplayRows(c.text, c.cells, c.mode);
    std::vector<std::string> texts;
    size_t at = 0;
    for (const DisplayRow& row : rows) {
      // Rows must meet end to end, and the check after the loop puts the last end at the text's
      // end, so no byte is dropped or shown twice.
      EXPECT_EQ(row.begin, at);
      at = row.end;
      const std::string text = c.text.substr(row.begin, row.end - row.begin);
      // A row measured alone must take the cells it was given as part of the whole text.
      EXPECT_EQ(row.cells, DisplayCells(text, c.mode));
      texts.push_back(text);
    }
    EXPECT_EQ(at, c.text.size());
    EXPECT_EQ(texts, c.rows);
  }
}

}  // namespace
}  // namespace pdk
