#include "viewedit/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/screen_helpers.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

constexpr int kWidth = 80;

// A viewer over a file of drive C:, run with keys pressed one at a time; a
// check sees the screen before the first key and after each.
struct ViewerRun {
  explicit ViewerRun(int rows = 25, int cols = 80)
      : t({.rows = rows, .cols = cols, .colours = true, .panels = TestPanels::kOnC}) {}

  // The title takes one row, so a screen of 25 leaves 24 for text; text row 0 is screen row 2,
  // which is why Row adds 2.
  int TextRows() const { return t.st.ScreenRows - 1; }
  // Text row r (0-based) as 80 characters.
  std::string Row(int r) const { return t.con.Text(r + 2, 1, kWidth); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int r = 0; r < TextRows(); ++r) out.push_back(Row(r));
    return out;
  }

  // Views C:\`name`, pressing `scans` in turn and then Esc; `check` runs
  // with the number of keys pressed so far, before the first key and after
  // each, or the test fails.
  void View(std::string_view name, const std::vector<uint8_t>& scans,
            const std::function<void(size_t pressed)>& check) {
    size_t next = 0;
    int checks = 0;
    bool closed = false;
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (closed) return;
      ++checks;
      check(next);
      if (next < scans.size()) {
        c.PushKey(kCharNone, scans[next++]);
      } else {
        closed = true;
        c.PushKey(kCharEsc, kScanEsc);
      }
    });
    ViewFile(t.sh, name);
    t.con.SetIdleHook(nullptr);
    EXPECT_EQ(checks, static_cast<int>(scans.size()) + 1);
  }

  TestShell t;
};

// A row of 80 cells: `text` padded with blanks (a row of graphemes, which
// take more than a byte a cell, is given whole).
std::string Padded(std::string text) {
  text.resize(std::max<size_t>(text.size(), kWidth), ' ');
  return text;
}

TEST(ViewFile, TitleShowsAHostNameAsTextCentredByCells) {
  ViewerRun v;
  v.t.OpenPanels();
  v.t.box.WriteFile("c/\u65e5\u672c\u8a9e.txt", "text\n");
  v.View(HostNameToProgram("\u65e5\u672c\u8a9e.txt"), {}, [&](size_t) {
    // "View " and the name take 15 cells (the CJK ones two each): from
    // column 40 - 7, as for a title of 15 characters.
    EXPECT_EQ(v.t.con.Text(1, 1, kWidth),
              std::string(32, ' ') + "View \u65e5\u672c\u8a9e.txt" + std::string(33, ' '));
  });
}

TEST(ViewFile, CoversTheScreenWithItsTitleAndPutsItBack) {
  ViewerRun v;
  v.t.OpenPanels();
  v.t.box.WriteFile("c/notes.txt", "first\nsecond\n");
  const std::string before = v.t.con.DumpWithAttributes();
  const uint8_t text = MakeAttr(v.t.st.VIEWFG, v.t.st.VIEWBG);
  // The title uses the two viewer colours swapped, the text colour as its background.
  const uint8_t title = MakeAttr(v.t.st.VIEWBG, v.t.st.VIEWFG);
  v.View("notes.txt", {}, [&](size_t) {
    // "View notes.txt" is 14 long: it starts at column 40 - 7.
    EXPECT_EQ(v.t.con.Text(1, 1, kWidth), Padded(std::string(32, ' ') + "View notes.txt"));
    EXPECT_EQ(v.t.con.Attr(1, 1), title);
    EXPECT_EQ(v.t.con.Attr(1, 80), title);
    EXPECT_EQ(v.Row(0), Padded("first"));
    EXPECT_EQ(v.Row(1), Padded("second"));
    EXPECT_EQ(v.Row(2), Padded(""));
    EXPECT_EQ(v.t.con.Attr(2, 1), text);
    EXPECT_EQ(v.t.con.Attr(25, 80), text);
  });
  EXPECT_EQ(v.t.con.DumpWithAttributes(), before);
  EXPECT_EQ(v.t.st.TextAttr, MakeAttr(v.t.st.STROFG, v.t.st.STROBG));
}

