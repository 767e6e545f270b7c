/*
 * Drives the text field through a headless console and compares what comes back: the text, the
 * exit code, the two switches, the beeps and, in some tests, the screen. The keys are queued
 * before the call, because the edit runs until a key ends it. What shows during the edit is
 * checked from an idle hook, which runs once the queued keys are used up and then queues the keys
 * that finish the edit. Most tests are tables whose rows run in a fresh shell, so beeps and screen
 * start anew.
 */
#include "core/edit_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host_path.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The console reports the cursor from 0, so the checks add 1 to its column or take 1 from kCol.
constexpr int kRow = 5;  // 1-based cell where the fields begin
constexpr int kCol = 10;

// What EditField left in its in-out arguments. The 99 is none of the exit codes, so a call that
// failed to set one shows up in the comparison.
struct Edited {
  std::string text;
  int code = 99;
  bool first = false;
  bool insert = true;
};

// Between them, `feed` and a hook it sets must supply Enter, Esc or F10, or the call doesn't
// return. `text` is moved into the result and edited there in place.
Edited Edit(TestShell& t, const FieldSize& size, std::string text, bool first, bool insert,
            const std::function<void(HeadlessConsole&)>& feed) {
  // The field takes its position from the screen cursor, so this has to come before the call.
  PlaceCursor(t.con, kRow, kCol);
  feed(t.con);
  Edited r{std::move(text), 99, first, insert};
  EditField(t.sh, size, r.text, r.code, r.first, r.insert);
  return r;
}

