// The key decoder: turns the bytes a terminal sends into PC key records,
// live shift-state changes, mouse events and answers to our queries. Pure:
// the terminal console feeds it bytes and milliseconds and queues what it
// gives; tests feed it recorded byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/console.h"

namespace pdk {

// One decoded input event.
struct DecodedEvent {
  enum class Kind {
    kKey,               // key: a PC BIOS key record (chChar, chScan, fsState = modifiers held)
    kShift,             // shift: the live modifier mask changed (kitty modifier press/release)
    kMouse,             // mouse: MouEventInfo, 0-based row/col, fs bits of platform/console.h
    kKittyFlags,        // value: flags from a `CSI ? flags u` answer to the probe
    kDeviceAttributes,  // a primary DA answer (`CSI ? ... c`): ends the probe
    kBeep,              // bytes that are no character (not UTF-8, C1 controls): refused
  };
  Kind kind = Kind::kKey;
  KbdKeyInfo key;      // from platform/console.h
  uint16_t shift = 0;  // kShift: the whole live mask (kShiftCtrl|kShiftAlt|kShiftLeft...)
  MouEventInfo mouse;
  int value = 0;
  std::string raw;  // the exact bytes this event was decoded from (for `pandek --keys`)
};

// One line of text for an event, as the key diagnostics and the recorded
// key fixtures write it: "key 3B00", "key 1E00 fs 0008", "pasted 1E61",
// "shift 0008", "mouse 0004 3 9", "kitty-flags 27", "device-attributes",
// "beep".
std::string FormatDecodedEvent(const DecodedEvent& event);

class KeyDecoder {
 public:
  // How long a lone ESC (or an unfinished sequence) waits for more bytes.
  static constexpr int kEscapeMs = 50;
  // A bracketed paste silent this long without its end marker gives the
  // keyboard back to keys sent as escape sequences (Esc, arrows, F keys, every
  // kitty key), so a broken paste cannot capture it; the paste's late rest
  // still arrives as pasted text, never as Enter.
  static constexpr int kPasteIdleMs = 1000;
  // After this much more silence the paste is over whatever comes.
  static constexpr int kPasteStallMs = 10000;
  // At most this many bytes are held for an unfinished sequence or control
  // string; a longer one is garbage and dropped whole, however it is read.
  static constexpr size_t kMaxPending = 1024;
  // The most events one input byte can give (a character outside CP437 is
  // three key records per byte), for sizing reads to the room left.
  static constexpr size_t kMaxEventsPerByte = 3;

  // Which protocol the terminal speaks; affects only ambiguous bytes.
  void SetKitty(bool on) { kitty_ = on; }
  // Feeds bytes read at `nowMs`; appends every completed event to `out`. A partial
  // sequence is kept for the next Feed.
  void Feed(std::string_view bytes, int64_t nowMs, std::vector<DecodedEvent>& out);
  // Called when nothing more arrived: a lone ESC pending for 50 ms becomes Esc
  // (key 011B); a stale partial sequence is flushed as keys: ESC and one more
  // byte is Alt with that key, an unfinished control string (or SS3) is that
  // Alt key and the keys typed after it, an unfinished control sequence gives
  // nothing (it was never typed); a paste silent for kPasteIdleMs stalls and
  // after kPasteStallMs ends.
  void Tick(int64_t nowMs, std::vector<DecodedEvent>& out);
  // Bytes that waited unread while the reader was away (busy, or not given
  // the processor) are no silence: an open paste does not stall on their
  // account. Called before Feed when the reader cannot tell how long they
  // waited.
  void NoSilenceSeen(int64_t nowMs);
  // Milliseconds from `nowMs` until Tick must be called, or -1 when nothing is pending.
  int MsUntilDue(int64_t nowMs) const;
  // True between a bracketed paste's start and its end, until it stalls: a
  // reader that waits for the whole paste takes what came before a stall,
  // and the late rest arrives as a paste of its own.
  bool Pasting() const { return pasting_ && !pasteStalled_; }
  // Bytes held for an unfinished sequence (never more than kMaxPending).
  size_t PendingBytes() const { return buf_.size(); }

 private:
  struct Csi;

