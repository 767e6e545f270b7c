#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/cp437.h"
#include "testsupport/headless_console.h"
#include "testsupport/vterm_screen.h"

namespace pdk {
namespace {

std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    const int len = DecodeUtf8(utf8, pos, cp);
    if (len <= 0) break;
    out.push_back(cp);
    pos += static_cast<size_t>(len);
  }
  return out;
}

// What a grapheme cell of the grid must look like in the emulator. A
// grapheme that terminals agree on is held whole, as wide as the grid has
// it. One they disagree on (emoji sequences, flags), which this emulator
// draws character by character, may show in its cells as some of its own
// characters or blanks, never anything else.
void ExpectGraphemeShown(const VtermScreen& vt, const ScreenGrid& grid, int r, int c) {
  const Cell want = grid.At(r, c);
  const EmuCell got = vt.CellAt(r, c);
  const GraphemeEntry& g = grid.Grapheme(want);
  if (!g.uncertain) {
    if (want.IsRightHalf()) {
      ASSERT_TRUE(got.rightHalf);
    } else {
      std::u32string held = CodePoints(g.utf8);
      held.resize(std::min<size_t>(held.size(), 6));  // the emulator keeps six
      ASSERT_EQ(got.chars, held);
      ASSERT_EQ(got.width, g.width);
    }
    return;
  }
  const std::u32string own = CodePoints(g.utf8);
  for (char32_t cp : got.chars) ASSERT_NE(own.find(cp), std::u32string::npos) << int(cp);
}

// Every cell the emulator shows must be the grid's glyph in the grid's colours,
// and the cursor must stand where the grid has it.
void ExpectEmulatorShows(const VtermScreen& vt, const ScreenGrid& grid) {
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < grid.Cols(); ++c) {
      const Cell want = grid.At(r, c);
      const EmuCell got = vt.CellAt(r, c);
      SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
      if (want.IsGrapheme()) {
        ExpectGraphemeShown(vt, grid, r, c);
      } else {
        ASSERT_FALSE(got.rightHalf);
        ASSERT_EQ(got.cp, Cp437ToUnicode(want.ch));
        ASSERT_LE(got.chars.size(), 1u);
      }
      // A two-cell character is drawn in its left cell's colours; the
      // emulator keeps none of its own in the right one.
      if (got.rightHalf) {
        ASSERT_EQ(want.attr, grid.At(r, c - 1).attr);
        continue;
      }
      ASSERT_EQ(got.fg, want.attr & 0x0F);
      ASSERT_EQ(got.bg, want.attr >> 4);
      ASSERT_FALSE(got.bold);
    }
  }
  const CursorForm form = CursorFormOf(grid.cursorType, grid.Rows());
  EXPECT_EQ(vt.CursorVisible(), form != CursorForm::kHidden);
  if (form != CursorForm::kHidden) {
    EXPECT_EQ(vt.CursorRow(), grid.cursorRow);
    EXPECT_EQ(vt.CursorCol(), grid.cursorCol);
    EXPECT_EQ(vt.CursorShape(), form == CursorForm::kBlock ? 1 : 2);
  }
}

// The terminal console turns autowrap off before the first frame.
constexpr const char* kNoAutowrap = "\x1b[?7l";

struct RoundTrip {
  explicit RoundTrip(bool truecolor, int rows = 25) : con(clock, rows, 80), vt(rows, 80) {
    RenderOptions options;
    options.truecolor = truecolor;
    renderer.SetOptions(options);
    renderer.SetTerminalSize(rows, 80);
    vt.Feed(kNoAutowrap);
  }
  // Renders the console's grid into the emulator; returns the bytes sent.
  std::string Step() {
    std::string out;
    renderer.Render(con.Grid(), out);
    vt.Feed(out);
    return out;
  }
  FakeClock clock;
  HeadlessConsole con;
  VtermScreen vt;
  TerminalRenderer renderer;
};

