#include "tools/screen_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "lib/colour_names.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The scripted value that gives `n` of `count` equal parts of [0, 1).
double Part(int n, int count) {
  return (n + 0.5) / count;
}

// The place and look of star n of a run: every star on a cell of its own.
struct Star {
  int row, col, colour, glyph;  // row and col 1-based; glyph 0 to 2
};
Star StarOf(int n) {
  return {n % 25 + 1, n * 7 % 80 + 1, n % 15 + 1, n % 3};
}
constexpr uint8_t kGlyphs[] = {'*', 0xF9, 0xFA};

// Colour, row, column and character of each star of a run, in the order
// the saver draws them.
std::vector<double> StarScript() {
  std::vector<double> values;
  for (int n = 0; n < kSaverStars; ++n) {
    const Star s = StarOf(n);
    values.insert(values.end(), {Part(s.colour - 1, 15), Part(s.row - 1, 25), Part(s.col - 1, 80),
                                 Part(s.glyph, 3)});
  }
  return values;
}

// One cell that changed between two looks at the screen, and when.
struct Change {
  int row, col;
  Cell cell;
  int64_t atMs;
};

std::vector<Cell> Cells(const HeadlessConsole& con) {
  std::vector<Cell> cells;
  for (int r = 0; r < con.Rows(); ++r) {
    for (int c = 0; c < con.Cols(); ++c) cells.push_back(con.Grid().At(r, c));
  }
  return cells;
}

// The first line (of text or of attributes) in which two screens differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t start = 0;
  while (start < a.size() && start < b.size()) {
    const size_t end = a.find('\n', start);
    if (a.compare(start, end - start + 1, b, start, end - start + 1) != 0) {
      return "now:  " + a.substr(start, end - start) +
             "\nwas:  " + b.substr(start, b.find('\n', start) - start);
    }
    start = end + 1;
  }
  return a.size() == b.size() ? "" : "sizes differ";
}

// The panels on the screen; the saver is run directly or by the main loop.
struct SaverFixture {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  std::string before;
  VioCursorInfo cursorBefore;
  int cursorRow = 0;
  int cursorCol = 0;

  SaverFixture() {
    t.OpenLongAndRoot(5);
    t.random.Script(StarScript());
    Remember();
  }
  std::string Screen() const {
    std::string dump = t.con.DumpWithAttributes();
    dump.replace(75, 5, "hh:mm");
    return dump;
  }
  void Remember() {
    before = Screen();
    t.con.VioGetCurType(cursorBefore);
    t.con.VioGetCurPos(cursorRow, cursorCol);
  }
  // The screen, the cursor and the text colour as they were; the clock
  // may have gone on meanwhile.
  void ExpectRestored() {
    EXPECT_EQ(FirstDifference(Screen(), before), "");
    VioCursorInfo cursor;
    t.con.VioGetCurType(cursor);
    EXPECT_EQ(cursor, cursorBefore);
    int row = 0;
    int col = 0;
    t.con.VioGetCurPos(row, col);
    EXPECT_EQ(row, cursorRow);
    EXPECT_EQ(col, cursorCol);
    EXPECT_EQ(t.st.TextAttr, MakeAttr(t.st.STROFG, t.st.STROBG));
  }
  // Steps the saver took so far: it draws four numbers a step.
  int Steps() const { return static_cast<int>(t.random.draws / 4); }
  bool KeyWaiting() {
    KbdKeyInfo key;
    t.con.KbdPeek(key);
    return (key.fbStatus & kKbdFinalChar) != 0;
  }
};

// Runs the saver and notes every cell it changes after its first step;
// `look` sees the screen after each change and may push the input that
// ends the saver.
std::vector<Change> RunNoting(SaverFixture& f,
                              const std::function<void(HeadlessConsole&, int changes)>& look) {
  std::vector<Change> changes;
  std::vector<Cell> last;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (f.Steps() == 0) return;  // still the panels
    const std::vector<Cell> now = Cells(c);
    if (now == last) return;
    if (!last.empty()) {
      for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == last[i]) continue;
        const int row = static_cast<int>(i) / c.Cols() + 1;
        const int col = static_cast<int>(i) % c.Cols() + 1;
        changes.push_back({row, col, now[i], f.t.clock.MonotonicMs()});
      }
    }
    last = now;
    look(c, static_cast<int>(changes.size()));
  });
  ScreenSaver(f.t.sh);
  f.t.con.SetIdleHook(nullptr);
  return changes;
}

