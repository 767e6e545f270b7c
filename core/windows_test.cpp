#include "core/windows.h"

#include <gtest/gtest.h>

#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Gives neighbouring cells different characters and colours, so that a wrongly restored cell shows
// in a dump. The attributes run from 0x10 to 0x6F (0x10 + 95), so a 0x07 or 0x70 seen later comes
// from a window.
void Scribble(HeadlessConsole& con) {
  for (int r = 0; r < con.Rows(); ++r) {
    for (int c = 0; c < con.Cols(); ++c) {
      con.VioWrtNCell(Cell{static_cast<uint8_t>('a' + (r * 3 + c) % 26),
                           static_cast<uint8_t>(0x10 + (r + c) % 96)},
                      1, r, c);
    }
  }
}

TEST(OpenBox, FrameTitleAndShadow) {
  TestShell t;
  Scribble(t.con);
  const uint8_t underShadow = t.con.Char(11, 63);
  OpenBox(t.sh, 1, 10, 18, 13, 62, 0, 7, kFrameDouble, "The Paneldeck");
  EXPECT_EQ(t.con.Text(10, 18, 3), "\xC9\xCD\xCD");
  // With its two blanks the title takes 15 of the 45 cells from column 18 to 62. That leaves 15 on
  // either side, so it starts at column 33.
  EXPECT_EQ(t.con.Text(10, 33, 15), " The Paneldeck ");
  EXPECT_EQ(t.con.Attr(10, 33), 0x70);
  EXPECT_EQ(t.con.Text(11, 19, 43), std::string(43, ' '));
  EXPECT_EQ(t.con.Text(13, 62, 1), "\xBC");
  // The shadow recolours without changing the characters.
  EXPECT_EQ(t.con.Char(11, 63), underShadow);
  // The shadow lies one row down and two columns to the right: columns 63 and 64 beside the
  // window, and row 14 from column 20 to 64.
  EXPECT_EQ(t.con.Attr(11, 63), 0x07);
  EXPECT_EQ(t.con.Attr(13, 64), 0x07);
  EXPECT_EQ(t.con.Attr(14, 20), 0x07);
  EXPECT_EQ(t.con.Attr(14, 64), 0x07);
  // Just outside both ends of the shadow the scribbled colours must stay.
  EXPECT_NE(t.con.Attr(14, 19), 0x07);
  EXPECT_NE(t.con.Attr(10, 63), 0x07);
  EXPECT_EQ(t.st.TextAttr, 0x70);
}

TEST(OpenBox, TitleThatDoesNotFitIsLeftOut) {
  TestShell t;
  OpenBox(t.sh, 1, 5, 10, 8, 24, 0, 7, kFrameSingle, "Thirteen char");  // 13 + 2 = 15 > 14
  // The whole edge is compared, corners included, so a title cut to fit would fail too.
  EXPECT_EQ(t.con.Text(5, 10, 15), "\xDA" + std::string(13, '\xC4') + "\xBF");
  OpenBox(t.sh, 2, 5, 30, 8, 45, 0, 7, kFrameSingle, "Thirteen char");  // 15 not < 15
  EXPECT_EQ(t.con.Text(5, 31, 14), std::string(14, '\xC4'));
  OpenBox(t.sh, 3, 5, 50, 8, 66, 0, 7, kFrameSingle, "Thirteen char");  // 15 < 16
  EXPECT_EQ(t.con.Text(5, 51, 15), " Thirteen char ");
}

// A style past either end of the range is drawn as the one at that end: 9 gives the solid frame,
// -2 a frame of blanks.
TEST(OpenBox, StylesAreClampedSoNineDrawsAsFive) {
  TestShell t;
  OpenBox(t.sh, 1, 3, 3, 6, 12, 15, 1, 9, "");
  EXPECT_EQ(t.con.Text(3, 3, 10), std::string(10, '\xB2'));
  EXPECT_EQ(t.con.Text(4, 3, 10), "\xB2" + std::string(8, ' ') + "\xB2");
  OpenBox(t.sh, 2, 10, 3, 13, 12, 15, 1, -2, "");
  EXPECT_EQ(t.con.Text(10, 3, 10), std::string(10, ' '));
  OpenBox(t.sh, 3, 15, 3, 18, 12, 15, 1, 3, "");
  EXPECT_EQ(t.con.Text(15, 3, 2), "\xD6\xC4");
  EXPECT_EQ(t.con.Text(18, 11, 2), "\xC4\xBD");
}

