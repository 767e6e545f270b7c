/*
 * Translates between physical keys, their names, the characters they type and the BIOS records
 * they give, all from one constant table. Lookup by key is a direct index, which works only while
 * the rows stand in the order of the PcKey enumeration; lookups by name and by character scan the
 * rows. BiosKeyRecord joins the two halves: it finds the row, picks one of its four columns from
 * the modifier state and splits the code into scan code and character. There is no mutable state,
 * so calls do not depend on one another.
 */
#include "platform/bios_keys.h"

#include <array>
#include <cctype>

namespace pdk {

namespace {

// The records of the enhanced PC keyboard, INT 16h style. The grey block
// answers with character E0 so it can be told from the keypad, which
// answers with 0 (NumLock off) or its digit (NumLock on).
constexpr BiosKey kTable[] = {
    {PcKey::kEsc, "Esc", 0x011B, 0x011B, 0x011B, 0x0100, false},
    {PcKey::k1, "1", 0x0231, 0x0221, 0x0000, 0x7800, false},
    {PcKey::k2, "2", 0x0332, 0x0340, 0x0300, 0x7900, false},
    {PcKey::k3, "3", 0x0433, 0x0423, 0x0000, 0x7A00, false},
    {PcKey::k4, "4", 0x0534, 0x0524, 0x0000, 0x7B00, false},
    {PcKey::k5, "5", 0x0635, 0x0625, 0x0000, 0x7C00, false},
    {PcKey::k6, "6", 0x0736, 0x075E, 0x071E, 0x7D00, false},
    {PcKey::k7, "7", 0x0837, 0x0826, 0x0000, 0x7E00, false},
    {PcKey::k8, "8", 0x0938, 0x092A, 0x0000, 0x7F00, false},
    {PcKey::k9, "9", 0x0A39, 0x0A28, 0x0000, 0x8000, false},
    {PcKey::k0, "0", 0x0B30, 0x0B29, 0x0000, 0x8100, false},
    {PcKey::kMinus, "-", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200, false},
    {PcKey::kEquals, "=", 0x0D3D, 0x0D2B, 0x0000, 0x8300, false},
    {PcKey::kBackspace, "Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00, false},
    {PcKey::kTab, "Tab", 0x0F09, 0x0F00, 0x9400, 0xA500, false},
    {PcKey::kQ, "Q", 0x1071, 0x1051, 0x1011, 0x1000, false},
    {PcKey::kW, "W", 0x1177, 0x1157, 0x1117, 0x1100, false},
    {PcKey::kE, "E", 0x1265, 0x1245, 0x1205, 0x1200, false},
    {PcKey::kR, "R", 0x1372, 0x1352, 0x1312, 0x1300, false},
    {PcKey::kT, "T", 0x1474, 0x1454, 0x1414, 0x1400, false},
    {PcKey::kY, "Y", 0x1579, 0x1559, 0x1519, 0x1500, false},
    {PcKey::kU, "U", 0x1675, 0x1655, 0x1615, 0x1600, false},
    {PcKey::kI, "I", 0x1769, 0x1749, 0x1709, 0x1700, false},
    {PcKey::kO, "O", 0x186F, 0x184F, 0x180F, 0x1800, false},
    {PcKey::kP, "P", 0x1970, 0x1950, 0x1910, 0x1900, false},
    {PcKey::kLeftBracket, "[", 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00, false},
    {PcKey::kRightBracket, "]", 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00, false},
    {PcKey::kEnter, "Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00, false},
    {PcKey::kA, "A", 0x1E61, 0x1E41, 0x1E01, 0x1E00, false},
    {PcKey::kS, "S", 0x1F73, 0x1F53, 0x1F13, 0x1F00, false},
    {PcKey::kD, "D", 0x2064, 0x2044, 0x2004, 0x2000, false},
    {PcKey::kF, "F", 0x2166, 0x2146, 0x2106, 0x2100, false},
    {PcKey::kG, "G", 0x2267, 0x2247, 0x2207, 0x2200, false},
    {PcKey::kH, "H", 0x2368, 0x2348, 0x2308, 0x2300, false},
    {PcKey::kJ, "J", 0x246A, 0x244A, 0x240A, 0x2400, false},
    {PcKey::kK, "K", 0x256B, 0x254B, 0x250B, 0x2500, false},
    {PcKey::kL, "L", 0x266C, 0x264C, 0x260C, 0x2600, false},
    {PcKey::kSemicolon, ";", 0x273B, 0x273A, 0x0000, 0x2700, false},
    {PcKey::kQuote, "'", 0x2827, 0x2822, 0x0000, 0x2800, false},
    {PcKey::kBackquote, "`", 0x2960, 0x297E, 0x0000, 0x2900, false},
    {PcKey::kBackslash, "\\", 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00, false},
    {PcKey::kZ, "Z", 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, false},
    {PcKey::kX, "X", 0x2D78, 0x2D58, 0x2D18, 0x2D00, false},
    {PcKey::kC, "C", 0x2E63, 0x2E43, 0x2E03, 0x2E00, false},
    {PcKey::kV, "V", 0x2F76, 0x2F56, 0x2F16, 0x2F00, false},
    {PcKey::kB, "B", 0x3062, 0x3042, 0x3002, 0x3000, false},
    {PcKey::kN, "N", 0x316E, 0x314E, 0x310E, 0x3100, false},
    {PcKey::kM, "M", 0x326D, 0x324D, 0x320D, 0x3200, false},
    {PcKey::kComma, ",", 0x332C, 0x333C, 0x0000, 0x3300, false},
    {PcKey::kPeriod, ".", 0x342E, 0x343E, 0x0000, 0x3400, false},
    {PcKey::kSlash, "/", 0x352F, 0x353F, 0x0000, 0x3500, false},
    {PcKey::kSpace, "Space", 0x3920, 0x3920, 0x3920, 0x3920, false},
    {PcKey::kF1, "F1", 0x3B00, 0x5400, 0x5E00, 0x6800, false},
    {PcKey::kF2, "F2", 0x3C00, 0x5500, 0x5F00, 0x6900, false},
    {PcKey::kF3, "F3", 0x3D00, 0x5600, 0x6000, 0x6A00, false},
    {PcKey::kF4, "F4", 0x3E00, 0x5700, 0x6100, 0x6B00, false},
    {PcKey::kF5, "F5", 0x3F00, 0x5800, 0x6200, 0x6C00, false},
    {PcKey::kF6, "F6", 0x4000, 0x5900, 0x6300, 0x6D00, false},
    {PcKey::kF7, "F7", 0x4100, 0x5A00, 0x6400, 0x6E00, false},
    {PcKey::kF8, "F8", 0x4200, 0x5B00, 0x6500, 0x6F00, false},
    {PcKey::kF9, "F9", 0x4300, 0x5C00, 0x6600, 0x7000, false},
    {PcKey::kF10, "F10", 0x4400, 0x5D00, 0x6700, 0x7100, false},
    {PcKey::kF11, "F11", 0x8500, 0x8700, 0x8900, 0x8B00, false},
    {PcKey::kF12, "F12", 0x8600, 0x8800, 0x8A00, 0x8C00, false},
    {PcKey::kInsert, "Insert", 0x52E0, 0x52E0, 0x92E0, 0xA200, false},
    {PcKey::kHome, "Home", 0x47E0, 0x47E0, 0x77E0, 0x9700, false},
    {PcKey::kPgUp, "PgUp", 0x49E0, 0x49E0, 0x84E0, 0x9900, false},
    {PcKey::kDelete, "Delete", 0x53E0, 0x53E0, 0x93E0, 0xA300, false},
    {PcKey::kEnd, "End", 0x4FE0, 0x4FE0, 0x75E0, 0x9F00, false},
    {PcKey::kPgDn, "PgDn", 0x51E0, 0x51E0, 0x76E0, 0xA100, false},
    {PcKey::kUp, "Up", 0x48E0, 0x48E0, 0x8DE0, 0x9800, false},
    {PcKey::kLeft, "Left", 0x4BE0, 0x4BE0, 0x73E0, 0x9B00, false},
    {PcKey::kDown, "Down", 0x50E0, 0x50E0, 0x91E0, 0xA000, false},
    {PcKey::kRight, "Right", 0x4DE0, 0x4DE0, 0x74E0, 0x9D00, false},
    {PcKey::kPad0, "Pad0", 0x5200, 0x5230, 0x9200, 0x0000, true},
    {PcKey::kPad1, "Pad1", 0x4F00, 0x4F31, 0x7500, 0x0000, true},
    {PcKey::kPad2, "Pad2", 0x5000, 0x5032, 0x9100, 0x0000, true},
    {PcKey::kPad3, "Pad3", 0x5100, 0x5133, 0x7600, 0x0000, true},
    {PcKey::kPad4, "Pad4", 0x4B00, 0x4B34, 0x7300, 0x0000, true},
    {PcKey::kPad5, "Pad5", 0x4C00, 0x4C35, 0x8F00, 0x0000, true},
    {PcKey::kPad6, "Pad6", 0x4D00, 0x4D36, 0x7400, 0x0000, true},
    {PcKey::kPad7, "Pad7", 0x4700, 0x4737, 0x7700, 0x0000, true},
    {PcKey::kPad8, "Pad8", 0x4800, 0x4838, 0x8D00, 0x0000, true},
    {PcKey::kPad9, "Pad9", 0x4900, 0x4939, 0x8400, 0x0000, true},
    {PcKey::kPadPeriod, "Pad.", 0x5300, 0x532E, 0x9300, 0x0000, true},
    {PcKey::kPadSlash, "Pad/", 0xE02F, 0xE02F, 0x9500, 0xA400, false},
    {PcKey::kPadStar, "Pad*", 0x372A, 0x372A, 0x9600, 0x3700, false},
    {PcKey::kPadMinus, "Pad-", 0x4A2D, 0x4A2D, 0x8E00, 0x4A00, false},
    {PcKey::kPadPlus, "Pad+", 0x4E2B, 0x4E2B, 0x9000, 0x4E00, false},
    {PcKey::kPadEnter, "PadEnter", 0xE00D, 0xE00D, 0xE00A, 0xA600, false},
};

// kNone is 0, so the value of the last key equals the number of real keys. This checks the count
// but not the order: a new key must go in at the same position in the enumeration and in the
// table, or FindBiosKey returns a neighbour's row.
static_assert(std::size(kTable) == static_cast<size_t>(PcKey::kPadEnter),
              "one row per key, in PcKey order");

constexpr uint16_t kShiftEither = kShiftLeft | kShiftRight;

}  // namespace

// The span points at the constant table itself, so it stays valid for the whole run and the caller
// owns nothing.
std::span<const BiosKey> BiosKeyTable() {
  return kTable;
}

const BiosKey* FindBiosKey(PcKey key) {
  // kNone has no row; without this test the index below would be 0 - 1, which wraps to a huge
  // size_t.
  if (key == PcKey::kNone) return nullptr;
  // Keys start at 1 and rows at 0: kEsc (1) is row 0 and k1 (2) is row 1.
  const BiosKey& row = kTable[static_cast<size_t>(key) - 1];
  return &row;
}

// Compares lengths first and then letter by letter without regard to case, so "pgup" finds kPgUp
// while "Pad" does not match "Pad1". An empty name matches no row and gives kNone.
PcKey PcKeyByName(std::string_view name) {
  for (const BiosKey& row : kTable) {
    std::string_view rowName = row.name;
    if (rowName.size() != name.size()) continue;
    bool same = true;
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which a plain char may hold.
    for (size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(rowName[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return row.key;
  }
  return PcKey::kNone;
}

// Matches `ch` against the low byte of the unshifted and then the shifted code. For example 'a'
// matches 0x1E61 and gives kA without Shift, while 'A' matches 0x1E41 and gives kA with `shifted`
// set.
PcKey PcKeyForChar(char ch, bool* shifted) {
  // Cleared first, so the caller gets a defined value even when no key is found.
  if (shifted) *shifted = false;
  if (ch == ' ') return PcKey::kSpace;
  // Only the main block: the keypad's digits and operators are found by
  // the keypad codes themselves, never by the character.
  for (const BiosKey& row : kTable) {
    // Relies on the table order: from F1 on come the function keys, the grey block and the keypad,
    // none of which belong to the main block.
    if (row.key >= PcKey::kF1) break;
    // These four carry control characters, which are to give kNone. Tab must be skipped for its
    // shifted code as well: 0x0F00 has character 0 and would match a NUL.
    if (row.key == PcKey::kEsc || row.key == PcKey::kBackspace || row.key == PcKey::kTab ||
        row.key == PcKey::kEnter) {
      continue;
    }
    if ((row.normal & 0xFF) == static_cast<uint8_t>(ch)) return row.key;
    if ((row.shift & 0xFF) == static_cast<uint8_t>(ch)) {
      if (shifted) *shifted = true;
      return row.key;
    }
  }
  return PcKey::kNone;
}

// Chooses exactly one column, so with Alt and Ctrl both held the Ctrl column is not looked at.
// Other bits of `state`, such as Caps Lock, do not affect the choice and are only copied into
// fsState.
std::optional<KbdKeyInfo> BiosKeyRecord(PcKey key, uint16_t state) {
  const BiosKey* row = FindBiosKey(key);
  if (!row) return std::nullopt;
  uint16_t code;
  if (state & kShiftAlt) {
    code = row->alt;
  } else if (state & kShiftCtrl) {
    code = row->ctrl;
  } else {
    bool shift = (state & kShiftEither) != 0;
    // Shift and NumLock cancel each other out on the keypad digits and period. Pad7 gives 0x4700
    // (Home) alone, 0x4737 ('7') with NumLock, and 0x4700 again with NumLock and Shift.
    if (row->numLockSwaps && (state & kShiftNumLock)) shift = !shift;
    code = shift ? row->shift : row->normal;
  }
  // A zero in the table means that the combination gives no key, as with Ctrl+1 or Alt+Pad7.
  if (code == 0) return std::nullopt;
  KbdKeyInfo info;
  // The high byte is the scan code and the low byte the character: 0x1E61 becomes scan 0x1E and
  // character 0x61.
  info.chScan = static_cast<uint8_t>(code >> 8);
  info.chChar = static_cast<uint8_t>(code & 0xFF);
  info.fsState = state;
  return info;
}

}  // namespace pdk
