// The count of the bytes and files below a directory, on the one walk of
// core/directory_walk.h: every entry's apparent size (the directories' own
// included, links counted as the links they are), a file of several names
// once, other file systems not entered. Part of the engine: it reports
// progress and polls for the user's stop only through its session's hooks,
// and only once the count has taken a moment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/op_hooks.h"

namespace pdk {

// A directory the count could not read (wholly or in part), with why.
struct UnreadDirectory {
  std::string path;
  int code = 0;
};

// What the count found below one directory.
struct DirSize {
  uint64_t bytes = 0;
  uint64_t files = 0;        // entries that are not directories, each once
  uint64_t directories = 0;  // the directory itself and those below it
  std::vector<UnreadDirectory> unread;
  bool stopped = false;  // the user stopped the count: the figures are what was counted
};

// One command's count over one or more directories: the progress and the
// stop hold across them.
class DirSizeCount {
 public:
  DirSizeCount(const OpContext& cx, OpSession& session);

  // Counts the directory `name` (a name of the current directory or a
  // path, a link at its end not followed). A directory that cannot be
  // entered counts its own size and is unread. Returns 0, or the code when
  // `name` cannot be reached at all (nothing counted).
  int Count(std::string_view name, DirSize& size);

  // True once the user stopped the count.
  bool Stopped() const { return stopped_; }

  // Takes the progress window away, if it was shown.
  void End();

  // How long the count runs before it shows its progress and polls for a
  // stop, and how often it does so afterwards.
  static constexpr int64_t kShortMomentMs = 200;
  static constexpr int64_t kTickMs = 50;

 private:
  class Work;
  // Shows the progress and polls for a stop when it is time; false once
  // the user stopped the count.
  bool Tick(std::string_view path);

  const OpContext cx_;  // two references: kept by value, so a temporary one will do
  OpSession& session_;
  int64_t startedMs_;
  int64_t nextTickMs_;
  bool shown_ = false;
  bool stopped_ = false;
  // Across the command, for the progress.
  uint64_t bytes_ = 0;
  uint64_t files_ = 0;
  int64_t directories_ = 0;
};

}  // namespace pdk
