#include "platform/key_decoder.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr char kEscByte = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Longest control sequence taken as one; anything longer is garbage.
constexpr size_t kMaxSequence = 256;

constexpr uint16_t kShiftEither = kShiftLeft | kShiftRight;

// Kitty's code points for the modifier keys (left shift .. right meta) and
// the lock keys.
constexpr int kKittyLeftShift = 57441;
constexpr int kKittyRightMeta = 57452;
constexpr int kKittyFirstPrivate = 57344;
constexpr int kKittyCapsLock = 57358;
constexpr int kKittyNumLock = 57360;

// Keys sent as `CSI number ~` (xterm, VT220, rxvt, Linux console). The
// Linux console and rxvt send Shift+F3..F10 as the VT220's F13..F20.
struct TildeKey {
  int number;
  PcKey key;
  uint16_t state;
};
constexpr TildeKey kTildeKeys[] = {
    {1, PcKey::kHome, 0},          {2, PcKey::kInsert, 0},       {3, PcKey::kDelete, 0},
    {4, PcKey::kEnd, 0},           {5, PcKey::kPgUp, 0},         {6, PcKey::kPgDn, 0},
    {7, PcKey::kHome, 0},          {8, PcKey::kEnd, 0},          {11, PcKey::kF1, 0},
    {12, PcKey::kF2, 0},           {13, PcKey::kF3, 0},          {14, PcKey::kF4, 0},
    {15, PcKey::kF5, 0},           {17, PcKey::kF6, 0},          {18, PcKey::kF7, 0},
    {19, PcKey::kF8, 0},           {20, PcKey::kF9, 0},          {21, PcKey::kF10, 0},
    {23, PcKey::kF11, 0},          {24, PcKey::kF12, 0},         {25, PcKey::kF3, kShiftLeft},
    {26, PcKey::kF4, kShiftLeft},  {28, PcKey::kF5, kShiftLeft}, {29, PcKey::kF6, kShiftLeft},
    {31, PcKey::kF7, kShiftLeft},  {32, PcKey::kF8, kShiftLeft}, {33, PcKey::kF9, kShiftLeft},
    {34, PcKey::kF10, kShiftLeft},
};

// Keys sent as a final byte after CSI or SS3.
struct FinalKey {
  char final;
  PcKey key;
  uint16_t state;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', PcKey::kUp, 0},
    {'B', PcKey::kDown, 0},
    {'C', PcKey::kRight, 0},
    {'D', PcKey::kLeft, 0},
    {'H', PcKey::kHome, 0},
    {'F', PcKey::kEnd, 0},
    {'E', PcKey::kPad5, 0},
    {'G', PcKey::kPad5, 0},
    {'P', PcKey::kF1, 0},
    {'Q', PcKey::kF2, 0},
    {'R', PcKey::kF3, 0},
    {'S', PcKey::kF4, 0},
    {'Z', PcKey::kTab, kShiftLeft},
    // rxvt's shifted arrows.
    {'a', PcKey::kUp, kShiftLeft},
    {'b', PcKey::kDown, kShiftLeft},
    {'c', PcKey::kRight, kShiftLeft},
    {'d', PcKey::kLeft, kShiftLeft},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', PcKey::kUp, 0},
    {'B', PcKey::kDown, 0},
    {'C', PcKey::kRight, 0},
    {'D', PcKey::kLeft, 0},
    {'H', PcKey::kHome, 0},
    {'F', PcKey::kEnd, 0},
    {'E', PcKey::kPad5, 0},
    {'P', PcKey::kF1, 0},
    {'Q', PcKey::kF2, 0},
    {'R', PcKey::kF3, 0},
    {'S', PcKey::kF4, 0},
    // The application keypad: the digits come only with NumLock on.
    {'M', PcKey::kPadEnter, 0},
    {'j', PcKey::kPadStar, 0},
    {'k', PcKey::kPadPlus, 0},
    {'m', PcKey::kPadMinus, 0},
    {'o', PcKey::kPadSlash, 0},
    {'n', PcKey::kPadPeriod, kShiftNumLock},
    {'p', PcKey::kPad0, kShiftNumLock},
    {'q', PcKey::kPad1, kShiftNumLock},
    {'r', PcKey::kPad2, kShiftNumLock},
    {'s', PcKey::kPad3, kShiftNumLock},
    {'t', PcKey::kPad4, kShiftNumLock},
    {'u', PcKey::kPad5, kShiftNumLock},
    {'v', PcKey::kPad6, kShiftNumLock},
    {'w', PcKey::kPad7, kShiftNumLock},
    {'x', PcKey::kPad8, kShiftNumLock},
    {'y', PcKey::kPad9, kShiftNumLock},
    // rxvt's Ctrl+arrows.
    {'a', PcKey::kUp, kShiftCtrl},
    {'b', PcKey::kDown, kShiftCtrl},
    {'c', PcKey::kRight, kShiftCtrl},
    {'d', PcKey::kLeft, kShiftCtrl},
};

