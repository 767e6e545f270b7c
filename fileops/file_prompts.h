// The windows the copy, move, delete and make-directory commands share:
// what to do with a target that exists, the one question about a failure,
// the progress window with its cancel question, all of them as the hooks
// of op_hooks.h; and the deletion of one file with its read-only question.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/shell.h"
#include "fileops/op_hooks.h"
#include "fileops/tree_walk.h"

namespace pdk {

// `name` cut to `width` characters as "..." and its end, which tells names
// apart; a name that fits is kept whole.
std::string FitName(std::string_view name, size_t width);

// The full form of `name` (a name in the current directory, or a path) for
// a message; `name` itself when the system cannot tell it.
std::string FullName(Shell& sh, std::string_view name);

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

// The question about a failure: what was being done, the path, the reason
// in words and what became of a copy's target, answered by Retry, Skip,
// Skip all or Cancel (those the error allows), a hot letter, Enter on the
// highlighted button (Skip where offered, else Cancel) or a click. Esc is
// Cancel.
OpAnswer ErrorQuestion(Shell& sh, const OpError& error);

// The windows of a command in `mode` as its hooks: OverwritePrompt,
// ErrorQuestion, the progress window (drawn only once the work takes a
// moment, with a Cancel button) and a cancel poll that reads everything
// typed meanwhile and drops it, except that Esc, Ctrl+C or a click on
// Cancel asks "Cancel the copy?" (the move, the deletion).
OpHooks ScreenHooks(Shell& sh, CopyMode mode);
// The same windows without the cancel poll, for work the user did not ask
// for as a command (a clean-up), which must leave typed keys alone.
OpHooks ScreenHooksWithoutCancel(Shell& sh, CopyMode mode);

// Deletes the file `name`. A read-only file is deleted after the user says
// Yes (its attributes cleared first, and written back when the delete still
// fails); any other refusal goes to the session's error question. Returns
// 0, the error code of the last attempt, or kCancelAll.
int DeleteOneFile(Shell& sh, OpSession& session, std::string_view name);
// The same with a session of its own over ScreenHooksWithoutCancel.
int DeleteOneFile(Shell& sh, std::string_view name);

}  // namespace pdk
