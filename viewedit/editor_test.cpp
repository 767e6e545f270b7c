/*
 * Drives the editor through a headless console and checks both what the screen shows and which
 * bytes end up in the file. A test puts a file into the sandbox, then hands Edit a list of stages;
 * the console's idle hook runs one stage per wait, so a stage sees the effect of the keys pushed
 * before it and pushes the next ones. When Edit returns, the test compares the file, the screen
 * and the return value. A stage list has to end with keys that close the editor, and the larger
 * tests run tables of cases, each with a fresh EditorRun.
 */
#include "viewedit/editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

using Feed = std::function<void(HeadlessConsole&)>;

// The editor on one file of C:\, fed stage by stage: each time it waits for
// input the next stage checks the screen and pushes keys.
class EditorRun {
 public:
  // The title takes row 1, so the default 25 rows leave 24 for text. The page arithmetic in the
  // tests below rests on that number.
  explicit EditorRun(int rows = 25, int cols = 80) : t({.rows = rows, .cols = cols}) {}

  // Writes into the sandbox directory c, which the shell sees as drive C. That is why tests can
  // pass a bare name to Edit and see "C:\x.txt" in the title.
  void File(const std::string& name, std::string_view content) {
    t.box.WriteFile("c/" + name, content);
  }
  // Reads the host file under c directly, past the System. After Remap has moved drive C elsewhere
  // this looks in the wrong directory, and ReadBack is the one to use.
  std::string Content(const std::string& name) const { return t.box.ReadFile("c/" + name); }
  // The file as the System reads it, wherever its drive lies.
  std::string ReadBack(std::string_view name) {
    HFile f = 0;
    uint16_t action = 0;
    // A file that cannot be opened gives an empty string, the same as an empty file, so compare
    // the result with a text that is not empty.
    if (t.sys.DosOpen(name, f, action, 0, 0, kFileOpen, kOpenAccessReadOnly) != 0) return {};
    std::string content;
    // Files longer than the buffer are read in pieces of up to 8192 bytes. Appending by the count
    // read keeps zero bytes; a read error ends the loop just as the end of the file does, leaving
    // the text short.
    char buf[8192];
    size_t got = 0;
    while (t.sys.DosRead(f, buf, sizeof buf, got) == 0 && got > 0) content.append(buf, got);
    t.sys.DosClose(f);
    return content;
  }

  // Returns what EditFile returns: true when the text was saved, as the tests below expect.
  // Starting again from stage 0 lets one EditorRun edit several files in turn, as the link test
  // does.
  bool Edit(std::string_view name, std::vector<Feed> stages) {
    stages_ = std::move(stages);
    next_ = 0;
    t.con.SetIdleHook([this](HeadlessConsole& c) {
      // The index moves on before the stage runs. Once the stages are used up the hook pushes
      // nothing, so an editor still waiting for input then gets no more keys.
      if (next_ < stages_.size()) stages_[next_++](c);
    });
    return EditFile(t.sh, name);
  }