// rxvt marks modified `CSI n ~` keys by the final byte instead.
constexpr FinalKey kRxvtModifierFinals[] = {
    {'$', PcKey::kNone, kShiftLeft},
    {'^', PcKey::kNone, kShiftCtrl},
    {'@', PcKey::kNone, kShiftCtrl | kShiftLeft},
};

// Kitty's own codes for the keypad. `digit` keys type with NumLock's
// meaning whatever the lock says (the terminal already applied it); the
// others are the keypad's navigation meaning.
enum class PadForm { kAsIs, kDigit, kNavigation };
struct KittyPadKey {
  int code;
  PcKey key;
  PadForm form;
};
constexpr KittyPadKey kKittyPad[] = {
    {57399, PcKey::kPad0, PadForm::kDigit},           {57400, PcKey::kPad1, PadForm::kDigit},
    {57401, PcKey::kPad2, PadForm::kDigit},           {57402, PcKey::kPad3, PadForm::kDigit},
    {57403, PcKey::kPad4, PadForm::kDigit},           {57404, PcKey::kPad5, PadForm::kDigit},
    {57405, PcKey::kPad6, PadForm::kDigit},           {57406, PcKey::kPad7, PadForm::kDigit},
    {57407, PcKey::kPad8, PadForm::kDigit},           {57408, PcKey::kPad9, PadForm::kDigit},
    {57409, PcKey::kPadPeriod, PadForm::kDigit},      {57410, PcKey::kPadSlash, PadForm::kAsIs},
    {57411, PcKey::kPadStar, PadForm::kAsIs},         {57412, PcKey::kPadMinus, PadForm::kAsIs},
    {57413, PcKey::kPadPlus, PadForm::kAsIs},         {57414, PcKey::kPadEnter, PadForm::kAsIs},
    {57415, PcKey::kEquals, PadForm::kAsIs},          {57417, PcKey::kPad4, PadForm::kNavigation},
    {57418, PcKey::kPad6, PadForm::kNavigation},      {57419, PcKey::kPad8, PadForm::kNavigation},
    {57420, PcKey::kPad2, PadForm::kNavigation},      {57421, PcKey::kPad9, PadForm::kNavigation},
    {57422, PcKey::kPad3, PadForm::kNavigation},      {57423, PcKey::kPad7, PadForm::kNavigation},
    {57424, PcKey::kPad1, PadForm::kNavigation},      {57425, PcKey::kPad0, PadForm::kNavigation},
    {57426, PcKey::kPadPeriod, PadForm::kNavigation}, {57427, PcKey::kPad5, PadForm::kNavigation},
};

// Code points that name a key rather than a character.
struct NamedCode {
  int code;
  PcKey key;
};
constexpr NamedCode kCodeKeys[] = {
    {13, PcKey::kEnter},    {9, PcKey::kTab},  {127, PcKey::kBackspace},
    {8, PcKey::kBackspace}, {27, PcKey::kEsc}, {32, PcKey::kSpace},
};

// The control bytes of the legacy encoding: which key with which modifier.
// Ctrl+H and Ctrl+I cannot be told from Backspace and Tab there, and Ctrl+J
// is what terminals send for Ctrl+Enter.
struct ControlByte {
  uint8_t byte;
  PcKey key;
  uint16_t state;
};
constexpr ControlByte kControlBytes[] = {
    {0x00, PcKey::kSpace, kShiftCtrl},
    {0x08, PcKey::kBackspace, 0},
    {0x09, PcKey::kTab, 0},
    {0x0A, PcKey::kEnter, kShiftCtrl},
    {0x0D, PcKey::kEnter, 0},
    {0x1C, PcKey::kBackslash, kShiftCtrl},
    {0x1D, PcKey::kRightBracket, kShiftCtrl},
    {0x1E, PcKey::k6, kShiftCtrl},
    {0x1F, PcKey::kMinus, kShiftCtrl},
    {0x7F, PcKey::kBackspace, 0},
};

// The record a plain character gives on the US layout (scan code of its key
// where it has one), without claiming any modifier.
KbdKeyInfo CharRecord(uint8_t ch) {
  KbdKeyInfo info;
  info.chChar = ch;
  if (ch < 0x80) {
    bool shifted = false;
    PcKey key = PcKeyForChar(static_cast<char>(ch), &shifted);
    if (auto rec = BiosKeyRecord(key, shifted ? kShiftLeft : 0)) info.chScan = rec->chScan;
  }
  return info;
}

bool IsStringIntroducer(char c) {
  return c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X';
}

// What a control string may hold: text, UTF-8 included. A control code
// there means the bytes were typed keys after all.
bool IsStringByte(uint8_t b) {
  return b >= 0x20 && b != 0x7F;
}

}  // namespace

// A parsed control sequence: `ESC [ priv params inter final`.
struct KeyDecoder::Csi {
  char priv = 0;
  char inter = 0;
  char final = 0;
  std::vector<std::vector<int>> params;  // -1 for an empty field

