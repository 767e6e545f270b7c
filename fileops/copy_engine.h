// The copy and move engine: what a target text names, and the copy,
// rename or copy-and-delete of the cursor's entry, of the selection or of
// a directory's whole tree, with its progress window and its messages.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"
#include "fileops/op_hooks.h"
#include "fileops/tree_walk.h"

namespace pdk {

// The target name for item `name` under the pattern target `target`, split
// at its first "." into `basePattern` and `extPattern`.
std::string WildcardTarget(std::string_view name, std::string_view target,
                           std::string_view basePattern, std::string_view extPattern);

// Copies (kCopy) or moves (kMove) what the active panel offers to the
// target text `target`, asking and reporting through the screen's windows
// or through `hooks`. Returns a result code of tree_walk.h; kCancelAll
// when the user ended the command.
int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target);
int ExecuteCopyMove(Shell& sh, CopyMode mode, std::string_view target, OpHooks hooks);

// One file: copy `source` to `target` (mode chooses the words shown), or
// rename it on the same file system. `overwriteAll` is the command's or
// the level's switch.
int CopyOneFile(Shell& sh, std::string_view source, std::string_view target, CopyMode mode,
                bool& overwriteAll);
int RenameOneFile(Shell& sh, std::string_view source, std::string_view target, bool& overwriteAll);

}  // namespace pdk