  // The title row's status, "R <line>     C <column>".
  std::string Status() const { return TrimmedText(1, 2, 20); }
  // Rows and columns count from 1. Trailing blanks go, so a status such as "R 1     C 7" compares
  // without its padding; a test that must see the blank behind a text calls Text on the console
  // itself.
  std::string TrimmedText(int row, int col, int len) const {
    std::string s = t.con.Text(row, col, len);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The character under the text cursor.
  uint8_t CursorChar() const {
    // VioGetCurPos counts from 0 and Char from 1, hence the two additions below.
    int row = 0;
    int col = 0;
    t.con.VioGetCurPos(row, col);
    return t.con.Char(row + 1, col + 1);
  }

  // Public because tests reach through it to the console, the System, the sandbox and the shell
  // state.
  TestShell t;

 private:
  std::vector<Feed> stages_;
  // Index of the stage to run at the next wait; equal to the size of stages_ when none is left.
  size_t next_ = 0;
};

// The one shift state goes with every key of the list. A mix of shifted and plain keys needs
// separate PushPcKey calls.
void Keys(HeadlessConsole& c, std::initializer_list<PcKey> keys, uint16_t shift = 0) {
  for (PcKey k : keys) c.PushPcKey(k, shift);
}
void Repeat(HeadlessConsole& c, PcKey key, int n) {
  for (int i = 0; i < n; ++i) c.PushPcKey(key);
}
// Builds a stage that pushes a single key. The captures are copies because the stage runs later,
// when the arguments of this call are gone.
Feed Press(PcKey key, uint16_t shift = 0) {
  return [=](HeadlessConsole& c) { c.PushPcKey(key, shift); };
}

// The screen is dumped with its attributes before the call and compared after it, so the editor
// has to put back colours as well as text. Nothing was typed, so Esc closes without a question and
// Edit returns false.
TEST(Editor, OpensWithItsTitleRowAndClosesAtOnceWhenNothingChanged) {
  EditorRun r;
  r.File("x.txt", "hello\nworld\n");
  const std::string before = r.t.con.DumpWithAttributes();
  const bool saved = r.Edit("x.txt", {[&](HeadlessConsole& c) {
                              EXPECT_EQ(c.Text(1, 1, 16), " R 1     C 1    ");
                              // The name typed was "x.txt"; the title shows it with its drive and
                              // directory.
                              EXPECT_EQ(c.Text(1, 36, 8), "C:\\x.txt");
                              EXPECT_EQ(c.Text(1, 75, 1), "I");
                              EXPECT_EQ(c.Attr(1, 1), 0x70);
                              // Six cells are read for a word of five, so the blank behind the
                              // text is checked too.
                              EXPECT_EQ(c.Text(2, 1, 6), "hello ");
                              // 0x1F marks the line the cursor is on and 0x17 the others. Looking
                              // at column 80 shows that the bar runs to the right edge and does
                              // not stop behind "hello".
                              EXPECT_EQ(c.Attr(2, 80), 0x1F);
                              EXPECT_EQ(c.Text(3, 1, 5), "world");
                              EXPECT_EQ(c.Attr(3, 1), 0x17);
                              // The last cell of the screen lies far below the two lines of text
                              // and still has to carry the editor's colour.
                              EXPECT_EQ(c.Attr(25, 80), 0x17);
                              EXPECT_EQ(r.CursorChar(), 'h');
                              c.PushPcKey(PcKey::kEsc);
                            }});
  EXPECT_FALSE(saved);
  EXPECT_EQ(r.t.con.DumpWithAttributes(), before);
  EXPECT_EQ(r.t.st.TextAttr, MakeAttr(r.t.st.STROFG, r.t.st.STROBG));
}

// Opened while the caller draws from a column further right (a window
// centred on a wide screen), the editor still covers the screen from its
// first column, the cursor where the screen shows it, and the caller's
// origin and screen come back after it.
TEST(Editor, CoversTheWholeScreenWhateverTheCallersOrigin) {
  // Wide enough that an origin of 60 still lies well inside the screen, and that a width fixed at
  // 80 would show: the insert mark is expected at 200 - 5 = 195 and both bars at column 200.
  constexpr int kCols = 200;
  EditorRun r(25, kCols);
  r.File("x.txt", "hello\n");
  // Taken while the origin is still 0. The second dump is made at origin 0 too, or the two would
  // not describe the same cells.
  const std::string before = r.t.con.DumpWithAttributes();
  r.t.con.SetOriginColumn(60);
  r.Edit("x.txt", {[&](HeadlessConsole& c) {
           // The checks name cells counted from the first screen column, so the origin is set to 0
           // for them, whatever it is while the editor waits.
           ScopedOrigin whole(c, 0);
           EXPECT_EQ(c.Text(1, 1, 16), " R 1     C 1    ");
           EXPECT_EQ(c.Text(1, kCols - 5, 1), "I");
           EXPECT_EQ(c.Attr(1, kCols), 0x70);
           EXPECT_EQ(c.Text(2, 1, 6), "hello ");
           EXPECT_EQ(c.Attr(2, kCols), 0x1F);
           EXPECT_EQ(r.CursorChar(), 'h');
           c.PushPcKey(PcKey::kEsc);
         }});
  // Checked before the next line sets the origin to 0; the other way round this would test the
  // test's own call.
  EXPECT_EQ(r.t.con.OriginColumn(), 60);
  r.t.con.SetOriginColumn(0);
  EXPECT_EQ(r.t.con.DumpWithAttributes(), before);
}

TEST(Editor, TheCursorShapeAndColumn75ShowTheMode) {
  // One height on each side of the 34 rows at which the expected cursor lines change.
  for (int rows : {25, 60}) {
    SCOPED_TRACE(rows);
    EditorRun r(rows);
    r.File("f.txt", "a\n");
    VioCursorInfo insert;
    VioCursorInfo overwrite;
    r.Edit("f.txt", {[&](HeadlessConsole& c) {
                       c.VioGetCurType(insert);
                       EXPECT_EQ(c.Text(1, 75, 1), "I");
                       c.PushPcKey(PcKey::kInsert);
                     },
                     [&](HeadlessConsole& c) {
                       c.VioGetCurType(overwrite);
                       EXPECT_EQ(c.Text(1, 75, 1), " ");
                       c.PushPcKey(PcKey::kEsc);
                     }});
    EXPECT_EQ(insert.yStart, rows > 34 ? 3 : 6);
    EXPECT_EQ(overwrite.yStart, rows > 34 ? 6 : 11);
    EXPECT_EQ(overwrite.cEnd, 13);
  }
}

// Changes the first, a middle and the last line in one session. What was not typed has to come
// back byte for byte, also inside the changed lines: tabs stay tabs, CR LF stays CR LF and UTF-8
// sequences stay whole.
TEST(Editor, EditsAtStartMiddleAndEndAreSavedExactly) {
  struct Case {
    const char* what;
    std::string content;
    int middle;  // Down presses to the middle line
    std::string expected;
  } cases[] = {
      {"LF with tabs", "int\tmain()\n{\n\treturn 0;\t// done\n}\n", 2,
       "Sint\tmain()\n{\n\treturn 0;\t// doneM\n}E\n"},
      {"CR LF", "one\r\ntwo\r\nthree\r\n", 1, "Sone\r\ntwoM\r\nthreeE\r\n"},
      {"UTF-8",
       "gr\xC3\xBC\xC3\x9F"
       "e\nmitte \xE2\x82\xAC\nende \xE4\xB8\xAD\n",
       1,
       "Sgr\xC3\xBC\xC3\x9F"
       "e\nmitte \xE2\x82\xAC"
       "M\nende \xE4\xB8\xAD"
       "E\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRun r;
    r.File("f.txt", k.content);
    // One stage is enough, as nothing is checked on the screen. F2 comes before Esc so that the
    // text counts as saved and the closing question, which no stage here would answer, does not
    // come up.
    const bool saved = r.Edit("f.txt", {[&](HeadlessConsole& c) {
                                c.PushText("S");
                                Repeat(c, PcKey::kDown, k.middle);
                                c.PushPcKey(PcKey::kEnd);
                                c.PushText("M");
                                // Ctrl+PgDn goes to the last line however many there are, so only
                                // the way to the middle line needs a count in the table.
                                c.PushPcKey(PcKey::kPgDn, kShiftCtrl);
                                c.PushPcKey(PcKey::kEnd);
                                c.PushText("E");
                                c.PushPcKey(PcKey::kF2);
                                c.PushPcKey(PcKey::kEsc);
                              }});
    EXPECT_TRUE(saved);
    EXPECT_EQ(r.Content("f.txt"), k.expected);
  }
}

TEST(Editor, LineEditingKeys) {
  // 256 columns is the longest line the editor holds. A character typed into such a line is
  // refused with a beep, and End stays on column 256 where a shorter line puts the cursor one
  // column behind its text.
  const std::string full(256, 'x');
  struct Case {
    const char* what;
    std::string content;
    Feed keys;
    std::string expected;
    std::string status;
    // 0 is used where the cursor stands behind the text, on no character of the file.
    char cursor;  // 0: not checked
    int beeps = 0;
  } cases[] = {
      {"typing into a full line beeps", full + "\n", [](HeadlessConsole& c) { c.PushText("a"); },
       full + "\n", "R 1     C 1", 'x', 1},
      {"Enter at column 4 of six letters splits", "abcdef\n",
       [](HeadlessConsole& c) {
         // Three steps right from column 1 lead to column 4, on the "d", which begins the new
         // line.
         Repeat(c, PcKey::kRight, 3);
         c.PushPcKey(PcKey::kEnter);
       },
       "abc\ndef\n", "R 2     C 1", 'd'},
      {"Enter at column 1 leaves a blank line above", "abc\n", Press(PcKey::kEnter), "\nabc\n",
       "R 2     C 1", 'a'},
      {"Enter in overwrite mode on the last line appends one", "abc\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kInsert, PcKey::kEnter});
       },
       "abc\n\n", "R 2     C 1", 0},
      {"Del after the text joins the next line after blanks", "abc\ndef\n",
       [](HeadlessConsole& c) {
         // Five steps lead to column 6, two columns behind the end of "abc". The gap is filled
         // with blanks before the next line is joined, so "d" lands at column 6 and the cursor
         // stands on it.
         Repeat(c, PcKey::kRight, 5);
         c.PushPcKey(PcKey::kDelete);
       },
       "abc  def\n", "R 1     C 6", 'd'},
      {"Del in column 1 of a blank line deletes it", "a\n\nb\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kDown, PcKey::kDelete});
       },
       "a\nb\n", "R 2     C 1", 'b'},
      {"End on a full line", full, Press(PcKey::kEnd), full, "R 1     C 256", 'x'},
      {"trailing blanks typed are not saved", "ab\n",
       [](HeadlessConsole& c) {
         // The cursor moves on to column 5, yet the saved line is "ab": blanks at the end of a
         // changed line are dropped when it is written.
         c.PushPcKey(PcKey::kEnd);
         c.PushText("  ");
       },
       "ab\n", "R 1     C 5", 0},
      {"a document of one blank line is an empty file", "x", Press(PcKey::kDelete), "",
       "R 1     C 1", 0},
      {"Ctrl+Y deletes the line", "a\nb\nc\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kDown);
         c.PushPcKey(PcKey::kY, kShiftCtrl);
       },
       "a\nc\n", "R 2     C 1", 'c'},
      {"deleting the last line moves up onto the new last one", "a\nb\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kDown);
         c.PushPcKey(PcKey::kY, kShiftCtrl);
       },
       "a\n", "R 1     C 1", 'a'},
      {"F6 clears to the end", "abcdef\n",
       [](HeadlessConsole& c) {
         // The cursor is on column 3, the "c"; that character goes too, and "ab" is left.
         Keys(c, {PcKey::kRight, PcKey::kRight, PcKey::kF6});
       },
       "ab\n", "R 1     C 3", 0},
      {"Backspace removes the character on the left", "abc\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kEnd, PcKey::kBackspace});
       },
       "ab\n", "R 1     C 3", 0},
      {"overwrite mode replaces", "abc\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kInsert);
         c.PushText("XY");
       },
       "XYc\n", "R 1     C 3", 'c'},
      {"saving twice", "a\n",
       [](HeadlessConsole& c) {
         // The second F2 comes from the shared check stage. It saves over the file that the first
         // save has just written, which must pass without the question for a file that was
         // exchanged.
         c.PushText("1");
         c.PushPcKey(PcKey::kF2);
         c.PushText("2");
       },
       "12a\n", "R 1     C 3", 'a'},
      {"Up on line 1 and Down on the last line stay", "a\nb\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kUp, PcKey::kDown, PcKey::kDown});
         c.PushText("x");
       },
       "a\nxb\n", "R 2     C 2", 'b'},
      // A tab is one character that shows as the blanks up to the next stop.
      {"the cursor steps over a tab, Del takes it whole", "a\tb\n",
       [](HeadlessConsole& c) {
         // Columns: "a" is 1, the tab covers 2 to 8, "b" is 9. Two Rights reach "b" and one Left
         // jumps back to column 2, where Del removes the one tab byte and "b" moves up to the
         // cursor.
         Keys(c, {PcKey::kRight, PcKey::kRight, PcKey::kLeft, PcKey::kDelete});
       },
       "ab\n", "R 1     C 2", 'b'},
      {"Right from a tab goes to the character behind its blanks", "a\tb\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kRight, PcKey::kRight});
       },
       "a\tb\n", "R 1     C 9", 'b'},
      {"typing inside a tab's blanks goes in before it", "a\tb\n12345\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kDown);
         Repeat(c, PcKey::kRight, 4);
         c.PushPcKey(PcKey::kUp);
         c.PushText("x");
       },
       "ax\tb\n12345\n", "R 1     C 3", ' '},
      {"a changed line keeps its tabs, the last line its lack of an end", "tab\there\t\tdouble",
       [](HeadlessConsole& c) {
         // "here" begins at column 9, the two tabs behind it reach to column 24 and "double" fills
         // 25 to 30. End gives 31 and the "!" moves the cursor to 32. The tabs must not be saved
         // as blanks, nor a line end added.
         c.PushPcKey(PcKey::kEnd);
         c.PushText("!");
       },
       "tab\there\t\tdouble!", "R 1     C 32", 0},
      {"a last line without an end, another line changed", "a\nb",
       [](HeadlessConsole& c) { c.PushText("x"); }, "xa\nb", "R 1     C 2", 'a'},
      // An escape (a byte that is shown as one, here of a C1 control) is one
      // character.
      {"Del on the mark of an escape takes all of it", "\xC2\x9A\n", Press(PcKey::kDelete),
       "\x9A\n", "R 1     C 1", '\x7F'},
      {"the cursor steps over escapes", "\xC2\x9Ax\n",
       [](HeadlessConsole& c) {
         // An escape takes three cells, the mark and two hex digits. Two of them fill columns 1 to
         // 6, so two steps lead to column 7 and the typed "y" moves the cursor to 8.
         Keys(c, {PcKey::kRight, PcKey::kRight});
         c.PushText("y");
       },
       "\xC2\x9Ayx\n", "R 1     C 8", 'x'},
      {"Backspace behind an escape takes all of it", "\xC2\x9Ax\n",
       [](HeadlessConsole& c) {
         // From column 8 the first Backspace takes "x" and leads to 7; the second takes the three
         // cells of the escape for one byte and leads to 4.
         Keys(c, {PcKey::kEnd, PcKey::kBackspace, PcKey::kBackspace});
       },
       "\xC2\n", "R 1     C 4", 0},
      {"a line move never leaves the cursor inside an escape", "\xC2\x9A\nabcde\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kDown);
         Repeat(c, PcKey::kRight, 4);
         Keys(c, {PcKey::kUp, PcKey::kDelete});
       },
       "\xC2\nabcde\n", "R 1     C 4", 0},
      // A UTF-8 file is edited by what the screen shows: a CJK character is
      // one step of two cells, typed characters come as their escapes' key
      // records.
      {"the cursor steps over wide characters by their cells", "\xE6\x97\xA5\xE6\x9C\xACx\n",
       [](HeadlessConsole& c) {
         // Two characters of two cells each: two steps lead from column 1 to 5, and the narrow "y"
         // moves the cursor to 6.
         Keys(c, {PcKey::kRight, PcKey::kRight});
         c.PushText("y");
       },
       "\xE6\x97\xA5\xE6\x9C\xACyx\n", "R 1     C 6", 'x'},
      {"Del and Backspace take a grapheme with its mark whole", "e\xCC\x81\xE6\x97\xA5z\n",
       [](HeadlessConsole& c) {
         // Del removes "e" together with its combining mark, three bytes in one cell. Right then
         // steps over the two cells of the wide character and Backspace takes it whole, which
         // leaves "z" at column 1.
         Keys(c, {PcKey::kDelete, PcKey::kRight, PcKey::kBackspace});
       },
       "z\n", "R 1     C 1", 'z'},
      {"a character typed in overwrite mode takes the place of one", "ab\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kInsert);
         // The two escapes stand for the bytes D0 96, one character, so only "a" is replaced and
         // the cursor moves by one cell. The literal is in pieces because a hex escape in C++
         // takes in every hex digit that follows: "\x7FD0" would be a single, too large one.
         c.PushText(
             "\x7F"
             "D0\x7F"
             "96");
       },
       "\xD0\x96"
       "b\n",
       "R 1     C 2", 'b'},
      {"at the limit a character being typed is refused whole", std::string(250, 'x') + "\n",
       [](HeadlessConsole& c) {
         // The cursor is at column 251. As escapes of three cells, the first two bytes would fill
         // 251 to 256 and the third has no room. Nothing of the character may stay then: line and
         // cursor are as before, with one beep for the whole of it.
         c.PushPcKey(PcKey::kEnd);
         c.PushText(
             "\x7F"
             "E6\x7F"
             "97\x7F"
             "A5");
       },
       std::string(250, 'x') + "\n", "R 1     C 251", 0, 1},
      {"a paste types its characters and its line ends", "z\n",
       [](HeadlessConsole& c) { c.PushPaste("ab\rc\nd"); }, "ab\nc\ndz\n", "R 3     C 2", 'z'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRun r;
    r.File("f.txt", k.content);
    // Checks come before F2, since saving may not hide what the keys did; the file itself is
    // looked at only after the editor has closed.
    r.Edit("f.txt", {k.keys, [&](HeadlessConsole& c) {
                       EXPECT_EQ(r.Status(), k.status);
                       if (k.cursor != 0) {
                         EXPECT_EQ(r.CursorChar(), k.cursor);
                       }
                       EXPECT_EQ(c.beeps, k.beeps);
                       c.PushPcKey(PcKey::kF2);
                       c.PushPcKey(PcKey::kEsc);
                     }});
    EXPECT_EQ(r.Content("f.txt"), k.expected);
  }
}

