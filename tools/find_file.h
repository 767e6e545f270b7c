// Find file (Alt+F7 and the Commands menu): asks for a file-name pattern
// and an optional text the files must contain, searches the whole current
// drive from its root, lists the hits under their directories and changes
// to the directory of the line the user picks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "lib/name_pattern.h"

namespace pdk {

class System;

// The bytes the content search reads at a time.
inline constexpr size_t kFindBlockBytes = 32767;

// Whether the regular file `name` contains `text` byte for byte (case
// kept). It is read in blocks of kFindBlockBytes, each searched together
// with the last text.size() - 1 bytes of the block before it, so a text
// across two blocks is found. A file that cannot be opened (held by the
// program without sharing, not a regular file, refused) does not contain it.
bool FileContains(System& sys, std::string_view name, std::string_view text);

// The same search for one text over many files, with one buffer for all.
// `stop`, when given, is asked between blocks; once it says true the file
// being read counts as not containing the text and Stopped() is true.
class ContentSearch {
 public:
  explicit ContentSearch(std::string_view text, std::function<bool()> stop = {});
  bool FileContains(System& sys, std::string_view name);
  bool Stopped() const { return stopped_; }

 private:
  std::string text_;
  std::string buffer_;
  std::function<bool()> stop_;
  bool stopped_ = false;
};

// One line of the hit list: a directory with hits (its full path with
// drive, whole however long) or a file under the directory line above it
// (eight blanks and the name as stored).
struct FindLine {
  std::string text;
  bool directory = false;
};

struct FindResult {
  std::vector<FindLine> lines;
  size_t hits = 0;       // files found
  bool stopped = false;  // `stop` ended the search early
};

// What the search shows and asks while it runs; each may be empty.
struct FindProgress {
  std::function<void(const std::string& directory)> searching;     // each directory in turn
  std::function<void(const FindLine& line, size_t number)> added;  // number from 1
  std::function<bool()> stop;                                      // asked after each subdirectory
  std::function<bool()> stopReading;  // asked between the blocks of a file
};

// Searches the current drive from its root for the files `pattern` matches
// that contain `text` (any file when it is empty). Hidden and system files
// count; links are matched by name but never entered or opened, and a
// directory that cannot be listed or entered, or that holds a virtual file
// system, is left out with its subtree. Nothing changes the current
// directory.
FindResult SearchDrive(System& sys, const GroupPattern& pattern, std::string_view text,
                       const FindProgress& progress = {});

// The dialog, the search and the hit list. Returns kDone when a line was
// picked and the current directory is now its directory, else kNothingDone.
// `pickedFile`, when given, gets the name of the picked file (empty for a
// directory line), for the panel's bar to land on.
int FindFile(Shell& sh, std::string* pickedFile = nullptr);

}  // namespace pdk