// A screen wider than the 256 characters of a line shows every line whole,
// the title centred on it, and has no column to scroll to.
TEST(ViewFile, AScreenWiderThanTheLineLimitShowsLinesWholeAndStays) {
  constexpr int kCols = 320;
  ViewerRun v(25, kCols);
  v.t.OpenPanels();
  std::string full;
  for (int i = 0; i < 256; ++i) full.push_back(static_cast<char>('a' + i % 26));
  v.t.box.WriteFile("c/full.txt", full + "\n" + full + "tail\n");
  const std::string before = v.t.con.DumpWithAttributes();
  const std::string whole = full + std::string(kCols - 256, ' ');
  const uint8_t title = MakeAttr(v.t.st.VIEWBG, v.t.st.VIEWFG);
  v.View("full.txt", {kScanRight, kScanCtrlRight, kScanCtrlPgDn, kScanF2}, [&](size_t pressed) {
    SCOPED_TRACE(pressed);
    // "View full.txt" is 13 long: it starts at column 160 - 6.
    EXPECT_EQ(v.t.con.Text(1, 1, kCols),
              std::string(153, ' ') + "View full.txt" + std::string(154, ' '));
    EXPECT_EQ(v.t.con.Attr(1, kCols), title);
    EXPECT_EQ(v.t.con.Text(2, 1, kCols), whole);
    // The 256 characters cut before "tail"; in wrap mode nothing is wider
    // than the screen.
    EXPECT_EQ(v.t.con.Text(3, 1, kCols), whole);
    EXPECT_EQ(v.t.con.Text(4, 1, kCols), "tail" + std::string(kCols - 4, ' '));
  });
  EXPECT_EQ(v.t.con.DumpWithAttributes(), before);
}

// Opened while the caller draws from a column further right (a window
// centred on a wide screen), the viewer still covers the screen from its
// first column, and the caller's origin and screen come back after it.
TEST(ViewFile, CoversTheWholeScreenWhateverTheCallersOrigin) {
  constexpr int kCols = 200;
  ViewerRun v(25, kCols);
  v.t.OpenPanels();
  v.t.box.WriteFile("c/notes.txt", "first\n");
  const std::string before = v.t.con.DumpWithAttributes();
  const uint8_t title = MakeAttr(v.t.st.VIEWBG, v.t.st.VIEWFG);
  v.t.con.SetOriginColumn(60);
  v.View("notes.txt", {}, [&](size_t) {
    ScopedOrigin whole(v.t.con, 0);
    EXPECT_EQ(v.t.con.Attr(1, 1), title);
    EXPECT_EQ(v.t.con.Attr(1, kCols), title);
    EXPECT_EQ(v.t.con.Text(2, 1, kCols), "first" + std::string(kCols - 5, ' '));
  });
  EXPECT_EQ(v.t.con.OriginColumn(), 60);
  v.t.con.SetOriginColumn(0);
  EXPECT_EQ(v.t.con.DumpWithAttributes(), before);
}