TEST(CloseBox, NestedWindowsClosedInOrderRestoreEveryCell) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  OpenBox(t.sh, 1, 5, 10, 15, 60, 0, 7, kFrameDouble, "Outer");
  const std::string withOuter = t.con.DumpWithAttributes();
  // Window 2 covers part of window 1, so it has to close first: what it puts back includes cells
  // of window 1.
  OpenBox(t.sh, 2, 8, 40, 20, 78, 15, 4, kFrameSingle, "Inner");
  CloseBox(t.sh, 2);
  EXPECT_EQ(t.con.DumpWithAttributes(), withOuter);
  CloseBox(t.sh, 1);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

// A message in the slot of the question it reports on (the shared message
// window's slot 1 under a Delete question in slot 1): each close gives back
// what lay under its own window, so the question goes too.
TEST(CloseBox, AWindowNestedInTheSameSlotGivesBackTheOneUnderIt) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  OpenBox(t.sh, 1, 10, 10, 14, 70, 15, 4, kFrameDouble, "Delete");
  const std::string withQuestion = t.con.DumpWithAttributes();
  t.con.PushKey(kCharEnter, kScanEnter);
  ShowMessage(t.sh, "Not deleted: another file system is mounted on C:\\t\\mnt");
  EXPECT_EQ(t.con.DumpWithAttributes(), withQuestion);
  CloseBox(t.sh, 1);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  // Nothing is left open in the slot.
  CloseBox(t.sh, 1);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

// Windows that a command left open go, the one opened last first, whatever
// slots they used.
TEST(CloseLeftoverWindows, TakesEveryOpenWindowOffInReverseOrder) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  EXPECT_FALSE(CloseLeftoverWindows(t.sh));
  OpenBox(t.sh, 3, 2, 2, 20, 70, 0, 7, kFrameDouble, "First");
  OpenBox(t.sh, 1, 5, 10, 15, 60, 0, 7, kFrameDouble, "Second");
  OpenBox(t.sh, 3, 8, 40, 20, 78, 15, 4, kFrameSingle, "Third");
  EXPECT_TRUE(CloseLeftoverWindows(t.sh));
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  EXPECT_FALSE(CloseLeftoverWindows(t.sh));
}

TEST(CloseBox, WindowWhoseShadowLeavesTheScreenStillRestores) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  // A full shadow would need row 26 and columns 81 and 82.
  OpenBox(t.sh, 1, 20, 60, 25, 80, 0, 7, kFrameDouble, "Edge");
  CloseBox(t.sh, 1);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  CloseBox(t.sh, 1);  // nothing left to restore
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

