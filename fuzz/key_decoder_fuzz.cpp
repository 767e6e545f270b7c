// Fuzz target for the key decoder. Input: one byte of options (bit 0 the
// kitty protocol), one byte that picks a split point, the rest the bytes a
// terminal sends. Checks, besides the sanitizers' own:
//  - the bytes held for an unfinished sequence stay within kMaxPending;
//  - the same bytes give the same events in one read, in two reads split at
//    any point, and byte by byte;
//  - after any input and a silence, ordinary keys decode as on a fresh
//    decoder (also when the input came in pieces at different times).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using pdk::DecodedEvent;
using pdk::KeyDecoder;

// Long enough for every wait the decoder has (a lone ESC, a paste gone silent).
constexpr int64_t kSilenceMs = KeyDecoder::kPasteStallMs + KeyDecoder::kPasteIdleMs;

// Keys of each kind a user types: text, controls, Enter, CSI and SS3 keys,
// UTF-8 in and outside CP437, Alt+letter, a lone Esc last.
constexpr std::string_view kProbe =
    "a\r\x7f\t\x1b[A\x1b[15;5~\x1bOP\xc3\xa4\xe6\x97\xa5\x1bx\x1b";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "key decoder property broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

std::string Describe(const std::vector<DecodedEvent>& events) {
  std::string text;
  for (const DecodedEvent& e : events) {
    text += pdk::FormatDecodedEvent(e);
    text += " [";
    for (unsigned char c : e.raw) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", c);
      text += hex;
    }
    text += "]\n";
  }
  return text;
}

void CheckPending(const KeyDecoder& dec) {
  if (dec.PendingBytes() > KeyDecoder::kMaxPending) {
    Fail("pending buffer grew", std::to_string(dec.PendingBytes()) + " bytes held");
  }
}

// The events of `pieces` fed at one time, then a silence.
std::string DecodeAtOnce(const std::vector<std::string_view>& pieces, bool kitty) {
  KeyDecoder dec;
  dec.SetKitty(kitty);
  std::vector<DecodedEvent> out;
  for (std::string_view p : pieces) {
    dec.Feed(p, 1000, out);
    CheckPending(dec);
  }
  dec.Tick(1000 + kSilenceMs, out);
  if (dec.MsUntilDue(1000 + kSilenceMs) != -1) Fail("still waiting after a silence", "");
  return Describe(out);
}

// The probe's events on `dec` after a silence following time `nowMs`.
std::string ProbeAfterSilence(KeyDecoder& dec, int64_t nowMs) {
  std::vector<DecodedEvent> out;
  dec.Tick(nowMs + kSilenceMs, out);
  out.clear();
  const int64_t t = nowMs + 2 * kSilenceMs;
  dec.Feed(kProbe, t, out);
  dec.Tick(t + kSilenceMs, out);
  return Describe(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool kitty = data[0] & 1;
  const size_t cutPick = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  // Splits: one read, two reads, byte by byte; all at the same time.
  const std::string whole = DecodeAtOnce({bytes}, kitty);
  if (!bytes.empty()) {
    const size_t cut = cutPick * bytes.size() / 256;
    const std::string two = DecodeAtOnce({bytes.substr(0, cut), bytes.substr(cut)}, kitty);
    if (two != whole) {
      Fail("a split changed the events",
           "cut at " + std::to_string(cut) + "\none read:\n" + whole + "two reads:\n" + two);
    }
    if (bytes.size() <= 512) {
      std::vector<std::string_view> single;
      for (size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
      const std::string each = DecodeAtOnce(single, kitty);
      if (each != whole) {
        Fail("byte-by-byte reads changed the events", "one read:\n" + whole + "byte by byte:\n" + each);
      }
    }
  }

  // After any input, in pieces at times the input picks, and a silence, the
  // probe decodes as on a fresh decoder. Kitty's held modifiers outlive a
  // silence by design, so this holds for the legacy encoding.
  if (!kitty) {
    KeyDecoder fresh;
    const std::string expected = ProbeAfterSilence(fresh, 0);
    KeyDecoder dec;
    std::minstd_rand rng(static_cast<uint32_t>(cutPick) + 1);
    std::vector<DecodedEvent> out;
    int64_t now = 0;
    for (size_t pos = 0; pos < bytes.size();) {
      const size_t len = std::min<size_t>(1 + rng() % 64, bytes.size() - pos);
      now += static_cast<int64_t>(rng() % 1200);
      dec.Feed(bytes.substr(pos, len), now, out);
      CheckPending(dec);
      if (rng() % 4 == 0) {
        now += static_cast<int64_t>(rng() % 100);
        dec.Tick(now, out);
      }
      pos += len;
    }
    const std::string after = ProbeAfterSilence(dec, now + 100);
    if (after != expected) {
      Fail("a silence did not bring the decoder back", "fresh:\n" + expected + "after input:\n" + after);
    }
  }
  return 0;
}