TEST(ViewFile, ShowsLinesAsTheFileHoldsThem) {
  const std::string long600 = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
  }();
  const std::string line200(200, 'w');
  struct Case {
    const char* what;
    std::string content;
    std::vector<uint8_t> keys;
    std::vector<std::string> rows;  // the first text rows after the keys
  };
  const Case cases[] = {
      {"an empty file", "", {kScanDown, kScanPgDn, kScanEnd, kScanUp, kScanRight}, {"", ""}},
      {"each line end ends a line; LF then CR is two",
       "crlf\r\nlf\ncr\rlfcr\n\rlast",
       {},
       {"crlf", "lf", "cr", "lfcr", "", "last", ""}},
      {"a file shorter than the screen does not move",
       "one\ntwo\n",
       {kScanDown, kScanPgDn, kScanEnd, kScanUp, kScanPgUp, kScanHome},
       {"one", "two", ""}},
      {"a line of 600 becomes 256, 256 and 88",
       long600,
       {},
       {long600.substr(0, 80), long600.substr(256, 80), long600.substr(512, 80), ""}},
      {"the same line at column 177",
       long600,
       {kScanCtrlPgDn},
       {long600.substr(176, 80), long600.substr(432, 80), "", ""}},
      {"tabs stop at every eighth column",
       "\tA\n12345678\tB\n123456789012345\tC\n1\t\tD\n",
       {},
       {"        A", "12345678        B", "123456789012345 C", "1               D"}},
      {"F2 wraps a line of 200 into 80, 80 and 40, and again does nothing",
       line200 + "\nnext\n",
       {kScanF2, kScanF2},
       {std::string(80, 'w'), std::string(80, 'w'), std::string(40, 'w'), "next", ""}},
      {"Right stops at column 177, Ctrl+Right at 170 moves by 7",
       long600,
       {kScanCtrlPgDn, kScanLeft, kScanLeft, kScanLeft, kScanLeft, kScanLeft, kScanLeft, kScanLeft,
        kScanCtrlRight, kScanRight},
       {long600.substr(176, 80), long600.substr(432, 80), "", ""}},
      {"a UTF-8 file is shown as its text: CP437 where it has the character",
       "Gr\xC3\xBC\xC3\x9F"
       "e\n10 \xE2\x82\xAC\n",
       {},
       {"Gr\x81\xE1"
        "e",
        "10 \xE2\x82\xAC" + std::string(76, ' '), ""}},
      {"any other file byte for byte",
       "Gr\x81\xE1"
       "e\n\xC3\xBC\n",
       {},
       {"Gr\x81\xE1"
        "e",
        "\xC3\xBC", ""}},
      {"Ctrl+Left, Left and Ctrl+PgUp move back",
       long600,
       {kScanCtrlRight, kScanRight, kScanCtrlLeft, kScanRight, kScanRight, kScanLeft},
       {long600.substr(2, 80), long600.substr(258, 80), long600.substr(514, 80)}},
  };
  for (int screenRows : {25, 60, 100})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(screenRows);
      ViewerRun v(screenRows);
      v.t.box.WriteFile("c/f.txt", c.content);
      v.View("f.txt", c.keys, [&](size_t pressed) {
        if (pressed < c.keys.size()) return;
        for (size_t r = 0; r < c.rows.size(); ++r) {
          EXPECT_EQ(v.Row(static_cast<int>(r)), Padded(c.rows[r])) << "row " << r;
        }
      });
    }
}

// Wrapped, the line takes screen rows 2 to 4 as 80, 80 and 40 characters. One Right brings the
// cell after the 80th into column 80: a mark where the line goes on, a blank where it ends.
TEST(ViewFile, WrappedPartsAreMarkedBeyondTheScreen) {
  ViewerRun v;
  v.t.box.WriteFile("c/f.txt", std::string(200, 'w') + "\n");
  v.View("f.txt", {kScanF2, kScanRight}, [&](size_t pressed) {
    if (pressed < 2) return;
    EXPECT_EQ(v.t.con.Char(2, 80), 0xFF);
    EXPECT_EQ(v.t.con.Char(3, 80), 0xFF);
    EXPECT_EQ(v.t.con.Char(4, 80), ' ');
  });
}

