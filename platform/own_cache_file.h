// Cache files the program reads back from places others may write to (the
// directory tree's cache in a drive's root): taken only when they can be
// trusted, and read only up to a size the caller bounds, so a link, a
// device, a file of /proc or another user's file is never read as one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdk {

// True when `path` itself (a link is not followed) is a regular file owned
// by the user or by root that neither its group nor others may write, and
// that has no other name (hard link).
bool OwnCacheFileStands(std::string_view path);

// Reads the file `path` into `bytes` when it is such a file and holds at
// most `maxBytes`. It is opened without following a link at its name and
// without waiting on a FIFO, and never read past the size it had when
// opened: one that gives more than that (a file of /proc, one that grows)
// is refused. 0, or the result code: 2 when there is none, 5 for what is
// not such a file, 1000 + EFBIG for one too long; `bytes` is then empty.
int ReadOwnCacheFile(std::string_view path, size_t maxBytes, std::string& bytes);

}  // namespace pdk
