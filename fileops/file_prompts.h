// The windows the copy, move, delete and make-directory commands share:
// what to do with a target that exists, the read-only question, the one
// question about a failure, the refusal of a directory into itself and the
// progress window with its cancel question, all of them as the hooks of
// op_hooks.h that the dialogs hand to the engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/shell.h"
#include "fileops/op_hooks.h"
#include "fileops/tree_walk.h"

namespace pdk {

// Asks in a window whether the existing `target` is to be overwritten (a
// kOverwrite* answer of op_hooks.h):
// Y, A, S, C (or Esc), Enter on the highlighted button (Left and Right move
// it round), or a click on a word. Pasted keys answer nothing.
int OverwritePrompt(Shell& sh, std::string_view target);
// The same for a `target` that is a symbolic link with the text `leadsTo`:
// the window says so and that the link itself is what would be replaced.
int OverwritePrompt(Shell& sh, std::string_view target, std::string_view leadsTo);
// The same for the existing file `target` that the file `source` would
// replace (`fromSource` true): both are shown with their size, date and
// time, so that the user can tell which is newer.
int OverwritePrompt(Shell& sh, std::string_view target, std::string_view source, bool fromSource);

// The question about a failure: what was being done, the path, the reason
// in words and what became of a copy's target, answered by Retry, Skip,
// Skip all or Cancel (those the error allows), a hot letter, Enter on the
// highlighted button (Skip where offered, else Cancel) or a click. Esc is
// Cancel.
OpAnswer ErrorQuestion(Shell& sh, const OpError& error);

// The windows of a command in `mode` as its hooks: OverwritePrompt, the
// "Warning" question about a read-only file, ErrorQuestion, the
// "Attention" message of a directory refused into itself, the progress window (drawn only once the
// work takes a moment, with a Cancel button) and a cancel poll that reads everything typed
// meanwhile and drops it, except that Esc, Ctrl+C or a click on Cancel asks "Cancel the copy?" (the
// move, the deletion).
OpHooks ScreenHooks(Shell& sh, CopyMode mode);
// The same for a delete whose window (open, rows 10 to 14) shows the whole
// command on its rows 11 and 12 once the totals are counted, in place of
// the question answered, and its percentage in the terminal's title.
OpHooks DeleteHooks(Shell& sh);
// The hooks of a count of directory sizes: the progress window in its
// count form (the directory under way, the directories and bytes so far,
// drawn only once the count takes a moment) and a cancel poll that reads
// everything typed meanwhile and drops it, and stops the count at Esc,
// Ctrl+C or a click on Cancel.
OpHooks SizeCountHooks(Shell& sh);
// The hooks of a long read of one file: a progress window of its bytes
// (drawn only once the read takes a moment) with `title` and `heading`,
// and a cancel poll that stops the read at Esc, Ctrl+C or a click on
// Cancel, without a question.
OpHooks ReadProgressHooks(Shell& sh, std::string_view title, std::string_view heading);
// The same windows without the cancel poll, for work the user did not ask
// for as a command (a clean-up), which must leave typed keys alone.
OpHooks ScreenHooksWithoutCancel(Shell& sh, CopyMode mode);

}  // namespace pdk