// The field has eight cells and holds eight characters, so "abcdefgh" fills it exactly. The switch
// for the first key must be off after every row: rows that start with it set have it cleared by
// their first key, whatever that key is.
TEST(EditField, EdgeCasesOfAFieldOfItsWidth) {
  struct Case {
    const char* what;
    std::string text;
    bool first;
    bool insert;
    std::function<void(HeadlessConsole&)> feed;
    std::string expected;
    int code;
    int beeps;
  } cases[] = {
      {"first letter replaces", "old.txt", true, true,
       [](HeadlessConsole& c) {
         // The x empties the field before it goes in, so nothing of the old name is left.
         c.PushText("x");
         c.PushPcKey(PcKey::kEnter);
       },
       "x", kFieldEnter, 0},
      {"Right first keeps", "old.txt", true, true,
       [](HeadlessConsole& c) {
         // Right clears the switch without emptying the text and still moves, so the x lands
         // between o and l.
         c.PushPcKey(PcKey::kRight);
         c.PushText("x");
         c.PushPcKey(PcKey::kEnter);
       },
       "oxld.txt", kFieldEnter, 0},
      {"Esc first empties", "old.txt", true, true,
       [](HeadlessConsole& c) { c.PushKey(kCharEsc, kScanEsc); }, "", kFieldEsc, 0},
      {"Tab first empties, then ignored", "old", true, true,
       [](HeadlessConsole& c) {
         // The first Tab counts as a plain key and empties the text. The second finds the switch
         // cleared and is dropped without a beep, since 9 lies below the typed characters, which
         // begin at 32.
         c.PushKey(kCharTab, kScanTab);
         c.PushKey(kCharTab, kScanTab);
         c.PushPcKey(PcKey::kEnter);
       },
       "", kFieldEnter, 0},
      {"Enter first keeps", "old", true, true,
       [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnter); }, "old", kFieldEnter, 0},
      {"full field in insert mode beeps", "abcdefgh", false, true,
       [](HeadlessConsole& c) {
         // Inserting would make nine characters, so the key is refused and the text stays.
         c.PushText("x");
         c.PushPcKey(PcKey::kEnter);
       },
       "abcdefgh", kFieldEnter, 1},
      {"full field in overwrite mode replaces", "abcdefgh", false, false,
       [](HeadlessConsole& c) {
         // Overwriting keeps the count at eight, so a full field accepts it without a beep.
         c.PushText("x");
         c.PushPcKey(PcKey::kEnter);
       },
       "xbcdefgh", kFieldEnter, 0},
      {"End on a full field stays on the last character", "abcdefgh", false, false,
       [](HeadlessConsole& c) {
         // There is no ninth cell to stand behind the text, so End stops on the h and Z replaces
         // it.
         c.PushPcKey(PcKey::kEnd);
         c.PushText("Z");
         c.PushPcKey(PcKey::kEnter);
       },
       "abcdefgZ", kFieldEnter, 0},
      {"End behind a shorter text", "abc", false, true,
       [](HeadlessConsole& c) {
         // With room left, End stands behind the c, and typing appends.
         c.PushPcKey(PcKey::kEnd);
         c.PushText("d");
         c.PushPcKey(PcKey::kEnter);
       },
       "abcd", kFieldEnter, 0},
      {"Del on the last cell does nothing", "abcdefgh", false, true,
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kEnd);
         c.PushPcKey(PcKey::kDelete);
         c.PushPcKey(PcKey::kEnter);
       },
       "abcdefgh", kFieldEnter, 0},
      {"Backspace on the first position does nothing", "abc", false, true,
       [](HeadlessConsole& c) {
         c.PushKey(kCharBackspace, kScanBackspace);
         c.PushPcKey(PcKey::kEnter);
       },
       "abc", kFieldEnter, 0},
      {"Backspace and Del inside", "abcd", false, true,
       [](HeadlessConsole& c) {
         // Two steps put the cursor between b and c; Backspace takes the b, then Del the c.
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kRight);
         c.PushKey(kCharBackspace, kScanBackspace);
         c.PushPcKey(PcKey::kDelete);
         c.PushPcKey(PcKey::kEnter);
       },
       "ad", kFieldEnter, 0},
      {"Ctrl+End from position 1 empties", "abc", false, true,
       [](HeadlessConsole& c) {
         // The cut runs from the cursor to the end, which at the first position is the whole text.
         c.PushKey(kCharNone, kScanCtrlEnd);
         c.PushPcKey(PcKey::kEnter);
       },
       "", kFieldEnter, 0},
      {"Right stops at the last cell", "", false, true,
       [](HeadlessConsole& c) {
         // Right may pass the end of the text in an unmasked field, but twelve steps stop at the
         // eighth cell. The z there gets seven blanks in front of it; they stay, as trailing
         // blanks alone are cut.
         for (int i = 0; i < 12; ++i) c.PushPcKey(PcKey::kRight);
         c.PushText("z");
         c.PushPcKey(PcKey::kEnter);
       },
       "       z", kFieldEnter, 0},
      {"Home then Ins to overwrite", "abc", false, true,
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kEnd);
         c.PushPcKey(PcKey::kHome);
         // The row starts in insert mode, so Ins switches to overwriting and X replaces the a.
         c.PushPcKey(PcKey::kInsert);
         c.PushText("X");
         c.PushPcKey(PcKey::kEnter);
       },
       "Xbc", kFieldEnter, 0},
      {"F10 ends with 10", "abc", false, true, [](HeadlessConsole& c) { c.PushPcKey(PcKey::kF10); },
       "abc", kFieldF10, 0},
      {"characters outside the set are ignored", "", false, true,
       [](HeadlessConsole& c) {
         // 224 and 166 lie just outside the accepted codes and are dropped silently; 225 is the
         // single one accepted above 165.
         c.PushText("\xE0\xE1\xA6");
         c.PushPcKey(PcKey::kEnter);
       },
       "\xE1", kFieldEnter, 0},
      {"a paste goes in whole", "ab", false, true,
       [](HeadlessConsole& c) {
         c.PushPaste("xyz");
         c.PushPcKey(PcKey::kEnter);
       },
       "xyzab", kFieldEnter, 0},
      {"a paste that does not fit is refused whole", "abcde", false, true,
       [](HeadlessConsole& c) {
         // Five characters and four more make nine, so not even the three that would fit go in.
         c.PushPaste("wxyz");
         c.PushPcKey(PcKey::kEnter);
       },
       "abcde", kFieldEnter, 1},
      {"a paste's line end ends nothing", "", false, true,
       [](HeadlessConsole& c) {
         // The line end inside the paste doesn't act as Enter: the whole paste is refused with one
         // beep, and the field goes on to take the q.
         c.PushPaste("ab\r");
         c.PushText("q");
         c.PushPcKey(PcKey::kEnter);
       },
       "q", kFieldEnter, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    const Edited r = Edit(t, FieldSize::Fixed(8), c.text, c.first, c.insert, c.feed);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(t.con.beeps, c.beeps);
    EXPECT_FALSE(r.first);
  }
}