// Lines of 20, 200 and 300 characters, each beginning with its number; the
// part of a 300-character line after 256 begins with a mark of its own.
struct NumberedFile {
  std::string content;
  std::vector<std::string> pieces;  // the expected pieces of 256 and less
  std::vector<std::string> rows;    // their first 80 characters
  explicit NumberedFile(int lines) {
    const int lengths[] = {20, 200, 300};
    // Lengths go round in threes and line ends in twos, so each length occurs with both LF and CR
    // LF. 450 lines give 150 + 150 + 300 = 600 rows, as a line of 300 makes two pieces.
    for (int i = 0; i < lines; ++i) {
      const int len = lengths[i % 3];
      char head[16];
      std::snprintf(head, sizeof head, "L%05d:", i);
      std::string line(head);
      while (static_cast<int>(line.size()) < len)
        line.push_back(static_cast<char>('a' + line.size() % 26));
      if (len > 256) {
        std::snprintf(head, sizeof head, "M%05d:", i);
        line.replace(256, 7, head);
      }
      content += line + (i % 2 == 0 ? "\n" : "\r\n");
      // A line of 300 yields 256 and then 44, as substr stops at the line's end.
      for (size_t from = 0; from < line.size(); from += 256) {
        pieces.push_back(line.substr(from, 256));
        rows.push_back(Padded(pieces.back().substr(0, 80)));
      }
    }
  }
};

TEST(ViewFile, ScrollsThroughEveryLineOnceAcrossChunks) {
  const NumberedFile file(450);  // about 80 KB: ten chunks
  const int total = static_cast<int>(file.rows.size());
  for (int screenRows : {25, 60, 100}) {
    SCOPED_TRACE(screenRows);
    ViewerRun v(screenRows);
    v.t.box.WriteFile("c/n.txt", file.content);
    const int shown = v.TextRows();
    // Down to the end and Up back, then PgDn and PgUp, each repeated
    // beyond the file's ends.
    std::vector<uint8_t> keys;
    // As many Downs as there are rows is more than needed: with 24 shown the top stops at 600 - 24
    // = 576, and the other 24 presses must leave the screen as it is.
    keys.insert(keys.end(), static_cast<size_t>(total), kScanDown);
    keys.insert(keys.end(), static_cast<size_t>(total), kScanUp);
    keys.insert(keys.end(), static_cast<size_t>(total / shown + 2), kScanPgDn);
    keys.insert(keys.end(), static_cast<size_t>(total / shown + 2), kScanPgUp);
    keys.push_back(kScanEnd);
    keys.push_back(kScanHome);
    int top = 0;
    // Caps the messages at three per screen height, since one slip in scrolling would make nearly
    // all later rows differ.
    int failures = 0;
    v.View("n.txt", keys, [&](size_t pressed) {
      if (pressed > 0) {
        const uint8_t key = keys[pressed - 1];
        // The model keeps the last screen full. With 59 rows shown, the last top is 541: PgDn goes
        // from 531 to 541 rather than 590, and PgUp then counts back from 541, reaching 10 and
        // then 0.
        const int last = total - shown;
        if (key == kScanDown && top < last) ++top;
        if (key == kScanUp && top > 0) --top;
        if (key == kScanPgDn && top < last) top = std::min(top + shown, last);
        if (key == kScanPgUp) top = std::max(top - shown, 0);
        if (key == kScanEnd) top = last;
        if (key == kScanHome) top = 0;
      }
      for (int r = 0; r < shown && failures < 3; ++r) {
        if (v.Row(r) == file.rows[static_cast<size_t>(top + r)]) continue;
        ++failures;
        ADD_FAILURE() << "after key " << pressed << " (top " << top << ") row " << r << ":\n"
                      << v.Row(r) << "\nexpected\n"
                      << file.rows[static_cast<size_t>(top + r)];
      }
    });
  }
}

