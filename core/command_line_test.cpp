#include "core/command_line.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "core/panel_render.h"
#include "lib/colour_names.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The command line needs no files: the drive map points at /tmp and nothing
// is read from it.
struct LineFixture : ::testing::Test {
  // The order of these members matters: con is built from clock, and sh from the five members
  // above it, so they must be declared before what uses them.
  FakeClock clock;
  HeadlessConsole con{clock};
  AppState st;
  System sys{SystemOptions{"C=/tmp", "/tmp", "/tmp", ""}};
  ScriptedRandom random;
  Shell sh{st, con, sys, clock, random};

  // "C:\work" with its ">" takes 8 columns, which leaves 72 for text. The expected columns below
  // count on this unless a test sets another path. UpdateCommandColumn brings the column in line
  // with the new path and position before the first key.
  void SetUp() override {
    st.Active().path = "C:\\work";
    st.CommandPos = 1;
    UpdateCommandColumn(st);
  }
  // Sets the character and scan code but leaves KeyStatus alone, so a test that marks input as
  // pasted keeps that mark for its later keys too.
  void Key(uint8_t ch, int scan = 0) {
    st.KeyChar = ch;
    st.KeyScan = scan;
    EditCommandLine(sh);
  }
  // The characters all go in with the same scan code, whatever key they belong to; insertion goes
  // by the character.
  void Type(std::string_view text) {
    for (char c : text) Key(static_cast<uint8_t>(c), kScanA);
  }
};