  bool Stale(int64_t nowMs) const;
  void Decode(bool flush, std::vector<DecodedEvent>& out);
  // Each Decode* step decodes what starts at `pos` and returns the bytes it
  // used, or 0 when they are the start of something unfinished. With
  // `flush` nothing more will come, so they always use at least one byte.
  size_t DecodeOne(size_t pos, bool flush, std::vector<DecodedEvent>& out);
  size_t DecodeEscape(size_t pos, bool flush, std::vector<DecodedEvent>& out);
  size_t DecodeCsi(size_t pos, bool flush, bool alt, std::vector<DecodedEvent>& out);
  size_t DecodeSs3(size_t pos, bool flush, bool alt, std::vector<DecodedEvent>& out);
  size_t DecodeString(size_t pos, bool flush, std::vector<DecodedEvent>& out);
  // ESC and the byte after it were Alt with that key, not the start of a
  // sequence: emits the key and uses the two bytes, so what follows them
  // decodes as the keys it is.
  size_t AltPrefix(size_t pos, std::vector<DecodedEvent>& out);
  // Drops the rest of an over-long sequence or string; returns the bytes
  // used, ending the skip at the byte that closes it or cannot belong to it.
  size_t SkipGarbage(size_t pos, bool flush);
  size_t DecodeText(size_t pos, bool flush, bool alt, std::vector<DecodedEvent>& out);
  size_t DecodePaste(size_t pos, bool flush, std::vector<DecodedEvent>& out);
  // A UTF-8 character at `pos`, typed with `state` or pasted (`status`
  // kKbdPasted): its record, or a beep for bytes that are not UTF-8.
  size_t DecodeUtf8Char(size_t pos, bool flush, uint16_t state, uint8_t status,
                        std::vector<DecodedEvent>& out);
  void DispatchCsi(const Csi& csi, bool alt, std::vector<DecodedEvent>& out);
  // A key named by its code point (kitty's `CSI code ; mods:event ; text u`
  // and xterm's modifyOtherKeys forms).
  void CodeKey(int code, int mods, int eventType, const std::vector<int>& text,
               std::vector<DecodedEvent>& out);
  // An SGR mouse report.
  void Mouse(const Csi& csi, std::vector<DecodedEvent>& out);
  // Emits the record of `key` with `state`; `fromMods` says the terminal
  // reported the modifiers with the key (so they re-synchronise the live
  // mask).
  void EmitPcKey(PcKey key, uint16_t state, bool fromMods, std::vector<DecodedEvent>& out);
  void EmitKey(KbdKeyInfo key, bool fromMods, std::vector<DecodedEvent>& out);
  // A typed or pasted character: its CP437 record; a character CP437 lacks
  // (or holds only as a control code's glyph) becomes the records of its
  // name form, the mark and two hex digits per UTF-8 byte, so it reaches the
  // host exactly; U+2302 itself is the mark's record.
  void EmitChar(char32_t cp, uint8_t scan, uint16_t state, uint8_t status, bool fromMods,
                std::vector<DecodedEvent>& out);
  void EmitSimple(DecodedEvent::Kind kind, int value, std::vector<DecodedEvent>& out);
  // The modifier state a terminal's modifier parameter (1 + bits) stands for.
  static uint16_t StateFromMods(int mods);
  // Brings the live mask in line with an ordinary key's modifiers.
  void ResyncLive(uint16_t state, std::vector<DecodedEvent>& out);
  // Takes NumLock from `state` and reports the live mask with kShift when it
  // differs from the one last reported.
  void ReportLive(uint16_t state, std::vector<DecodedEvent>& out);
  uint16_t LiveMask() const;

  bool kitty_ = false;
  std::string buf_;         // bytes not decoded yet: an unfinished sequence
  int64_t lastByteMs_ = 0;  // when bytes last arrived
  int64_t nowMs_ = 0;       // the time of the bytes being decoded
  bool pasting_ = false;
  bool pasteStalled_ = false;  // the paste went silent before its end marker
  bool pasteBeeped_ = false;   // a refused paste rings once
  // What is being dropped: a control sequence in its parameters (with or
  // without a private marker, which decides what `$` is) or intermediates,
  // or a control string.
  enum class Skip { kNone, kCsiParams, kCsiPrivParams, kCsiInter, kString };
  Skip skip_ = Skip::kNone;  // dropping the rest of an over-long sequence
  size_t stringScanned_ = 0;  // bytes of the control string left at buf_[0] already scanned
  uint16_t heldMods_ = 0;     // kitty modifier keys held, one bit per key code
  uint16_t lockState_ = 0;    // NumLock as the last kitty event reported it
  uint16_t live_ = 0;         // the mask last reported with kShift
  uint8_t mouseButtons_ = 0;  // bit 0 left, 1 middle, 2 right
};

}  // namespace pdk