bool AllBlank(const HeadlessConsole& c) {
  for (const Cell& cell : Cells(c)) {
    if (!(cell == Cell{' ', kWhiteOnBlack})) return false;
  }
  return true;
}

// Each run of new stars is followed by as many steps that blank them in the
// order they came, one step every pause; a key ends the saver at once, is
// consumed, and the screen comes back cell for cell.
TEST(ScreenSaver, StarsComeAndGoInOrderAndTheScreenComesBack) {
  SaverFixture f;
  constexpr int kLastStep = 2 * kSaverStars + 1;  // the second star of the third run
  int64_t keyAt = -1;
  bool blankAfterTwoRuns = false;
  const std::vector<Change> changes = RunNoting(f, [&](HeadlessConsole& c, int n) {
    if (n == 2 * kSaverStars - 1) blankAfterTwoRuns = AllBlank(c);
    if (n == kLastStep && keyAt < 0) {
      keyAt = f.t.clock.MonotonicMs();
      c.PushPcKey(PcKey::kEnter);
    }
  });
  ASSERT_EQ(changes.size(), size_t{kLastStep});
  EXPECT_TRUE(blankAfterTwoRuns);
  const int64_t start = changes[0].atMs - kSaverStepMs;
  for (int step = 1; step <= kLastStep; ++step) {
    SCOPED_TRACE(step);
    const Change& ch = changes[static_cast<size_t>(step - 1)];
    const Star s = StarOf(step % kSaverStars);
    EXPECT_EQ(ch.atMs, start + int64_t{step} * kSaverStepMs);
    EXPECT_EQ(ch.row, s.row);
    EXPECT_EQ(ch.col, s.col);
    if (step >= kSaverStars && step < 2 * kSaverStars) {
      EXPECT_EQ(ch.cell, (Cell{' ', kWhiteOnBlack}));
    } else {
      EXPECT_EQ(ch.cell, (Cell{kGlyphs[s.glyph], static_cast<uint8_t>(s.colour)}));
    }
  }
  EXPECT_EQ(f.Steps(), kLastStep + 1);
  EXPECT_EQ(f.t.clock.MonotonicMs(), keyAt);
  EXPECT_FALSE(f.KeyWaiting());
  f.ExpectRestored();
}

// On a screen of 200 x 50 the stars fall on every column, the last one
// too, and every cell outside them is blank; the screen comes back cell for
// cell. The same when the caller draws from an origin further right: the
// saver still blanks and restores the whole terminal.
TEST(ScreenSaver, AWideScreenIsUsedWholeWhateverTheOrigin) {
  constexpr int kRows = 50;
  constexpr int kCols = 200;
  for (const int origin : {0, 60}) {
    SCOPED_TRACE(origin);
    TestShell t({.rows = kRows, .cols = kCols, .colours = true, .panels = TestPanels::kOnC});
    t.OpenPanels();
    // Star n on row n % 50 and column n * 37 % 200 (0-based): a cell of its
    // own each, star 27 in the last column.
    auto starAt = [](int n) { return std::pair{n % kRows, n * 37 % kCols}; };
    std::vector<double> values;
    for (int n = 0; n < kSaverStars; ++n) {
      const auto [row, col] = starAt(n);
      values.insert(values.end(),
                    {Part(n % 15, 15), Part(row, kRows), Part(col, kCols), Part(n % 3, 3)});
    }
    t.random.Script(values);
    const std::vector<Cell> before = Cells(t.con);
    t.con.SetOriginColumn(origin);
    bool looked = false;
    t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (looked || t.random.draws / 4 < kSaverStars) return;
      looked = true;
      int stars = 0;
      int rightmost = 0;
      for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
          const Cell cell = c.Grid().At(row, col);
          if (cell.ch == ' ') {
            EXPECT_EQ(cell, (Cell{' ', kWhiteOnBlack})) << row << "," << col;
            continue;
          }
          ++stars;
          rightmost = std::max(rightmost, col);
        }
      }
      EXPECT_EQ(stars, kSaverStars);
      EXPECT_EQ(rightmost, kCols - 1);
      for (int n = 0; n < kSaverStars; ++n) {
        const auto [row, col] = starAt(n);
        EXPECT_EQ(c.Grid().At(row, col), (Cell{kGlyphs[n % 3], static_cast<uint8_t>(n % 15 + 1)}))
            << "star " << n;
      }
      c.PushText("x");
    });
    ScreenSaver(t.sh);
    t.con.SetIdleHook(nullptr);
    EXPECT_TRUE(looked);
    EXPECT_EQ(t.con.OriginColumn(), origin);
    t.con.SetOriginColumn(0);
    EXPECT_TRUE(Cells(t.con) == before) << t.con.Dump();
  }
}