// A window is drawn from the origin of its place for as long as it is
// open: the centred 80 columns, or the main screen's left edge (which the
// classic layout moves too). Its shadow ends where its area does, and its
// close puts back the cells and the origin.
TEST(OpenBox, AWindowsPlaceSetsTheOriginUntilItCloses) {
  struct Case {
    int cols;
    bool classic;
    WindowPlace place;
    int origin;
  } cases[] = {
      {80, false, WindowPlace::kCentred, 0},     {120, false, WindowPlace::kCentred, 20},
      {201, false, WindowPlace::kCentred, 60},   {120, false, WindowPlace::kMainScreen, 0},
      {140, true, WindowPlace::kCentred, 30},    {140, true, WindowPlace::kMainScreen, 30},
      {201, true, WindowPlace::kMainScreen, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + (c.classic ? " classic" : ""));
    TestShell t({.cols = c.cols});
    t.st.ClassicLayout = c.classic;
    TakeScreenWidth(t.st, c.cols);
    t.con.SetOriginColumn(MainScreenOrigin(t.st));
    Scribble(t.con);
    const std::string before = t.con.DumpWithAttributes();
    const uint8_t pastArea = t.con.Attr(11, c.origin + 81);
    OpenBox(t.sh, 1, 10, 60, 13, 79, 0, 7, kFrameDouble, "Edge", c.place);
    EXPECT_EQ(t.con.OriginColumn(), c.origin);
    EXPECT_EQ(t.con.Char(10, c.origin + 60), 0xC9);
    EXPECT_EQ(t.con.Attr(11, c.origin + 80), 0x07);  // the shadow's first column
    // Past the 80 columns of the window's area, where there are any.
    const bool areaOf80 = c.place == WindowPlace::kCentred || c.classic;
    if (c.origin + 81 <= c.cols) {
      EXPECT_EQ(t.con.Attr(11, c.origin + 81), areaOf80 ? pastArea : 0x07);
    }
    t.con.VioWrtCharStr("inside", 10, 60);  // drawn in the window's own columns
    EXPECT_EQ(t.con.Text(11, c.origin + 61, 6), "inside");
    CloseBox(t.sh, 1);
    EXPECT_EQ(t.con.OriginColumn(), MainScreenOrigin(t.st));
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

// A window closed while one opened after it is still open leaves that one
// its columns, and hands it the origin to go back to.
TEST(CloseBox, AWindowClosedOutOfOrderKeepsTheOriginOfTheOneStillOpen) {
  TestShell t({.cols = 120});
  OpenBox(t.sh, 1, 5, 10, 15, 60, 0, 7, kFrameDouble, "Dialog");
  OpenBox(t.sh, 2, 20, 1, 23, 30, 0, 7, kFrameSingle, "", WindowPlace::kMainScreen);
  EXPECT_EQ(t.con.OriginColumn(), 0);
  CloseBox(t.sh, 1);
  EXPECT_EQ(t.con.OriginColumn(), 0);
  CloseBox(t.sh, 2);
  EXPECT_EQ(t.con.OriginColumn(), 0);

  OpenBox(t.sh, 1, 20, 1, 23, 30, 0, 7, kFrameSingle, "", WindowPlace::kMainScreen);
  OpenBox(t.sh, 2, 5, 10, 15, 60, 0, 7, kFrameDouble, "Dialog");
  CloseBox(t.sh, 1);
  EXPECT_EQ(t.con.OriginColumn(), 20);
  EXPECT_TRUE(CloseLeftoverWindows(t.sh));
  EXPECT_EQ(t.con.OriginColumn(), 0);
}

// Opens a Yes/No prompt and answers it with the keys or clicks `feed` pushes.
int Answer(TestShell& t, const std::function<void(HeadlessConsole&)>& feed) {
  OpenBox(t.sh, 1, 10, 18, 13, 62, 0, 7, kFrameDouble, "Q");
  // Counted from one, Yes stands in columns 36 to 38 of row 12 and No in 42 and 43. With a blank
  // on each side the answers cover 35 to 39 and 41 to 44, and column 40 belongs to neither.
  t.con.VioWrtCharStr("Yes   No", 11, 35);
  feed(t.con);
  return YesNoChoice(t.sh, 0x70, 0x30, 12, 35);
}

// The letter n gives the cancel result, not the No that Right and Enter give. An unknown letter is
// passed over, and the right button gives Yes even at 3,3, outside the window.
TEST(YesNoChoice, KeysAndClicks) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> feed;
    int expected;
  } cases[] = {
      {"Enter", [](HeadlessConsole& c) { c.PushKey(kCharEnter, kScanEnter); }, kChoiceYes},
      {"Right Enter",
       [](HeadlessConsole& c) {
         // The arrow comes with the extended-key character here and with none in the next case;
         // both must move the choice.
         c.PushKey(kCharExtended, kScanRight);
         c.PushKey(kCharEnter, kScanEnter);
       },
       kChoiceNo},
      {"Right Left Enter",
       [](HeadlessConsole& c) {
         c.PushKey(kCharNone, kScanRight);
         c.PushKey(kCharNone, kScanLeft);
         c.PushKey(kCharEnter, kScanEnter);
       },
       kChoiceYes},
      {"Esc", [](HeadlessConsole& c) { c.PushKey(kCharEsc, kScanEsc); }, kChoiceCancel},
      {"n", [](HeadlessConsole& c) { c.PushText("n"); }, kChoiceCancel},
      {"y", [](HeadlessConsole& c) { c.PushText("xy"); }, kChoiceYes},
      {"click No", [](HeadlessConsole& c) { c.PushClick(12, 42); }, kChoiceNo},
      {"click Yes", [](HeadlessConsole& c) { c.PushClick(12, 37); }, kChoiceYes},
      {"click beside then Esc",
       [](HeadlessConsole& c) {
         // The first click hits the gap between the answers and the second the row above them, so
         // only Esc ends the prompt.
         c.PushClick(12, 40);
         c.PushClick(11, 37);
         c.PushKey(kCharEsc, kScanEsc);
       },
       kChoiceCancel},
      {"right button", [](HeadlessConsole& c) { c.PushMouse(kMouButton2, 3, 3); }, kChoiceYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new shell for each case keeps unread events, such as a button release, out of the next
    // one.
    TestShell t;
    EXPECT_EQ(Answer(t, c.feed), c.expected);
  }
}

TEST(YesNoChoice, HighlightFollowsTheChoice) {
  TestShell t;
  bool movedToNo = false;
  // The hook works in two steps: once Yes is seen highlighted it pushes Right, and once No is
  // highlighted it pushes Enter. The flag keeps the first step from running twice.
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (!movedToNo && c.Attr(12, 35) == 0x30) {
      EXPECT_EQ(c.Attr(12, 39), 0x30);
      EXPECT_EQ(c.Attr(12, 41), 0x70);
      movedToNo = true;
      c.PushKey(kCharNone, kScanRight);
    } else if (movedToNo && c.Attr(12, 41) == 0x30) {
      EXPECT_EQ(c.Attr(12, 35), 0x70);
      EXPECT_EQ(c.Attr(12, 39), 0x70);
      EXPECT_EQ(c.Attr(12, 44), 0x30);
      EXPECT_EQ(c.Attr(12, 45), 0x70);
      c.PushKey(kCharEnter, kScanEnter);
    }
  });
  EXPECT_EQ(Answer(t, [](HeadlessConsole&) {}), kChoiceNo);
  EXPECT_TRUE(movedToNo);
}

