#include "core/keys_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "lib/trim.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/key_fixtures.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"

namespace pdk {
namespace {

// Upper bound for a single wait, in milliseconds; a wait ends as soon as its condition holds, so a
// large value costs time just in failing tests.
constexpr int kWaitMs = 5000;
// First screen row of the log, counted from 0; the rows above it hold the title, the status line
// (2), the event count (3) and a heading bar (4).
constexpr int kLogTop = 5;
constexpr int kRows = 40;

// `pandek --keys` on a pseudo-terminal, read through libvterm.
class KeysPty {
 public:
  // A failed start is recorded as a test failure but does not stop the caller, so each test has to
  // assert Ready() before it sends anything. Null for `colorTerm` or `term` leaves the sandbox
  // defaults alone, while an empty string is passed on.
  explicit KeysPty(bool kitty, int rows = kRows, const char* colorTerm = nullptr,
                   const char* term = nullptr) {
    PtyOptions o = SandboxedOptions(box_);
    if (term) o.term = term;
    if (colorTerm) o.env.push_back({"COLORTERM", colorTerm});
    o.args = {"--keys"};
    o.kitty = kitty;
    o.rows = rows;
    std::string error;
    started_ = h.Start(o, error);
    EXPECT_TRUE(started_) << error;
    // The wait is skipped when the start failed, so that error is reported without a timeout on
    // top. Keys may be sent once this text shows, as the program has painted its screen by then.
    ready_ = started_ && h.WaitForText("Keyboard source:", kWaitMs);
    EXPECT_TRUE(ready_) << h.Screen().Dump();
  }
  bool Ready() const { return ready_; }

  // Collects the non-blank rows from top to bottom, so the newest event is last. Rows are cut at
  // 80 columns, even on a wider terminal.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (int r = kLogTop; r < h.Screen().Rows(); ++r) {
      std::string text = h.Screen().Text(r, 0, 80);
      if (text.find_first_not_of(' ') != std::string::npos) lines.push_back(text);
    }
    return lines;
  }
  // Reads the number behind "Events: ", which takes columns 0 to 7 of row 3. Trailing blanks end
  // the number for atoi, and a row without a number gives 0.
  int EventCount() const {
    const std::string text = h.Screen().Text(3, 8, 10);
    return std::atoi(text.c_str());
  }
  // Sends `bytes` and waits for `count` new events; returns their log lines.
  std::vector<std::string> Send(std::string_view bytes, size_t count = 1) {
    // Taken before the write, as the program may log the event before the next statement runs.
    const int before = EventCount();
    h.Write(bytes);
    const bool shown =
        h.WaitUntil([&] { return EventCount() >= before + static_cast<int>(count); }, kWaitMs);
    // On a timeout the last 600 output bytes are printed escaped, so that they do not act on the
    // terminal running the tests.
    EXPECT_TRUE(shown) << h.Screen().Dump() << "output: "
                       << EscapeRawBytes(h.Output().substr(
                              h.Output().size() > 600 ? h.Output().size() - 600 : 0));
    std::vector<std::string> all = LogLines();
    // Takes what was really logged, not `count`: if 3 events came where 2 were awaited, 3 lines
    // are returned and a size check can notice. The cap covers events that no longer have a row on
    // the screen.
    const size_t n = std::min(all.size(), static_cast<size_t>(EventCount() - before));
    return std::vector<std::string>(all.end() - n, all.end());
  }
  std::string StatusLine() const { return h.Screen().Text(2, 0, 80); }
  // Esc twice, each read on its own; the screen ends before it shows the
  // second.
  void Quit(bool kitty) {
    const std::string esc = kitty ? KittyKey(kKittyEsc) : kPtyEsc;
    // Waiting for the first Esc to be counted keeps the two apart; written together, the legacy
    // ESC ESC could be read as one key, since a leading ESC means Alt there. The second is sent
    // without a wait, so callers follow with WaitExit.
    Send(esc);
    h.Write(esc);
  }

  // Declared before the harness, so it is destroyed after it and the sandbox outlives the harness
  // that uses it.
  Sandbox box_;
  PtyHarness h;

 private:
  bool started_ = false;
  bool ready_ = false;
};

// `modifiers` is compared as a prefix: "--- Ctrl" checks Alt and Ctrl and leaves the Shift and
// NumLock columns open, while the full 22 characters check all four.
struct KeyCase {
  const char* name;
  std::string bytes;
  const char* record;  // scan:char as the screen shows it
  const char* modifiers;
};

// Relies on the fixed columns of a log line: the kind at 0, scan:char at 8 to 12, the character in
// quotes at 14, the modifiers at 23 to 44 and the raw bytes from 46. For "key     5E:00 ' '
// --- Ctrl", column 8 gives "5E:00" and column 23 gives "--- Ctrl".
void ExpectKeys(KeysPty& t, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = t.Send(c.bytes);
    ASSERT_FALSE(lines.empty());
    // A key may be preceded by other events, such as a shift change, so the newest line is the one
    // compared.
    const std::string& last = lines.back();
    EXPECT_EQ(last.substr(0, 3), "key") << last;
    EXPECT_EQ(last.substr(8, 5), c.record) << last;
    EXPECT_EQ(last.substr(23, std::string(c.modifiers).size()), c.modifiers) << last;
  }
}