  int Param(size_t i, int dflt) const { return Sub(i, 0, dflt); }
  int Sub(size_t i, size_t j, int dflt) const {
    if (i >= params.size() || j >= params[i].size() || params[i][j] < 0) return dflt;
    return params[i][j];
  }
};

std::string FormatDecodedEvent(const DecodedEvent& event) {
  char text[64];
  switch (event.kind) {
    case DecodedEvent::Kind::kKey: {
      const char* what = (event.key.fbStatus & kKbdPasted) ? "pasted" : "key";
      if (event.key.fsState) {
        std::snprintf(text, sizeof text, "%s %02X%02X fs %04X", what, event.key.chScan,
                      event.key.chChar, event.key.fsState);
      } else {
        std::snprintf(text, sizeof text, "%s %02X%02X", what, event.key.chScan, event.key.chChar);
      }
      break;
    }
    case DecodedEvent::Kind::kShift:
      std::snprintf(text, sizeof text, "shift %04X", event.shift);
      break;
    case DecodedEvent::Kind::kMouse:
      std::snprintf(text, sizeof text, "mouse %04X %d %d", event.mouse.fs, event.mouse.row,
                    event.mouse.col);
      break;
    case DecodedEvent::Kind::kKittyFlags:
      std::snprintf(text, sizeof text, "kitty-flags %d", event.value);
      break;
    case DecodedEvent::Kind::kDeviceAttributes:
      std::snprintf(text, sizeof text, "device-attributes");
      break;
    case DecodedEvent::Kind::kBeep:
      std::snprintf(text, sizeof text, "beep");
      break;
  }
  return text;
}

bool KeyDecoder::Stale(int64_t nowMs) const {
  return MsUntilDue(nowMs) == 0;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs, std::vector<DecodedEvent>& out) {
  // Bytes that waited too long were finished before these came; a late
  // `[A` after a lone ESC is not an arrow key.
  Tick(nowMs, out);
  nowMs_ = nowMs;
  if (bytes.empty()) return;
  buf_.append(bytes);
  lastByteMs_ = nowMs;
  Decode(false, out);
}

void KeyDecoder::NoSilenceSeen(int64_t nowMs) {
  if (pasting_ && !pasteStalled_) lastByteMs_ = std::max(lastByteMs_, nowMs);
}

void KeyDecoder::Tick(int64_t nowMs, std::vector<DecodedEvent>& out) {
  // Each round ends one thing that waited (a long silence can end several).
  while (Stale(nowMs)) {
    nowMs_ = nowMs;
    if (pasting_ && !pasteStalled_) {
      // Keys sent as sequences act again; the rest of the paste stays text.
      Decode(true, out);
      buf_.clear();
      pasteStalled_ = true;
    } else if (!buf_.empty() || skip_ != Skip::kNone) {
      Decode(true, out);
      buf_.clear();
      skip_ = Skip::kNone;
      stringScanned_ = 0;
    } else {
      pasting_ = pasteStalled_ = false;
    }
  }
}

int KeyDecoder::MsUntilDue(int64_t nowMs) const {
  int64_t due;
  if (pasting_ && !pasteStalled_) {
    due = lastByteMs_ + kPasteIdleMs;
  } else if (!buf_.empty() || skip_ != Skip::kNone) {
    due = lastByteMs_ + kEscapeMs;
  } else if (pasting_) {
    due = lastByteMs_ + kPasteStallMs;
  } else {
    return -1;
  }
  return static_cast<int>(std::max<int64_t>(0, due - nowMs));
}

void KeyDecoder::Decode(bool flush, std::vector<DecodedEvent>& out) {
  size_t pos = 0;
  while (pos < buf_.size()) {
    if (skip_ != Skip::kNone) {
      const size_t used = SkipGarbage(pos, flush);
      if (used == 0 && skip_ != Skip::kNone) break;
      pos += used;
      continue;
    }
    size_t first = out.size();
    size_t used = pasting_ ? DecodePaste(pos, flush, out) : DecodeOne(pos, flush, out);
    if (used == 0) break;
    for (size_t i = first; i < out.size(); ++i) out[i].raw = buf_.substr(pos, used);
    pos += used;
  }
  buf_.erase(0, pos);
}

size_t KeyDecoder::DecodeOne(size_t pos, bool flush, std::vector<DecodedEvent>& out) {
  if (buf_[pos] == kEscByte) return DecodeEscape(pos, flush, out);
  return DecodeText(pos, flush, false, out);
}