TEST(WaitKeyOrClick, EndsOnAKeyOrALeftPressAndPausesOtherwise) {
  TestShell t;
  t.con.PushMouse(kMouMoveNoButton, 5, 5);
  t.con.PushMouse(kMouButton2, 5, 5);
  t.con.PushClick(6, 6);
  WaitKeyOrClick(t.sh, 0);
  MouEventInfo ev;
  t.con.MouReadEventQue(ev, kIoNoWait);
  EXPECT_EQ(ev.fs, 0);  // the release after the press is still queued
  // An fs of 0 could also come from an empty queue; the time shows that an event was read.
  EXPECT_NE(ev.time, 0u);

  t.con.PushKey('a', kScanA);
  WaitKeyOrClick(t.sh, 0);
  KbdKeyInfo key;
  EXPECT_EQ(t.con.KbdCharIn(key, kIoNoWait), kErrorKbdNoKey);  // consumed

  const int64_t start = t.clock.MonotonicMs();
  WaitKeyOrClick(t.sh, 250);
  EXPECT_EQ(t.clock.MonotonicMs() - start, 250);
}

TEST(MessageWindows, DriveNotReadyAndNotAnArchiveCloseOnAKey) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  // The window can be read only while it waits for input, which is when the hook runs; the key
  // pushed at the end closes it.
  t.con.SetIdleHook([](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(11, 37, 7), " Error ");
    EXPECT_EQ(c.Text(12, 33, 15), "Drive not ready");
    // White 15 on red 4: 4 * 16 + 15 = 0x4F.
    EXPECT_EQ(c.Attr(12, 33), 0x4F);
    c.PushKey('x', kScanX);
  });
  ShowDriveNotReady(t.sh);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  t.con.SetIdleHook([](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(10, 33, 15), " Archiv-Viewer ");
    EXPECT_EQ(c.Text(11, 21, 39), "Oops... this seems to be not an archive");
    EXPECT_EQ(c.Text(12, 29, 24), "at least I can't read it");
    // A click closes the window as well, even one outside it.
    c.PushClick(1, 1);
  });
  ShowNotAnArchive(t.sh);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

TEST(MessageWindows, AMessageIsCentredWrappedAndKeptOnTheScreen) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  struct Case {
    const char* name;
    std::string text;
    int rows;  // text rows shown
  } cases[] = {
      {"short", "No previous directory", 1},
      {"two rows", std::string(74, 'a') + "tail", 2},
      {"longer than the screen", std::string(100000, 'b'), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool shown = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      shown = true;
      if (c.rows == 1) {
        EXPECT_EQ(con.Text(11, 35, 11), " Attention ");
        EXPECT_EQ(con.Text(12, 30, 21), c.text);
        EXPECT_EQ(con.Attr(12, 30), 0x4F);
      } else {
        // The half is a whole number: two rows give top 11 with text on 12 and 13, eight give top
        // 8 with text on 9 to 16. A single row does not follow this formula and is checked above.
        const int top = 12 - c.rows / 2;
        EXPECT_EQ(con.Text(top + 1, 4, 74), c.text.substr(0, 74));
        const std::string last = con.Text(top + c.rows, 4, 74);
        // Eight rows of 74 cells are shown at most, and the last gives up three cells to the dots:
        // 71 + 3 = 74.
        EXPECT_EQ(TrimEnd(last), c.rows == 2 ? "tail" : std::string(71, 'b') + "...");
        EXPECT_EQ(con.Text(top + c.rows + 1, 2, 1), "\xC0");  // the frame's bottom
      }
      con.PushKey(' ', kScanSpace);
    });
    ShowMessage(t.sh, c.text);
    // Without this, a message that returned without waiting would skip the checks in the hook
    // unnoticed.
    EXPECT_TRUE(shown);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