TEST(TerminalRenderer, EmulatorMatchesGridThroughWritesScrollsAndColours) {
  for (bool truecolor : {false, true}) {
    SCOPED_TRACE(truecolor ? "truecolor" : "16 colours");
    RoundTrip t(truecolor);
    for (int r = 0; r < 25; ++r) {
      // Gives each row its own attribute; row 24 wraps, 24 * 11 = 264 becoming 8.
      t.con.VioWrtNCell(Cell{' ', static_cast<uint8_t>(r * 11)}, 80, r, 0);
    }
    // Codes 0x01 and 0x7F would be control bytes if sent raw; they must arrive as glyphs.
    t.con.VioWrtCharStrAtt("\xC9\xCD\xCD\xBB Menu \x01\x7F\xE1", 0, 0, 0x1E);
    // Eleven characters from column 69 end at 79, filling the bottom right cell, after which the
    // renderer treats the cursor position as unknown.
    t.con.VioWrtCharStrAtt("last column", 24, 69, 0x4F);
    t.con.VioSetCurPos(23, 5);
    t.Step();
    ExpectEmulatorShows(t.vt, t.con.Grid());

    // Each attribute byte once, bright backgrounds included.
    for (int a = 0; a < 256; ++a) {
      t.con.VioWrtCharStrAtt("x", 2 + a / 80, a % 80, static_cast<uint8_t>(a));
    }
    t.con.VioScrollUp(5, 10, 20, 60, 3, Cell{'.', 0x71});
    t.con.VioScrollRt(1, 0, 8, 79, 7, Cell{' ', 0x07});
    VioCursorInfo block;
    block.yStart = 1;
    block.cEnd = 13;
    t.con.VioSetCurType(block);
    t.con.VioSetCurPos(0, 79);
    t.Step();
    ExpectEmulatorShows(t.vt, t.con.Grid());

    t.con.VioScrollDn(0, 0, 24, 79, 2, Cell{'-', 0x2A});
    // The 30 attributes cover columns 25 to 54 and the 32 characters below columns 20 to 51, so
    // the text changes colour on the way and the last three cells get only a new attribute.
    t.con.VioWrtNAttr(0x9C, 30, 12, 25);
    t.con.VioWrtCharStr("recoloured text keeps its colour", 12, 20);
    VioCursorInfo hidden;
    hidden.attr = kCursorHidden;
    t.con.VioSetCurType(hidden);
    t.Step();
    ExpectEmulatorShows(t.vt, t.con.Grid());
  }
}

TEST(TerminalRenderer, UnchangedCellsEmitNothing) {
  RoundTrip t(false);
  t.con.VioWrtCharStrAtt("hello", 3, 3, 0x1F);
  EXPECT_FALSE(t.Step().empty());
  EXPECT_EQ(t.Step(), "");
  // Writing the same cells again is no change either.
  t.con.VioWrtCharStrAtt("hello", 3, 3, 0x1F);
  EXPECT_EQ(t.Step(), "");
  // One changed cell: a move, the colour it needs, the glyph, the cursor back.
  t.con.VioWrtCharStrAtt("J", 3, 3, 0x1F);
  // Row 3, column 3 is sent one-based; 0x1F is foreground 15, hence 97, and background 1, ANSI 4,
  // hence 44. No reset appears because the pen is already known.
  EXPECT_EQ(t.Step(), "\x1b[4;4H\x1b[97;44mJ\x1b[H");
  ExpectEmulatorShows(t.vt, t.con.Grid());
}

TEST(TerminalRenderer, ColourSequencesFollowVgaOrderWithoutBold) {
  RenderOptions plain;
  EXPECT_EQ(SgrForAttr(0x07, plain), "\x1b[0;37;40m");
  EXPECT_EQ(SgrForAttr(0x14, plain), "\x1b[0;31;44m");  // VGA red on blue
  EXPECT_EQ(SgrForAttr(0x9E, plain), "\x1b[0;93;104m");
  EXPECT_EQ(SgrForAttr(0x08, plain), "\x1b[0;90;40m");
  RenderOptions truecolor;
  truecolor.truecolor = true;
  // Palette entry 14 is FFFF55, or 255;255;85, and entry 6 is AA5500, or 170;85;0; truecolor
  // indexes in VGA order, without the ANSI swap.
  EXPECT_EQ(SgrForAttr(0x6E, truecolor), "\x1b[0;38;2;255;255;85;48;2;170;85;0m");
  RenderOptions linuxConsole;
  linuxConsole.linuxConsole = true;
  // Background 12 loses its bright bit and becomes 4, ANSI 1, hence 41, while foreground 15 stays
  // bright.
  EXPECT_EQ(SgrForAttr(0xCF, linuxConsole), "\x1b[0;97;41m");
}