TEST(EditField, HighlightAndTheSwitchesSurviveTheCall) {
  TestShell t;
  SetTestColours(t.st);
  bool checked = false;
  const Edited r = Edit(t, FieldSize::Fixed(8), "old", true, true, [&](HeadlessConsole& c) {
    c.SetIdleHook([&](HeadlessConsole& con) {
      // A later run of the hook must not repeat the checks or queue the keys again.
      if (checked) return;
      checked = true;
      EXPECT_EQ(con.Text(kRow, kCol, 3), "old");
      EXPECT_EQ(con.Attr(kRow, kCol), 0x17);
      // Ins is no plain key: it clears the first-key switch without emptying the text and turns
      // insert mode off, so both switches come back false.
      con.PushPcKey(PcKey::kInsert);
      con.PushPcKey(PcKey::kF10);
    });
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(r.code, kFieldF10);
  EXPECT_FALSE(r.first);
  EXPECT_FALSE(r.insert);
  // The highlight went with the switch, so the cell now has the ordinary field colours.
  EXPECT_EQ(t.con.Attr(kRow, kCol), MakeAttr(t.st.STROFG, t.st.STROBG));
}

TEST(EditField, TextLongerThanTheCellsScrollsAndKeepsItsEnd) {
  TestShell t;
  // With the two typed characters the text is 42 long. The ten cells then show its last nine and a
  // blank for the cursor behind them.
  const std::string target(40, 'd');
  bool seen = false;
  const Edited r = Edit(t, FieldSize::HostPath(10), target, false, true, [&](HeadlessConsole& c) {
    c.PushPcKey(PcKey::kEnd);
    c.PushText("\\x");
    c.SetIdleHook([&](HeadlessConsole& con) {
      if (seen) return;
      seen = true;
      // The view shows the end; the cells beside the field are untouched.
      EXPECT_EQ(con.Text(kRow, kCol, 10), "ddddddd\\x ");
      EXPECT_EQ(con.Text(kRow, kCol + 10, 1), " ");
      int row = 0, col = 0;
      con.VioGetCurPos(row, col);
      EXPECT_EQ(col + 1, kCol + 9);
      con.PushPcKey(PcKey::kHome);
      // Home is still queued at this point, so its effect is checked by a second hook, which runs
      // when the field is idle again.
      con.SetIdleHook([](HeadlessConsole& again) {
        EXPECT_EQ(again.Text(kRow, kCol, 10), std::string(10, 'd'));
        again.PushPcKey(PcKey::kEnter);
        again.SetIdleHook(nullptr);
      });
    });
  });
  EXPECT_EQ(r.text, target + "\\x");
  EXPECT_EQ(t.con.beeps, 0);
}

TEST(EditField, PathFieldIsFullAtTheHostLimit) {
  // The byte limit decides here, as the character limit is three times as high. From 4092 bytes, a
  // and b lead to 4094; the e acute and the paste would each need 4096 and are refused, though one
  // plain letter would still fit.
  TestShell t;
  // 0x82 (e acute) is two bytes in host form.
  const std::string nearlyFull(kHostPathMaxBytes / 2 - 1, '\x82');  // 4092 bytes
  const Edited r =
      Edit(t, FieldSize::HostPath(20), nearlyFull, false, true, [](HeadlessConsole& c) {
        c.PushPcKey(PcKey::kEnd);
        c.PushText("ab\x82");  // the e acute would be 4096 bytes
        c.PushPaste("cd");
        c.PushPcKey(PcKey::kEnter);
      });
  EXPECT_EQ(r.text, nearlyFull + "ab");
  EXPECT_EQ(t.con.beeps, 2);
}

// An escape (the mark and two digits, one host byte) is one character: the
// cursor never stands inside one and a deletion takes all of it.
TEST(EditField, AnEscapeIsOneCharacter) {
  // Two characters, the host bytes FF and 9A. The literal is split because a hex escape in C++
  // takes in all hex digits that follow, so the F's would become part of the mark.
  const std::string letter =
      "\x7F"
      "FF\x7F"
      "9A";
  struct Case {
    const char* what;
    bool insert;
    std::function<void(HeadlessConsole&)> feed;
    std::string expected;
  } cases[] = {
      {"Del on the mark", true, [](HeadlessConsole& c) { c.PushPcKey(PcKey::kDelete); },
       "\x7F"
       "9A"},
      {"Right steps over one escape, Del takes the next", true,
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kDelete);
       },
       "\x7F"
       "FF"},
      {"Backspace at the end", true,
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kEnd);
         c.PushKey(kCharBackspace, kScanBackspace);
       },
       "\x7F"
       "FF"},
      {"Left from the end, then typing between", true,
       [](HeadlessConsole& c) {
         // Left crosses all three stored characters of the last escape and stops between the two.
         c.PushPcKey(PcKey::kEnd);
         c.PushPcKey(PcKey::kLeft);
         c.PushText("x");
       },
       "\x7F"
       "FFx\x7F"
       "9A"},
      {"overwrite replaces a whole escape", false, [](HeadlessConsole& c) { c.PushText("x"); },
       "x\x7F"
       "9A"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestShell t;
    const Edited r =
        Edit(t, FieldSize::Fixed(20), letter, false, k.insert, [&](HeadlessConsole& c) {
          k.feed(c);
          c.PushPcKey(PcKey::kEnter);
        });
    EXPECT_EQ(r.text, k.expected);
  }
}