TEST(AskYesNo, PastedTextAnswersNothingAndTheScreenComesBack) {
  TestShell t;
  Scribble(t.con);
  const std::string before = t.con.DumpWithAttributes();
  // Typed, these keys would answer Yes. The hook later chooses No, so the result tells the two
  // apart.
  t.con.PushPaste("y\r");
  t.con.SetIdleHook([](HeadlessConsole& c) {
    EXPECT_EQ(c.Text(11, 21, 6), "Sure? ");
    EXPECT_EQ(c.Text(12, 36, 8), "Yes   No");
    EXPECT_EQ(c.Attr(12, 35), 0x30);  // Yes still highlighted: nothing was answered
    c.PushPcKey(PcKey::kRight);
    c.PushPcKey(PcKey::kEnter);
    // The hook must not run again, since its checks hold only while Yes is highlighted.
    c.SetIdleHook(nullptr);
  });
  const int choice = AskYesNo(t.sh, {.top = 10, .left = 18, .bottom = 13, .right = 62},
                              {{.row = 11, .col = 21, .text = "Sure?"}}, 12, 35, 0x70, 0x30);
  EXPECT_EQ(choice, kChoiceNo);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

TEST(ShowMessage, CentresLinesWithoutAColumn) {
  TestShell t;
  t.con.SetIdleHook([](HeadlessConsole& c) {
    // Four characters in ten cells leave three blanks on each side.
    EXPECT_EQ(c.Text(6, 11, 10), "   abcd   ");  // inside columns 11..20
    c.PushClick(1, 1);
  });
  ShowMessage(t.sh, {.top = 5, .left = 10, .bottom = 7, .right = 21},
              {{.row = 6, .col = 0, .text = "abcd"}});
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// A message that quotes a name shows it as text, centred and wrapped by the
// cells it takes, with the frame where the cells put it on every row.
TEST(ShowMessage, AQuotedNameIsMeasuredAndWrappedInCells) {
  const std::string cjk = "\u65e5";
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += cjk;
  struct Case {
    const char* what;
    std::string host;
    std::vector<std::string> rows;  // as the screen shows them
    int left;                       // the frame's left column
    int width;
    int col;  // where the rows start
  } cases[] = {
      // 14 cells in the narrowest window (41): centred from column 33.
      {"one row", "Delete \u65e5\u672c\u8a9e?", {"Delete \u65e5\u672c\u8a9e?"}, 20, 41, 33},
      // 11 + 80 cells: the first row holds 31 of them (73 cells), the
      // 32nd goes whole to the next.
      {"two rows",
       "Can't open " + forty,
       {"Can't open " + forty.substr(0, 31 * 3), forty.substr(31 * 3)},
       2,
       77,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    bool shown = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      shown = true;
      const int count = static_cast<int>(c.rows.size());
      const int top = count == 1 ? 12 : 13 - count / 2;
      const int right = c.left + c.width - 1;
      EXPECT_EQ(con.Text(top - 1, c.left, 1), "\xDA");
      EXPECT_EQ(con.Text(top - 1, right, 1), "\xBF");
      for (int i = 0; i < count; ++i) {
        const std::string& row = c.rows[static_cast<size_t>(i)];
        EXPECT_EQ(con.Text(top + i, c.left, 1), "\xB3");
        EXPECT_EQ(con.Text(top + i, right, 1), "\xB3");
        EXPECT_EQ(TrimEnd(con.Text(top + i, c.col, right - c.col)), row);
        EXPECT_EQ(con.Text(top + i, c.col - 1, 1), " ");
      }
      EXPECT_EQ(con.Text(top + count, c.left, 1), "\xC0");
      con.PushKey(' ', kScanSpace);
    });
    ShowMessage(t.sh, HostNameToProgram(c.host));
    EXPECT_TRUE(shown);
  }
}

// What could hide or reorder text stays an escape in a message too.
TEST(ShowMessage, UnsafeCharactersStayEscapes) {
  TestShell t;
  const std::string text = HostNameToProgram("Can't open evil\u202Etxt.exe\xC2\x9B");
  bool shown = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    shown = true;
    // 37 cells centred in the window of 41 from column 20.
    EXPECT_EQ(con.Text(12, 21, 1), " ");
    EXPECT_EQ(con.Text(12, 22, 37),
              "Can't open evil\x7F"
              "E2\x7F"
              "80\x7F"
              "AEtxt.exe\x7F"
              "C2\x7F"
              "9B");
    con.PushKey(' ', kScanSpace);
  });
  ShowMessage(t.sh, text);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace pdk
