/*
 * Draws the fixed parts of the main screen from AppState onto the console, each drawing function
 * first moving the origin to the main screen's. Two ways of counting meet here: the VioWrt calls
 * take rows and columns from 0, while DrawFrame, PaintAttr, SaveScreenRect and WriteHostText count
 * from 1. A write with an attribute lays down the colour and a later plain write keeps it, so the
 * order of writes matters. DrawPanelFrame writes over the line that holds the path title, so
 * DrawTitle has to come after it.
 */
#include "core/screen_frame.h"

#include <algorithm>
#include <cstdio>

#include "core/panel_render.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"

namespace pdk {

namespace {

constexpr int kWhite = 15;

// `n` must not be negative: the cast would turn it into a huge length and std::string would throw.
std::string Repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

uint8_t StroAttr(const AppState& st) {
  return MakeAttr(st.STROFG, st.STROBG);
}
uint8_t MainAttr(const AppState& st) {
  return MakeAttr(st.MAINFG, st.MAINBG);
}

void SaveBottomRow(Shell& sh, ScreenStretch& bar) {
  SaveScreenRect(sh.con, sh.st.ScreenRows, 1, sh.st.ScreenRows, sh.st.ScreenCols, bar);
}

std::string PadToWidth(const AppState& st, std::string text) {
  // Resizing cuts as well as pads, so the text never runs on past the row.
  text.resize(static_cast<size_t>(st.ScreenCols), ' ');
  return text;
}

}  // namespace

// Multiplies before dividing, so the remainder is spread over the keys: at 85 columns key 10
// stands at 1 + 765 / 10 = 77, where steps of a whole 8 would put it at 73.
int KeyBarLabelColumn(const AppState& st, int n) {
  return 1 + (n - 1) * st.ScreenCols / 10;
}

// Tries the labels from the left. At 80 columns "1Help" covers columns 1 to 5 and key 2 begins at
// 9, so column 5 gives 1 and column 6 gives 0. The widths are those of the normal bar, whichever
// bar is showing.
int KeyBarLabelAt(const AppState& st, int col) {
  for (int n = 1; n <= 10; ++n) {
    const int from = KeyBarLabelColumn(st, n);
    const int cells =
        static_cast<int>(std::to_string(n).size() + kKeyBarNormalLabels[n - 1].size());
    if (col >= from && col < from + cells) return n;
  }
  return 0;
}

void DrawMenuBar(Shell& sh) {
  const ScopedOrigin origin(sh.con, MainScreenOrigin(sh.st));
  // Blanks the row and sets its colour first; the titles and the clock are then written without
  // attributes and take this one.
  sh.con.VioWrtCharStrAtt(Repeat(' ', sh.st.ScreenCols), 0, 0, StroAttr(sh.st));
  sh.con.VioWrtCharStr(kMenuBarText, 0, 0);
  DrawClock(sh);
}

void DrawClock(Shell& sh) {
  const ScopedOrigin origin(sh.con, MainScreenOrigin(sh.st));
  const DateTime now = sh.clock.DosGetDateTime();
  char text[8];
  // The remainders keep each number to two digits, so the five characters and the closing zero fit
  // in `text`.
  std::snprintf(text, sizeof text, "%02d:%02d", now.hours % 100, now.minutes % 100);
  sh.con.VioWrtCharStr(text, 0, sh.st.ScreenCols - 5);
}

void DrawKeyBars(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  const ScopedOrigin origin(con, MainScreenOrigin(st));
  const int row = st.ScreenRows - 1;
  // The Ctrl bar sets the attributes, its numbers in white; the other two
  // bars are written over it keeping them.
  con.VioWrtCharStrAtt(Repeat(' ', st.ScreenCols), row, 0, StroAttr(st));
  auto writeLabels = [&](const KeyBarLabels& labels, bool whiteNumbers) {
    // Blanks the letters of the bar written before, which a shorter or empty label would leave
    // showing, and leaves the attributes alone.
    con.VioWrtCharStr(Repeat(' ', st.ScreenCols), row, 0);
    for (int n = 1; n <= 10; ++n) {
      const std::string number = std::to_string(n);
      const int col = KeyBarLabelColumn(st, n) - 1;
      con.VioWrtCharStr(number + std::string(labels[n - 1]), row, col);
      if (whiteNumbers) {
        // Covers both digits of "10". The numbers stand in the same cells on all three bars, so
        // painting them once, on the first, is enough.
        PaintAttr(con, st.ScreenRows, col + 1, static_cast<int>(number.size()),
                  MakeAttr(kWhite, st.STROBG));
      }
    }
  };
  writeLabels(kKeyBarCtrlLabels, true);
  SaveBottomRow(sh, st.KeyBarCtrl);
  writeLabels(kKeyBarAltLabels, false);
  SaveBottomRow(sh, st.KeyBarAlt);
  writeLabels(kKeyBarNormalLabels, false);
  SaveBottomRow(sh, st.KeyBarNormal);
  // The normal bar was written last and is the one on the screen, so both flags must say so.
  st.AltBarShown = false;
  st.CtrlBarShown = false;
}

void DrawPanelFrame(Shell& sh) {
  AppState& st = sh.st;
  Console& con = sh.con;
  const ScopedOrigin origin(con, MainScreenOrigin(st));
  const PanelGeometry g = PanelGeometryOf(st, st.ActivePanel);
  // 0-based, the interior's first column and the three column lines'.
  const int inside = g.Interior() - 1;
  const int name = g.NameCells();
  const uint8_t frame = MainAttr(st);
  DrawFrame(con, 2, g.left, st.ScreenRows - 2, g.Right(), st.MAINFG, st.MAINBG, kDoubleFrame, 1);
  // Joins for the column lines at offsets 0, 10 and 19 from the end of the name column; the
  // separator's joins and the heading's lines use the same offsets and must move with them.
  con.VioWrtCharStrAtt("\xD1" + Repeat('\xCD', 9) + "\xD1" + Repeat('\xCD', 8) + "\xD1", 1,
                       inside + name, frame);
  // With 25 rows this is screen row 21; the frame ends on row 23, which leaves one row inside
  // below the separator.
  const int separator = st.ScreenRows - 5;  // 0-based row ScreenRows - 4
  con.VioWrtCharStrAtt("\xC7" + Repeat('\xC4', g.InteriorWidth()) + "\xB6", separator, g.left - 1,
                       frame);
  con.VioWrtCharStrAtt("\xC1" + Repeat('\xC4', 9) + "\xC1" + Repeat('\xC4', 8) + "\xC1", separator,
                       inside + name, frame);
  const uint8_t heading = MakeAttr(st.HEADFG, st.MAINBG);
  // "Name" centred in its column, the others where they stand at any width;
  // the heading colour runs from "Name" to "Time".
  const int nameAt = (name - 4) / 2;
  // The blanks make up for `nameAt`, so "Size" lands at name + 3 however "Name" is centred: with
  // 13 name cells, nameAt is 4, 8 blanks follow and "Size" is at 16.
  con.VioWrtCharStrAtt("Name" + Repeat(' ', name + 3 - nameAt - 4) + "Size      Date    Time", 2,
                       inside + nameAt, heading);
  // Comes after the heading, whose blanks have just covered these three cells.
  for (int offset : {0, 10, 19}) con.VioWrtCharStrAtt("\xB3", 2, inside + name + offset, frame);
}

std::string PanelTitleText(std::string_view path, int width, DisplayMode mode) {
  std::string title = " " + std::string(path) + " ";
  // Whole up to the interior less one cell, else its head, "..." and as
  // much of its end as fills the interior.
  if (DisplayCells(title, mode) > width - 3) {
    const size_t head = FitDisplay(title, 4, mode).sourceLength;
    // Both pieces are cut from the full title before the assignment replaces it. At width 40 a
    // title of 37 cells stays whole, and a longer one becomes 4 + 3 + 31 = 38 cells.
    title = title.substr(0, head) + "..." + title.substr(DisplayTailStart(title, width - 9, mode));
  }
  return title;
}

void DrawTitle(Shell& sh) {
  AppState& st = sh.st;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const PanelGeometry g = PanelGeometryOf(st, st.ActivePanel);
  // Redraws the line with its column joins first, so nothing of a longer earlier title is left
  // beside a shorter one.
  sh.con.VioWrtCharStrAtt(Repeat('\xCD', g.NameCells()) + "\xD1" + Repeat('\xCD', 9) + "\xD1" +
                              Repeat('\xCD', 8) + "\xD1" + Repeat('\xCD', 5),
                          1, g.Interior() - 1, MainAttr(st));
  const DisplayMode mode = DisplayModeOf(sh.con);
  const std::string title = PanelTitleText(st.Active().path, g.width, mode);
  // Centred, but never on the frame's corner.
  const int col = std::max(g.left + g.width / 2 - 1 - DisplayCells(title, mode) / 2, g.Interior());
  const uint8_t attr = st.HomePanel == st.ActivePanel ? StroAttr(st) : MainAttr(st);
  WriteHostText(sh.con, 2, col, title, attr);
}

void DrawPromptLine(Shell& sh) {
  AppState& st = sh.st;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  sh.con.VioWrtCharStrAtt(PadToWidth(st, PromptPath(st.Panel(st.HomePanel).path) + ">"),
                          st.ScreenRows - 2, 0, kWhiteOnBlack);
}

}  // namespace pdk