// Characters CP437 lacks are typed and pasted as the key records of their
// escapes; the field steps, deletes and counts its limit by what the screen
// shows, and a host limit by bytes.
TEST(EditField, TextOfAnyScriptIsEditedAsShown) {
  // Turns UTF-8 into the program's text form, in which characters CP437 lacks are escapes;
  // ProgramTextToHost turns the result back for comparison.
  const auto typed = [](const char* utf8) { return HostTextToProgram(utf8); };
  struct Case {
    const char* what;
    // In the last two rows the size {8, 100, 7} makes the byte limit decide: three Japanese
    // characters take 9 bytes and are refused, while two of them and an x take exactly 7.
    FieldSize size;
    const char* text;  // UTF-8
    std::function<void(HeadlessConsole&)> feed;
    const char* expected;  // UTF-8
    int beeps;
    // Counts cells, not characters: a Japanese character takes two, so three of them put the
    // cursor at 6.
    int cursorCells;  // the cursor's cells from the field's start before Enter
  } cases[] = {
      {"typed Japanese goes in", FieldSize::HostPath(20), "",
       [&](HeadlessConsole& c) { c.PushText(typed("日本語")); }, "日本語", 0, 6},
      {"Backspace takes one character", FieldSize::HostPath(20), "",
       [&](HeadlessConsole& c) {
         c.PushText(typed("日本語x"));
         c.PushKey(kCharBackspace, kScanBackspace);
         c.PushKey(kCharBackspace, kScanBackspace);
       },
       "日本", 0, 4},
      {"Left, Del and Backspace step over graphemes", FieldSize::HostPath(20), "Доке\xCC\x81мент",
       [](HeadlessConsole& c) {
         // Four steps left from the end stop before the м. Del takes it, and Backspace takes the е
         // together with its combining accent, leaving the cursor behind three characters.
         c.PushPcKey(PcKey::kEnd);
         for (int i = 0; i < 4; ++i) c.PushPcKey(PcKey::kLeft);
         c.PushPcKey(PcKey::kDelete);
         c.PushKey(kCharBackspace, kScanBackspace);
       },
       "Докент", 0, 3},
      {"Home and End", FieldSize::HostPath(20), "日本",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kEnd);
         c.PushPcKey(PcKey::kLeft);
         c.PushPcKey(PcKey::kHome);
         c.PushPcKey(PcKey::kRight);
       },
       "日本", 0, 2},
      {"a limit counts characters as shown", FieldSize::Fixed(4), "",
       // The full field's cursor stays on its last character, and its four
       // cells show from the third.
       [&](HeadlessConsole& c) { c.PushText(typed("日本語がx")); }, "日本語が", 1, 2},
      {"a paste of as many characters as the limit fits", FieldSize::Fixed(4), "",
       [&](HeadlessConsole& c) { c.PushPaste(typed("Дом!")); }, "Дом!", 0, 3},
      {"a paste over the limit is refused whole", FieldSize::Fixed(4), "x",
       [&](HeadlessConsole& c) {
         // One character is there already, so four more exceed the limit of four.
         c.PushPcKey(PcKey::kEnd);
         c.PushPaste(typed("Дом!"));
       },
       "x", 1, 1},
      {"a host limit counts bytes", FieldSize{8, 100, 7}, "",
       [&](HeadlessConsole& c) { c.PushPaste(typed("日本語")); }, "", 1, 0},
      {"a host limit holds what fits", FieldSize{8, 100, 7}, "",
       [&](HeadlessConsole& c) { c.PushPaste(typed("日本x")); }, "日本x", 0, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestShell t;
    const Edited r = Edit(t, k.size, typed(k.text), false, true, [&](HeadlessConsole& c) {
      k.feed(c);
      c.PushPcKey(PcKey::kEnter);
    });
    EXPECT_EQ(ProgramTextToHost(r.text), k.expected);
    EXPECT_EQ(t.con.beeps, k.beeps);
    int row = 0;
    int col = 0;
    // The call hides the cursor but leaves it where it stood at Enter, so its column can be read
    // afterwards.
    t.con.VioGetCurPos(row, col);
    EXPECT_EQ(col, kCol - 1 + k.cursorCells);
  }
}