// Every mode the program turned on is off again, checked on the emulator
// and on the bytes written after the program last entered its screen.
void ExpectTerminalRestored(const PtyHarness& h, bool kitty) {
  // Looks at two sources, because the emulator shows just the final state of the modes it tracks,
  // while the byte stream proves that each reset was sent. Call it after the program has ended, or
  // the closing bytes may still be on their way.
  EXPECT_FALSE(h.Screen().AltScreen());
  EXPECT_TRUE(h.Screen().CursorVisible());
  const std::string& out = h.Output();
  // The last entry counts, as a program that was stopped and continued has entered the alternate
  // screen more than once, and resets from an earlier visit must not satisfy the checks.
  const size_t entered = out.rfind("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos);
  const std::string tail = out.substr(entered);
  const size_t left = tail.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << "never left the alternate screen";
  // Covers mouse reports, bracketed paste, the keypad mode, line wrap, the cursor, the Alt and
  // NumLock modes and the colours. Their order is left open.
  for (const char* seq : {"\x1b[?1006l", "\x1b[?1003l", "\x1b[?2004l", "\x1b>", "\x1b[?7h",
                          "\x1b[?25h", "\x1b[?1036l", "\x1b[?1035h", "\x1b[0m"}) {
    // Skips the ESC byte, so the failure message prints the sequence as text.
    SCOPED_TRACE(testing::Message() << "missing " << (seq + 1));
    EXPECT_NE(tail.find(seq), std::string::npos);
  }
  // Both spellings reset xterm's modifyOtherKeys, so either one is accepted.
  EXPECT_TRUE(tail.find("\x1b[>4m") != std::string::npos ||
              tail.find("\x1b[>4;0m") != std::string::npos);
  if (kitty) {
    EXPECT_NE(tail.find("\x1b[>27u"), std::string::npos);
    // Kitty keeps a separate flag stack for each screen, so the pop has to come before the switch
    // back; after it, the main screen's stack would be popped.
    const size_t pop = tail.rfind("\x1b[<u");
    ASSERT_NE(pop, std::string::npos) << "kitty flags not popped";
    EXPECT_LT(pop, left) << "kitty flags belong to the alternate screen";
  } else {
    EXPECT_EQ(tail.find("\x1b[>27u"), std::string::npos);
  }
  EXPECT_EQ(tail.find("\x1b[?1049h", 1), std::string::npos);
}

// The log line the screen shows for a fixture's event ("key 5E00 fs 0004",
// "shift 0008", "pasted 1E61", "mouse 0004 3 9", "beep"), up to its bytes.
std::string ExpectedLine(const std::string& event) {
  // Builds the event from the fixture text and formats it with the program's own FormatTraceLine,
  // so these tests check the decoding and not the layout, which other tests compare with literal
  // text.
  InputTrace t;
  unsigned a = 0, b = 0, c = 0;
  // One converted field is enough, so "key 5E00" without "fs" is valid and leaves the shift state
  // 0.
  if (std::sscanf(event.c_str(), "key %4x fs %4x", &a, &b) >= 1 ||
      std::sscanf(event.c_str(), "pasted %4x fs %4x", &a, &b) >= 1) {
    t.kind = InputTrace::Kind::kKey;
    // The high byte is the scan code and the low byte the character: 5E00 gives scan 5E and char
    // 00, shown as "5E:00".
    t.key.chScan = static_cast<uint8_t>(a >> 8);
    t.key.chChar = static_cast<uint8_t>(a & 0xFF);
    t.key.fsState = static_cast<uint16_t>(b);
    if (event.rfind("pasted", 0) == 0) t.key.fbStatus = kKbdPasted;
  } else if (std::sscanf(event.c_str(), "shift %4x", &a) == 1) {
    t.kind = InputTrace::Kind::kShift;
    t.shift = static_cast<uint16_t>(a);
  } else if (std::sscanf(event.c_str(), "mouse %4x %u %u", &a, &b, &c) == 3) {
    // The state is hexadecimal but row and column are decimal, and all three must be present.
    t.kind = InputTrace::Kind::kMouse;
    t.mouse.fs = static_cast<uint16_t>(a);
    t.mouse.row = static_cast<uint16_t>(b);
    t.mouse.col = static_cast<uint16_t>(c);
  } else {
    // Any other text fails here, which catches a misspelt fixture, though a line is still returned
    // for the comparison.
    EXPECT_EQ(event, "beep");
    t.kind = InputTrace::Kind::kRefused;
  }
  // The raw bytes start at column 46; the trace built here has none, while the screen's line does.
  return FormatTraceLine(t, 0).substr(0, 46);
}

// Every recorded key of a terminal, typed into the real program: the screen
// shows the events the recording says the program must see.
void ExpectRecordedKeys(const std::string& file, bool kitty) {
  KeysPty t(kitty);
  ASSERT_TRUE(t.Ready());
  const std::vector<KeyFixture> fixtures = LoadKeyFixtures(file);
  // Guards against a missing or cut-off recording, with which the loop would pass after checking
  // next to nothing.
  ASSERT_GT(fixtures.size(), 20u);
  size_t expected = 0;
  for (const KeyFixture& f : fixtures) {
    // Answers to the start-up probe are no input events.
    if (f.events[0].rfind("device-attributes", 0) == 0 || f.events[0].rfind("kitty-flags", 0) == 0)
      continue;
    SCOPED_TRACE(f.file + ":" + std::to_string(f.line) + " " + f.key);
    const std::vector<std::string> lines = t.Send(f.bytes, f.events.size());
    // The extra one is the plain x typed after each fixture.
    expected += f.events.size() + 1;
    // Send returns surplus events too, so this also fails when one key is decoded into more events
    // than recorded.
    ASSERT_EQ(lines.size(), f.events.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, 46), ExpectedLine(f.events[i])) << f.events[i];
    }
    // Each recording starts from nothing held: a key without modifiers
    // brings the live state back to that (and keeps Esc twice from ending
    // the screen).
    const int before = t.EventCount();
    // The x must be in the encoding the terminal mode calls for, which is why `kitty` selects it.
    t.h.Write(kitty ? KittyKey('x', kKittyPlain) : "x");
    ASSERT_TRUE(t.h.WaitUntil(
        [&] {
          const std::vector<std::string> now = t.LogLines();
          // The count alone is not enough, as releasing held modifiers may log shift events before
          // the x. 2D:78 is the x itself, 78 being its character code.
          return t.EventCount() > before && !now.empty() &&
                 now.back().rfind("key     2D:78", 0) == 0;
        },
        kWaitMs));
  }
  // At least, not exactly, because the reset to no modifiers may add shift events that `expected`
  // leaves out.
  EXPECT_GE(static_cast<size_t>(t.EventCount()), expected);
  EXPECT_GT(expected, 100u);
  t.Quit(kitty);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
}

