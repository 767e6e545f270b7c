// Reading a text file into the editor's document and writing it back: the
// whole load and the save through the replacing write. Called by the editor
// screen (EditFile).
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "viewedit/editor_document.h"

namespace pdk {

// The largest file the editor takes whatever the free memory: the default
// initialisation file names it.
inline constexpr uint64_t kEditLargestFile = uint64_t{1024} << 20;
// A load that the caller's `keepGoing` stopped.
inline constexpr int kEditLoadStopped = kErrorHostBase + ECANCELED;

// The largest file the editor can hold now: half the free memory (the
// document and its lines take about twice the file), at most
// kEditLargestFile.
uint64_t EditableBytes(System& sys);

// What a load found beside the text.
struct EditLoadInfo {
  FileIdentity identity;  // of the file read
  uint64_t size = 0;      // its size (the size refused, for a file too large)
  uint64_t limit = 0;     // EditableBytes at the time
};

// Reads the whole file `name` (opened read-only, denying writes) into `doc`,
// to its end whatever size it reports (a file of /proc says 0). Returns 0 or
// the code of the failed open or read: 8 (before anything is read) for a
// file larger than EditableBytes, kEditLoadStopped when `keepGoing`, asked
// now and then, said false. `longLinesSplit` is set when a line showed more
// than 256 columns.
int LoadEditFile(System& sys, std::string_view name, EditDocument& doc, bool& longLinesSplit,
                 const std::function<bool()>& keepGoing = {}, EditLoadInfo* info = nullptr);

// Writes `doc` over `name` through the editor's save (System::
// DosOpenEditSave with `mode`): the file holds either its old contents or
// the whole new text, hard links are kept, and nothing is written unless
// the name still names the file `identity` describes (2002 otherwise; with
// kAsNewFile the name gets a new file whatever it names). `empty` writes a
// file of no bytes. On success `identity` describes the file saved. Returns
// 0 or the code of the failure.
int SaveEditFile(System& sys, std::string_view name, const EditDocument& doc, bool empty,
                 EditSaveMode mode, FileIdentity& identity);

}  // namespace pdk
