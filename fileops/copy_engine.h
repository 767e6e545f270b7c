// The copy and move engine: what a target text names, and the copy,
// rename or copy-and-delete of one file, of entries of a directory or of a
// directory's whole tree. It asks and reports only through its session's
// hooks; the copy dialog and the archive panel pass the screen's windows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/op_hooks.h"
#include "fileops/tree_walk.h"

namespace pdk {

// The target name for item `name` under the pattern target `target`, split
// at its first "." into `basePattern` and `extPattern`.
std::string WildcardTarget(std::string_view name, std::string_view target,
                           std::string_view basePattern, std::string_view extPattern);

// An entry of the current directory that a copy or move takes.
struct CopyEntry {
  std::string name;
  bool directory = false;
  bool link = false;  // a link is copied as a link, whatever it leads to
};

// A copy or move of a directory list's entries, as the panel offers them.
struct CopyRequest {
  CopyMode mode = CopyMode::kCopy;
  std::string target;                    // the target text as typed
  CopyEntry cursor;                      // the entry under the cursor
  std::vector<CopyEntry> selected = {};  // in the list's order; empty: the cursor's entry alone
  bool targetIsListedDirectory = false;  // the target text names a directory of the list
  char drive = 'C';                      // the letter of the list's drive
};

// Copies (kCopy) or moves (kMove) the entries of `request` to its target
// text. `done` is told of each entry carried out: its index in `selected`,
// or 0 for the cursor's entry. `copiedTo` gets the target name of a single
// file. Returns a result code of core/result_codes.h or a failure's code
// (already asked about); kCancelAll when the user ended the command.
// Asks about an existing `target` (a link at the name too, whatever it
// leads to) unless All was answered: kDone to go on, kSkipped or kCancelAll.
int ConfirmOverwrite(const OpContext& cx, OpSession& session, std::string_view target,
                     bool& overwriteAll, std::string_view source = {});

// Puts a new entry that `make` makes under the name it is given at
// `target`: there itself, or, where a name is taken, under a free name
// beside it, renamed over the target in one step (a read-only target is
// cleared for it). The new entry is never left under the free name.
int PutNewEntry(const OpContext& cx, std::string_view target,
                const std::function<int(std::string_view name)>& make);

int CopyEntries(const OpContext& cx, OpSession& session, const CopyRequest& request,
                const std::function<void(size_t)>& done, std::string& copiedTo);

// One file: copy `source` to `target` (mode chooses the words shown), or
// rename it on the same file system. `overwriteAll` is the command's or
// the level's switch.
int CopyOneFile(const OpContext& cx, OpSession& session, std::string_view source,
                std::string_view target, CopyMode mode, bool& overwriteAll);
int RenameOneFile(const OpContext& cx, OpSession& session, std::string_view source,
                  std::string_view target, bool& overwriteAll);

}  // namespace pdk
