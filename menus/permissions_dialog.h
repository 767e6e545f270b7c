// The permissions window (Ctrl+X C): the twelve permission bits of the
// entry under the cursor, or of the selection, as check boxes and as an
// octal field that follow each other, with the recursive choices for a
// directory; the change goes through the engine's permissions work.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "fileops/permissions_work.h"

namespace pdk {

// What one box holds: a bit every entry has, none has, or some have (the
// selection's mixed bit, left alone unless the box is changed).
enum class BitState { kOff, kOn, kMixed };

// The twelve boxes of the window, owner read (0400) first and sticky
// (01000) last, and the octal text they spell.
class PermissionBoxes {
 public:
  // The bits, in the order the window's boxes come: owner, group and
  // others' read, write and execute, then set-user-id, set-group-id and
  // sticky.
  static constexpr std::array<uint32_t, 12> kBits = {0400, 0200, 0100, 040,   020,   010,
                                                     04,   02,   01,   04000, 02000, 01000};

  // The boxes of entries with the permission bits `modes` (none: all off).
  explicit PermissionBoxes(const std::vector<uint32_t>& modes);

  BitState State(size_t box) const { return states_[box]; }
  // Space on a box: on and off in turn; a box that began mixed comes back
  // to mixed after off.
  void Toggle(size_t box);
  // Four octal digits, "?" for a digit with a mixed bit.
  std::string Octal() const;
  // Takes three or four octal digits (three keep the special bits as they
  // are; "?" keeps a digit's bits). False, with nothing changed, for any
  // other text.
  bool SetOctal(std::string_view text);
  // The bits set and cleared; a mixed bit is in neither.
  ModeChange Change() const;

 private:
  std::array<BitState, 12> states_{};
  std::array<bool, 12> mixed_{};  // began mixed
};

// Whether Ctrl+X C applies: the active panel has a selection or an entry
// under the cursor other than "..".
bool PermissionsKeyApplies(Shell& sh);

// The Ctrl+X C row: the window; on <Set>, the change applied to every
// entry (each refusal asked about: Retry, Skip, Skip all, Cancel; Esc
// ends), the entries done unselected and the panel drawn again.
void PermissionsKey(Shell& sh);

// The entries a command of the permissions or owner windows works on:
// the selection's indexes, or the cursor's entry.
std::vector<int> ChangeTargets(const PanelState& panel);
// How a window names them: the entry's name, or "N selected entries".
std::string TargetsText(const PanelState& panel, const std::vector<int>& targets);

// The bits and owners of the entries `targets` of the active panel, and
// whether a directory (not a link to one) is among them; false, with a
// message saying which entry could not be read and why, when one cannot
// (`what` names what was read: "permissions", "owner").
bool QueryTargets(Shell& sh, const std::vector<int>& targets, std::string_view what,
                  std::vector<FilePermissions>& all, bool& directories);

// Applies `change` to the entries `targets` of the active panel through the
// engine with the screen's windows; each entry done is unselected, and the
// attributes of each are read again. Returns kDone or kCancelAll.
int ApplyEntryChange(Shell& sh, const std::vector<int>& targets, const EntryChange& change);

// The entries' panel drawn again after the change, the cursor bar on it.
void RedrawAfterChange(Shell& sh);

}  // namespace pdk