// The flag has to fit the recording: it sets how the terminal answers at start-up and also how the
// reset key and the closing Esc are encoded.
TEST(KeysScreenPty, RecordedXtermKeys) {
  ExpectRecordedKeys("xterm.keys", false);
}
TEST(KeysScreenPty, RecordedTmuxKeys) {
  ExpectRecordedKeys("tmux.keys", false);
}
TEST(KeysScreenPty, RecordedKittyKeys) {
  ExpectRecordedKeys("kitty.keys", true);
}

TEST(KeysScreenPty, LegacyTerminalReportsKeyRecords) {
  KeysPty t(false);
  ASSERT_TRUE(t.Ready());
  // Has to come before Ctrl+Enter below, whose report changes the source that the screen names.
  EXPECT_TRUE(t.h.Screen().Contains("Keyboard source: legacy"));
  ExpectKeys(t, {
                    {"F5", kPtyF5, "3F:00", "--- ---- ----- -------"},
                    {"Ctrl+F1", kPtyCtrlF1, "5E:00", "--- Ctrl ----- -------"},
                    {"Alt+F1", kPtyAltF1, "68:00", "Alt ---- ----- -------"},
                    {"Alt+A", kPtyEsc + "a", "1E:00", "Alt ---- ----- -------"},
                    {"Pad8 with NumLock", kPtyPad8, "48:38", "--- ---- ----- NumLock"},
                    {"Pad8 without NumLock (Up)", kPtyUp, "48:E0", "--- ---- ----- -------"},
                    {"Shift+F5", kPtyShiftF5, "58:00", "--- ---- Shift -------"},
                });
  // modifyOtherKeys reports are recognised, and the screen says so.
  ExpectKeys(t, {{"Ctrl+Enter", kPtyCtrlEnter, "1C:0A", "--- Ctrl"}});
  EXPECT_TRUE(t.h.WaitForText("Keyboard source: modifyOtherKeys", kWaitMs));
  t.Quit(false);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
  // A user's quit is a normal exit with code 0, unlike the signal tests below, where the status
  // must name the signal.
  EXPECT_TRUE(WIFEXITED(t.h.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t.h.WaitStatus()), 0);
  ExpectTerminalRestored(t.h, false);
}

