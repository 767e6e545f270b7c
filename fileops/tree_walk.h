// The copy, move and delete work over a directory tree, on the one walk of
// core/directory_walk.h: each level held as a directory handle entered from
// its parent's (never through a link, never by a path from the root), on
// the source side and on the target side, and the delete of one file. Part
// of the engine: it asks and reports only through its session's hooks.
// The current directory is never changed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_codes.h"
#include "fileops/op_hooks.h"

namespace pdk {

// Command modes of the copy, move and delete commands, and of the
// permissions and owner commands (kChange), which share their windows.
enum class CopyMode { kCopy = 1, kMove = 2, kDelete = 3, kChange = 4 };

// What the walk knows of a file it hands on, so that the copy need not ask
// the file system again.
struct ItemFacts {
  bool link = false;          // the listing showed the source as a link
  bool newDirectory = false;  // the target's directory was made by this walk
};

// One file of a copy or move: source path and target path (full paths
// through the held levels of both sides), what the walk knows of it, and
// the level's overwrite-all switch. Returns a result code.
using ItemStep = std::function<int(std::string_view source, std::string_view target,
                                   const ItemFacts& facts, bool& overwriteAll)>;

// Where a copy or move walk starts and puts what it finds.
struct WalkTarget {
  std::string target;          // the target text T
  bool targetIsDrive = false;  // T is a drive ("D:")
  size_t prefix = 0;           // length of the start directory's parent path
  // The start directory (a name of the current directory or a path, a link
  // at its end not followed); empty: the current directory itself.
  std::string source = {};
  // The directory the start directory's own files go to (made when
  // missing); empty: T and the start directory's path after `prefix`.
  std::string directory = {};
};

// Walks the start directory's tree: in kCopy and kMove every file goes
// through `step` into the matching directory below the target (made when
// missing; a level whose directory cannot be made or entered is asked
// about once and not descended), in kDelete every file is deleted with
// DeleteOneFile; the subdirectories follow, and in kMove and kDelete each
// is removed once emptied. A directory copied or moved gets its source's
// times once its contents are there. A directory swapped for a link or
// another directory during the walk is reported as changed and skipped. In
// kMove a `source` start directory is removed too once emptied. Every
// failure goes to the session's error question, and the user may end the
// walk between files. Returns a result code (kCancelAll ends the whole
// walk).
int WalkDirectoryTree(const OpContext& cx, OpSession& session, CopyMode mode,
                      const WalkTarget& target, const ItemStep& step);

// Deletes the directory `name` of the current directory with its whole
// tree and then the directory itself. Returns 0 or the code of the failed
// removal of `name` (not yet reported: the caller says "Can't delete"), or
// kSkipped when `name` was left after a question of its own (a mount
// point, a directory that could not be entered), or kCancelAll.
int DeleteDirectoryTree(const OpContext& cx, OpSession& session, std::string_view name);

// Deletes the file `name`. A read-only file is deleted after the session's
// kDeleteReadOnly question is answered Yes (its attributes cleared first,
// and written back when the delete still fails); any other refusal goes to
// the session's error question. Returns 0, the error code of the last
// attempt, or kCancelAll.
int DeleteOneFile(const OpContext& cx, OpSession& session, std::string_view name);

// An entry a command's totals are counted over: a name of the current
// directory (or a path); a directory (not a link) is counted whole.
struct CountItem {
  std::string name;
  bool directory = false;
  bool link = false;
};

// The count of a command's totals before its work, on the one walk: the
// files (a link is a file of no bytes, a file of several names counts at
// each, as the copy carries each) and their bytes, into the session's
// whole (OpSession::StartWhole). What cannot be read is left out: the work
// reports it. A delete stays on its file systems, as its walk does.
class TotalsCount {
 public:
  TotalsCount(const OpContext& cx, OpSession& session, CopyMode mode, std::vector<CountItem> items);
  // Ends a count still under way.
  ~TotalsCount();
  TotalsCount(const TotalsCount&) = delete;
  TotalsCount& operator=(const TotalsCount&) = delete;

  // Counts until the totals are known, and returns true; false when the
  // user stopped it (the session is cancelled: nothing is to be done).
  // After kForegroundMs it returns true with the count unfinished: the
  // work starts, and the count goes on a little between the work's steps
  // (the session's countMore) until the totals are known.
  bool Run();
  bool Finished() const;

  static constexpr int64_t kForegroundMs = 1000;
  // Entries counted between two turns of the work or of the cancel poll.
  static constexpr int kSliceEntries = 256;

 private:
  class Runner;
  std::unique_ptr<Runner> runner_;
  const OpContext cx_;
  OpSession& session_;
};

}  // namespace pdk
