// The two small dialogs the copy, move and delete commands share: what to
// do with a target that exists, and the deletion of one file with its
// read-only question and its error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/shell.h"

namespace pdk {

// `name` cut to `width` characters as "..." and its end, which tells names
// apart; a name that fits is kept whole.
std::string FitName(std::string_view name, size_t width);

// OverwritePrompt answers.
inline constexpr int kOverwriteYes = 1;
inline constexpr int kOverwriteAll = 2;
inline constexpr int kOverwriteSkip = 3;
inline constexpr int kOverwriteCancel = 4;

// Asks in a window whether the existing `target` is to be overwritten:
// Y, A, S, C (or Esc), Enter on the highlighted button (Left and Right move
// it round), or a click on a word. Pasted keys answer nothing.
int OverwritePrompt(Shell& sh, std::string_view target);
// The same for a `target` that is a symbolic link with the text `leadsTo`:
// the window says so and that the link itself is what would be replaced.
int OverwritePrompt(Shell& sh, std::string_view target, std::string_view leadsTo);

// Deletes the file `name`. A read-only file is deleted after the user says
// Yes (its attributes cleared first, and written back when the delete still
// fails); any other refusal is shown as "Can't delete" with its code.
// Returns 0 or the error code of the last attempt.
int DeleteOneFile(Shell& sh, std::string_view name);

}  // namespace pdk
