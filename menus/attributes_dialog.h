// The attributes dialog (Ctrl+F, and the Files menu's "Attributes" item):
// the hidden, system, read-only and archive bits of the entry under the
// active panel's cursor as four check boxes, written back to the file
// system on <Set>.
#pragma once

#include "core/shell.h"

namespace pdk {

// Focus positions of the dialog, and its results besides kAttributesNone.
inline constexpr int kFocusHidden = 1;
inline constexpr int kFocusSystem = 2;
inline constexpr int kFocusReadOnly = 3;
inline constexpr int kFocusArchive = 4;
inline constexpr int kFocusSet = 5;
inline constexpr int kFocusCancel = 6;
inline constexpr int kAttributesNone = 0;

// Runs the dialog on the entry under the active panel's cursor. Returns
// kAttributesNone when nothing was written (Esc, <Cancel>), otherwise the
// focus at the moment of Enter (1 to 5). After a write the entry holds the
// attributes the file system reports back; a refused write is shown in an
// "Attention" window with its code. The panel is sorted again (unless it
// is unsorted) only when the attributes changed; the caller redraws it.
int AttributesDialog(Shell& sh);

// Whether the Ctrl+F row applies: the active panel has an entry under the
// cursor whose name does not begin with ".".
bool AttributesKeyApplies(Shell& sh);

// The Ctrl+F row: the dialog, then, after a write, the panel redrawn from
// memory with its cursor bar; KeyScan becomes 0.
void AttributesKey(Shell& sh);

}  // namespace pdk