TEST(Editor, LineAndPageMovesKeepTheCursorOnScreen) {
  std::string content;
  for (int i = 1; i <= 100; ++i) content += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    Feed keys;
    // The line the cursor is on and the first line shown, both counted from 1. Together they fix
    // the cursor's row.
    int current;
    int top;
  } cases[] = {
      {"PgDn", Press(PcKey::kPgDn), 25, 25},
      {"PgDn stops with the last line on the last row",
       [](HeadlessConsole& c) { Repeat(c, PcKey::kPgDn, 4); }, 77, 77},
      {"PgDn with the last line shown goes to it",
       [](HeadlessConsole& c) { Repeat(c, PcKey::kPgDn, 5); }, 100, 77},
      {"Ctrl+PgDn", Press(PcKey::kPgDn, kShiftCtrl), 100, 77},
      {"Ctrl+PgDn then PgUp",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kPgDn, kShiftCtrl);
         c.PushPcKey(PcKey::kPgUp);
       },
       76, 53},
      {"Down past the last row scrolls", [](HeadlessConsole& c) { Repeat(c, PcKey::kDown, 30); },
       31, 8},
      {"PgUp near the top keeps the row",
       [](HeadlessConsole& c) {
         Repeat(c, PcKey::kDown, 30);
         c.PushPcKey(PcKey::kPgUp);
       },
       24, 1},
      {"PgUp with line 1 shown goes to it",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kDown, PcKey::kDown, PcKey::kPgUp});
       },
       1, 1},
      {"Up at the top row scrolls",
       [](HeadlessConsole& c) {
         Repeat(c, PcKey::kDown, 30);
         Repeat(c, PcKey::kUp, 24);
       },
       7, 7},
      {"Ctrl+PgUp",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kPgDn, kShiftCtrl);
         c.PushPcKey(PcKey::kPgUp, kShiftCtrl);
       },
       1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRun r;
    r.File("f.txt", content);
    r.Edit("f.txt", {k.keys, [&](HeadlessConsole& c) {
                       EXPECT_EQ(r.Status(), "R " + std::to_string(k.current) + "     C 1");
                       EXPECT_EQ(r.TrimmedText(2, 1, 80), "line " + std::to_string(k.top));
                       const int row = k.current - k.top + 2;
                       EXPECT_EQ(r.TrimmedText(row, 1, 80), "line " + std::to_string(k.current));
                       EXPECT_EQ(c.Attr(row, 1), 0x1F);
                       // Looks at a row the cursor is not on: row 2, or row 3 when the cursor is
                       // on row 2 itself.
                       EXPECT_EQ(c.Attr(row == 2 ? 3 : 2, 1), 0x17);
                       c.PushPcKey(PcKey::kEsc);
                     }});
  }
}