size_t KeyDecoder::DecodeEscape(size_t pos, bool flush, std::vector<DecodedEvent>& out) {
  size_t avail = buf_.size() - pos;
  if (avail == 1) {
    if (!flush) return 0;
    EmitPcKey(PcKey::kEsc, 0, false, out);
    return 1;
  }
  char next = buf_[pos + 1];
  if (next == '[') return DecodeCsi(pos, flush, false, out);
  if (next == 'O') return DecodeSs3(pos, flush, false, out);
  if (IsStringIntroducer(next)) return DecodeString(pos, flush, out);
  if (next == kEscByte) {
    // ESC ESC [ ... is how rxvt sends Alt with a function key; two ESCs
    // otherwise are two Esc keys.
    if (avail == 2 && !flush) return 0;
    if (avail > 2 && (buf_[pos + 2] == '[' || buf_[pos + 2] == 'O')) {
      size_t used = buf_[pos + 2] == '[' ? DecodeCsi(pos + 1, flush, true, out)
                                         : DecodeSs3(pos + 1, flush, true, out);
      return used ? used + 1 : 0;
    }
    EmitPcKey(PcKey::kEsc, 0, false, out);
    return 1;
  }
  size_t used = DecodeText(pos + 1, flush, true, out);
  return used ? used + 1 : 0;
}

size_t KeyDecoder::DecodeCsi(size_t pos, bool flush, bool alt, std::vector<DecodedEvent>& out) {
  const size_t n = buf_.size();
  size_t i = pos + 2;
  // What an unfinished or broken sequence leaves: an ESC [ with nothing
  // after it was Alt+[; anything longer is dropped, never typed.
  auto giveUp = [&](size_t upTo) -> size_t {
    if (upTo == pos + 2) {
      size_t used = DecodeText(pos + 1, true, true, out);
      return used + 1;
    }
    return upTo - pos;
  };
  if (i >= n) return flush ? giveUp(i) : 0;
  if (buf_[i] == '[') {
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (i + 1 >= n) return flush ? n - pos : 0;
    char c = buf_[i + 1];
    if (c < 'A' || c > 'E') return i + 1 - pos;  // not one of them: drop, resume at c
    uint16_t state = alt ? kShiftAlt : 0;
    EmitPcKey(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (c - 'A')), state, false, out);
    return i + 2 - pos;
  }
  Csi csi;
  size_t j = i;
  if (buf_[j] >= '<' && buf_[j] <= '?') csi.priv = buf_[j++];
  size_t paramStart = j;
  while (j < n && buf_[j] >= 0x30 && buf_[j] <= 0x3F) ++j;
  size_t paramEnd = j;
  bool haveFinal = false;
  while (j < n) {
    unsigned char c = static_cast<unsigned char>(buf_[j]);
    if (c == '$' && csi.priv == 0 && csi.inter == 0) {
      csi.final = '$';  // rxvt's Shift marker, in place of a final byte
      haveFinal = true;
      break;
    }
    if (c >= 0x20 && c <= 0x2F) {
      csi.inter = static_cast<char>(c);
      ++j;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) {
      csi.final = static_cast<char>(c);
      haveFinal = true;
    }
    break;
  }
  if (j - pos > kMaxSequence) {
    // Too long to be a key: dropped whole, also when its end comes later.
    if (haveFinal) return j + 1 - pos;
    if (j >= n && !flush) {
      skip_ = csi.inter ? Skip::kCsiInter : csi.priv ? Skip::kCsiPrivParams : Skip::kCsiParams;
    }
    return j - pos;
  }
  if (!haveFinal) {
    if (j >= n) return flush ? giveUp(j) : 0;
    return giveUp(j);  // a byte that cannot be part of a sequence ends it
  }
  // Parameters: fields split by ';', sub-fields by ':'.
  csi.params.emplace_back(1, -1);
  for (size_t k = paramStart; k < paramEnd; ++k) {
    char c = buf_[k];
    if (c == ';') {
      csi.params.emplace_back(1, -1);
    } else if (c == ':') {
      csi.params.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& v = csi.params.back().back();
      v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999999);
    }
  }
  DispatchCsi(csi, alt, out);
  return j + 1 - pos;
}

void KeyDecoder::DispatchCsi(const Csi& csi, bool alt, std::vector<DecodedEvent>& out) {
  if (csi.priv == '?' && csi.final == 'u') {
    EmitSimple(DecodedEvent::Kind::kKittyFlags, csi.Param(0, 0), out);
    return;
  }
  if (csi.priv == '?' && csi.final == 'c') {
    EmitSimple(DecodedEvent::Kind::kDeviceAttributes, 0, out);
    return;
  }
  if (csi.priv == '<' && (csi.final == 'M' || csi.final == 'm')) {
    Mouse(csi, out);
    return;
  }
  if (csi.priv != 0 || csi.inter != 0) return;  // answers we never asked for
  const uint16_t altState = alt ? kShiftAlt : 0;
  const int mods = csi.Param(1, 1);
  // Kitty reports releases with event type 3; only presses are keys.
  if (csi.Sub(1, 1, 1) == 3 && csi.final != 'u') return;
  if (csi.final == 'u') {
    std::vector<int> text;
    if (csi.params.size() > 2) {
      for (int cp : csi.params[2]) {
        if (cp > 0) text.push_back(cp);
      }
    }
    CodeKey(csi.Param(0, 0), mods, csi.Sub(1, 1, 1), text, out);
    return;
  }
  if (csi.final == '~') {
    int number = csi.Param(0, 0);
    if (number == 200) {
      pasting_ = true;
      pasteStalled_ = false;
      pasteBeeped_ = false;
      return;
    }
    if (number == 27 && csi.params.size() >= 3) {
      // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~
      CodeKey(csi.Param(2, 0), mods, 1, {}, out);
      return;
    }
  }
  uint16_t finalState = 0;
  bool tildeForm = csi.final == '~';
  for (const FinalKey& f : kRxvtModifierFinals) {
    if (f.final == csi.final) {
      tildeForm = true;
      finalState = f.state;
    }
  }
  if (tildeForm) {
    int number = csi.Param(0, 0);
    for (const TildeKey& t : kTildeKeys) {
      if (t.number == number) {
        EmitPcKey(t.key, t.state | finalState | StateFromMods(mods) | altState, true, out);
        return;
      }
    }
    return;
  }
  // No cursor position report is ever asked for, so `CSI 1 ; m R` is F3;
  // any other row in it is a stray report and no key.
  if (csi.final == 'R' && csi.Param(0, 1) != 1) return;
  for (const FinalKey& f : kCsiFinals) {
    if (f.final == csi.final) {
      EmitPcKey(f.key, f.state | StateFromMods(mods) | altState, true, out);
      return;
    }
  }
}

