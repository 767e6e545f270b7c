// Reading a text file into the editor's document and writing it back: the
// whole load and the save through the replacing write. Called by the editor
// screen (EditFile).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "viewedit/editor_document.h"

namespace pdk {

// Reads the whole file `name` (opened read-only, denying writes) into `doc`.
// Returns 0 or the code of the failed open or read; `longLinesSplit` is set
// when a line was longer than 256 characters.
int LoadEditFile(System& sys, std::string_view name, EditDocument& doc, bool& longLinesSplit);

// Writes `doc` over `name` through the replacing write, keeping hard links:
// the file holds either its old contents or the whole new text. `empty`
// writes a file of no bytes. Returns 0 or the code of the failure.
int SaveEditFile(System& sys, std::string_view name, const EditDocument& doc, bool empty);

}  // namespace pdk