TEST(Editor, TheViewScrollsSidewaysWithTheCursor) {
  std::string line;
  // 100 characters, each equal to the last digit of its offset, so a piece on the screen tells how
  // far the view has moved.
  for (int i = 0; i < 10; ++i) line += "0123456789";
  EditorRun r;
  r.File("f.txt", line + "\nsecond line\n");
  auto cursorColumn = [&] {
    int row = 0;
    int col = 0;
    r.t.con.VioGetCurPos(row, col);
    return col + 1;
  };
  r.Edit("f.txt", {[](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnd); },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 1     C 101");
                     EXPECT_EQ(cursorColumn(), 80);
                     // Column 101 shown in screen column 80 means that 21 columns are scrolled
                     // out, so the row begins with the character at offset 21. The second line has
                     // 11 characters and lies wholly to the left of that.
                     EXPECT_EQ(c.Text(2, 1, 79), line.substr(21));
                     EXPECT_EQ(r.TrimmedText(3, 1, 80), "");  // "second line" is scrolled out
                     c.PushPcKey(PcKey::kHome);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(c.Text(2, 1, 10), "0123456789");
                     EXPECT_EQ(c.Text(3, 1, 11), "second line");
                     // Typing at the last screen column scrolls by one.
                     Repeat(c, PcKey::kRight, 79);
                     // Home and 79 Rights put the cursor on line column 80, the last on the
                     // screen, with nothing scrolled. The "x" takes the cursor to 81, and the view
                     // follows by one column.
                     c.PushText("x");
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(cursorColumn(), 80);
                     // The "x" went in at line column 80, now screen column 79, and the "9" that
                     // stood there is pushed behind it. The row begins with "12" because one
                     // character is scrolled out.
                     EXPECT_EQ(c.Text(2, 79, 2), "x9");
                     EXPECT_EQ(c.Text(2, 1, 2), "12");
                     // In overwrite mode typing keeps the cursor before column 77.
                     c.PushPcKey(PcKey::kHome);
                     c.PushPcKey(PcKey::kInsert);
                     // Leads to line column 75. The two characters typed move the cursor to 77,
                     // which is shown in screen column 76: the view has scrolled by one although
                     // the edge of the screen is still four columns away.
                     Repeat(c, PcKey::kRight, 74);
                     c.PushText("ab");
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(cursorColumn(), 76);
                     EXPECT_EQ(r.Status(), "R 1     C 77");
                     EXPECT_EQ(c.Text(2, 74, 2), "ab");
                     c.PushPcKey(PcKey::kEsc);
                   },
                   Press(PcKey::kN), Press(PcKey::kEsc),
                   [](HeadlessConsole& c) {
                     // Answers the second closing question with No. The N sent two stages earlier
                     // only went back to the text, so the question had to be raised again with
                     // Esc.
                     c.PushPcKey(PcKey::kRight);
                     c.PushPcKey(PcKey::kEnter);
                   }});
  EXPECT_EQ(r.Content("f.txt"), line + "\nsecond line\n");
}

TEST(Editor, LongLinesAreSplitWithOneNotice) {
  EditorRun r;
  // Two lines are too long, to show that the notice comes once for the file and not once for each
  // line.
  r.File("f.txt", std::string(600, 'a') + "\n" + std::string(600, 'b') + "\n");
  r.Edit("f.txt", {[&](HeadlessConsole& c) {
                     // The notice waits for a key, so it takes up a stage of its own before the
                     // text can be checked.
                     EXPECT_EQ(c.Text(2, 2, 28), "Long lines split - Press key");
                     EXPECT_EQ(c.Text(1, 1, 1), "\xC9");
                     EXPECT_EQ(c.beeps, 1);
                     c.PushPcKey(PcKey::kSpace);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(c.Text(2, 1, 80), std::string(80, 'a'));
                     // 600 characters make pieces of 256, 256 and 88, so the first line takes rows
                     // 2 to 4 and the second begins on row 5.
                     EXPECT_EQ(r.TrimmedText(5, 1, 80), std::string(80, 'b'));
                     EXPECT_EQ(c.beeps, 1);
                     c.PushPcKey(PcKey::kEsc);
                   }});
}