size_t KeyDecoder::DecodeSs3(size_t pos, bool flush, bool alt, std::vector<DecodedEvent>& out) {
  const size_t n = buf_.size();
  size_t j = pos + 2;
  int mods = 0;
  while (j < n && buf_[j] >= '0' && buf_[j] <= '9' && j - pos < 8) {
    mods = mods * 10 + (buf_[j] - '0');
    ++j;
  }
  // Not a sequence after all (nothing more came, or no key ends it): Alt+O,
  // then what came next as the keys it is.
  if (j >= n) return flush ? AltPrefix(pos, out) : 0;
  char c = buf_[j];
  for (const FinalKey& f : kSs3Finals) {
    if (f.final == c) {
      EmitPcKey(f.key, f.state | StateFromMods(mods) | (alt ? kShiftAlt : 0), true, out);
      return j + 1 - pos;
    }
  }
  return AltPrefix(pos, out);
}

size_t KeyDecoder::AltPrefix(size_t pos, std::vector<DecodedEvent>& out) {
  DecodeText(pos + 1, true, true, out);
  return 2;
}

// A control string (an answer to some query) comes whole and ends with BEL
// or ESC \. Until then the bytes after the introducer may as well be keys
// typed after Alt+P, Alt+] ...: a control code among them, or silence before
// the end, makes them so.
size_t KeyDecoder::DecodeString(size_t pos, bool flush, std::vector<DecodedEvent>& out) {
  const size_t n = buf_.size();
  size_t j = pos + 2;
  // A string still unfinished after the last read is scanned on from where
  // that read stopped, never again from its start.
  if (pos == 0 && stringScanned_ > 2) j = stringScanned_;
  stringScanned_ = 0;
  for (; j < n; ++j) {
    if (j - pos >= kMaxPending) {
      skip_ = Skip::kString;  // far too long for an answer: garbage
      return j - pos;
    }
    const uint8_t b = static_cast<uint8_t>(buf_[j]);
    if (b == '\a') return j + 1 - pos;
    if (b == kEscByte) {
      if (j + 1 >= n) break;
      if (buf_[j + 1] == '\\') return j + 2 - pos;
      return AltPrefix(pos, out);
    }
    if (!IsStringByte(b)) return AltPrefix(pos, out);
  }
  if (flush) return AltPrefix(pos, out);
  stringScanned_ = j - pos;  // the string moves to the front of buf_
  return 0;
}

size_t KeyDecoder::SkipGarbage(size_t pos, bool flush) {
  const size_t n = buf_.size();
  size_t j = pos;
  for (; j < n; ++j) {
    const uint8_t b = static_cast<uint8_t>(buf_[j]);
    if (skip_ != Skip::kString) {
      // The bytes the sequence's parser would take, up to its final byte.
      if (skip_ != Skip::kCsiInter && b >= 0x30 && b <= 0x3F) continue;
      const bool final = (b >= 0x40 && b <= 0x7E) || (b == '$' && skip_ == Skip::kCsiParams);
      if (!final && b >= 0x20 && b <= 0x2F) {
        skip_ = Skip::kCsiInter;
        continue;
      }
      skip_ = Skip::kNone;
      return final ? j + 1 - pos : j - pos;
    }
    if (IsStringByte(b)) continue;
    if (b == '\a') {
      skip_ = Skip::kNone;
      return j + 1 - pos;
    }
    if (b == kEscByte) {
      if (j + 1 >= n) {
        if (!flush) return j - pos;  // ESC \ may be on its way
        skip_ = Skip::kNone;
        return j + 1 - pos;
      }
      skip_ = Skip::kNone;
      return buf_[j + 1] == '\\' ? j + 2 - pos : j - pos;
    }
    skip_ = Skip::kNone;
    return j - pos;
  }
  return j - pos;
}