TEST(ViewFile, WrapModeAcrossChunksSplitsEachPieceOnce) {
  const NumberedFile file(200);
  // The expected rows wrapped: a piece of 200 is 80, 80, 40; of 256, 80,
  // 80, 80, 16; of 44 (a 300 line's rest) and 20, one row.
  std::vector<std::string> wrapped;
  // Wrapping starts afresh at each piece, not at each line: 300 characters become 80, 80, 80, 16
  // and 44, not 80, 80, 80 and 60.
  for (const std::string& piece : file.pieces) {
    for (size_t part = 0; part < piece.size(); part += 80) {
      wrapped.push_back(Padded(piece.substr(part, 80)));
    }
  }
  ViewerRun v;
  v.t.box.WriteFile("c/n.txt", file.content);
  const int shown = v.TextRows();
  const int total = static_cast<int>(wrapped.size());
  std::vector<uint8_t> keys = {kScanF2};
  keys.insert(keys.end(), static_cast<size_t>(total), kScanDown);
  keys.insert(keys.end(), static_cast<size_t>(total), kScanUp);
  int top = 0;
  v.View("n.txt", keys, [&](size_t pressed) {
    if (pressed > 1) {
      if (keys[pressed - 1] == kScanDown && top < total - shown) ++top;
      if (keys[pressed - 1] == kScanUp && top > 0) --top;
    }
    // Before F2 the rows are still unwrapped, so there is nothing to compare yet.
    if (pressed == 0) return;
    for (int r = 0; r < shown && !HasFailure(); ++r) {
      EXPECT_EQ(v.Row(r), wrapped[static_cast<size_t>(top + r)]) << "after key " << pressed;
    }
  });
}

TEST(ViewFile, AFileWithoutLineEndsIsCutIntoPiecesOf256) {
  // 20,000 bytes: 78 pieces of 256 and one of 32, each beginning with its
  // number.
  std::string content;
  for (int piece = 0; content.size() < 20000; ++piece) {
    char head[16];
    std::snprintf(head, sizeof head, "#%05d", piece);
    std::string block(head);
    block.resize(256, '.');
    content += block;
  }
  content.resize(20000);
  for (int screenRows : {25, 60}) {
    SCOPED_TRACE(screenRows);
    ViewerRun v(screenRows);
    v.t.box.WriteFile("c/flat.txt", content);
    const int shown = v.TextRows();
    std::vector<uint8_t> keys = {kScanEnd, kScanHome};
    keys.insert(keys.end(), 40, kScanDown);
    v.View("flat.txt", keys, [&](size_t pressed) {
      if (pressed == 1) {
        EXPECT_EQ(v.Row(shown - 1), Padded("#00078" + std::string(26, '.')));
        EXPECT_EQ(v.Row(shown - 2), Padded("#00077" + std::string(74, '.')));
      }
      if (pressed == keys.size()) {
        // Forty rows down across the chunks, or as far as the last screen.
        const int top = std::min(40, 79 - shown);
        for (int r : {0, shown - 1}) {
          char want[16];
          std::snprintf(want, sizeof want, "#%05d", top + r);
          EXPECT_EQ(v.Row(r).substr(0, 6), want);
        }
      }
    });
  }
}

TEST(ViewFile, ALineAcrossAChunkBoundaryIsOneLine) {
  // Short lines up to just before 8192, then one of 250 across it.
  std::string content;
  while (content.size() < 8100) content += "short line\n";
  const std::string across = "X" + std::string(248, 'y') + "Z";
  content += across + "\nafter\n";
  ViewerRun v;
  v.t.box.WriteFile("c/b.txt", content);
  // 8100 / 11 is 736, and the 737th line brings the content to 8107 bytes, so the long line lies
  // at 8107 to 8356, across 8192. That many Downs more than reach the end.
  const int before = static_cast<int>(8100 / 11) + 1;  // short lines
  std::vector<uint8_t> keys(static_cast<size_t>(before), kScanDown);
  keys.push_back(kScanCtrlPgDn);
  v.View("b.txt", keys, [&](size_t pressed) {
    if (pressed != keys.size()) return;
    // The screen's last rows hold the joined line and "after".
    const int shown = v.TextRows();
    // From column 177 the 250-character line shows its last 74, up to the Z; "after" is too short
    // to reach that column, so its row is blank.
    EXPECT_EQ(v.Row(shown - 2), Padded(across.substr(176)));
    EXPECT_EQ(v.Row(shown - 1), Padded(""));
  });
}