TEST(KeysScreenPty, KittyTerminalReportsKeysAndModifiersAlone) {
  KeysPty t(true);
  ASSERT_TRUE(t.Ready());
  EXPECT_TRUE(t.h.Screen().Contains("Keyboard source: kitty (live modifiers)"));
  // The program turns the protocol on only after finding that the terminal has it; the legacy case
  // of ExpectTerminalRestored checks that these bytes are absent.
  EXPECT_NE(t.h.Output().find("\x1b[>27u"), std::string::npos);
  ExpectKeys(t,
             {
                 {"F5", kPtyF5, "3F:00", "--- ---- ----- -------"},
                 {"Ctrl+F1", kPtyCtrlF1, "5E:00", "--- Ctrl"},
                 {"Alt+F1", kPtyAltF1, "68:00", "Alt ----"},
                 {"Alt+A", KittyKey('a', kKittyAlt), "1E:00", "Alt ----"},
                 {"Pad8 with NumLock", KittyKey(kKittyPad8, kKittyNumLock), "48:38",
                  "--- ---- ----- NumLock"},
                 {"Pad8 without NumLock", KittyKey(kKittyPadUp), "48:00", "--- ---- ----- -------"},
             });
  // Alt pressed and released alone: shift events, and the live state follows.
  std::vector<std::string> down = t.Send(KittyKey(kKittyLeftAlt));
  ASSERT_FALSE(down.empty());
  // Shift events use the same modifier columns as keys, so column 23 holds Alt here as well.
  EXPECT_EQ(down.back().substr(0, 5), "shift");
  EXPECT_EQ(down.back().substr(23, 3), "Alt");
  EXPECT_TRUE(
      t.h.WaitUntil([&] { return t.StatusLine().find("Alt") != std::string::npos; }, kWaitMs))
      << t.StatusLine();
  std::vector<std::string> up = t.Send(KittyKey(kKittyLeftAlt, kKittyAlt, kKittyRelease));
  ASSERT_FALSE(up.empty());
  EXPECT_EQ(up.back().substr(0, 5), "shift");
  EXPECT_EQ(up.back().substr(23, 3), "---");
  EXPECT_TRUE(
      t.h.WaitUntil([&] { return t.StatusLine().find("Alt") == std::string::npos; }, kWaitMs))
      << t.StatusLine();
  // Alt down, Alt+A and Alt up in one read still give Alt+A with Alt held.
  std::vector<std::string> chunk = t.Send(KittyKey(kKittyLeftAlt) + KittyKey('a', kKittyAlt) +
                                              KittyKey(kKittyLeftAlt, kKittyAlt, kKittyRelease),
                                          3);
  // The order is Alt down, Alt+A, Alt up, which makes index 1 the key.
  ASSERT_EQ(chunk.size(), 3u);
  EXPECT_EQ(chunk[1].substr(8, 5), "1E:00");
  // When the whole read has been decoded Alt is already up, so a line built from the final state
  // would show "---" here. The modifiers must be those that held at the key.
  EXPECT_EQ(chunk[1].substr(23, 3), "Alt");
  t.Quit(true);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
  EXPECT_TRUE(WIFEXITED(t.h.WaitStatus()));
  ExpectTerminalRestored(t.h, true);
}