// One typed character replaces one shown character, whatever their bytes or cells: 日本 takes just
// the a and b of "abcd", though it covers four cells, and É replaces the e along with its
// combining accent.
TEST(EditField, OverwritingTakesOneCharacterForOneCharacterOfAnyScript) {
  const auto typed = [](const char* utf8) { return HostTextToProgram(utf8); };
  struct Case {
    const char* text;   // UTF-8
    const char* keys;   // UTF-8, typed over the text from its start
    const char* after;  // UTF-8
  } cases[] = {
      {"abcd", "Д", "Дbcd"},
      {"abcd", "日本", "日本cd"},
      {"日本語", "x", "x本語"},
      {"Дом", "Кот", "Кот"},
      {"e\xCC\x81" "cole", "É", "École"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.after);
    TestShell t;
    const Edited r = Edit(t, FieldSize::HostPath(20), typed(k.text), false, false,
                          [&](HeadlessConsole& c) {
                            c.PushPcKey(PcKey::kHome);
                            c.PushText(typed(k.keys));
                            c.PushPcKey(PcKey::kEnter);
                          });
    EXPECT_EQ(ProgramTextToHost(r.text), k.after);
  }
}

// A password field shows a star for each character of any script, scrolls
// by them, never shows the text, and keeps blanks at its end.
TEST(EditField, MaskedFieldShowsStarsAndKeepsTrailingBlanks) {
  TestShell t;
  FieldSize size = FieldSize::Fixed(6);
  // More characters than cells, so that the masked view has to scroll.
  size.maxChars = 40;
  size.masked = true;
  bool seen = false;
  const Edited r = Edit(t, size, "", false, true, [&](HeadlessConsole& c) {
    c.PushText(
        "s\x82"
        "cret ");  // é is one character of CP437
    c.SetIdleHook([&](HeadlessConsole& con) {
      if (seen) return;
      seen = true;
      // Seven characters in six cells: the view follows the cursor at the end.
      EXPECT_EQ(con.Text(kRow, kCol, 6), "***** ");
      int row = 0, col = 0;
      con.VioGetCurPos(row, col);
      EXPECT_EQ(col + 1, kCol + 5);
      con.PushPcKey(PcKey::kHome);
      con.SetIdleHook([](HeadlessConsole& again) {
        EXPECT_EQ(again.Text(kRow, kCol, 6), "******");
        int r2 = 0, c2 = 0;
        again.VioGetCurPos(r2, c2);
        EXPECT_EQ(c2 + 1, kCol);
        // Right beyond the end adds no blanks; Backspace takes one character.
        again.PushPcKey(PcKey::kEnd);
        // Unlike in an unmasked field, these steps go nowhere, so the "!" directly follows the
        // blank. Left and Backspace then remove that blank, and the one typed at the end must
        // survive the return.
        again.PushPcKey(PcKey::kRight);
        again.PushPcKey(PcKey::kRight);
        again.PushText("!");
        again.PushPcKey(PcKey::kLeft);
        again.PushKey(kCharBackspace, kScanBackspace);
        again.PushPcKey(PcKey::kEnd);
        again.PushText(" ");
        again.PushPcKey(PcKey::kEnter);
        again.SetIdleHook(nullptr);
      });
    });
  });
  EXPECT_EQ(r.code, kFieldEnter);
  EXPECT_EQ(r.text,
            "s\x82"
            "cret! ");
  // The text holds a c, so finding one in the cells would mean the text itself was shown.
  EXPECT_EQ(t.con.Text(kRow, kCol, 6).find('c'), std::string::npos);
}

}  // namespace
}  // namespace pdk
