// What the file-operations engine (the walk, the copy, the move and the
// delete, the making of a directory) works through and asks and reports
// through: the file services and the clock, never the screen; one hooks
// record (the overwrite question, a yes-or-no question, the error
// question, a notice, progress and the cancel poll) and one command's
// session over it. The dialogs pass the windows of file_prompts.h; tests
// pass hooks that record and answer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result_codes.h"

namespace pdk {

class Clock;
class System;
struct FileFindBuf;

// What the engine works through.
struct OpContext {
  System& sys;
  Clock& clock;
};

// The full form of `name` (a name in the current directory, or a path) for
// what the hooks are told; `name` itself when the system cannot tell it.
std::string FullName(System& sys, std::string_view name);

// What a search tells of the entry `path` itself (size, date and time, a
// link as the link); false when there is none.
bool FindEntry(System& sys, std::string_view path, FileFindBuf& found);

// Answers of the overwrite question.
inline constexpr int kOverwriteYes = 1;
inline constexpr int kOverwriteAll = 2;
inline constexpr int kOverwriteSkip = 3;
inline constexpr int kOverwriteCancel = 4;

// The yes-or-no questions the work asks before it goes on.
enum class OpQuestion {
  kDeleteReadOnly,  // delete the file marked read-only at the path?
};

// What was being done when a call failed.
enum class OpAction {
  kOpenSource,       // opening a file to copy it
  kCopy,             // making or writing the copy
  kRename,           // a rename or move on one file system
  kDelete,           // deleting a file
  kRemoveDirectory,  // removing a directory once emptied
  kEnter,            // entering a directory of a walk
  kList,             // reading a directory's names
  kReturn,           // going back to a directory the walk left
  kMakeDirectory,    // creating a directory
  kMountPoint,       // a delete reached another file system and left it
  kIntoItself,       // a directory would go into itself (a notice)
  kTrash,            // moving an entry to the trash
  kRestore,          // putting a trashed entry back where it came from
  kLink,             // making a link (`target`) to an entry (`path`)
  kSetPermissions,   // setting a file's permission bits
  kSetOwner,         // giving a file another owner (and group)
  kSetGroup,         // giving a file another group
};

// How far a failed copy had come, which tells what became of its target.
enum class OpStage {
  kBefore,   // nothing was written
  kRead,     // a read failed during the copy
  kWrite,    // a write or the final commit failed
  kChanged,  // the source did not hold the bytes its size said
};

// One failure, as the error question shows it.
struct OpError {
  OpAction action = OpAction::kCopy;
  int code = 0;             // the system's result code
  std::string path = {};    // the file or directory it concerns, in full
  std::string target = {};  // the other side of a copy or rename, else empty
  OpStage stage = OpStage::kBefore;
  bool targetExisted = false;      // a copy under way kept the old target
  bool stillHoldsEntries = false;  // a directory that stays: what is left in it is why
  bool canRetry = true;
  bool canSkip = true;  // false when nothing is left to go on with: no Skip offered
  bool move = false;    // kIntoItself: the command moves, not copies
};

// Answers of the error question.
enum class OpAnswer { kRetry, kSkip, kSkipAll, kCancel };

// The whole command's figures: what is done of the totals its count found,
// the speed over the last seconds and the time left.
struct OpWhole {
  uint64_t filesTotal = 0;
  uint64_t bytesTotal = 0;
  uint64_t filesDone = 0;
  uint64_t bytesDone = 0;       // the finished files' and the current file's so far
  bool counting = false;        // the totals are still growing
  uint64_t bytesPerSecond = 0;  // 0 until the work has run a moment
  int64_t secondsLeft = -1;     // -1 while not known
  // Percent of the bytes (of the files where no bytes are), 0 to 100.
  int Percent() const;
};

// Where the work stands: the file under way and its bytes, and the files
// the command has finished.
struct OpProgress {
  std::string_view source = {};
  std::string_view target = {};  // empty for a delete
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;  // of this file
  int filesDone = 0;
  bool ended = false;  // the file is finished or given up
  // A count of directory sizes: the directories counted so far (bytesDone
  // then holds their bytes, filesDone their files, `source` the directory
  // under way).
  int64_t directoriesDone = -1;
  // The whole command, where its totals were counted; else none.
  const OpWhole* whole = nullptr;
  bool commandEnded = false;  // the command with its whole is over
};

// The hooks record. Any hook left empty takes a neutral answer: Yes to an
// overwrite, No to a question, Skip for an error, nothing shown, never
// cancelled.
struct OpHooks {
  // The kOverwrite* answer for the existing `target`, which `source` (empty
  // where the new entry is not a file copied or moved) would replace.
  std::function<int(std::string_view target, std::string_view source)> confirmOverwrite = nullptr;
  // True for Yes to `question` about `path`.
  std::function<bool(OpQuestion question, std::string_view path)> confirm = nullptr;
  std::function<OpAnswer(const OpError& error)> error = nullptr;
  // A refusal told, with nothing to answer: the command goes on.
  std::function<void(const OpError& error)> notice = nullptr;
  std::function<void(const OpProgress& progress)> progress = nullptr;
  // Reads (and consumes) what the user typed meanwhile; true when the user
  // asked for the command to end and confirmed it.
  std::function<bool()> cancelPoll = nullptr;
};

// One command's run over its hooks: the Skip all and Cancel answers hold
// for the rest of the command.
class OpSession {
 public:
  explicit OpSession(OpHooks hooks) : hooks_(std::move(hooks)) {}

  // The overwrite answer for `target`; kOverwriteCancel ends the command.
  int ConfirmOverwrite(std::string_view target, std::string_view source = {});

  // True for Yes to `question` about `path`.
  bool Confirm(OpQuestion question, std::string_view path);

  // Tells of a refusal.
  void Notice(const OpError& error);

  // Asks about `error` (unless Skip all was answered): nullopt to try the
  // call again, else the result for the caller to return: the error's code
  // for a skip (the item stays as it was), kCancelAll for Cancel, which holds for the rest of the
  // command.
  std::optional<int> Failed(const OpError& error);

  void Progress(const OpProgress& progress);

  // True once the user asked to stop; polls the hook until then.
  bool Cancelled();

  // Files finished so far, counted by the callers through FileDone.
  int filesDone = 0;
  // A file (of `bytes`) finished.
  void FileDone(uint64_t bytes);

  // The whole command's figures, once StartWhole was called (by the
  // engine's count, before the work); the speed is measured on `clock`.
  void StartWhole(Clock& clock);
  bool HasWhole() const { return clock_ != nullptr; }
  // Tells the hooks that the command with its whole is over.
  void EndWhole();
  OpWhole& Whole() { return whole_; }
  // The command counts its totals before its work (the screen's commands
  // do; the engine alone does not).
  bool countTotals = false;
  // Called between the work's steps while the count still runs: moves it
  // on a little.
  std::function<void()> countMore = nullptr;

  // How far back the speed looks.
  static constexpr int64_t kSpeedWindowMs = 5000;

 private:
  // Updates the speed and the time left for `bytesNow` bytes done.
  void Measure(uint64_t bytesNow);

  OpHooks hooks_;
  Clock* clock_ = nullptr;
  OpWhole whole_;
  struct Sample {
    int64_t ms;
    uint64_t bytes;
  };
  std::deque<Sample> samples_;
  bool skipAll_ = false;
  bool cancelled_ = false;
};

}  // namespace pdk