// Characters of any script are shown as text in the bytes column, on every
// line of the key records they come as; what could change how the terminal
// shows text stays bytes, and never reaches the terminal as itself.
TEST(KeysScreenPty, TypedCharactersOfAnyScriptShowAsText) {
  KeysPty t(false);
  ASSERT_TRUE(t.Ready());
  const struct {
    const char* what;
    std::string typed;
    size_t events;
    const char* bytes;  // the last line's bytes column, UTF-8
  } cases[] = {
      {"Cyrillic", "д", 6, "д"},
      {"Japanese", "日", 9, "日"},
      {"an emoji", "😀", 12, "😀"},
      // Each character is an event of its own: the tone's lines show it alone.
      {"an emoji with a skin tone", "👍🏽", 24, "🏽"},
      // A mark alone would join the blank before it on the screen.
      {"a combining mark", "\u0301", 6, "\\xCC\\x81"},
      {"a letter CP437 has", "é", 1, "é"},
      {"Alt with a Cyrillic letter", kPtyEsc + "ж", 6, "\\eж"},
      {"the right-to-left override", "\u202e", 9, "\\xE2\\x80\\xAE"},
      {"a C1 control", "\u0085", 1, "\\xC2\\x85"},
      {"a byte that is no UTF-8", "\xff", 1, "\\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = t.EventCount();
    t.Send(c.typed, c.events);
    EXPECT_EQ(t.EventCount(), before + static_cast<int>(c.events));
    int last = t.h.Screen().Rows() - 1;
    while (last > kLogTop && TrimEnd(t.h.Screen().Text(last, 0, 80)).empty()) --last;
    EXPECT_EQ(TrimEnd(t.h.Screen().Utf8Text(last, 46, 34)), c.bytes)
        << t.h.Screen().Utf8Text(last, 0, 80);
  }
  EXPECT_EQ(t.h.Output().find("\u202e"), std::string::npos);
  EXPECT_EQ(t.h.Output().find("\u0085"), std::string::npos);
  t.Quit(false);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
}

// Each case starts a fresh program, as the signal ends it. The parent must see a death by that
// same signal, not an exit code, so that a shell or supervisor can tell what happened.
TEST(KeysScreenPty, DeadlySignalsRestoreTheTerminalAndEndByTheSignal) {
  const struct {
    int sig;
    bool kitty;
  } cases[] = {{SIGTERM, false}, {SIGTERM, true},  {SIGHUP, false},
               {SIGSEGV, true},  {SIGABRT, false}, {SIGINT, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << strsignal(c.sig) << (c.kitty ? " kitty" : " legacy"));
    KeysPty t(c.kitty);
    ASSERT_TRUE(t.Ready());
    t.h.Signal(c.sig);
    ASSERT_TRUE(t.h.WaitExit(kWaitMs));
    ASSERT_TRUE(WIFSIGNALED(t.h.WaitStatus()));
    EXPECT_EQ(WTERMSIG(t.h.WaitStatus()), c.sig);
    ExpectTerminalRestored(t.h, c.kitty);
  }
}

TEST(KeysScreenPty, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
  // The default action of each of these on Linux is to end the process, so without a handler the
  // modes would stay on. SIGRTMIN and SIGRTMAX are found at run time, hence const and not
  // constexpr.
  const int sigs[] = {SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,   SIGVTALRM, SIGPROF,  SIGXCPU, SIGXFSZ,
                      SIGTRAP, SIGSYS,  SIGPWR,  SIGSTKFLT, SIGIO,     SIGRTMIN, SIGRTMAX};
  for (int sig : sigs) {
    SCOPED_TRACE(testing::Message() << "signal " << sig << " " << strsignal(sig));
    KeysPty t(false);
    ASSERT_TRUE(t.Ready());
    t.h.Signal(sig);
    ASSERT_TRUE(t.h.WaitExit(kWaitMs));
    ASSERT_TRUE(WIFSIGNALED(t.h.WaitStatus()));
    EXPECT_EQ(WTERMSIG(t.h.WaitStatus()), sig);
    ExpectTerminalRestored(t.h, false);
  }
}

// A container's entry point is process 1, whose signals without a handler
// do nothing: SIGTERM must still end the program, after giving the terminal back.
TEST(KeysScreenPty, AsProcessOneSigtermStillEndsTheProgram) {
  // Creating a PID namespace may need privileges the test run lacks, so a trial run decides
  // whether to skip.
  if (std::system("unshare --pid --fork true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no PID namespace here";
  }
  Sandbox box;
  PtyOptions o = SandboxedOptions(box);
  o.program = "/usr/bin/unshare";
  // With --fork the program becomes process 1 of the new namespace, and --kill-child keeps it from
  // outliving unshare when the test fails halfway.
  o.args = {"--pid", "--fork", "--kill-child", std::string(PDK_BINARY_DIR) + "/pandek", "--keys"};
  PtyHarness h;
  std::string error;
  ASSERT_TRUE(h.Start(o, error)) << error;
  ASSERT_TRUE(h.WaitForText("Keyboard source:", kWaitMs)) << h.Screen().Dump();
  // The program is unshare's only child.
  const std::string children =
      "/proc/" + std::to_string(h.Pid()) + "/task/" + std::to_string(h.Pid()) + "/children";
  // Read after the screen has appeared, which proves that the child exists. The number is its id
  // in the test's own namespace, so kill can use it, whereas h.Pid() is unshare.
  FILE* f = fopen(children.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int child = 0;
  ASSERT_EQ(fscanf(f, "%d", &child), 1);
  fclose(f);
  kill(child, SIGTERM);
  ASSERT_TRUE(h.WaitExit(kWaitMs)) << "still running after SIGTERM";
  const int status = h.WaitStatus();
  // Process 1 cannot end itself by raising a signal with its default action, so an exit code is
  // accepted too: 128 + 15 = 143.
  EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) ||
              (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
      << status;
  ExpectTerminalRestored(h, false);
}

TEST(KeysScreenPty, StopGivesTheTerminalBackAndContinueRepaints) {
  KeysPty t(true);
  ASSERT_TRUE(t.Ready());
  // Searches from `mark` on, so that the same sequence from an earlier entry or repaint does not
  // count.
  const auto after = [&](size_t mark, std::string_view seq) {
    return t.h.Output().find(seq, mark) != std::string::npos;
  };
  // Set before the signal is sent, or a quick reaction could be written ahead of the mark and be
  // missed.
  size_t mark = t.h.Output().size();
  t.h.Signal(SIGTSTP);
  ASSERT_TRUE(t.h.WaitUntil([&] { return after(mark, "\x1b[?1049l"); }, kWaitMs));
  // Needs no wait of its own: the flags are popped before the screen is left, and that has just
  // been seen.
  EXPECT_TRUE(after(mark, "\x1b[<u"));
  // Moved up to the point where the screen was left, so the entry and the clearing looked for next
  // must follow it.
  mark = t.h.Output().find("\x1b[?1049l", mark);
  t.h.Signal(SIGCONT);
  ASSERT_TRUE(
      t.h.WaitUntil([&] { return after(mark, "\x1b[?1049h") && after(mark, "\x1b[2J"); }, kWaitMs));
  EXPECT_TRUE(t.h.WaitForText("Keyboard source: kitty", kWaitMs)) << t.h.Screen().Dump();
  EXPECT_TRUE(t.h.Screen().AltScreen());
  // Kitty's flags are pushed again on the new alternate screen.
  EXPECT_TRUE(after(mark, "\x1b[>27u"));
  // A continue on its own (after SIGSTOP) repaints everything.
  mark = t.h.Output().size();
  // The program is running at this point; SIGCONT still reaches its handler, so the repaint does
  // not depend on a stop seen before.
  t.h.Signal(SIGCONT);
  ASSERT_TRUE(t.h.WaitUntil([&] { return after(mark, "\x1b[2J"); }, kWaitMs));
  EXPECT_TRUE(t.h.WaitForText("Paneldeck key diagnostics", kWaitMs));
  // Each continue forgets the modifiers held before it, which kitty's live
  // modifiers log as shift events; they may come before or after F5, so F5
  // is known by its own line, not by the count.
  t.h.Write(kPtyF5);
  // Returns the first key line, which is F5 as no other key has been typed in this test, or an
  // empty string while none is shown.
  const auto keyLine = [&] {
    for (const std::string& line : t.LogLines()) {
      if (line.compare(0, 3, "key") == 0) return line;
    }
    return std::string();
  };
  ASSERT_TRUE(t.h.WaitUntil([&] { return !keyLine().empty(); }, kWaitMs)) << t.h.Screen().Dump();
  EXPECT_EQ(keyLine().substr(8, 5), "3F:00") << keyLine();
  EXPECT_EQ(keyLine().substr(23, 3), "---") << keyLine();
  t.Quit(true);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
  ExpectTerminalRestored(t.h, true);
}

TEST(KeysScreenPty, PastedLineEndsArriveAsText) {
  KeysPty t(false);
  ASSERT_TRUE(t.Ready());
  // Eight characters give seven events, because CR LF together count as one line end and the lone
  // LF as another.
  const std::vector<std::string> lines = t.Send(Pasted("ab\r\ncd\ne"), 7);
  ASSERT_EQ(lines.size(), 7u);
  // Each line end is one blank; the characters come as typed text.
  const char chars[] = {'a', 'b', ' ', 'c', 'd', ' ', 'e'};
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].substr(0, 5), "paste");
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", chars[i]);
    // Columns 11 and 12 are the character half of scan:char and column 15 is the character between
    // the quotes: for 'a' they hold "61" and "a".
    EXPECT_EQ(lines[i].substr(11, 2), hex);
    EXPECT_EQ(lines[i][15], chars[i]);
  }
  for (const std::string& line : t.LogLines()) {
    EXPECT_EQ(line.find("1C:0D"), std::string::npos) << "a pasted line end became Enter";
  }
}