TEST_F(LineFixture, EditingKeysChangeTextAndCursor) {
  struct Step {
    uint8_t ch;
    int scan;
  };
  struct Case {
    const char* name;
    const char* typed;
    std::vector<Step> keys;
    const char* line;
    int pos;
  } cases[] = {
      {"typing appends", "ls -l", {}, "ls -l", 6},
      {"backspace removes before the cursor", "lsx", {{kCharBackspace, kScanBackspace}}, "ls", 3},
      {"backspace at the start does nothing",
       "ab",
       {{kCharNone, kScanCtrlHome}, {kCharBackspace, kScanBackspace}},
       "ab",
       1},
      {"left then insert",
       "lsl",
       {{kCharNone, kScanLeft}, {' ', kScanSpace}, {'-', kScanMinus}},
       "ls -l",
       5},
      {"del removes under the cursor",
       "abc",
       {{kCharNone, kScanCtrlHome}, {kCharNone, kScanDel}},
       "bc",
       1},
      {"left stops at the start",
       "a",
       {{kCharNone, kScanLeft}, {kCharNone, kScanLeft}, {kCharNone, kScanLeft}},
       "a",
       1},
      {"right moves over blanks",
       "a",
       {{kCharNone, kScanRight}, {kCharNone, kScanRight}, {'b', kScanB}},
       "a  b",
       5},
      {"ctrl+end goes behind the text",
       "abc",
       {{kCharNone, kScanCtrlHome}, {kCharNone, kScanCtrlEnd}},
       "abc",
       4},
      {"other keys change nothing", "ab", {{kCharNone, kScanUp}, {kCharEsc, kScanEsc}}, "ab", 3},
      // An escape is one character: "x", then two bytes that are no UTF-8.
      {"del takes a whole escape",
       "x\x7F"
       "FF\x7F"
       "9A",
       {{kCharNone, kScanCtrlHome}, {kCharNone, kScanRight}, {kCharNone, kScanDel}},
       "x\x7F"
       "9A",
       2},
      {"backspace takes a whole escape",
       "x\x7F"
       "FF\x7F"
       "9A",
       {{kCharBackspace, kScanBackspace}},
       "x\x7F"
       "FF",
       5},
      {"left and right step over escapes",
       "x\x7F"
       "FF\x7F"
       "9A",
       {{kCharNone, kScanLeft},
        {kCharNone, kScanLeft},
        {'y', kScanY},
        {kCharNone, kScanRight},
        {'z', kScanZ}},
       "xy\x7F"
       "FFz\x7F"
       "9A",
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st.CommandLine.clear();
    st.CommandPos = 1;
    Type(c.typed);
    for (const Step& k : c.keys) Key(k.ch, k.scan);
    EXPECT_EQ(st.CommandLine, c.line);
    EXPECT_EQ(st.CommandPos, c.pos);
    // Prompt "C:\work>" is 8 columns; the cursor column follows the position.
    EXPECT_EQ(st.CommandColumn, 8 + c.pos);
    EXPECT_EQ(con.Text(24, 1, 80), "C:\\work>" + std::string(c.line) +
                                       std::string(72 - std::string(c.line).size(), ' '));
  }
  EXPECT_EQ(con.beeps, 0);
}

TEST_F(LineFixture, LongLineScrollsSoTheCursorStaysVisible) {
  const int w = CommandWidth(st);
  ASSERT_EQ(w, 72);
  std::string text;
  // Neighbouring letters differ, so a window that is off by one cell gives different text and
  // fails the comparison.
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  Type(text);
  EXPECT_EQ(st.CommandLine, text);
  EXPECT_EQ(st.CommandPos, 201);
  // The window shows the end of the line and the cursor's blank cell.
  EXPECT_EQ(st.CommandColumn, 80);
  // With the cursor at 201, the 72 cells hold positions 130 to 201: the last 71 characters, from
  // index 129, and the blank under the cursor.
  EXPECT_EQ(con.Text(24, 1, 80), "C:\\work>" + text.substr(200 - 71) + " ");
  Key(kCharNone, kScanCtrlHome);
  EXPECT_EQ(st.CommandColumn, 9);
  EXPECT_EQ(con.Text(24, 9, 72), text.substr(0, 72));
  // Right to the window's last cell keeps it; one more scrolls by one.
  for (int i = 0; i < 71; ++i) Key(kCharNone, kScanRight);
  // From position 1 in column 9, 71 steps lead to position 72 in column 80, still without
  // scrolling. The next step, to 73, has to move the window by one.
  EXPECT_EQ(st.CommandColumn, 80);
  EXPECT_EQ(con.Text(24, 9, 72), text.substr(0, 72));
  Key(kCharNone, kScanRight);
  EXPECT_EQ(st.CommandColumn, 80);
  EXPECT_EQ(con.Text(24, 9, 72), text.substr(1, 72));
  // Going back left scrolls back when the cursor reaches the window's start.
  for (int i = 0; i < 72; ++i) Key(kCharNone, kScanLeft);
  EXPECT_EQ(st.CommandColumn, 9);
  EXPECT_EQ(con.Text(24, 9, 72), text.substr(0, 72));
  // Deleting from a scrolled end pulls the text back into the window.
  Key(kCharNone, kScanCtrlEnd);
  for (int i = 0; i < 150; ++i) Key(kCharBackspace, kScanBackspace);
  // 200 characters less 150 leave 50, with the cursor at 51. The line now fits the window, so it
  // must start in column 9 again instead of staying scrolled.
  EXPECT_EQ(st.CommandLine, text.substr(0, 50));
  EXPECT_EQ(con.Text(24, 9, 50), text.substr(0, 50));
  EXPECT_EQ(st.CommandColumn, 9 + 50);
  EXPECT_EQ(con.beeps, 0);
}

// On a wider screen the prompt row reaches the last column, the line
// scrolls only there, and the loop puts the cursor where it stands.
TEST(CommandLineWidth, TheLineFillsTheRowAndScrollsAtItsEnd) {
  for (int cols : {120, 201, 320}) {
    SCOPED_TRACE(cols);
    TestShell t{{.cols = cols}};
    AppState& st = t.st;
    st.Active().path = "C:\\work";
    ClearCommandLine(t.sh);
    const int row = st.ScreenRows - 1;
    EXPECT_EQ(t.con.Text(row, 1, cols), "C:\\work>" + std::string(cols - 8, ' '));
    EXPECT_EQ(t.con.Attr(row, cols), kWhiteOnBlack);
    EXPECT_EQ(CommandWidth(st), cols - 8);

    auto type = [&](std::string_view text) {
      for (char c : text) {
        st.KeyChar = static_cast<uint8_t>(c);
        st.KeyScan = kScanA;
        EditCommandLine(t.sh);
      }
    };
    // A line one cell short of the window does not scroll.
    std::string text;
    for (int i = 0; i < cols - 9; ++i) text += static_cast<char>('a' + i % 26);
    type(text);
    EXPECT_EQ(st.CommandColumn, cols);
    EXPECT_EQ(t.con.Text(row, 9, cols - 8), text + " ");
    // Two more scroll it by two, the cursor staying on the last column.
    type("XY");
    EXPECT_EQ(st.CommandColumn, cols);
    EXPECT_EQ(t.con.Text(row, 9, cols - 8), (text + "XY").substr(2) + " ");
    MainLoopTurn(t.sh);
    EXPECT_EQ(t.con.Grid().cursorRow, row - 1);
    EXPECT_EQ(t.con.Grid().cursorCol, cols - 1);
  }
}

// Characters CP437 lacks come as the key records of their escapes, one
// record a key; the line steps and deletes by what the screen shows.
TEST_F(LineFixture, TypedCharactersOfAnyScriptAreEditedAsShown) {
  struct Step {
    uint8_t ch;
    int scan;
  };
  const Step bs{kCharBackspace, kScanBackspace};
  const Step left{kCharNone, kScanLeft};
  const Step right{kCharNone, kScanRight};
  const Step del{kCharNone, kScanDel};
  const Step home{kCharNone, kScanCtrlHome};
  struct Case {
    const char* name;
    const char* typed;  // UTF-8, typed as the terminal's key records
    std::vector<Step> keys;
    const char* line;    // UTF-8
    const char* before;  // UTF-8 before the cursor
  } cases[] = {
      {"Cyrillic goes in as typed", "cd Документы", {}, "cd Документы", "cd Документы"},
      {"Backspace takes one letter", "cd Документы", {bs}, "cd Документ", "cd Документ"},
      {"Backspace takes one CJK character", "日本語x", {bs, bs}, "日本", "日本"},
      {"a decomposed letter is one step", "e\xCC\x81t", {left, left, bs}, "e\xCC\x81t", ""},
      {"Left, Right and Del step over graphemes",
       "ab日本語",
       {left, left, left, right, del},
       "ab日語",
       "ab日"},
      {"typing between CJK characters", "日語", {left, left}, "日語", ""},
      {"a byte that is no UTF-8 is still one step",
       "a\xFF"
       "b",
       {left, bs},
       "ab",
       "a"},
      {"Ctrl+Home then Del takes a whole letter", "Жx", {home, del}, "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st.CommandLine.clear();
    st.CommandPos = 1;
    st.CommandScroll = 0;
    Type(HostTextToProgram(c.typed));
    for (const Step& k : c.keys) Key(k.ch, k.scan);
    EXPECT_EQ(ProgramTextToHost(st.CommandLine), c.line);
    const std::string before = HostTextToProgram(c.before);
    EXPECT_EQ(st.CommandPos, static_cast<int>(before.size()) + 1);
    // The cursor column counts cells: a CJK character takes two.
    EXPECT_EQ(st.CommandColumn, 9 + DisplayCells(before, kCommandLineDisplay));
  }
  EXPECT_EQ(con.beeps, 0);
}

TEST_F(LineFixture, ALineOfWideCharactersScrollsByCells) {
  ASSERT_EQ(CommandWidth(st), 72);
  std::string line;
  for (int i = 0; i < 50; ++i) line += "日";  // 100 cells
  Type(HostTextToProgram(line));
  const std::string form = HostTextToProgram(line);
  // The window shows the last 35 characters and the cursor's cell; its last
  // cell stays blank, as the window cannot start inside a character.
  EXPECT_EQ(st.CommandColumn, 79);
  EXPECT_EQ(st.CommandScroll, 15 * 9);
  Key(kCharNone, kScanCtrlHome);
  EXPECT_EQ(st.CommandScroll, 0);
  EXPECT_EQ(st.CommandColumn, 9);
  for (int i = 0; i < 35; ++i) Key(kCharNone, kScanRight);
  EXPECT_EQ(st.CommandScroll, 0);
  EXPECT_EQ(st.CommandColumn, 9 + 70);
  // The next step would put the cursor on the window's last cell with the
  // character cut: the window moves one character.
  Key(kCharNone, kScanRight);
  EXPECT_EQ(st.CommandScroll, 9);
  EXPECT_EQ(st.CommandColumn, 9 + 70);
  EXPECT_EQ(st.CommandLine, form);
}

TEST_F(LineFixture, TextThatDoesNotFitIsRefusedWithABeep) {
  // Leaves two bytes of room. "y" takes one, the two-byte character is then refused, and "z" still
  // fits in the last one. The line is set directly, so the cursor has to be set to match.
  st.CommandLine = std::string(kCommandLineHostBytes - 2, 'x');
  st.CommandPos = static_cast<int>(st.CommandLine.size()) + 1;
  Type("y");
  EXPECT_EQ(con.beeps, 0);
  // An é is two bytes on the host: one byte of room is not enough.
  Key(0x82);
  EXPECT_EQ(con.beeps, 1);
  Type("z");
  EXPECT_EQ(con.beeps, 1);
  ASSERT_EQ(st.CommandLine.size(), kCommandLineHostBytes);
  EXPECT_EQ(st.CommandLine.substr(st.CommandLine.size() - 2), "yz");
  const std::string full = st.CommandLine;
  // A full line also refuses a character at its start, and the cursor must not move for text that
  // was not inserted.
  Key(kCharNone, kScanCtrlHome);
  Type("q");
  EXPECT_EQ(con.beeps, 2);
  EXPECT_EQ(st.CommandLine, full);
  EXPECT_EQ(st.CommandPos, 1);
  // An escape is one host byte for three characters: pasted, it fits.
  Key(kCharNone, kScanCtrlEnd);
  Key(kCharBackspace, kScanBackspace);
  // The rest of the paste has to be queued before its first character is handed over as a key,
  // since the edit collects it at once. Together they are three characters but one host byte, just
  // what the backspace freed.
  con.PushPaste("41");
  st.KeyStatus = kKbdPasted;
  Key(kCharHouse);
  EXPECT_EQ(con.beeps, 2);
  // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
  // "41" would become part of the escape.
  EXPECT_EQ(st.CommandLine.substr(st.CommandLine.size() - 4),
            "y\x7F"
            "41");
}

TEST_F(LineFixture, PasteGoesInWholeOrNotAtAll) {
  st.KeyStatus = kKbdPasted;
  // The paste's first character comes as the key; the rest is queued,
  // followed by a typed key that is no part of it.
  const std::string paste = "rm -rf " + std::string(150, 'p') + "/build_cache";
  Type("echo ");
  Key(kCharNone, kScanCtrlHome);
  con.PushPaste(paste.substr(1));
  con.PushKey('!', kScan1);
  Key(static_cast<uint8_t>(paste[0]));
  // The paste goes in before "echo ", whose trailing blank is not kept when text is inserted ahead
  // of it.
  EXPECT_EQ(st.CommandLine, paste + "echo");
  EXPECT_EQ(st.CommandPos, static_cast<int>(paste.size()) + 1);
  KbdKeyInfo next;
  // Reads without waiting. Getting "!" here shows that the paste was taken from the queue to its
  // end and that the typed key behind it was left there.
  ASSERT_EQ(con.KbdCharIn(next, kIoNoWait), kNoError);
  EXPECT_EQ(next.chChar, '!');

  // Into a line that has room for part of it only: nothing goes in, one
  // beep, and no part of the paste is left to arrive as keys.
  struct Case {
    const char* name;
    size_t room;
    // Includes the first character, which arrives as the key, so one less is queued. In the first
    // case 100 bytes meet 99 free ones.
    size_t pasteSize;
  } cases[] = {
      {"one byte short", 99, 100},
      {"longer than any line", 0, 3 * kCommandLineHostBytes + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con.beeps = 0;
    st.CommandLine = std::string(kCommandLineHostBytes - c.room, 'x');
    st.CommandPos = 1;
    const std::string before = st.CommandLine;
    con.PushPaste(std::string(c.pasteSize - 1, 'p'));
    con.PushKey('!', kScan1);
    Key('p');
    EXPECT_EQ(con.beeps, 1);
    EXPECT_EQ(st.CommandLine, before);
    // A refused paste must still be drained from the queue. Otherwise its remaining characters
    // would come next and be handled as ordinary typing.
    ASSERT_EQ(con.KbdCharIn(next, kIoNoWait), kNoError);
    EXPECT_EQ(next.chChar, '!');
    EXPECT_EQ(next.fbStatus & kKbdPasted, 0);
  }
}

TEST_F(LineFixture, EveryCharacterRecordIsInsertedAndKeysStayKeys) {
  struct Case {
    const char* name;
    uint8_t ch;
    int scan;
    const char* line;  // after "ab" was typed and the key applied
  } cases[] = {
      {"the escape mark", kCharHouse, 0, "ab\x7F"},
      {"ctrl+backspace is no character", kCharHouse, kScanBackspace, "ab"},
      {"alpha is a character", 0xE0, 0, "ab\xE0"},
      {"grey left is a key", kCharExtended, kScanLeft, "ab"},
      {"a box-drawing character", 0xC4, 0, "ab\xC4"},
      {"non-breaking blank", 0xFF, 0, "ab\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCommandLine(sh);
    Type("ab");
    st.KeyChar = c.ch;
    st.KeyScan = c.scan;
    // Ctrl+Backspace is for the main loop's other rows to take or leave.
    EXPECT_EQ(IsCommandLineEditKey(c.ch, c.scan), c.scan != kScanBackspace);
    // 0xE0 has two meanings: with scan code 0 it is a character, with another it marks an extended
    // key. EditCommandLine expects such a key with NUL, so it is converted here, after
    // IsCommandLineEditKey has seen the original form.
    if (st.KeyChar == kCharExtended && st.KeyScan != 0) st.KeyChar = 0;
    EditCommandLine(sh);
    EXPECT_EQ(st.CommandLine, c.line);
  }
  EXPECT_EQ(con.beeps, 0);
}

TEST_F(LineFixture, InsertInFullWidthLineDropsTrailingBlank) {
  Type("ab");
  Key(kCharNone, kScanCtrlHome);
  Type("X");
  EXPECT_EQ(st.CommandLine, "Xab");
  EXPECT_EQ(st.CommandPos, 2);
}

TEST_F(LineFixture, LongPathPromptIsShortenedAndLeavesRoomToType) {
  // The path has 3 + 30 + 1 + 30 = 64 characters and is shown as 40. With ">" the prompt takes 41
  // columns, leaving 39. Text starts in column 42, so four typed characters put the cursor in 46.
  st.Active().path = "C:\\" + std::string(30, 'a') + "\\" + std::string(30, 'b');
  ClearCommandLine(sh);
  const std::string shown = PromptPath(st.Active().path);
  ASSERT_EQ(shown.size(), 40u);
  EXPECT_EQ(CommandWidth(st), 39);
  EXPECT_EQ(con.Text(24, 1, 41), shown + ">");
  Type("make");
  EXPECT_EQ(con.Text(24, 42, 4), "make");
  EXPECT_EQ(st.CommandColumn, 46);
}

TEST_F(LineFixture, HistoryKeepsTwentyNewestFirst) {
  // One entry more than the list holds: "cmd1" falls off, and "cmd2" ends up last.
  for (int i = 1; i <= 21; ++i) AddToHistory(st, "cmd" + std::to_string(i));
  EXPECT_EQ(st.HistoryCount, 20);
  EXPECT_EQ(st.History[0], "cmd21");
  EXPECT_EQ(st.History[19], "cmd2");
  // With this flag set, a line is taken as recalled and is not added a second time.
  st.FromHistory = true;
  AddToHistory(st, "again");
  EXPECT_EQ(st.History[0], "cmd21");
}

TEST_F(LineFixture, CtrlECyclesThroughHistory) {
  AddToHistory(st, "make");
  AddToHistory(st, "ls -l");
  RecallHistory(sh, false);
  EXPECT_EQ(st.CommandLine, "ls -l");
  EXPECT_EQ(st.CommandPos, 6);
  RecallHistory(sh, false);
  EXPECT_EQ(st.CommandLine, "make");
  // With two entries, the third recall wraps round to the newest.
  RecallHistory(sh, false);
  EXPECT_EQ(st.CommandLine, "ls -l");
  EXPECT_EQ(con.Text(24, 1, 14), "C:\\work>ls -l ");
}

TEST_F(LineFixture, CtrlUpFindsEntriesStartingWithTypedPrefix) {
  AddToHistory(st, "make test");
  AddToHistory(st, "ls");
  AddToHistory(st, "make all");
  AddToHistory(st, "cat x");
  Type("ma");
  RecallHistory(sh, true);
  EXPECT_EQ(st.CommandLine, "make all");
  // The cursor counts from 1 at the newest entry. The list reads "cat x", "make all", "ls", "make
  // test", so the two matches are 2 and 4.
  EXPECT_EQ(st.HistoryCursor, 2);
  EXPECT_EQ(st.CommandPos, 3);  // the prefix stays the search key
  RecallHistory(sh, true);
  EXPECT_EQ(st.CommandLine, "make test");
  EXPECT_EQ(st.HistoryCursor, 4);
  RecallHistory(sh, true);  // round to the first again
  EXPECT_EQ(st.CommandLine, "make all");
  // Without a match the line stays and the cursor goes back.
  ClearCommandLine(sh);
  Type("zz");
  // Taken after the earlier recalls have moved the cursor, so that a search that fails can be seen
  // to put it back where it stood.
  const int before = st.HistoryCursor;
  RecallHistory(sh, true);
  EXPECT_EQ(st.CommandLine, "zz");
  EXPECT_EQ(st.HistoryCursor, before);
}

TEST_F(LineFixture, AppendNameAddsTheWholeNameOrBeeps) {
  AppendToCommandLine(sh, "'a b.txt'");
  EXPECT_EQ(st.CommandLine, "'a b.txt' ");
  EXPECT_EQ(st.CommandPos, 11);
  st.CommandLine = "  vi";
  AppendToCommandLine(sh, "x");
  // The two leading blanks go, and a blank is put between "vi" and the name. The next append finds
  // a blank at the end already and adds no second one.
  EXPECT_EQ(st.CommandLine, "vi x ");
  EXPECT_EQ(st.CommandColumn, 8 + 6);
  // Longer than the window: all of it, the window scrolled to its end.
  const std::string longName = std::string(100, 'n') + "_end";
  AppendToCommandLine(sh, longName);
  EXPECT_EQ(st.CommandLine, "vi x " + longName + " ");
  EXPECT_EQ(st.CommandColumn, 80);
  // The last two blanks differ: the first belongs to the line, appended after the name, and the
  // second is the empty cell under the cursor.
  EXPECT_EQ(con.Text(24, 75, 6), "_end  ");
  EXPECT_EQ(con.beeps, 0);
  // A name that does not fit is not cut: the line stays and it beeps.
  st.CommandLine = std::string(kCommandLineHostBytes - 10, 'x');
  const std::string before = st.CommandLine;
  AppendToCommandLine(sh, "build_cache");
  EXPECT_EQ(con.beeps, 1);
  EXPECT_EQ(st.CommandLine, before);
}

TEST_F(LineFixture, RestoreKeyboardModeSetsBinaryInput) {
  // Starts from another value than the expected one, so the result, read back from the console,
  // must come from the call.
  st.KbdState.fsMask = 9;
  RestoreKeyboardMode(sh);
  KbdInfo info;
  con.KbdGetStatus(info);
  EXPECT_EQ(info.fsMask, 5);
}

TEST(ParseCommandLine, ReadsDirectoryAndDriveForms) {
  using K = CommandRequest::Kind;
  constexpr int kHome = 1, kExpand = 2, kPrevious = 4;
  struct Case {
    const char* text;
    K kind;
    const char* target;
    int flags;
    int drive;
  } cases[] = {
      {"CD..", K::kChangeDirectory, "..", 0, 0},
      {"cd ..", K::kChangeDirectory, "..", 0, 0},
      {"CD\\", K::kChangeDirectory, "\\", 0, 0},
      {"cd\\usr\\lib", K::kChangeDirectory, "\\usr\\lib", 0, 0},
      {"cd /usr", K::kChangeDirectory, "/usr", 0, 0},
      {"CD src", K::kChangeDirectory, "src", 0, 0},
      {"cd My Docs", K::kChangeDirectory, "My Docs", 0, 0},
      {"cd \"My Docs\"", K::kChangeDirectory, "My Docs", 0, 0},
      {"cd 'it''s'", K::kChangeDirectory, "its", 0, 0},
      {"cd 'it'\\''s'", K::kChangeDirectory, "it's", 0, 0},
      {"cd it\\'s", K::kChangeDirectory, "it's", 0, 0},
      {"cd 'a\\b'", K::kChangeDirectory,
       "a\x7F"
       "5Cb",
       0, 0},
      {"cd \"a\\b\"", K::kChangeDirectory, "a\\b", 0, 0},
      {"cd \"a'b\"", K::kChangeDirectory, "a'b", 0, 0},
      {"cd 'a;b'", K::kChangeDirectory, "a;b", 0, 0},
      {"cd '$x'", K::kChangeDirectory, "$x", 0, 0},
      {"cd ~", K::kChangeDirectory, "", kHome, 0},
      {"cd ~/x", K::kChangeDirectory, "/x", kHome, 0},
      {"cd ~/\"My Docs\"", K::kChangeDirectory, "/My Docs", kHome, 0},
      {"cd \"~\"", K::kChangeDirectory, "~", 0, 0},
      {"cd ~ann", K::kChangeDirectory, "~ann", kExpand, 0},
      {"cd $HOME/src", K::kChangeDirectory, "$HOME/src", kExpand, 0},
      {"cd \"${X}\"", K::kChangeDirectory, "\"${X}\"", kExpand, 0},
      {"cd ~/$X", K::kChangeDirectory, "~/$X", kExpand, 0},
      {"cd -", K::kChangeDirectory, "", kPrevious, 0},
      {"cd", K::kChangeDirectory, "", kHome, 0},
      {"cd..\\x", K::kChangeDirectory, "..\\x", 0, 0},
      {"cd build && make", K::kRun, "", 0, 0},
      {"cd x; ls", K::kRun, "", 0, 0},
      {"cd x | cat", K::kRun, "", 0, 0},
      {"cd x >log", K::kRun, "", 0, 0},
      {"cd x &", K::kRun, "", 0, 0},
      // A command's output is not followed; with more it is the shell's.
      {"cd $(pwd)", K::kNoChange, "$(pwd)", 0, 0},
      {"cd `pwd`", K::kNoChange, "`pwd`", 0, 0},
      {"cd $(pwd) && make", K::kRun, "", 0, 0},
      // A backslash before a blank or a shell special character escapes
      // it; before anything else it separates.
      {"cd My\\ Docs", K::kChangeDirectory, "My Docs", 0, 0},
      {"cd ~/My\\ Docs", K::kChangeDirectory, "/My Docs", kHome, 0},
      {"cd a\\;b\\&c", K::kChangeDirectory, "a;b&c", 0, 0},
      {"cd a\\$b", K::kChangeDirectory, "a$b", 0, 0},
      {"cd a\\(1\\)", K::kChangeDirectory, "a(1)", 0, 0},
      {"cd a\\*b", K::kChangeDirectory,
       "a\x7F"
       "2Ab",
       0, 0},
      {"cd a\\\\b", K::kChangeDirectory,
       "a\x7F"
       "5Cb",
       0, 0},
      {"cd a\\b\\c", K::kChangeDirectory, "a\\b\\c", 0, 0},
      {"cd..;ls", K::kRun, "", 0, 0},
      {"CDPLAYER", K::kRun, "", 0, 0},
      {"cd.", K::kRun, "", 0, 0},
      {"cdrecord -v", K::kRun, "", 0, 0},
      {"ls cd", K::kRun, "", 0, 0},
      {"D:", K::kChangeDrive, "", 0, 4},
      {"h:", K::kChangeDrive, "", 0, 8},
      {"1:", K::kChangeDrive, "", 0, 0},
      {"D:x", K::kRun, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommandRequest r = ParseCommandLine(c.text);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.fromHome, (c.flags & kHome) != 0);
    EXPECT_EQ(r.expand, (c.flags & kExpand) != 0);
    EXPECT_EQ(r.previous, (c.flags & kPrevious) != 0);
    EXPECT_EQ(r.drive, c.drive);
  }
}

}  // namespace
}  // namespace pdk
