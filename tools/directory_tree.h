// The directory tree's model: the lines of a drive's tree (depth-first, each
// with its level) and the cache file that keeps them between sessions.
//
// The cache file is a run of fixed 68-byte records without a header: a 16-bit
// parent record number, a 16-bit level (both little-endian, signed) and the
// name padded with blanks to 64 bytes. It is untrusted input: the reader
// accepts it only whole and consistent, and otherwise the caller scans the
// drive again.
//
// Parents follow from the levels (the nearest earlier line with a smaller
// level), so a tree of any size is correct in memory. The record's parent
// number is written only where it fits in 16 bits; beyond 32767 the record
// holds -1, and the reader checks the stored number against the one the
// levels give.
//
// Names longer than the record's 64 bytes: a line from a scan keeps the
// directory's full name; the record keeps its first 64 bytes. A line read
// back from the cache holds what the record holds, and entering it resolves
// that text against the parent's listing with ResolveTreeName: the listed
// names the record would hold as that text (the same name, or a name longer
// than 64 bytes that begins with it) are taken in the file system's order, and
// the line's ordinal among its siblings of the same text picks one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

class System;

inline constexpr size_t kTreeRecordSize = 68;
inline constexpr size_t kTreeNameBytes = 64;
// The most records a cache file is read with (4,194,304 directories, 272 MiB):
// a longer file is damaged.
inline constexpr size_t kMaxTreeRecords = size_t{1} << 22;

struct TreeLine {
  std::string name;  // the directory's own name, in the program's form
  int level = 0;     // 0 for a directory in the root
  bool operator==(const TreeLine&) const = default;
};

// The cache file's bytes for `lines` (which must be in depth-first order with
// levels that follow from it); nothing when a level does not fit a record.
std::optional<std::string> WriteTreeCache(const std::vector<TreeLine>& lines);

// The lines a cache file holds, or nothing when the file is damaged: a length
// that is not a multiple of the record size, a level that does not follow from
// the order, a parent that is not the earlier record the levels give, or a
// name that is empty, "." or "..", or holds a separator.
std::optional<std::vector<TreeLine>> ReadTreeCache(std::string_view bytes);

// The index of the line's parent (the nearest earlier line with a smaller
// level), or nothing for a top-level line.
std::optional<size_t> TreeParent(const std::vector<TreeLine>& lines, size_t index);

// The path of line `index` from the drive's root, such as \WORK\SRC, built
// from the stored names (not the capitals the window shows).
std::string TreeLinePath(const std::vector<TreeLine>& lines, size_t index);

// How many earlier siblings of line `index` hold the same name text: the
// ordinal ResolveTreeName takes.
size_t TreeNameOrdinal(const std::vector<TreeLine>& lines, size_t index);

// The real name, among the directory names `listed` in the parent, of a line
// whose record-held text is `stored`; nothing when none matches.
std::optional<std::string> ResolveTreeName(const std::vector<std::string>& listed,
                                           std::string_view stored, size_t ordinal);

// The path of line `index` of lines read back from the cache, each name that
// the record may have cut short resolved against its parent's listing on the
// current drive (ResolveTreeName). A name that is no longer listed (and all
// below it) stays as the record holds it. Nothing when the path leads
// through what the scan never gives a line: a name listed as a link or a
// file, or a directory that cannot be listed; the cache is then damaged.
std::optional<std::string> ResolveTreeLinePath(System& sys, const std::vector<TreeLine>& lines,
                                               size_t index, bool showHidden);

// The tree of the current drive, scanned from its root depth first: the
// subdirectories of each directory in the order the file system lists them,
// leaving out links (no walk goes through one) and, unless `showHidden`,
// hidden directories (a name beginning with "." or a stored hidden bit), as
// the panels do.
// A directory that cannot be entered or listed, or that is a mount point of
// a virtual file system, keeps its line but not its subtree. `shown` gets
// each directory's name as the scan reaches it. The drive's current
// directory is the same afterwards.
std::vector<TreeLine> ScanDirectoryTree(System& sys, bool showHidden,
                                        const std::function<void(std::string_view)>& shown = {});

}  // namespace pdk