TEST(KeysScreenPty, MouseReportsResizeAndSmallTerminal) {
  KeysPty t(false, 25);
  ASSERT_TRUE(t.Ready());
  // A click is a press and a release, hence two events. The report counts from 1 and the log from
  // 0, so 5, 10 appears as row 4, col 9.
  const std::vector<std::string> click = t.Send(SgrClick(5, 10), 2);
  ASSERT_EQ(click.size(), 2u);
  EXPECT_EQ(click[0].substr(0, 30), "mouse   row 4 col 9 fs 0004   ");
  // Resize takes rows first, while the message names the columns first.
  t.h.Resize(20, 60);
  EXPECT_TRUE(t.h.WaitForText("Paneldeck needs 80 x 24; this is 60 x 20. F10 quits.", kWaitMs))
      << t.h.Screen().Dump();
  t.h.Resize(30, 90);
  EXPECT_TRUE(t.h.WaitForText("Keyboard source: legacy", kWaitMs)) << t.h.Screen().Dump();
  // The log keeps its lines and now runs to the new bottom row.
  EXPECT_TRUE(t.h.Screen().Contains("mouse   row 4 col 9"));
  t.Send(kPtyF5);
  // The click filled the first two log rows, so F5 on the third shows that the log went on where
  // it was before both resizes.
  EXPECT_EQ(t.h.Screen().Text(kLogTop + 2, 0, 3), "key");
  // A wider terminal of the same height is repainted too.
  const size_t mark = t.h.Output().size();
  t.h.Resize(30, 100);
  // The title was on the screen already and would prove nothing, so the clearing sequence after
  // the mark is what shows a repaint.
  EXPECT_TRUE(t.h.WaitUntil([&] { return t.h.Output().find("\x1b[2J", mark) != std::string::npos; },
                            kWaitMs));
  EXPECT_TRUE(t.h.WaitForText("Paneldeck key diagnostics", kWaitMs));
  t.Quit(false);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
}