TEST(TerminalRenderer, CursorShapesFollowTheStartLine) {
  struct Case {
    int yStart, cEnd, rows;
    CursorForm form;
  } cases[] = {{1, 13, 25, CursorForm::kBlock},     {11, 13, 25, CursorForm::kUnderline},
               {6, 13, 25, CursorForm::kBlock},     {14, 15, 25, CursorForm::kUnderline},
               {6, 13, 50, CursorForm::kUnderline}, {3, 13, 50, CursorForm::kBlock}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yStart << "-" << c.cEnd << " at " << c.rows);
    VioCursorInfo info;
    info.yStart = static_cast<uint16_t>(c.yStart);
    info.cEnd = static_cast<uint16_t>(c.cEnd);
    EXPECT_EQ(CursorFormOf(info, c.rows), c.form);
  }
  RoundTrip t(false);
  VioCursorInfo block;
  block.yStart = 1;
  t.con.VioSetCurType(block);
  EXPECT_NE(t.Step().find("\x1b[2 q"), std::string::npos);
  VioCursorInfo underline;
  t.con.VioSetCurType(underline);
  // The exact match also shows that a change of shape alone repeats neither the cursor move nor
  // the show sequence.
  EXPECT_EQ(t.Step(), "\x1b[4 q");
  underline.attr = kCursorHidden;
  t.con.VioSetCurType(underline);
  EXPECT_EQ(t.Step(), "\x1b[?25l");
}

// Skips the escape sequences the renderer itself writes; any other control
// byte (C0, DEL, or a C1 code point) would come from cell content.
void ExpectNoStrayControls(const std::string& out) {
  size_t i = 0;
  while (i < out.size()) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b) {
      ASSERT_LT(i + 1, out.size());
      ASSERT_EQ(out[i + 1], '[') << "only CSI sequences are expected at " << i;
      size_t j = i + 2;
      // Stops at the final byte, 0x40 to 0x7E. A sequence may hold a space before it, as in ESC[2
      // q, so 0x20 to 0x3F is accepted on the way.
      while (j < out.size() && (static_cast<unsigned char>(out[j]) < 0x40 ||
                                static_cast<unsigned char>(out[j]) > 0x7E)) {
        const unsigned char p = static_cast<unsigned char>(out[j]);
        ASSERT_TRUE(p >= 0x20 && p < 0x40) << "byte " << int(p) << " inside a sequence at " << j;
        ++j;
      }
      ASSERT_LT(j, out.size());
      i = j + 1;
      continue;
    }
    ASSERT_GE(b, 0x20) << "control byte " << int(b) << " at " << i;
    ASSERT_NE(b, 0x7F) << "DEL at " << i;
    char32_t cp = 0;
    const int len = DecodeUtf8(out, i, cp);
    ASSERT_GT(len, 0) << "bad UTF-8 at " << i;
    // Judged on the decoded code point, since bytes 0x80 to 0x9F are ordinary continuation bytes
    // in UTF-8.
    ASSERT_FALSE(cp >= 0x80 && cp < 0xA0) << "C1 control at " << i;
    i += static_cast<size_t>(len);
  }
}

TEST(TerminalRenderer, NoControlCodeFromCellsReachesTheTerminal) {
  RoundTrip t(false);
  for (int code = 0; code < 256; ++code) {
    t.con.VioWrtCharStrAtt(std::string(1, static_cast<char>(code)), code / 80, code % 80, 0x07);
  }
  const std::string out = t.Step();
  ExpectNoStrayControls(out);
  ExpectEmulatorShows(t.vt, t.con.Grid());
  // And through the diff path: every code replacing every other.
  for (int code = 0; code < 256; ++code) {
    // 255 - code never equals code, so each of the 256 cells changes and has to be sent again.
    t.con.VioWrtCharStrAtt(std::string(1, static_cast<char>(255 - code)), code / 80, code % 80,
                           0x1F);
  }
  ExpectNoStrayControls(t.Step());
  ExpectEmulatorShows(t.vt, t.con.Grid());
}