size_t KeyDecoder::DecodeText(size_t pos, bool flush, bool alt, std::vector<DecodedEvent>& out) {
  const uint8_t b = static_cast<uint8_t>(buf_[pos]);
  const uint16_t altState = alt ? kShiftAlt : 0;
  if (b < 0x20 || b == 0x7F) {
    for (const ControlByte& c : kControlBytes) {
      if (c.byte == b) {
        EmitPcKey(c.key, c.state | altState, false, out);
        return 1;
      }
    }
    if (b >= 0x01 && b <= 0x1A) {
      EmitPcKey(PcKeyForChar(static_cast<char>('a' + b - 1)), kShiftCtrl | altState, false, out);
    } else if (b == kEscByte) {
      EmitPcKey(PcKey::kEsc, altState, false, out);
    }
    return 1;
  }
  if (b < 0x80) {
    if (alt) {
      bool shifted = false;
      PcKey key = PcKeyForChar(static_cast<char>(b), &shifted);
      EmitPcKey(key, kShiftAlt | (shifted ? kShiftLeft : 0), false, out);
    } else {
      EmitKey(CharRecord(b), false, out);
    }
    return 1;
  }
  return DecodeUtf8Char(pos, flush, altState, 0, out);
}

size_t KeyDecoder::DecodeUtf8Char(size_t pos, bool flush, uint16_t state, uint8_t status,
                                  std::vector<DecodedEvent>& out) {
  char32_t cp = 0;
  const int len = DecodeUtf8(buf_, pos, cp);
  if (len == 0 && !flush) return 0;
  if (len <= 0) {
    // Bytes that are no character: a paste rings once for all of them.
    if (!(status & kKbdPasted) || !pasteBeeped_) EmitSimple(DecodedEvent::Kind::kBeep, 0, out);
    if (status & kKbdPasted) pasteBeeped_ = true;
    return len == 0 ? buf_.size() - pos : 1;
  }
  // C1 controls inside a paste are dropped like the C0 ones; typed, they beep.
  if ((status & kKbdPasted) && cp >= 0x80 && cp < 0xA0) return static_cast<size_t>(len);
  EmitChar(cp, 0, state, status, false, out);
  return static_cast<size_t>(len);
}

size_t KeyDecoder::DecodePaste(size_t pos, bool flush, std::vector<DecodedEvent>& out) {
  const size_t n = buf_.size();
  const uint8_t b = static_cast<uint8_t>(buf_[pos]);
  auto blank = [&] {
    KbdKeyInfo info = CharRecord(' ');
    info.fbStatus = kKbdPasted;
    EmitKey(info, false, out);
  };
  if (b == kEscByte) {
    std::string_view rest = std::string_view(buf_).substr(pos);
    if (rest.starts_with(kPasteEnd)) {
      pasting_ = pasteStalled_ = false;
      return kPasteEnd.size();
    }
    if (kPasteEnd.starts_with(rest) && !flush) return 0;
    // An ESC inside pasted text is a control like any other.
    if (!pasteStalled_) return kPasteEnd.starts_with(rest) ? rest.size() : 1;
    // The paste went silent: a key sent as a sequence is typed, and ends it.
    const size_t first = out.size();
    const size_t used = DecodeOne(pos, flush, out);
    for (size_t i = first; i < out.size(); ++i) {
      if (out[i].kind == DecodedEvent::Kind::kKey) pasting_ = pasteStalled_ = false;
    }
    return used;
  }
  if (b == '\r') {
    // CR LF, CR and LF are each one line end, and every line end one blank.
    if (pos + 1 >= n && !flush) return 0;
    blank();
    return (pos + 1 < n && buf_[pos + 1] == '\n') ? 2 : 1;
  }
  if (b == '\n' || b == '\t') {
    blank();
    return 1;
  }
  if (b < 0x20 || b == 0x7F) return 1;
  if (b < 0x80) {
    KbdKeyInfo info = CharRecord(b);
    info.fbStatus = kKbdPasted;
    EmitKey(info, false, out);
    return 1;
  }
  return DecodeUtf8Char(pos, flush, 0, kKbdPasted, out);
}