TEST(Editor, ALongLineChangedInItsThirdPieceIsSavedAsOneLine) {
  EditorRun r;
  // 608 = 256 + 256 + 96: the third piece begins at offset 512.
  const std::string line(608, 'a');
  r.File("f.txt", line + "\n" + line + "\n");
  r.Edit("f.txt", {[&](HeadlessConsole& c) {
                     EXPECT_EQ(c.Text(2, 2, 28), "Long lines split - Press key");
                     c.PushPcKey(PcKey::kSpace);
                   },
                   [&](HeadlessConsole& c) {
                     // Two Downs go to the third piece, since the cursor moves by pieces and not
                     // by lines of the file. "Z" goes in at offset 512. The save has to join the
                     // pieces again without line ends between them and leave the second line
                     // alone.
                     Keys(c, {PcKey::kDown, PcKey::kDown});
                     c.PushText("Z");
                     c.PushPcKey(PcKey::kF2);
                     c.PushPcKey(PcKey::kEsc);
                   }});
  EXPECT_EQ(r.Content("f.txt"), line.substr(0, 512) + "Z" + line.substr(512) + "\n" + line + "\n");
}

TEST(Editor, AFileThatCannotBeOpenedIsReportedAndNotEdited) {
  struct Case {
    const char* what;
    bool holdOpen;
    int row, col;
    std::string text;
  } cases[] = {
      {"in use", true, 12, 21, "File already in use by another process."},
      {"missing", false, 12, 31, "an error 2 occured"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRun r;
    HFile held = 0;
    if (k.holdOpen) {
      r.File("f.txt", "text\n");
      uint16_t action = 0;
      // The handle denies others reading and writing, which makes the editor's own open fail. It
      // has to stay open until Edit has returned.
      ASSERT_EQ(r.t.sys.DosOpen("f.txt", held, action, 0, 0, kFileOpen,
                                kOpenAccessReadWrite | kOpenShareDenyReadWrite),
                0);
    }
    // The message box must leave no trace: after the key the screen is compared with this dump,
    // colours included.
    const std::string before = r.t.con.DumpWithAttributes();
    EXPECT_FALSE(r.Edit("f.txt", {[&](HeadlessConsole& c) {
                          EXPECT_EQ(c.Text(11, 38, 6), " Oops ");
                          EXPECT_EQ(c.Text(k.row, k.col, static_cast<int>(k.text.size())), k.text);
                          EXPECT_EQ(c.Text(13, 28, 25), "Press any key to continue");
                          c.PushPcKey(PcKey::kEnter);
                        }}));
    EXPECT_EQ(r.t.con.DumpWithAttributes(), before);
    if (k.holdOpen) r.t.sys.DosClose(held);
  }
}

TEST(Editor, TheClosingQuestion) {
  auto changeAndClose = [](HeadlessConsole& c) {
    c.PushText("x");
    c.PushPcKey(PcKey::kEsc);
  };
  // Stands for the open question in both parts below. The attribute is read just left of "Yes",
  // which carries the selection at the start; a bare Enter therefore saves.
  auto asked = [](EditorRun& r) {
    EXPECT_EQ(r.t.con.Text(11, 25, 25), "File changed. Save f.txt?");
    EXPECT_EQ(r.t.con.Text(12, 36, 8), "Yes   No");
    EXPECT_EQ(r.t.con.Attr(12, 35), 0x30);
  };
  {
    SCOPED_TRACE("N goes back to editing, then No closes without saving");
    EditorRun r;
    r.File("f.txt", "a\n");
    EXPECT_FALSE(r.Edit("f.txt", {changeAndClose,
                                  [&](HeadlessConsole& c) {
                                    asked(r);
                                    // The letter N is not the same as the No button: it drops the
                                    // question and leaves the changed text open.
                                    c.PushText("n");
                                  },
                                  [&](HeadlessConsole& c) {
                                    EXPECT_EQ(r.TrimmedText(2, 1, 80), "xa");
                                    EXPECT_EQ(r.Status(), "R 1     C 2");
                                    c.PushPcKey(PcKey::kEsc);
                                  },
                                  [&](HeadlessConsole& c) {
                                    asked(r);
                                    // Right moves the selection from Yes to No and Enter takes it.
                                    // This closes the editor and throws the change away.
                                    Keys(c, {PcKey::kRight, PcKey::kEnter});
                                  }}));
    EXPECT_EQ(r.Content("f.txt"), "a\n");
  }
  {
    SCOPED_TRACE("Yes saves and closes; Alt+X asks too");
    EditorRun r;
    r.File("f.txt", "a\n");
    EXPECT_TRUE(r.Edit("f.txt", {[](HeadlessConsole& c) {
                                   // Alt+X takes the place of Esc here and must lead to the same
                                   // question when the text has changed.
                                   c.PushText("x");
                                   c.PushPcKey(PcKey::kX, kShiftAlt);
                                 },
                                 [&](HeadlessConsole& c) {
                                   asked(r);
                                   c.PushPcKey(PcKey::kEnter);
                                 }}));
    EXPECT_EQ(r.Content("f.txt"), "xa\n");
  }
}

TEST(Editor, AFailedSaveIsShownAndTheDocumentStaysOpenWithTheFileUnchanged) {
  std::string old;
  // About 207,000 bytes. That size matters for the full disk case, whose file system holds 256 KB:
  // the old text fits once, but not a second time beside it.
  for (int i = 0; i < 8000; ++i) old += "line " + std::to_string(i) + " of the old text\n";
  struct Case {
    const char* what;
    // Puts `old` in place as C:\\f.txt and makes the save fail; false: skipped.
    std::function<bool(EditorRun&, std::optional<MountedFs>&)> setUp;
    std::string message;
  } cases[] = {
      {"read-only file",
       [&](EditorRun& r, std::optional<MountedFs>&) {
         r.File("f.txt", old);
         return chmod(r.t.box.Path("c/f.txt").c_str(), 0444) == 0;
       },
       "Can't save f.txt: Permission denied"},
      {"full disk",
       [&](EditorRun& r, std::optional<MountedFs>& fs) {
         // Mounted in the sandbox directory small, which drive C is then mapped to. Where mounting
         // is not possible the case reports false and is skipped.
         fs.emplace(r.t.box, "tmpfs", "size=256k", "small");
         if (!fs->ok()) return false;
         r.t.box.WriteFile("small/f.txt", old);
         r.t.Remap("C=small", "small", "home");
         return true;
       },
       "Can't save f.txt: No space left on device"},
      {"a write failing part-way",
       [&](EditorRun& r, std::optional<MountedFs>&) {
         r.File("f.txt", old);
         // The first write to the file's name goes through and the second fails, so the error
         // comes when part of the new text is already written.
         r.t.sys.SetFaultHook({FaultPlan(FileCall::kWrite, 2, kErrorDiskFull, "C:\\f.txt")});
         return true;
       },
       "Can't save f.txt: No space left on device"},
      {"the last rename failing",
       [&](EditorRun& r, std::optional<MountedFs>&) {
         r.File("f.txt", old);
         // The System's codes for host errors are kErrorHostBase plus the errno; 5 is EIO, hence
         // "Input/output error" in the message.
         r.t.sys.SetFaultHook({FaultPlan(FileCall::kMove, 1, kErrorHostBase + 5, "C:\\f.txt")});
         return true;
       },
       "Can't save f.txt: Input/output error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRun r;
    // Outside setUp because the mount has to last while the editor runs. Declared after r, it is
    // destroyed first, while the sandbox that holds its directory still exists.
    std::optional<MountedFs> fs;
    if (!k.setUp(r, fs)) {
      std::printf("skipped the %s case: cannot mount a tmpfs here (needs root)\n", k.what);
      continue;
    }
    const bool saved =
        r.Edit("f.txt", {[](HeadlessConsole& c) {
                           c.PushText("new");
                           c.PushPcKey(PcKey::kF2);
                         },
                         [&](HeadlessConsole& c) {
                           EXPECT_NE(c.Dump().find(k.message), std::string::npos) << c.Dump();
                           EXPECT_NE(c.Dump().find(" Attention "), std::string::npos);
                           c.PushPcKey(PcKey::kEnter);
                         },
                         [&](HeadlessConsole& c) {
                           // The typed "new" is still in front of the first line and the cursor is
                           // behind it: a failed save may neither drop the text nor reload the
                           // file.
                           EXPECT_EQ(r.TrimmedText(2, 1, 80), "newline 0 of the old text");
                           EXPECT_EQ(r.Status(), "R 1     C 4");
                           c.PushPcKey(PcKey::kEsc);
                         },
                         [](HeadlessConsole& c) {
                           // The text still counts as changed after the failure, so Esc brings the
                           // closing question, and No leaves the file alone.
                           Keys(c, {PcKey::kRight, PcKey::kEnter});
                         }});
    EXPECT_FALSE(saved);
    // Taken away first, so that reading the file back runs without an armed fault.
    r.t.sys.ClearFaultHook();
    // ReadBack and not Content, since in the full disk case drive C does not lie in c.
    EXPECT_EQ(r.ReadBack("f.txt"), old);
  }
}

TEST(Editor, SavingKeepsSymbolicAndHardLinks) {
  EditorRun r;
  r.File("real.txt", "old\n");
  ASSERT_EQ(symlink("real.txt", r.t.box.Path("c/link.txt").c_str()), 0);
  r.File("a.txt", "shared\n");
  ASSERT_EQ(link(r.t.box.Path("c/a.txt").c_str(), r.t.box.Path("c/b.txt").c_str()), 0);
  auto typeAndSave = [](HeadlessConsole& c) {
    c.PushText("new ");
    c.PushPcKey(PcKey::kF2);
    c.PushPcKey(PcKey::kEsc);
  };
  EXPECT_TRUE(r.Edit("link.txt", {typeAndSave}));
  struct stat st {};
  // lstat looks at the name itself. stat would follow the link and report a regular file whether
  // or not the link had survived.
  ASSERT_EQ(lstat(r.t.box.Path("c/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(r.Content("real.txt"), "new old\n");

  EXPECT_TRUE(r.Edit("a.txt", {typeAndSave}));
  struct stat a {};
  struct stat b {};
  ASSERT_EQ(stat(r.t.box.Path("c/a.txt").c_str(), &a), 0);
  ASSERT_EQ(stat(r.t.box.Path("c/b.txt").c_str(), &b), 0);
  // A save that put a new file under a.txt by renaming would give it another inode and leave b.txt
  // with the old text. The same inode with a count of 2 shows that the shared file itself was
  // rewritten.
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 2u);
  EXPECT_EQ(r.Content("b.txt"), "new shared\n");
}

TEST(Editor, ASaveOverAFileSwappedForALinkAsksAndNeverWritesThrough) {
  EditorRun r;
  r.File("f.txt", "mine\n");
  r.File("secret.txt", "secret\n");
  const std::string f = r.t.box.Path("c/f.txt");
  // Called at both questions. The second must be as complete as the first, since cancelling
  // changed nothing about the swapped name.
  auto asked = [&](HeadlessConsole& c) {
    EXPECT_NE(c.Dump().find("f.txt is no longer the file that was read."), std::string::npos)
        << c.Dump();
    EXPECT_NE(c.Dump().find("Save the text under this name as a new file?"), std::string::npos);
  };
  EXPECT_TRUE(r.Edit("f.txt", {[&](HeadlessConsole& c) {
                                 // The file is swapped for a link after the load.
                                 ASSERT_EQ(unlink(f.c_str()), 0);
                                 // The target is relative to the link's own directory, so the name
                                 // now leads to c/secret.txt, and a save that followed it would
                                 // overwrite that file.
                                 ASSERT_EQ(symlink("secret.txt", f.c_str()), 0);
                                 c.PushText("x");
                                 c.PushPcKey(PcKey::kF2);
                               },
                               [&](HeadlessConsole& c) {
                                 asked(c);
                                 c.PushPcKey(PcKey::kEsc);  // cancel: nothing written
                               },
                               [&](HeadlessConsole& c) {
                                 EXPECT_EQ(r.Content("secret.txt"), "secret\n");
                                 // After the cancel the text with its change is still in the
                                 // editor, so the next F2 can ask again.
                                 EXPECT_EQ(r.TrimmedText(2, 1, 80), "xmine");
                                 c.PushPcKey(PcKey::kF2);
                               },
                               [&](HeadlessConsole& c) {
                                 asked(c);
                                 c.PushText("y");
                               },
                               [&](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }}));
  EXPECT_EQ(r.Content("secret.txt"), "secret\n");
  struct stat st {};
  ASSERT_EQ(lstat(f.c_str(), &st), 0);
  // The link itself gave way to a new regular file with the text. Writing through it would have
  // left a link here and changed secret.txt.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(r.Content("f.txt"), "xmine\n");
}

TEST(Editor, ABackupThatAnInterruptedSaveLeftIsOffered) {
  for (const bool take : {true, false}) {
    SCOPED_TRACE(take ? "Yes edits the backup" : "No edits the file");
    EditorRun r;
    r.File("f.txt", "half new, half old\n");
    // The name under which a save keeps the old text beside the file: a dot, the file name,
    // ".pdk-backup". Its presence when the file is opened is what raises the question.
    r.File(".f.txt.pdk-backup", "the old text\n");
    const std::string backup = r.t.box.Path("c/.f.txt.pdk-backup");
    r.Edit("f.txt",
           {[&](HeadlessConsole& c) {
              EXPECT_NE(c.Dump().find("A save of this file was cut short."), std::string::npos)
                  << c.Dump();
              EXPECT_NE(c.Dump().find(backup), std::string::npos);
              c.PushText(take ? "y" : "n");
            },
            [&](HeadlessConsole& c) {
              EXPECT_EQ(r.TrimmedText(2, 1, 80), take ? "the old text" : "half new, half old");
              // A change is needed to tell which text was taken: after the save f.txt holds the
              // "!" in front of either the backup's text or its own.
              c.PushText("!");
              c.PushPcKey(PcKey::kF2);
              c.PushPcKey(PcKey::kEsc);
            }});
    EXPECT_EQ(r.Content("f.txt"), take ? "!the old text\n" : "!half new, half old\n");
    // Taken, it is gone once its text is saved; declined, it stays.
    EXPECT_EQ(r.t.box.Exists("c/.f.txt.pdk-backup"), !take);
  }
}

TEST(Editor, AFileTooLargeToHoldIsRefusedWithAMessage) {
  EditorRun r;
  r.File("big.dat", "");
  // Makes a sparse file of 4 GiB, 4096 MB in the message, which needs hardly any disk space. The
  // shift is done in off_t because 4 << 30 does not fit an int.
  ASSERT_EQ(truncate(r.t.box.Path("c/big.dat").c_str(), off_t{4} << 30), 0);
  EXPECT_FALSE(
      r.Edit("big.dat", {[&](HeadlessConsole& c) {
               EXPECT_NE(c.Dump().find("big.dat is too large to edit: 4096 MB"), std::string::npos)
                   << c.Dump();
               c.PushPcKey(PcKey::kEnter);
             }}));
}

// The text rows the document shows, rows 2 to 5 trimmed and joined by "|".
std::string Shown(EditorRun& r, int rows = 4) {
  std::string out;
  for (int row = 2; row < 2 + rows; ++row) {
    const std::string line = r.TrimmedText(row, 1, 80);
    // Put in front of each row but the first, so a blank first line stays visible: "|ab" is a
    // blank line above "ab".
    if (row > 2) out += "|";
    out += line;
  }
  while (out.ends_with("|")) out.pop_back();
  // The separators of blank rows at the end are gone by now. Rows past the document and blank
  // lines at its end therefore look alike in the result.
  return out;
}

// Every kind of step is undone whole by Ctrl+Z (Alt+Backspace too) and
// done again by Ctrl+R; undone back to the text as loaded, the document
// counts as unchanged: Esc closes without a question.
TEST(Editor, UndoAndRedoTakeBackEachKindOfStepWhole) {
  const Feed ctrlZ = Press(PcKey::kZ, kShiftCtrl);
  const Feed ctrlR = Press(PcKey::kR, kShiftCtrl);
  struct Case {
    const char* what;
    std::string content;
    Feed keys;
    std::string edited;
    std::string oneUndone;
    // How many undos lead from the edited text back to the one loaded. Typing "ab cd" makes two
    // steps, "ab " and "cd", so a single undo leaves "ab one".
    int steps;
  } cases[] = {
      {"typed words: a word with its blanks, then the next", "one\n",
       [](HeadlessConsole& c) { c.PushText("ab cd"); }, "ab cdone", "ab one", 2},
      {"Backspace, each a step", "abc\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kEnd, PcKey::kBackspace, PcKey::kBackspace});
       },
       "a", "ab", 2},
      {"Del of a character", "abc\n", Press(PcKey::kDelete), "bc", "abc", 1},
      {"F6 clears to the end", "abcdef\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kRight, PcKey::kRight, PcKey::kF6});
       },
       "ab", "abcdef", 1},
      {"a join", "ab\ncd\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kEnd, PcKey::kDelete});
       },
       "abcd", "ab|cd", 1},
      {"a split", "abcd\nx\n",
       [](HeadlessConsole& c) {
         Keys(c, {PcKey::kRight, PcKey::kRight, PcKey::kEnter});
       },
       "ab|cd|x", "abcd|x", 1},
      {"a blank line above", "ab\n", Press(PcKey::kEnter), "|ab", "ab", 1},
      {"a deleted line", "a\nb\nc\n",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kDown);
         c.PushPcKey(PcKey::kY, kShiftCtrl);
       },
       "a|c", "a|b|c", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Both undo keys run through every case, each with a fresh editor and file, so that no history
    // carries over.
    for (const bool altBackspace : {false, true}) {
      const Feed undo = altBackspace ? Press(PcKey::kBackspace, kShiftAlt) : ctrlZ;
      EditorRun r;
      r.File("f.txt", k.content);
      bool asked = false;
      const bool saved =
          r.Edit("f.txt", {k.keys,
                           [&](HeadlessConsole& c) {
                             EXPECT_EQ(Shown(r), k.edited);
                             undo(c);
                           },
                           [&](HeadlessConsole& c) {
                             EXPECT_EQ(Shown(r), k.oneUndone);
                             ctrlR(c);
                           },
                           [&](HeadlessConsole& c) {
                             EXPECT_EQ(Shown(r), k.edited);
                             // The redo before this has put the last step back, so all the steps
                             // are there to undo again. The one extra undo must not change the
                             // text or make it count as changed.
                             for (int i = 0; i < k.steps; ++i) undo(c);
                             undo(c);  // nothing more to undo: nothing happens
                           },
                           [&](HeadlessConsole& c) {
                             std::string original = k.content;
                             // Turns the content into the form Shown gives, without the last line
                             // end and with "|" between the lines. This relies on every content in
                             // the table ending with a line feed.
                             original.pop_back();
                             std::replace(original.begin(), original.end(), '\n', '|');
                             EXPECT_EQ(Shown(r), original);
                             c.PushPcKey(PcKey::kEsc);
                           },
                           [&](HeadlessConsole& c) {
                             // Reached only if Esc raised the closing question, which would mean
                             // that the undone text still counts as changed. The answer closes the
                             // editor all the same, so that the test fails by its checks and not
                             // by waiting.
                             asked = true;  // the closing question: No
                             Keys(c, {PcKey::kRight, PcKey::kEnter});
                           }});
      EXPECT_FALSE(asked);
      EXPECT_FALSE(saved);
      EXPECT_EQ(r.Content("f.txt"), k.content);
    }
  }
}

