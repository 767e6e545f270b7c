/*
 * Checks the key decoder and the PC key table by feeding in terminal byte strings and comparing
 * the events, written out as one line of text, with the expected line. Decode and DecodePieces
 * build a new decoder on each call, so no held modifier or half-read sequence passes from one case
 * to the next. Tests that depend on timing drive their own decoder and pass the milliseconds in,
 * so nothing sleeps. Several tests repeat a case cut into pieces, because a terminal read can end
 * at any byte and the events must not depend on where. The last test checks the key table
 * directly, without the decoder.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/bios_keys.h"
#include "platform/host_path.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "testsupport/key_fixtures.h"

namespace pdk {
namespace {

// The separator goes only between events, so an empty list gives an empty string; cases that
// expect nothing to be decoded compare against "".
std::string Describe(const std::vector<DecodedEvent>& events) {
  std::string text;
  for (const DecodedEvent& e : events) {
    if (!text.empty()) text += "; ";
    text += FormatDecodedEvent(e);
  }
  return text;
}

// Feeds the pieces at `nowMs`, then lets the decoder time out anything left.
std::string DecodePieces(const std::vector<std::string>& pieces, bool kitty = false) {
  KeyDecoder dec;
  dec.SetKitty(kitty);
  std::vector<DecodedEvent> out;
  // All pieces carry the same millisecond, so a cut never lets a pending ESC expire: a difference
  // from the uncut result comes from the cut alone, not from timing.
  for (const std::string& p : pieces) dec.Feed(p, 1000, out);
  // A second of silence is well past the 50 ms for an unfinished sequence, which is flushed here.
  // It also stalls an open paste, but does not end it.
  dec.Tick(1000 + KeyDecoder::kPasteIdleMs, out);
  return Describe(out);
}

// Goes through the same path as the split tests, final timeout included, so the results of whole
// and cut input can be compared directly.
std::string Decode(const std::string& bytes, bool kitty = false) {
  return DecodePieces({bytes}, kitty);
}

// The events a fixture expects, written as Describe() writes them.
std::string Expected(const KeyFixture& f) {
  std::string text;
  for (const std::string& e : f.events) {
    if (!text.empty()) text += "; ";
    text += e;
  }
  return text;
}

bool IsKittyTerminal(const std::string& terminal) {
  // With a start position of 0, rfind can match only at index 0, so this is a prefix test: "kitty"
  // with a suffix counts, "xterm-kitty" does not.
  return terminal.rfind("kitty", 0) == 0;
}

TEST(KeyDecoder, RecordedSequencesGiveThePcKeyRecords) {
  const std::vector<KeyFixture> fixtures = LoadAllKeyFixtures();
  // With no fixtures loaded the loop below would run zero times and the test would pass without
  // checking anything.
  ASSERT_FALSE(fixtures.empty());
  for (const KeyFixture& f : fixtures) {
    SCOPED_TRACE(f.file + ":" + std::to_string(f.line) + " " + f.terminal + " " + f.key);
    EXPECT_EQ(Decode(f.bytes, IsKittyTerminal(f.terminal)), Expected(f));
  }
}

TEST(KeyDecoder, SequencesSplitAtAnyByteGiveTheSameEvents) {
  for (const KeyFixture& f : LoadAllKeyFixtures()) {
    SCOPED_TRACE(f.file + ":" + std::to_string(f.line) + " " + f.key);
    bool kitty = IsKittyTerminal(f.terminal);
    // The reference is the decoder's own result for the uncut bytes, not the fixture's expected
    // events, so a failure here points at the buffering between reads and not at the key mapping.
    std::string whole = Decode(f.bytes, kitty);
    // Cuts run from 1 to size - 1, so neither piece is empty; a one-byte fixture has no cut to
    // try.
    for (size_t cut = 1; cut < f.bytes.size(); ++cut) {
      EXPECT_EQ(DecodePieces({f.bytes.substr(0, cut), f.bytes.substr(cut)}, kitty), whole)
          << "cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char c : f.bytes) bytes.emplace_back(1, c);
    EXPECT_EQ(DecodePieces(bytes, kitty), whole) << "byte by byte";
  }
}

TEST(KeyDecoder, LoneEscWaitsFiftyMilliseconds) {
  KeyDecoder dec;
  std::vector<DecodedEvent> out;
  dec.Feed("\x1b", 1000, out);
  EXPECT_TRUE(out.empty());
  // The ESC arrived at 1000 and is due at 1050, so 50 ms remain now and 20 at 1030. The limit is
  // inclusive: Tick gives nothing at 1049 and the key at 1050.
  EXPECT_EQ(dec.MsUntilDue(1000), 50);
  EXPECT_EQ(dec.MsUntilDue(1030), 20);
  dec.Tick(1049, out);
  EXPECT_TRUE(out.empty()) << "still pending at 49 ms";
  EXPECT_EQ(dec.MsUntilDue(1049), 1);
  dec.Tick(1050, out);
  EXPECT_EQ(Describe(out), "key 011B");
  EXPECT_EQ(dec.MsUntilDue(1050), -1);
}

TEST(KeyDecoder, EscFollowedQuicklyIsAltButLateIsTwoKeys) {
  KeyDecoder dec;
  std::vector<DecodedEvent> out;
  dec.Feed("\x1b", 1000, out);
  dec.Feed("a", 1030, out);
  EXPECT_EQ(Describe(out), "key 1E00 fs 0008");

  // Without a Tick in between, the late byte still finds the ESC expired.
  out.clear();
  dec.Feed("\x1b", 2000, out);
  // The gap is exactly 50 ms, which already counts as expired. Feed has to settle the old ESC
  // before it adds the new byte, or the two would join into Alt+A.
  dec.Feed("a", 2050, out);
  EXPECT_EQ(Describe(out), "key 011B; key 1E61");

  // A late "[A" after ESC is Esc, "[" and "A", not an arrow.
  out.clear();
  dec.Feed("\x1b", 3000, out);
  dec.Feed("[A", 3060, out);
  EXPECT_EQ(Describe(out), "key 011B; key 1A5B; key 1E41");
  EXPECT_EQ(dec.MsUntilDue(3060), -1);
}

TEST(KeyDecoder, KittyAltHeldAcrossAKeyReadTogether) {
  KeyDecoder dec;
  dec.SetKitty(true);
  std::vector<DecodedEvent> out;
  // Left Alt press, Alt+a press and release, Left Alt release.
  dec.Feed("\x1b[57443;3u\x1b[97;3u\x1b[97;3:3u\x1b[57443;1:3u", 5, out);
  // Four sequences give three events, as the release of an ordinary key gives none. The modifier
  // parameter is 1 plus bits: 3 is 1 + 2, Alt, reported as 0008; the last sequence carries 1, no
  // modifiers, so the mask returns to 0000.
  ASSERT_EQ(Describe(out), "shift 0008; key 1E00 fs 0008; shift 0000");
  EXPECT_EQ(out[0].raw, "\x1b[57443;3u");
  EXPECT_EQ(out[1].raw, "\x1b[97;3u");

  FakeClock clock;
  HeadlessConsole con(clock);
  // The events are pushed in decoded order, shift changes among the keys, because the console must
  // apply the Alt release after the key and not at the moment it was pushed.
  for (const DecodedEvent& e : out) {
    if (e.kind == DecodedEvent::Kind::kShift) con.PushShift(e.shift);
    if (e.kind == DecodedEvent::Kind::kKey) con.PushKey(e.key.chChar, e.key.chScan, e.key.fsState);
  }
  KbdKeyInfo key;
  ASSERT_EQ(con.KbdCharIn(key, kIoNoWait), kNoError);
  EXPECT_EQ(key.chScan, 0x1E);
  EXPECT_EQ(key.chChar, 0);
  KbdInfo info;
  con.KbdGetStatus(info);
  EXPECT_TRUE(info.fsState & kShiftAlt) << "Alt still held after taking Alt+A";
  // This read finds no key, yet it matters to the check after it: the status read before it still
  // shows Alt, and the one after it shows the release applied.
  EXPECT_EQ(con.KbdCharIn(key, kIoNoWait), kErrorKbdNoKey);
  con.KbdGetStatus(info);
  EXPECT_FALSE(info.fsState & kShiftAlt) << "the release applies once the queue moves on";
}

TEST(KeyDecoder, KittyModifierTracking) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  // Masks follow from the modifier parameter less 1: 5 leaves 4, Ctrl, 0004; 129 leaves 128,
  // NumLock, 0020. The resync cases rely on an ordinary key's own modifiers correcting the live
  // mask, with the shift event placed before the key so that a reader sees the right state when
  // the key arrives.
  const Case cases[] = {
      {"ctrl press and release", "\x1b[57442;5u\x1b[57442;1:3u", "shift 0004; shift 0000"},
      {"right shift is the right bit", "\x1b[57447;2u\x1b[97;2;65u\x1b[57447;1:3u",
       "shift 0001; key 1E41 fs 0001; shift 0000"},
      {"both alts: one released keeps alt", "\x1b[57443;3u\x1b[57449;3u\x1b[57449;3:3u",
       "shift 0008"},
      {"a repeat is a press", "\x1b[97;1:2;97u", "key 1E61"},
      {"missed release resynchronised by the next key", "\x1b[57442;5u\x1b[97;1;97u",
       "shift 0004; shift 0000; key 1E61"},
      {"missed press resynchronised by the next key", "\x1b[120;5u",
       "shift 0004; key 2D18 fs 0004"},
      {"numlock bit from the keypad", "\x1b[57406;129u", "shift 0020; key 4737 fs 0020"},
      {"keypad navigation without numlock", "\x1b[57423u", "key 4700"},
      {"release of an ordinary key is dropped", "\x1b[13;1:3u", ""},
      {"ctrl+i and tab are distinct", "\x1b[105;5u\x1b[57442;1:3u\x1b[9u",
       "shift 0004; key 1709 fs 0004; shift 0000; key 0F09"},
      {"esc is a key at once", "\x1b[27u", "key 011B"},
      {"ctrl with a key the PC lacks is nothing", "\x1b[49;5u", "shift 0004"},
      {"raw text while ctrl is held is plain text", "\x1b[57442;5u\x1b[57441;6ua",
       "shift 0004; shift 0006; key 1E61 fs 0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes, true), c.expected);
  }
}

TEST(KeyDecoder, BracketedPasteGivesTextNeverEnter) {
  // Line ends of every kind and tabs become one blank each; other controls go.
  std::string pasted = Decode(
      "\x1b[200~a\r\nb\rc\nd\te\x01\x1b"
      "f\x1b[201~\r");
  // CR LF gives one blank (3920), as do the lone CR, the lone LF and the tab, while 01 and the
  // stray ESC give nothing. The input literal is split before "f" because a hex escape takes every
  // hex digit that follows it.
  EXPECT_EQ(pasted,
            "pasted 1E61; pasted 3920; pasted 3062; pasted 3920; pasted 2E63; pasted 3920; "
            "pasted 2064; pasted 3920; pasted 1265; pasted 2166; key 1C0D");
  // The first and last match are at the same place, so the Enter record occurs once, from the CR
  // after the end marker.
  EXPECT_EQ(pasted.find("1C0D"), pasted.rfind("1C0D")) << "only the typed Enter";
  // UTF-8 in CP437 passes, outside it comes in the name form, bytes that are
  // no UTF-8 ring once for the whole paste; the marker may come in pieces.
  EXPECT_EQ(DecodePieces({"\x1b[200~\xc3", "\xa4\xff\xe2\x82\xac\xfe\x1b[2", "01~"}),
            "pasted 0084; beep; pasted 007F; pasted 1245; pasted 0332; pasted 007F; pasted 0938; "
            "pasted 0332; pasted 007F; pasted 1E41; pasted 2E43");
  // A CR LF split between reads is still one line end.
  EXPECT_EQ(DecodePieces({"\x1b[200~x\r", "\ny\x1b[201~"}),
            "pasted 2D78; pasted 3920; pasted 1579");
}

TEST(KeyDecoder, LateRestOfAPasteIsNeverEnter) {
  constexpr int64_t kIdle = KeyDecoder::kPasteIdleMs;
  struct Case {
    const char* name;
    std::string late;  // what comes after the paste fell silent
    const char* expected;
  };
  const Case cases[] = {
      {"the rest is text until the end marker", "c\rd\x1b[201~\r",
       "pasted 2E63; pasted 3920; pasted 2064; key 1C0D"},
      {"a key sent as a sequence acts and ends the paste", "\x1b[Ax\r",
       "key 48E0; key 2D78; key 1C0D"},
      {"so does Esc", "\x1b", "key 011B"},
      {"kitty's keys are sequences too", "\x1b[13u", "key 1C0D"},
      {"escapes that are no key stay dropped", "\x1b[31m\r", "pasted 3920"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder dec;
    std::vector<DecodedEvent> out;
    dec.Feed("\x1b[200~ab", 0, out);
    // The idle time counts from the last byte, at 0, so at 10 ms there are 990 left.
    EXPECT_EQ(dec.MsUntilDue(10), kIdle - 10);
    dec.Tick(kIdle, out);
    // Drops the records of "ab", so only what came after the silence is compared.
    out.clear();
    dec.Feed(c.late, kIdle + 500, out);
    // 100 ms after the late bytes is enough to turn a lone ESC into the Esc key, which one case
    // needs, but too little to count as another silence of the paste.
    dec.Tick(kIdle + 600, out);
    EXPECT_EQ(Describe(out), c.expected);
  }
  // Long silence ends a paste whose end marker never came.
  KeyDecoder dec;
  std::vector<DecodedEvent> out;
  dec.Feed("\x1b[200~ab", 0, out);
  EXPECT_EQ(dec.MsUntilDue(kIdle), 0);
  dec.Tick(kIdle, out);
  // Once stalled, the paste waits for its second limit, also counted from the last byte: 10000 -
  // 1000 leaves 9000 ms.
  EXPECT_EQ(dec.MsUntilDue(kIdle), KeyDecoder::kPasteStallMs - kIdle);
  out.clear();
  // One millisecond before the limit the CR is still pasted text, and its arrival restarts the
  // silence. The Tick at 10100 is therefore only 101 ms into a new one and does not end the paste.
  dec.Feed("\r", KeyDecoder::kPasteStallMs - 1, out);
  dec.Tick(KeyDecoder::kPasteStallMs + 100, out);
  EXPECT_EQ(Describe(out), "pasted 3920");
  out.clear();
  // The last byte came at 9999 and this one at 20000, 10001 ms later. No Tick ran once the limit
  // had passed, so Feed itself must end the paste before it decodes the CR as Enter.
  dec.Feed("\r", 2 * KeyDecoder::kPasteStallMs, out);
  dec.Tick(2 * KeyDecoder::kPasteStallMs + 100, out);
  EXPECT_EQ(Describe(out), "key 1C0D");
}

TEST(KeyDecoder, SgrMouseReports) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  // Reports carry column then row, counted from 1, while events print row then column from 0:
  // "10;5" becomes "4 9". In the button code 32 marks motion, so 35 is motion with no button; 16
  // is a modifier bit and leaves button 0, the left one. Buttons held add up: left 0004 and right
  // 0010 give 0014.
  const Case cases[] = {
      {"left press and release, 1-based in, 0-based out", "\x1b[<0;10;5M\x1b[<0;10;5m",
       "mouse 0004 4 9; mouse 0000 4 9"},
      {"drag with the left button", "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<0;2;1m",
       "mouse 0004 0 0; mouse 0002 0 1; mouse 0000 0 1"},
      {"motion without a button", "\x1b[<35;80;25M", "mouse 0001 24 79"},
      {"right and middle", "\x1b[<2;3;3M\x1b[<2;3;3m\x1b[<1;3;3M",
       "mouse 0010 2 2; mouse 0000 2 2; mouse 0040 2 2"},
      {"right held while left released", "\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m",
       "mouse 0004 0 0; mouse 0014 0 0; mouse 0010 0 0"},
      {"wheel", "\x1b[<64;5;6M\x1b[<65;5;6M", "mouse 0100 5 4; mouse 0200 5 4"},
      {"modifier bits do not change the button", "\x1b[<16;4;4M", "mouse 0004 3 3"},
      {"horizontal wheel and bad cells are ignored", "\x1b[<66;5;6M\x1b[<0;0;6M\x1b[<0;5M", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.expected);
  }
  KeyDecoder dec;
  std::vector<DecodedEvent> out;
  dec.Feed("\x1b[<0;1;1m", 0, out);
  ASSERT_EQ(out.size(), 1u);
  // The release has no buttons and sits in cell 0,0, so the time is the one field left that can
  // set it apart from an empty record.
  EXPECT_NE(out[0].mouse.time, 0u) << "a release at time 0 must not read as no event";
}

TEST(KeyDecoder, ProbeAnswersAreEventsNotKeys) {
  EXPECT_EQ(Decode("\x1b[?31u\x1b[?62;22c"), "kitty-flags 31; device-attributes");
  // Flags of 0 are still an answer: the event's kind, not its value, tells that the terminal
  // replied.
  EXPECT_EQ(Decode("\x1b[?0u"), "kitty-flags 0");
  // Keys typed during the probe are kept around the answers.
  EXPECT_EQ(Decode("x\x1b[?1;2cy"), "key 2D78; device-attributes; key 1579");
  // Secondary DA, mode reports and strings are answers we never use.
  EXPECT_EQ(Decode("\x1b[>41;380;0c\x1b[?2004;1$y\x1bP>|xterm(380)\x1b\\\x1b]11;rgb:0/0/0\a"), "");
}

TEST(KeyDecoder, GarbageNeverTypesKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  // Some cases turn on ambiguity. "1;5R" fits both a cursor report and Ctrl+F3 (5 is 1 + 4, Ctrl),
  // so row 1 is taken as the key and row 12 as a report. A byte that breaks a sequence is not lost
  // with it: after "1;" the 01 is decoded afresh as Ctrl+A.
  const Case cases[] = {
      {"unfinished CSI times out to nothing", "\x1b[1;5", ""},
      {"unknown tilde key", "\x1b[99~", ""},
      {"a cursor report we never asked for", "\x1b[12;40R", ""},
      {"but row 1 is Ctrl+F3", "\x1b[1;5R", "key 6000 fs 0004"},
      {"broken CSI resumes at the breaking byte", "\x1b[1;\x01", "key 1E01 fs 0004"},
      {"lone ESC [ is Alt+[", "\x1b[", "key 1A00 fs 0008"},
      {"not a console F key: the byte after is kept", "\x1b[[x", "key 2D78"},
      {"lone ESC O is Alt+Shift+O", "\x1bO", "key 1800 fs 000A"},
      {"lone ESC P is Alt+P", "\x1bP", "key 1900 fs 000A"},
      {"strings are answers, not keys", "\x1bP1$r0m\x1b\\\x1b]11;rgb:0/0/0\a", ""},
      {"invalid UTF-8 beeps once per byte", "\xff\xfe", "beep; beep"},
      {"truncated UTF-8 beeps once", "\xe2\x82", "beep"},
      {"typed C1 controls are refused", "\xc2\x85", "beep"},
      {"two ESCs are two Esc keys", "\x1b\x1b", "key 011B; key 011B"},
      {"ESC ESC [ A is Alt+Up", "\x1b\x1b[A", "key 9800 fs 0008"},
      {"endless parameters end", std::string("\x1b[") + std::string(400, '1') + "~", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.expected);
  }
}

TEST(KeyDecoder, AltKeysThatStartSequencesKeepTheKeysAfterThem) {
  // Alt+Shift+P, Alt+], Alt+Shift+X, Alt+^, Alt+_ and Alt+Shift+O send ESC and
  // the key: what is typed within 50 ms after must not vanish into a
  // sequence that never ends.
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  // 000A is Alt plus left Shift, which stands in for either side because the byte alone cannot
  // tell which was held; "]" needs no Shift and gives 0008.
  const Case cases[] = {
      {"Alt+Shift+P then a", "\x1bPa", "key 1900 fs 000A; key 1E61"},
      {"Alt+] then Enter", "\x1b]\r", "key 1B00 fs 0008; key 1C0D"},
      {"Alt+Shift+X then Up", "\x1bX\x1b[A", "key 2D00 fs 000A; key 48E0"},
      {"Alt+^ then 1 2", "\x1b^12", "key 7D00 fs 000A; key 0231; key 0332"},
      {"Alt+_ then Alt+_", "\x1b_\x1b_", "key 8200 fs 000A; key 8200 fs 000A"},
      {"Alt+Shift+O then l", "\x1bOl", "key 1800 fs 000A; key 266C"},
      {"Alt+Shift+O then 5", "\x1bO5", "key 1800 fs 000A; key 0635"},
      {"Alt+Shift+O then Backspace", "\x1bO\x7f", "key 1800 fs 000A; key 0E08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.expected);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(DecodePieces({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.expected)
          << "cut at " << cut;
    }
  }
}

TEST(KeyDecoder, LongSequencesDecodeTheSameHoweverTheyAreRead) {
  const std::string longCsi = "\x1b[" + std::string(300, '1') + "~";
  // 3000 bytes are far more than kMaxPending (1024), so the string cannot be held until its end
  // and has to be dropped as it is read.
  const std::string longString = "\x1b]" + std::string(3000, 'x') + "\a";
  // A CR cannot belong to a control string, so it ends the skip and is itself decoded, giving the
  // Enter that the case expects.
  const std::string brokenString = "\x1b]" + std::string(3000, 'x') + "\r";
  const struct {
    const char* name;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"an over-long CSI is dropped whole", longCsi + "a", "key 1E61"},
      {"an over-long string is dropped whole", longString + "a", "key 1E61"},
      {"a control code ends an over-long string", brokenString + "a", "key 1C0D; key 1E61"},
      {"an over-long CSI broken after its intermediates",
       "\x1b[" + std::string(280, '1') + "&11~a", "key 0231; key 0231; key 297E; key 1E61"},
      {"an over-long private CSI takes $ as an intermediate",
       "\x1b[?" + std::string(280, '1') + "$1~a", "key 0231; key 297E; key 1E61"},
      {"an over-long rxvt key ends at its $", "\x1b[" + std::string(280, '1') + "$a", "key 1E61"},
      {"a string read in pieces after keys", "xy\x1b]11;rgb:0/0/0\az", "key 2D78; key 1579; key 2C7A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.expected);
    // Long inputs are cut at every seventh byte only: the 3004-byte case then takes 429 decodes,
    // not 3003.
    for (size_t cut = 1; cut < c.bytes.size(); cut += c.bytes.size() > 100 ? 7 : 1) {
      // A failed ASSERT stops the test at the first bad cut; EXPECT could print hundreds of
      // near-identical failures with very long inputs.
      ASSERT_EQ(DecodePieces({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.expected)
          << "cut at " << cut;
    }
  }
}

TEST(KeyDecoder, EndlessControlStringIsNeverHeld) {
  KeyDecoder dec;
  std::vector<DecodedEvent> out;
  dec.Feed("\x1bP", 0, out);
  const std::string chunk(4096, 'q');
  for (int i = 0; i < 2000; ++i) {  // 8 MB
    // The time creeps from 0 to 19 ms over all 2000 chunks, so the string never goes stale and the
    // bound is tested on a live sequence.
    dec.Feed(chunk, i / 100, out);
    ASSERT_LE(dec.PendingBytes(), KeyDecoder::kMaxPending);
  }
  EXPECT_TRUE(out.empty());
  dec.Feed("\x1b\\x", 30, out);
  EXPECT_EQ(Describe(out), "key 2D78");
}

TEST(KeyDecoder, CharactersOutsideCp437ArriveInTheNameForm) {
  struct Case {
    const char* name;
    std::string typed;  // UTF-8 as the terminal sends it
    bool kitty;
  };
  const Case cases[] = {
      {"CJK", "\xe6\x97\xa5\xe6\x9c\xac", false},
      {"emoji", "\xf0\x9f\x98\x80", false},
      {"decomposed e acute", "e\xcc\x81", false},
      {"a CP437 control glyph", "\xe2\x98\xbc", false},
      {"the mark itself", "\xe2\x8c\x82", false},
      {"pasted", "\x1b[200~\xe6\x97\xa5 \xe2\x8c\x82\x1b[201~", false},
      {"kitty's text field", "\x1b[26085;1;26085u", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder dec;
    dec.SetKitty(c.kitty);
    std::vector<DecodedEvent> out;
    dec.Feed(c.typed, 0, out);
    dec.Tick(KeyDecoder::kPasteIdleMs, out);
    std::string text;
    for (const DecodedEvent& e : out) {
      // A beep would mean that a character was refused, and its loss would shift all the text
      // after it.
      ASSERT_EQ(e.kind, DecodedEvent::Kind::kKey) << Describe(out);
      text.push_back(static_cast<char>(e.key.chChar));
    }
    // What the command line holds converts back to exactly what was typed.
    std::string host = c.typed;
    // The code point 26085 is 65E5 in hex, which is E6 97 A5 in UTF-8; the sequence around it is
    // not part of the text.
    if (c.kitty) host = "\xe6\x97\xa5";
    if (host.starts_with("\x1b[200~")) host = "\xe6\x97\xa5 \xe2\x8c\x82";
    EXPECT_EQ(ProgramTextToHost(text), host) << Describe(out);
  }
  // The mark is one record of its own, not Backspace (0E08) or Ctrl+Backspace (0E7F);
  // typed before two hex digits it is an escape, as in names.
  EXPECT_EQ(Decode("\xe2\x8c\x82"), "key 007F");
  // The literal is in two parts because "\x7f41" would read as a single hex escape. The digits 41
  // name the byte 0x41, "A".
  EXPECT_EQ(ProgramTextToHost("\x7f" "41"), "A");
  // Three UTF-8 bytes become nine records, a mark and two hex digits for each byte, which is the
  // ratio kMaxEventsPerByte promises.
  EXPECT_EQ(Decode("\xe6\x97\xa5"),
            "key 007F; key 1245; key 0736; key 007F; key 0A39; key 0837; key 007F; key 1E41; "
            "key 0635");
}

TEST(KeyDecoder, RandomBytesNeverHangOrGrow) {
  // The fixed seed makes each run feed the same bytes, so a failure can be repeated.
  std::mt19937 rng(12345);
  static const char kBytes[] =
      "\x1b[O;:0123456789<?~uABCDPQRSMm\x7f\r\n\x00\xc3\xa4\xe2\x82\xac\x80\xff";
  // The explicit length keeps the NUL in the middle of the alphabet; built from the pointer alone,
  // the string would end there and lose the UTF-8 bytes after it.
  const std::string alphabet(kBytes, sizeof kBytes - 1);
  for (int round = 0; round < 300; ++round) {
    KeyDecoder dec;
    dec.SetKitty(round % 2 == 1);
    std::vector<DecodedEvent> out;
    int64_t now = 0;
    for (int i = 0; i < 40; ++i) {
      std::string chunk;
      int len = static_cast<int>(rng() % 8);
      for (int k = 0; k < len; ++k) chunk.push_back(alphabet[rng() % alphabet.size()]);
      // Steps of 0 to 69 ms fall on both sides of the 50 ms limit, so sequences are sometimes
      // continued and sometimes expire halfway.
      now += rng() % 70;
      dec.Feed(chunk, now, out);
      ASSERT_LE(dec.PendingBytes(), KeyDecoder::kMaxPending);
    }
    dec.Tick(now + KeyDecoder::kPasteIdleMs, out);
    EXPECT_EQ(dec.MsUntilDue(now + KeyDecoder::kPasteIdleMs), -1);
    for (const DecodedEvent& e : out) {
      // Pasted records are left out because they may have scan code 0 for any character. A typed
      // one may have it only for a character from 80 up or for the mark, so a plain ASCII key
      // without a scan code fails.
      if (e.kind == DecodedEvent::Kind::kKey && !(e.key.fbStatus & kKbdPasted)) {
        EXPECT_TRUE(e.key.chScan != 0 || e.key.chChar >= 0x80 ||
                    e.key.chChar == static_cast<uint8_t>(kEscapeMark))
            << Describe({e});
      }
    }
  }
}

TEST(BiosKeys, TableColumns) {
  struct Case {
    const char* key;
    uint16_t state;
    uint16_t record;  // scan << 8 | char, 0 for none
  };
  // On the keypad Shift reverses NumLock: Pad8 gives the digit (4838) with either one alone, and
  // the arrow (4800) with both or neither.
  const Case cases[] = {
      {"F1", 0, 0x3B00},
      {"F1", kShiftLeft, 0x5400},
      {"F1", kShiftCtrl, 0x5E00},
      {"F1", kShiftAlt, 0x6800},
      {"F11", kShiftRight, 0x8700},
      {"F12", kShiftAlt | kShiftCtrl, 0x8C00},
      {"Up", kShiftCtrl, 0x8DE0},
      {"Up", kShiftAlt, 0x9800},
      {"Enter", kShiftCtrl, 0x1C0A},
      {"PadEnter", 0, 0xE00D},
      {"Tab", kShiftLeft, 0x0F00},
      {"1", kShiftAlt, 0x7800},
      {"0", kShiftAlt, 0x8100},
      {"1", kShiftCtrl, 0},
      {"Pad8", 0, 0x4800},
      {"Pad8", kShiftNumLock, 0x4838},
      {"Pad8", kShiftNumLock | kShiftLeft, 0x4800},
      {"Pad8", kShiftLeft, 0x4838},
      {"Z", kShiftCtrl, 0x2C1A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " state " + std::to_string(c.state));
    PcKey key = PcKeyByName(c.key);
    ASSERT_NE(key, PcKey::kNone);
    auto rec = BiosKeyRecord(key, c.state);
    if (c.record == 0) {
      EXPECT_FALSE(rec.has_value());
      // Leaves before rec is dereferenced, as it holds no value here.
      continue;
    }
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ((rec->chScan << 8) | rec->chChar, c.record);
    EXPECT_EQ(rec->fsState, c.state);
  }
  // Comparing addresses, not contents, also catches a key listed twice: the lookup can return only
  // one of the two rows, so the other would fail.
  for (const BiosKey& row : BiosKeyTable()) EXPECT_EQ(FindBiosKey(row.key), &row);
}

}  // namespace
}  // namespace pdk