// A key typed during the pause between two steps ends the saver when it
// comes, not when the pause is over.
TEST(ScreenSaver, KeyEndsItInTheMiddleOfAPause) {
  SaverFixture f;
  int64_t keyAt = -1;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (f.Steps() < 3 || keyAt >= 0 || c.pollWaitMs == 0) return;
    EXPECT_EQ(c.pollWaitMs, kSaverStepMs);
    keyAt = f.t.clock.MonotonicMs();
    c.PushText("x");
  });
  ScreenSaver(f.t.sh);
  EXPECT_EQ(f.Steps(), 3);
  EXPECT_EQ(f.t.clock.MonotonicMs(), keyAt);
  EXPECT_FALSE(f.KeyWaiting());
  f.ExpectRestored();
}

// The pointer's releases and moves within its cell go on; a move to
// another cell ends the saver and leaves the key typed with it.
TEST(ScreenSaver, MouseMoveEndsItWithoutConsumingAKey) {
  SaverFixture f;
  f.t.st.MouseRow = 10;
  f.t.st.MouseCol = 30;
  int stage = 0;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (stage == 0 && f.Steps() == 2) {
      stage = 1;
      c.PushMouse(0, 10, 30);  // a release where it stands
      c.PushMouse(kMouMoveNoButton, 10, 30);
    } else if (stage == 1 && f.Steps() == 4) {
      stage = 2;
      c.PushMouse(kMouMoveNoButton, 11, 30);
      c.PushPcKey(PcKey::kDown);
    }
  });
  ScreenSaver(f.t.sh);
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(f.Steps(), 4);
  f.ExpectRestored();
  KbdKeyInfo key;
  ASSERT_EQ(f.t.con.KbdCharIn(key, kIoNoWait), kNoError);
  EXPECT_EQ(key.chScan, kScanDown);
  EXPECT_EQ(f.t.st.MouseRow, 11);
}

// A press or the wheel where the pointer stands ends it too.
TEST(ScreenSaver, ButtonsAndWheelEndIt) {
  for (uint16_t fs : {kMouButton1, kMouButton2, kMouWheelDown}) {
    SCOPED_TRACE(fs);
    SaverFixture f;
    f.t.st.MouseRow = 5;
    f.t.st.MouseCol = 5;
    f.t.con.SetIdleHook([&](HeadlessConsole& c) {
      if (f.Steps() == 3) c.PushMouse(fs, 5, 5);
    });
    ScreenSaver(f.t.sh);
    EXPECT_EQ(f.Steps(), 3);
    f.ExpectRestored();
  }
}

// The main loop with the saver's idle time set to `seconds` from now.
void SetIdleTime(SaverFixture& f, int seconds) {
  f.t.st.IdleSeconds = seconds;
  f.t.st.IdleDeadlineMs = f.t.clock.MonotonicMs() + int64_t{seconds} * 1000;
}

// Runs turns of the main loop until the saver has run or `untilMs` passed.
// A key ends the saver once it has drawn its first star; returns when that
// was, or -1.
int64_t TurnsUntilTheSaverRan(SaverFixture& f, int64_t untilMs) {
  int64_t startedAt = -1;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (f.Steps() == 1 && startedAt < 0) {
      startedAt = f.t.clock.MonotonicMs();
      c.PushPcKey(PcKey::kEsc);
    }
  });
  while (startedAt < 0 && f.t.clock.MonotonicMs() < untilMs) MainLoopTurn(f.t.sh);
  f.t.con.SetIdleHook(nullptr);
  return startedAt;
}