// Undo puts lines back as they were read: a save writes them byte for
// byte. Undone past a save, the document differs from the file again.
TEST(Editor, ASaveAfterUndoWritesUndoneLinesAsRead) {
  EditorRun r;
  // Trailing blanks, a tab, CR LF and a last line without an end: each would show if a line were
  // rebuilt instead of written as it was read.
  const std::string content = "a\tb  \r\nmid\r\nlast";
  r.File("f.txt", content);
  bool asked = false;
  r.Edit("f.txt", {[](HeadlessConsole& c) {
                     c.PushText("X");
                     Keys(c, {PcKey::kDown, PcKey::kEnd});
                     c.PushText("Y");
                     c.PushPcKey(PcKey::kZ, kShiftCtrl);
                     c.PushPcKey(PcKey::kF2);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Content("f.txt"),
                               "Xa\tb\r\nmid\r\nlast");  // a changed line loses trailing blanks
                     // Takes back the "X" as well. The text is now the one that was loaded, but
                     // the file holds the version just saved, so Esc has to ask; the Enter that
                     // follows takes Yes and restores the first contents, trailing blanks
                     // included.
                     c.PushPcKey(PcKey::kZ, kShiftCtrl);
                     c.PushPcKey(PcKey::kEsc);
                   },
                   [&](HeadlessConsole& c) {
                     asked = c.Text(11, 25, 25) == "File changed. Save f.txt?";
                     c.PushPcKey(PcKey::kEnter);
                   }});
  EXPECT_TRUE(asked);
  EXPECT_EQ(r.Content("f.txt"), content);
}