TEST(KeysScreenPty, ColoursAndCursorReachTheTerminal) {
  // Both runs must give the same cells; just the way the colours are sent may differ.
  for (const char* colorTerm : {"", "truecolor"}) {
    SCOPED_TRACE(colorTerm);
    KeysPty t(false, 25, colorTerm);
    ASSERT_TRUE(t.Ready());
    // The title is bright white on blue, the rest light grey on black.
    const EmuCell title = t.h.Screen().CellAt(0, 1);
    EXPECT_EQ(title.ch, 'P');
    // Colour numbers here follow the PC order, in which 1 is blue and 15 bright white; in ANSI
    // order blue would be 4.
    EXPECT_EQ(title.fg, 15);
    EXPECT_EQ(title.bg, 1);
    EXPECT_FALSE(title.bold);
    EXPECT_EQ(t.h.Screen().CellAt(2, 14).fg, 14);
    EXPECT_EQ(t.h.Screen().CellAt(4, 0).bg, 7);
    EXPECT_FALSE(t.h.Screen().CursorVisible());
    const bool rgb =
        t.h.Output().find("\x1b[0;38;2;255;255;255;48;2;0;0;170m") != std::string::npos;
    // Direct RGB may be sent only when COLORTERM announces it, so the sequence must be absent in
    // the other run.
    EXPECT_EQ(rgb, std::string(colorTerm) == "truecolor");
    t.Quit(false);
    ASSERT_TRUE(t.h.WaitExit(kWaitMs));
  }
}

TEST(KeysScreenPty, LinuxTermInATerminalWindowIsNoConsole) {
  // TERM=linux in a terminal window or a remote login from a console: no
  // console ioctl answers, so the terminal's own modes are used.
  KeysPty t(false, 25, nullptr, "linux");
  ASSERT_TRUE(t.Ready());
  EXPECT_TRUE(t.h.Screen().Contains("Keyboard source: legacy"));
  EXPECT_TRUE(t.h.Screen().AltScreen()) << "command output would be lost";
  // The kitty query, the alternate screen, mouse reports and bracketed paste: the start-up of an
  // ordinary terminal.
  for (const char* seq : {"\x1b[?u", "\x1b[?1049h", "\x1b[?1003h", "\x1b[?2004h"}) {
    EXPECT_NE(t.h.Output().find(seq), std::string::npos) << (seq + 1);
  }
  // The console's own keys still decode; the mouse reports where it can.
  ExpectKeys(t, {{"F1", kPtyLinuxF1, "3B:00", "---"}, {"F5", kPtyLinuxF5, "3F:00", "---"}});
  // A press without a release, so one event is awaited.
  const std::vector<std::string> click = t.Send(SgrPress(5, 10));
  ASSERT_FALSE(click.empty());
  EXPECT_EQ(click.back().substr(0, 5), "mouse") << click.back();
  t.Quit(false);
  ASSERT_TRUE(t.h.WaitExit(kWaitMs));
  ExpectTerminalRestored(t.h, false);
}

// A real terminal: tmux, with its own server inside the sandbox.
class Tmux {
 public:
  // A socket of its own gives a separate server, so sessions the user has open are not touched.
  explicit Tmux(const Sandbox& box) : socket_(box.Root() + "/tmux.sock") {}
  // Ends the session with everything in it, including the sleep that keeps the pane open, also
  // when an assertion left the test early.
  ~Tmux() { Run("kill-server"); }
  // Returns what tmux prints. Errors are discarded and give an empty string, which makes a polling
  // caller try again. `args` goes through the shell as it is, so callers quote it themselves; -f
  // /dev/null keeps the user's settings out.
  std::string Run(const std::string& args) const {
    const std::string cmd = "tmux -S '" + socket_ + "' -f /dev/null " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  std::string Pane() const { return Run("capture-pane -p -t k"); }
  std::string Modes() const {
    return Run(
        "display -p -t k 'alt=#{alternate_on} keypad=#{keypad_flag} wrap=#{wrap_flag} "
        "mouse=#{mouse_any_flag} sgr=#{mouse_sgr_flag} cursor=#{cursor_flag}'");
  }
  // Polls what tmux shows until `done` holds, for at most five seconds.
  bool WaitUntil(const std::function<bool()>& done) const {
    // poll without descriptors is a plain 20 ms sleep, and 250 of them make 5 seconds. The call
    // after the loop catches a change during the last one.
    for (int i = 0; i < 250; ++i) {
      if (done()) return true;
      poll(nullptr, 0, 20);
    }
    return done();
  }

 private:
  std::string socket_;
};

TEST(KeysScreenTmux, RunsInTmuxAndLeavesItsModesAsFound) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  Sandbox box;
  const PtyOptions o = SandboxedOptions(box);
  Tmux tmux(box);
  std::string env;
  // The sandbox variables are passed to the session explicitly, as the tmux server starts the
  // program, not this process.
  for (const auto& [name, value] : o.env) env += " -e '" + name + "=" + value + "'";
  // The sleep keeps the pane alive once the program has ended; otherwise the session would close
  // and its modes could not be read.
  tmux.Run("new-session -d -x 80 -y 25 -s k" + env + " '" + PDK_BINARY_DIR +
           "/pandek --keys; sleep 60'");
  // The modes of a fresh pane, written out because the program is already starting when they could
  // first be read. The newline belongs to tmux's output.
  const std::string before = "alt=0 keypad=0 wrap=1 mouse=0 sgr=0 cursor=1\n";
  ASSERT_TRUE(tmux.WaitUntil([&] {
    return tmux.Pane().find("Keyboard source:") != std::string::npos;
  })) << tmux.Pane();
  EXPECT_EQ(tmux.Modes(), "alt=1 keypad=1 wrap=0 mouse=1 sgr=1 cursor=0\n");
  tmux.Run("send-keys -t k F5 M-a C-F1 KP8");
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Pane().find("Events: 4") != std::string::npos; }))
      << tmux.Pane();
  const std::string pane = tmux.Pane();
  // The Alt+A line stops before the raw bytes and so leaves its encoding open; the others include
  // theirs.
  for (const char* line : {"key     3F:00 ' '      --- ---- ----- ------- \\e[15~",
                           "key     1E:00 ' '      Alt ---- ----- ------- ",
                           "key     5E:00 ' '      --- Ctrl ----- ------- \\e[1;5P",
                           "key     48:38 '8'      --- ---- ----- NumLock \\eOx"}) {
    EXPECT_NE(pane.find(line), std::string::npos) << line << "\n" << pane;
  }
  tmux.Run("send-keys -t k Escape");
  // The second Escape waits for the first to be counted, for the same reason as in KeysPty::Quit.
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Pane().find("Events: 5") != std::string::npos; }));
  tmux.Run("send-keys -t k Escape");
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Modes() == before; })) << tmux.Modes();
  // The program's text was on the alternate screen, so none of it may remain in the pane.
  EXPECT_EQ(tmux.Pane().find("Paneldeck"), std::string::npos);
}