void KeyDecoder::CodeKey(int code, int mods, int eventType, const std::vector<int>& text,
                         std::vector<DecodedEvent>& out) {
  uint16_t state = StateFromMods(mods);
  if (code >= kKittyLeftShift && code <= kKittyRightMeta) {
    uint16_t bit = static_cast<uint16_t>(1u << (code - kKittyLeftShift));
    if (eventType == 3) {
      heldMods_ &= static_cast<uint16_t>(~bit);
    } else {
      heldMods_ |= bit;
    }
    ReportLive(state, out);
    return;
  }
  // The lock keys' own events report the lock before or after it toggled,
  // depending on the terminal; the next key's modifiers tell it reliably.
  if (code >= kKittyCapsLock && code <= kKittyNumLock) return;
  if (eventType == 3) return;  // releases of ordinary keys tell nothing new
  for (const KittyPadKey& p : kKittyPad) {
    if (p.code != code) continue;
    uint16_t lookup = state;
    if (!(state & (kShiftCtrl | kShiftAlt)) && p.form != PadForm::kAsIs) {
      lookup &= static_cast<uint16_t>(~(kShiftEither | kShiftNumLock));
      if (p.form == PadForm::kDigit) lookup |= kShiftNumLock;
    }
    if (kitty_) ResyncLive(state, out);
    if (auto rec = BiosKeyRecord(p.key, lookup)) {
      rec->fsState = state;
      EmitKey(*rec, true, out);
    }
    return;
  }
  for (const NamedCode& c : kCodeKeys) {
    if (c.code == code) {
      EmitPcKey(c.key, state, true, out);
      return;
    }
  }
  if (code <= 0 || (code >= kKittyFirstPrivate && code < 0xF900) || code > 0x10FFFF) {
    if (kitty_) ResyncLive(state, out);
    return;  // lock keys, media keys, F13 and up: nothing on a PC
  }
  bool ctrlAlt = (state & (kShiftCtrl | kShiftAlt)) != 0;
  PcKey key = PcKey::kNone;
  if (code < 0x80) {
    bool shifted = false;
    key = PcKeyForChar(static_cast<char>(code), &shifted);
    if (shifted) state |= kShiftLeft;
  }
  if (key != PcKey::kNone && (ctrlAlt || text.empty())) {
    EmitPcKey(key, state, true, out);
    return;
  }
  if (ctrlAlt) {
    if (!(state & kShiftCtrl) && key == PcKey::kNone && code >= 0xA0) {
      // Alt with a letter of another script: its character with Alt held,
      // as Esc before the character gives it.
      if (text.empty()) EmitChar(static_cast<char32_t>(code), 0, state, 0, true, out);
      for (int cp : text) EmitChar(static_cast<char32_t>(cp), 0, state, 0, true, out);
      return;
    }
    if (kitty_) ResyncLive(state, out);
    return;  // Ctrl or Alt with a key the PC keyboard does not have
  }
  uint8_t scan = 0;
  if (auto rec = BiosKeyRecord(key, state)) scan = rec->chScan;
  if (text.empty()) {
    EmitChar(static_cast<char32_t>(code), scan, state, 0, true, out);
    return;
  }
  for (int cp : text) {
    EmitChar(static_cast<char32_t>(cp), scan, state, 0, true, out);
    scan = 0;
  }
}

void KeyDecoder::Mouse(const Csi& csi, std::vector<DecodedEvent>& out) {
  if (csi.params.size() < 3) return;
  int b = csi.Param(0, -1);
  int x = csi.Param(1, -1);
  int y = csi.Param(2, -1);
  if (b < 0 || x < 1 || y < 1) return;
  MouEventInfo ev;
  ev.row = static_cast<uint16_t>(std::min(y - 1, 0xFFFF));
  ev.col = static_cast<uint16_t>(std::min(x - 1, 0xFFFF));
  bool release = csi.final == 'm';
  int button = b & 3;
  if (b & 64) {
    if (release || button > 1 || (b & 128)) return;  // only the vertical wheel
    ev.fs = button == 0 ? kMouWheelUp : kMouWheelDown;
  } else if (b & 128) {
    return;  // the extra buttons
  } else {
    // Bits of mouseButtons_: 0 left, 1 middle, 2 right, as the terminal
    // numbers them; the system calls the right button 2, the middle one 3.
    uint8_t bit = button == 3 ? 0 : static_cast<uint8_t>(1u << button);
    if (release) {
      mouseButtons_ = bit ? static_cast<uint8_t>(mouseButtons_ & ~bit) : 0;
    } else if (button == 3) {
      mouseButtons_ = 0;
    } else {
      mouseButtons_ |= bit;
    }
    bool motion = (b & 32) && !release;
    if (motion && mouseButtons_ == 0) {
      ev.fs = kMouMoveNoButton;
    } else {
      if (mouseButtons_ & 1) ev.fs |= motion ? kMouMoveButton1 : kMouButton1;
      if (mouseButtons_ & 4) ev.fs |= motion ? kMouMoveButton2 : kMouButton2;
      if (mouseButtons_ & 2) ev.fs |= motion ? kMouMoveButton3 : kMouButton3;
    }
  }
  uint32_t t = static_cast<uint32_t>(nowMs_);
  ev.time = t ? t : 1;  // time 0 with fs 0 would read as "no event"
  DecodedEvent e;
  e.kind = DecodedEvent::Kind::kMouse;
  e.mouse = ev;
  out.push_back(e);
}

void KeyDecoder::EmitPcKey(PcKey key, uint16_t state, bool fromMods,
                           std::vector<DecodedEvent>& out) {
  if (kitty_ && fromMods) ResyncLive(state, out);
  auto rec = BiosKeyRecord(key, state);
  if (!rec) return;  // a combination the PC keyboard gives nothing for
  EmitKey(*rec, fromMods, out);
}