// F7 asks for a text and goes to its next hit, Shift+F7 to the one after;
// F10 in the window sets the switches (here whole words, then case).
TEST(Editor, SearchFindsHitsWithItsSwitches) {
  EditorRun r;
  r.File("f.txt", "alpha beta\nBeta gamma\nbetamax beta\n");
  std::string notFound;
  r.Edit("f.txt", {[](HeadlessConsole& c) {
                     c.PushPcKey(PcKey::kF7);
                     c.PushText("beta");
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 1     C 7");
                     // Continues from the hit the cursor is on with the text asked for before; no
                     // window opens.
                     c.PushPcKey(PcKey::kF7, kShiftLeft);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 2     C 1");  // case does not count
                     c.PushPcKey(PcKey::kF7, kShiftLeft);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 3     C 1");
                     // Whole words: "betamax" is passed over.
                     c.PushPcKey(PcKey::kF7);
                     c.PushPcKey(PcKey::kF10);
                     c.PushText("w");
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(c.Text(12, 30, 15), "[x] Whole words");
                     EXPECT_EQ(c.Text(12, 10, 18), "[ ] Case sensitive");
                     // Esc closes only the switches. Enter then searches without any text typed,
                     // so the window still held "beta" from the first search.
                     Keys(c, {PcKey::kEsc, PcKey::kEnter});
                   },
                   [&](HeadlessConsole& c) {
                     // "betamax " takes eight columns, so the whole word begins at column 9.
                     EXPECT_EQ(r.Status(), "R 3     C 9");
                     // Case too: "Beta" alone, from the top.
                     c.PushPcKey(PcKey::kPgUp, kShiftCtrl);
                     c.PushPcKey(PcKey::kF7);
                     c.PushPcKey(PcKey::kF10);
                     c.PushText("c");
                     Keys(c, {PcKey::kEsc});
                     // Takes the place of the "beta" the window still held, as the message checked
                     // at the end shows. Whole words stays switched on from the search before.
                     c.PushText("Beta");
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 2     C 1");
                     c.PushPcKey(PcKey::kF7, kShiftLeft);
                   },
                   [&](HeadlessConsole& c) {
                     notFound = r.TrimmedText(12, 1, 80);
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 2     C 1");
                     c.PushPcKey(PcKey::kEsc);
                   }});
  EXPECT_NE(notFound.find("Not found: Beta"), std::string::npos) << notFound;
  EXPECT_EQ(r.Content("f.txt"), "alpha beta\nBeta gamma\nbetamax beta\n");
}