TEST(KeysScreen, WithoutATerminalSaysSoAndFails) {
  // setsid takes away the controlling terminal, so the program cannot fall back on it, and -w
  // passes its exit status on. The order of redirections matters: stderr goes to the pipe first,
  // then stdout is dropped.
  const std::string cmd =
      std::string("setsid -w ") + PDK_BINARY_DIR + "/pandek --keys </dev/null 2>&1 >/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  EXPECT_EQ(out, "pandek: not running in a terminal\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Each case spoils one thing in fresh options, so a refusal has a single cause. The variables are
// changed by position and depend on the order in which SandboxedOptions lists them.
TEST(PtyHarness, RefusesToRunOutsideASandbox) {
  Sandbox box;
  PtyHarness h;
  std::string error;
  PtyOptions none;
  none.sandbox = box.Root();
  EXPECT_FALSE(h.Start(none, error));
  PtyOptions outside = SandboxedOptions(box);
  outside.env[1].second = "C=/";
  EXPECT_FALSE(h.Start(outside, error));
  PtyOptions escape = SandboxedOptions(box);
  // The path begins with the sandbox root but leads out of it through "..", so comparing prefixes
  // alone would accept it.
  escape.env[0].second = box.Root() + "/../home";
  EXPECT_FALSE(h.Start(escape, error));
  PtyOptions root = SandboxedOptions(box);
  // With "/" as the sandbox every absolute path would lie inside it, so the root itself must be
  // refused.
  root.sandbox = "/";
  EXPECT_FALSE(h.Start(root, error));
  // Another program gets the same checks.
  PtyOptions shell = SandboxedOptions(box);
  shell.program = "/bin/bash";
  shell.env[1].second = "C=/";
  EXPECT_FALSE(h.Start(shell, error));
  PtyOptions home = SandboxedOptions(box);
  home.env.push_back({"HOME", "/"});
  EXPECT_FALSE(h.Start(home, error));
}

TEST(KeysScreen, FormatsRawBytesReadably) {
  EXPECT_EQ(EscapeRawBytes("\x1b[1;5P"), "\\e[1;5P");
  EXPECT_EQ(EscapeRawBytes(std::string("\x01\x7f\xc3\x9f\\", 5)), "^A^?\\xC3\\x9F\\\\");
  // On the screen a character that is safe to show is itself.
  EXPECT_EQ(ProgramTextToHost(RawBytesAsText("\\\x1b\x7f\xd0\xb4\xe2\x80\xae\xc3\x9f\xff")),
            "\\\\\\e^?д\\xE2\\x80\\xAEß\\xFF");
}

TEST(KeysScreen, EndsOnTwoEscapesInARowOnTheHeadlessConsole) {
  FakeClock clock;
  HeadlessConsole con(clock);
  // All keys are queued before the call, as the screen runs in this thread. The `a` after the
  // first Esc breaks the row, so that Esc must not count towards the pair.
  con.PushKey(kCharEsc, kScanEsc);
  con.PushKey('a', kScanA);
  con.PushKey(kCharEsc, kScanEsc);
  con.PushKey(kCharEsc, kScanEsc);
  EXPECT_EQ(RunKeysScreen(con), 0);
  // This console counts rows and columns from 1, so row 6 is the first log row, kLogTop, and
  // column 9 is the record's column 8 in the tests above.
  EXPECT_EQ(con.Text(6, 1, 20), "key     01:1B ' '   ");
  EXPECT_EQ(con.Text(7, 9, 9), "1E:61 'a'");
  EXPECT_EQ(con.Text(9, 9, 5), "01:1B");
}

}  // namespace
}  // namespace pdk