void KeyDecoder::EmitKey(KbdKeyInfo key, bool fromMods, std::vector<DecodedEvent>& out) {
  if (kitty_) {
    if (fromMods) {
      ResyncLive(key.fsState, out);
      // Left or right Shift as the modifier keys told.
      key.fsState =
          static_cast<uint16_t>((key.fsState & ~kShiftEither) | (LiveMask() & kShiftEither));
    } else if (!(key.fbStatus & kKbdPasted)) {
      // Bytes that came without the protocol (an input method's text) were
      // not typed with Ctrl or Alt, whatever is held: kitty would have sent
      // those as sequences. Shift and NumLock stay as they are known.
      key.fsState |= live_ & ~(kShiftCtrl | kShiftAlt);
    }
    // Pasted text carries no modifiers even while the paste key's Ctrl and
    // Shift are down: a pasted "a" must never read as Ctrl+A.
  }
  key.time = static_cast<uint32_t>(nowMs_);
  DecodedEvent e;
  e.kind = DecodedEvent::Kind::kKey;
  e.key = key;
  out.push_back(e);
}

void KeyDecoder::EmitChar(char32_t cp, uint8_t scan, uint16_t state, uint8_t status, bool fromMods,
                          std::vector<DecodedEvent>& out) {
  auto record = [&](uint8_t ch, uint8_t chScan) {
    KbdKeyInfo info;
    info.chChar = ch;
    info.chScan = chScan;
    info.fsState = state;
    info.fbStatus = status;
    EmitKey(info, fromMods, out);
  };
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
    // Control codes are keys, never characters.
    if (kitty_ && fromMods) ResyncLive(state, out);
    EmitSimple(DecodedEvent::Kind::kBeep, 0, out);
    return;
  }
  constexpr auto kMark = static_cast<uint8_t>(kEscapeMark);
  const auto code = UnicodeToCp437(cp);
  if (code && *code >= 0x20) {
    // The mark is no key of its own (Backspace is 0E08, Ctrl+Backspace 0E7F).
    record(*code, *code == kMark ? 0 : scan);
    return;
  }
  // The glyphs CP437 draws for its control codes would read as Ctrl keys
  // (U+263C as Ctrl+O); they go in the name form like characters it lacks.
  std::string utf8;
  AppendUtf8(utf8, cp);
  std::string escaped;
  AppendEscapedBytes(escaped, utf8);
  for (char c : escaped) {
    const auto ch = static_cast<uint8_t>(c);
    record(ch, ch == kMark ? 0 : CharRecord(ch).chScan);
  }
}

void KeyDecoder::EmitSimple(DecodedEvent::Kind kind, int value, std::vector<DecodedEvent>& out) {
  DecodedEvent e;
  e.kind = kind;
  e.value = value;
  out.push_back(e);
}

uint16_t KeyDecoder::StateFromMods(int mods) {
  if (mods <= 1) return 0;
  int bits = mods - 1;
  uint16_t state = 0;
  if (bits & 1) state |= kShiftLeft;
  if (bits & 2) state |= kShiftAlt;
  if (bits & 4) state |= kShiftCtrl;
  if (bits & 128) state |= kShiftNumLock;
  return state;
}

uint16_t KeyDecoder::LiveMask() const {
  // heldMods_ bits: 0 left Shift, 1 left Ctrl, 2 left Alt, 6 right Shift,
  // 7 right Ctrl, 8 right Alt (kitty's key order).
  uint16_t mask = lockState_;
  if (heldMods_ & (1u << 0)) mask |= kShiftLeft;
  if (heldMods_ & (1u << 6)) mask |= kShiftRight;
  if (heldMods_ & ((1u << 1) | (1u << 7))) mask |= kShiftCtrl;
  if (heldMods_ & ((1u << 2) | (1u << 8))) mask |= kShiftAlt;
  return mask;
}

void KeyDecoder::ResyncLive(uint16_t state, std::vector<DecodedEvent>& out) {
  struct Pair {
    uint16_t stateBit;
    uint16_t keys;
    uint16_t leftKey;
  };
  static constexpr Pair kPairs[] = {
      {kShiftEither, (1u << 0) | (1u << 6), 1u << 0},
      {kShiftCtrl, (1u << 1) | (1u << 7), 1u << 1},
      {kShiftAlt, (1u << 2) | (1u << 8), 1u << 2},
  };
  for (const Pair& p : kPairs) {
    if (!(state & p.stateBit)) {
      heldMods_ &= static_cast<uint16_t>(~p.keys);
    } else if (!(heldMods_ & p.keys)) {
      heldMods_ |= p.leftKey;
    }
  }
  ReportLive(state, out);
}

void KeyDecoder::ReportLive(uint16_t state, std::vector<DecodedEvent>& out) {
  lockState_ = state & kShiftNumLock;
  const uint16_t mask = LiveMask();
  if (mask == live_) return;
  live_ = mask;
  DecodedEvent e;
  e.kind = DecodedEvent::Kind::kShift;
  e.shift = mask;
  out.push_back(e);
}

}  // namespace pdk