TEST(ViewFile, AFileDeletedWhileShownClosesAtTheNextLoadSayingWhy) {
  const NumberedFile file(200);
  ViewerRun v;
  v.t.OpenPanels();
  v.t.box.WriteFile("c/gone.txt", file.content);
  const std::string before = v.t.con.DumpWithAttributes();
  bool told = false;
  int polls = 0;
  v.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (++polls == 1) {
      std::filesystem::remove(v.t.DriveC() + "/gone.txt");
      c.PushKey(kCharNone, kScanEnd);  // loads the end of the file
    } else {
      told = told || c.Dump().find("Can't view gone.txt: No such file") != std::string::npos;
      c.PushKey(kCharEsc, kScanEsc);
    }
  });
  ViewFile(v.t.sh, "gone.txt");
  EXPECT_TRUE(told);
  EXPECT_EQ(polls, 2);  // the message's key ends the viewer too
  EXPECT_EQ(v.t.con.DumpWithAttributes(), before);
}

TEST(ViewFile, AFileThatCannotBeOpenedIsReportedInWords) {
  struct Case {
    const char* what;
    std::function<void(ViewerRun&)> make;
    std::string name;
    std::string message;
  } cases[] = {
      {"missing", [](ViewerRun&) {}, "nothing.txt", "Can't view nothing.txt: No such file"},
      {"a FIFO", [](ViewerRun& v) { ASSERT_EQ(mkfifo((v.t.DriveC() + "/pipe").c_str(), 0644), 0); },
       "pipe", "Can't view pipe: Not a regular file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ViewerRun v;
    v.t.OpenPanels();
    k.make(v);
    const std::string before = v.t.con.DumpWithAttributes();
    std::string shown;
    v.t.con.SetIdleHook([&](HeadlessConsole& c) {
      shown = c.Dump();
      c.PushKey(kCharEsc, kScanEsc);
    });
    ViewFile(v.t.sh, k.name);
    EXPECT_NE(shown.find(k.message), std::string::npos) << shown;
    EXPECT_EQ(v.t.con.DumpWithAttributes(), before);
  }
}

TEST(ViewFile, ShowsTheEndOfAFileBeyondFourGigabytes) {
  ViewerRun v;
  const std::string path = v.t.DriveC() + "/big.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "first line\n";
    // Writing after a seek past the end leaves a gap that reads as zero bytes, so the lines below
    // start at an offset that does not fit in 32 bits.
    out.seekp((int64_t{5} << 30));
    // More than a chunk of lines at the end.
    out << "\n";
    for (int i = 0; i < 1000; ++i) out << "line " << i << "\n";
    out << "near the end\nlast line without end";
  }
  std::error_code ec;
  ASSERT_GT(std::filesystem::file_size(path, ec), uint64_t{5} << 30);
  const int shown = v.TextRows();
  std::vector<uint8_t> keys = {kScanEnd};
  keys.insert(keys.end(), 700, kScanUp);
  keys.push_back(kScanHome);
  v.View("big.txt", keys, [&](size_t pressed) {
    if (pressed == 1) {
      EXPECT_EQ(v.Row(shown - 3), Padded("line 999"));
      EXPECT_EQ(v.Row(shown - 2), Padded("near the end"));
      EXPECT_EQ(v.Row(shown - 1), Padded("last line without end"));
    }
    if (pressed == 701) {
      EXPECT_EQ(v.Row(0), Padded("line " + std::to_string(1000 - 700 - shown + 2)));
    }
    if (pressed == 702) {
      EXPECT_EQ(v.Row(0), Padded("first line"));
    }
  });
}

}  // namespace
}  // namespace pdk