// Ctrl+F7 replaces hit by hit as answered: Yes, No, All (one step for
// Ctrl+Z), Cancel. Lines stay as they are unless the replacement holds a
// line end ("\n" in a regular expression's).
TEST(Editor, ReplaceAsksAtEachHit) {
  struct Case {
    const char* what;
    bool regex;
    std::string find;
    std::string with;
    // One letter for each question expected, in order. For "a" in this text that is five: four
    // hits in the first line and one in the second.
    std::string answers;
    std::string replaced;
    bool undoAll;  // Ctrl+Z then gives the text back
  } cases[] = {
      {"Yes, No, Yes", false, "cat", "dog", "yny", "a dog, a cat|dog", false},
      {"All is one step", false, "cat", "dog", "a", "a dog, a dog|dog", true},
      {"Cancel at once", false, "cat", "dog", "c", "a cat, a cat|cat", false},
      {"a longer text in a line", false, "a", "four", "ynnnn", "four cat, a cat|cat", false},
      {"a line end in the replacement", true, ",", ";\\n", "a", "a cat;| a cat|cat", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRun r;
    r.File("f.txt", "a cat, a cat\ncat\n");
    bool asked = false;
    std::vector<Feed> stages = {[&](HeadlessConsole& c) {
      c.PushPcKey(PcKey::kF7, kShiftCtrl);
      // Switches regular expressions on through the F10 window; Esc leads back to the field for
      // the text.
      if (k.regex) {
        c.PushPcKey(PcKey::kF10);
        c.PushText("r");
        c.PushPcKey(PcKey::kEsc);
      }
      // The text to find and the replacement are asked one after the other, each ended by Enter.
      c.PushText(k.find);
      c.PushPcKey(PcKey::kEnter);
      c.PushText(k.with);
      c.PushPcKey(PcKey::kEnter);
    }};
    // One stage for each answer, which also checks that the question is really up again. The
    // letter is captured by value because the loop variable is gone when the stage runs.
    for (const char answer : k.answers) {
      stages.push_back([&r, answer](HeadlessConsole& c) {
        EXPECT_NE(r.t.con.Text(5, 1, 80).find("Replace this hit?"), std::string::npos);
        c.PushText(std::string(1, answer));
      });
    }
    stages.push_back([&](HeadlessConsole& c) {
      EXPECT_EQ(Shown(r), k.replaced);
      if (k.undoAll) c.PushPcKey(PcKey::kZ, kShiftCtrl);
      // After an undo of All the text equals the file again and the editor closes at once;
      // otherwise the closing question follows and the last stage answers it.
      c.PushPcKey(PcKey::kEsc);
    });
    stages.push_back([&](HeadlessConsole& c) {
      asked = true;
      Keys(c, {PcKey::kRight, PcKey::kEnter});  // No
    });
    r.Edit("f.txt", stages);
    // The question is due only when the text differs from the file: not after the undo, and not
    // when Cancel left everything as it was.
    EXPECT_EQ(asked, !k.undoAll && k.replaced != "a cat, a cat|cat");
    // The original text in every case, since nothing is saved here; the replacements were checked
    // on the screen.
    EXPECT_EQ(r.Content("f.txt"), "a cat, a cat\ncat\n");
  }
}

// A faulty regular expression is reported and searches nothing; a
// replacement that would push a line past 256 columns is left out and
// counted, never cut off.
TEST(Editor, SearchAndReplaceRefuseWhatTheyCannotDo) {
  EditorRun r;
  // 253 columns. Putting ten characters in place of "ab" would make 261, over the limit of 256,
  // while the same replacement fits easily in the second line.
  const std::string longLine = std::string(250, 'x') + " ab";
  r.File("f.txt", longLine + "\nab\n");
  std::string regexMessage;
  std::string leftMessage;
  r.Edit("f.txt", {[](HeadlessConsole& c) {
                     c.PushPcKey(PcKey::kF7);
                     c.PushPcKey(PcKey::kF10);
                     c.PushText("r");
                     c.PushPcKey(PcKey::kEsc);
                     // The bracket is never closed, so the expression cannot be compiled. The
                     // message must come up, and the cursor must stay at the start of the text.
                     c.PushText("a(b");
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) {
                     // Two rows are taken together, as the message may run over both.
                     regexMessage = c.Text(12, 1, 80) + c.Text(13, 1, 80);
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) {
                     EXPECT_EQ(r.Status(), "R 1     C 1");
                     c.PushPcKey(PcKey::kF7, kShiftCtrl);
                     c.PushPcKey(PcKey::kF10);
                     c.PushText("r");  // back to plain text
                     c.PushPcKey(PcKey::kEsc);
                     c.PushText("ab");
                     c.PushPcKey(PcKey::kEnter);
                     c.PushText("abcdefghij");
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) { c.PushText("a"); },
                   [&](HeadlessConsole& c) {
                     // Gathers the whole screen, so the check does not depend on the row in which
                     // the message appears.
                     for (int row = 1; row <= 25; ++row) leftMessage += c.Text(row, 1, 80);
                     c.PushPcKey(PcKey::kEnter);
                   },
                   [&](HeadlessConsole& c) {
                     c.PushPcKey(PcKey::kF2);
                     c.PushPcKey(PcKey::kEsc);
                   }});
  EXPECT_NE(regexMessage.find("Can't search for a(b"), std::string::npos) << regexMessage;
  EXPECT_NE(leftMessage.find("1 hit was left: its line would be longer than 256 columns."),
            std::string::npos)
      << leftMessage;
  // The hit in the long line was passed over whole and the one after it still replaced: one
  // refusal does not end an answer of All.
  EXPECT_EQ(r.Content("f.txt"), longLine + "\nabcdefghij\n");
}

}  // namespace
}  // namespace pdk