// The loop sleeps until the saver is due and starts it then, not at the
// next minute; the key that ends it is not dispatched (Esc would ask to
// quit), and the idle time begins again.
TEST(ScreenSaver, IdleTimeStartsItAtItsDeadline) {
  SaverFixture f;
  SetIdleTime(f, 90);
  const int64_t due = f.t.st.IdleDeadlineMs;
  // The clock's minute comes first.
  f.t.con.SetIdleHook([](HeadlessConsole&) {});
  MainLoopTurn(f.t.sh);
  EXPECT_EQ(f.Steps(), 0);
  f.Remember();
  EXPECT_EQ(TurnsUntilTheSaverRan(f, due + 60000), due);
  f.ExpectRestored();
  EXPECT_FALSE(f.t.st.ExitRequested);
  EXPECT_EQ(f.t.st.IdleDeadlineMs, f.t.clock.MonotonicMs() + 90000);
}

// Where the pointer rests on the key bar or in the last column, or while
// Alt or Ctrl is held, the saver waits, and the loop does not wake early
// for a deadline it cannot keep; it starts once the pointer moves away or
// the key is let go.
TEST(ScreenSaver, WaitsWhileThePointerRestsThereOrAModifierIsHeld) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> hold;
    std::function<void(HeadlessConsole&)> release;
    bool modifier = false;
  } cases[] = {
      {"pointer in the bottom row",
       [](HeadlessConsole& c) { c.PushMouse(kMouMoveNoButton, 25, 10); },
       [](HeadlessConsole& c) { c.PushMouse(kMouMoveNoButton, 24, 10); }},
      {"pointer in column 80", [](HeadlessConsole& c) { c.PushMouse(kMouMoveNoButton, 10, 80); },
       [](HeadlessConsole& c) { c.PushMouse(kMouMoveNoButton, 10, 79); }},
      {"Alt held", [](HeadlessConsole& c) { c.PushShift(kShiftAlt); },
       [](HeadlessConsole& c) { c.PushShift(0); }, true},
      {"Ctrl held", [](HeadlessConsole& c) { c.PushShift(kShiftCtrl); },
       [](HeadlessConsole& c) { c.PushShift(0); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SaverFixture f;
    f.t.con.SetLiveShift(true);
    SetIdleTime(f, 60);
    const int64_t due = f.t.st.IdleDeadlineMs;
    k.hold(f.t.con);
    MainLoopTurn(f.t.sh);
    f.Remember();
    EXPECT_EQ(TurnsUntilTheSaverRan(f, due + 3 * 60000), -1);
    EXPECT_GE(MainLoopWaitMs(f.t.sh), 1000);
    EXPECT_EQ(FirstDifference(f.Screen(), f.before), "");
    k.release(f.t.con);
    const int64_t releasedAt = f.t.clock.MonotonicMs();
    const int64_t startedAt = TurnsUntilTheSaverRan(f, releasedAt + 2 * 60000);
    // The idle time starts again when the key is let go; a pointer that
    // moves away after the time has come starts the saver at once.
    EXPECT_EQ(startedAt - releasedAt, k.modifier ? 60000 : 1);
  }
}

// Where the terminal reports no releases, the Ctrl of the key last read
// is not held: it does not keep the saver away.
TEST(ScreenSaver, ModifierOfTheLastKeyDoesNotHoldItOffWithoutLiveModifiers) {
  SaverFixture f;
  SetIdleTime(f, 90);  // the clock's minute comes before it
  f.t.con.PushKey(kCharCtrlG, kScanG, kShiftCtrl);
  MainLoopTurn(f.t.sh);
  const int64_t due = f.t.st.IdleDeadlineMs;
  EXPECT_EQ(TurnsUntilTheSaverRan(f, due + 60000), due);
}

// A click on the top-right cell starts the saver at once and does nothing
// else; one on the cell beside it does not.
TEST(ScreenSaver, ClickOnTheTopRightCellStartsIt) {
  SaverFixture f;
  f.t.con.PushClick(1, 79);
  MainLoopTurn(f.t.sh);
  MainLoopTurn(f.t.sh);
  EXPECT_EQ(f.Steps(), 0);
  f.Remember();
  f.t.con.PushClick(1, 80);
  const int64_t clickedAt = f.t.clock.MonotonicMs();
  EXPECT_EQ(TurnsUntilTheSaverRan(f, clickedAt + 1), clickedAt);
  f.ExpectRestored();
  // The release was the saver's first look at the pointer.
  MouEventInfo ev;
  f.t.con.MouReadEventQue(ev, kIoNoWait);
  EXPECT_EQ(ev.time, 0u);
}

}  // namespace
}  // namespace pdk