// Graphemes of every kind, each with the width the grid gives it.
struct Sample {
  const char* what;
  const char* utf8;
  int cells;
};
const Sample kSamples[] = {
    {"CJK", "\xE6\x97\xA5", 2},
    {"Hangul", "\xED\x95\x9C", 2},
    {"fullwidth A", "\xEF\xBC\xA1", 2},
    {"Cyrillic", "\xD0\x94", 1},
    {"decomposed e acute", "e\xCC\x81", 1},
    {"two marks", "a\xCC\x88\xCC\xB1", 1},
    {"emoji", "\xF0\x9F\x98\x80", 2},
    {"thumbs up, skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},
    {"ZWJ family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2},
    {"ZWJ family, skin tones",
     "\xF0\x9F\x91\xA8\xF0\x9F\x8F\xBB\xE2\x80\x8D\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBF\xE2\x80\x8D"
     "\xF0\x9F\x91\xA7\xF0\x9F\x8F\xBD",
     2},
    {"flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},
    {"heart as emoji", "\xE2\x9D\xA4\xEF\xB8\x8F", 2},
};

TEST(TerminalRenderer, EmulatorMatchesGridWithWideAndCombiningGraphemes) {
  RoundTrip t(false);
  // Frame lines the graphemes must never push out of place.
  for (int r = 0; r < 25; ++r) {
    t.con.VioWrtNCell(Cell{'.', 0x1B}, 80, r, 0);
    t.con.VioWrtCharStrAtt("\xBA", r, 30, 0x1B);
    t.con.VioWrtCharStrAtt("\xBA", r, 79, 0x1B);
  }
  t.Step();
  struct Step {
    const char* what;
    std::function<void(HeadlessConsole&)> write;
  };
  const Step steps[] = {
      {"each sample on a row of its own, unchanged cells after it",
       [](HeadlessConsole& c) {
         int row = 0;
         for (const Sample& s : kSamples) c.VioWrtGraphemeAtt(s.utf8, s.cells, row++, 10, 0x1E);
       }},
      {"all of them in one run, then text",
       [](HeadlessConsole& c) {
         int col = 31;
         for (const Sample& s : kSamples) {
           c.VioWrtGraphemeAtt(s.utf8, s.cells, 14, col, 0x3F);
           col += s.cells;
         }
         c.VioWrtCharStrAtt("end", 14, col, 0x3F);
       }},
      {"each sample ending at the last column",
       [](HeadlessConsole& c) {
         int row = 0;
         for (const Sample& s : kSamples)
           c.VioWrtGraphemeAtt(s.utf8, s.cells, row++, 80 - s.cells, 0x2F);
       }},
      {"wide graphemes at the last column leave blanks",
       [](HeadlessConsole& c) {
         for (int row = 0; row < 12; ++row)
           c.VioWrtGraphemeAtt(kSamples[row].utf8, 2, row, 79, 0x5F);
       }},
      {"CP437 over either half",
       [](HeadlessConsole& c) {
         for (int row = 0; row < 12; ++row) c.VioWrtCharStrAtt("#", row, row % 2 ? 10 : 11, 0x4F);
       }},
      {"graphemes over either half of others",
       [](HeadlessConsole& c) {
         for (int row = 0; row < 12; ++row)
           c.VioWrtGraphemeAtt(kSamples[row].utf8, 2, row, 31, 0x1E);
         for (int row = 0; row < 12; ++row) {
           c.VioWrtGraphemeAtt(kSamples[11 - row].utf8, kSamples[11 - row].cells, row,
                               row % 2 ? 32 : 30, 0x71);
         }
       }},
      {"a recoloured half and a cutting scroll",
       [](HeadlessConsole& c) {
         c.VioWrtNAttr(0x4E, 1, 14, 32);
         c.VioScrollRt(14, 36, 14, 60, 3, Cell{'~', 0x07});
         c.VioScrollUp(0, 31, 12, 40, 1, Cell{' ', 0x07});
         c.VioSetCurPos(14, 33);
       }},
      {"back to CP437",
       [](HeadlessConsole& c) {
         for (int r = 0; r < 25; ++r) c.VioWrtCharStrAtt(std::string(79, 'z'), r, 0, 0x07);
         c.VioSetCurPos(3, 3);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.write(t.con);
    t.con.VioSetCurPos(t.con.Grid().cursorRow, t.con.Grid().cursorCol);
    const std::string out = t.Step();
    ExpectNoStrayControls(out);
    ExpectEmulatorShows(t.vt, t.con.Grid());
    // And a terminal that starts from nothing shows the same.
    VtermScreen fresh(25, 80);
    TerminalRenderer renderer;
    renderer.SetTerminalSize(25, 80);
    std::string all = kNoAutowrap;
    renderer.Render(t.con.Grid(), all);
    fresh.Feed(all);
    ExpectEmulatorShows(fresh, t.con.Grid());
  }
}

TEST(TerminalRenderer, GraphemesGoOutAsUtf8InTheFrameWrite) {
  RoundTrip t(false);
  t.Step();
  t.con.VioWrtGraphemeAtt("\xE6\x97\xA5", 2, 3, 3, 0x07);
  t.con.VioWrtGraphemeAtt("e\xCC\x81", 1, 3, 5, 0x07);
  t.con.VioSetCurPos(3, 6);
  // Terminals agree on these: no move between them, the cursor already
  // stands where it belongs.
  EXPECT_EQ(t.Step(), "\x1b[4;4H\xE6\x97\xA5\x65\xCC\x81");
  // An emoji sequence is blanked first, what follows is placed, and the
  // cells it could cover where each of its characters is drawn apart are
  // drawn again.
  t.con.VioWrtGraphemeAtt("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2, 3, 3, 0x07);
  EXPECT_EQ(t.Step(),
            "\x1b[4;4H\x1b[2X\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\x1b[4;6He\xCC\x81 \x1b[4;7H");
  ExpectEmulatorShows(t.vt, t.con.Grid());
}

TEST(TerminalRenderer, SmallTerminalShowsOneLineUntilItGrows) {
  RoundTrip t(false, 24);
  t.con.VioWrtCharStrAtt("panel", 0, 0, 0x1F);
  t.renderer.SetTerminalSize(20, 60);
  t.vt.Resize(20, 60);
  t.Step();
  // The message is 52 characters long, so 60 columns show it uncut.
  EXPECT_TRUE(t.vt.Contains("Paneldeck needs 80 x 24; this is 60 x 20. F10 quits."));
  EXPECT_FALSE(t.vt.CursorVisible());
  EXPECT_EQ(t.Step(), "");
  // One row short is still too small; 80 x 24 shows the screen.
  t.renderer.SetTerminalSize(23, 80);
  t.vt.Resize(23, 80);
  // The new size invalidates the renderer, so the message is sent again with the new numbers.
  t.Step();
  EXPECT_TRUE(t.vt.Contains("Paneldeck needs 80 x 24; this is 80 x 23. F10 quits."));
  t.renderer.SetTerminalSize(24, 80);
  t.vt.Resize(24, 80);
  t.Step();
  ExpectEmulatorShows(t.vt, t.con.Grid());
}

TEST(TerminalRenderer, TallerTerminalKeepsTheRestBlankAndInvalidateRepaints) {
  RoundTrip t(false, 30);
  t.con.VioWrtCharStrAtt("top", 0, 0, 0x1F);
  t.Step();
  ExpectEmulatorShows(t.vt, t.con.Grid());
  // Something else scribbled on the terminal (a child process, say).
  t.vt.Feed("\x1b[HJUNK");
  // The text went past the renderer, which still believes its old picture; with the grid
  // unchanged, a Step without this call would send nothing.
  t.renderer.Invalidate();
  t.Step();
  ExpectEmulatorShows(t.vt, t.con.Grid());
}

}  // namespace
}  // namespace pdk
