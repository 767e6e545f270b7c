// Files the program keeps for itself by host path, beside the drives' DOS
// services: read whole, written whole in one rename, asked for and deleted.
// The directory tree keeps its cache through these, in the user's cache
// directory or in a drive's root where one already stands.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// True when `path` is a regular file (a link is followed).
bool OwnFileExists(std::string_view path);

// Reads the whole regular file `path` into `bytes`; 0 or the result code of
// the failure (2 when it does not exist, 5 for what is not a regular file).
int ReadOwnFile(std::string_view path, std::string& bytes);

// Replaces the contents of `path` with `bytes` in one rename from a
// temporary file beside it, written to the disk first, so a reader sees the
// old contents or the new ones and never a part. The file is writable by
// its owner alone. A link at `path` is replaced, not written through.
// Missing parent directories are made (private to the user). 0 or the
// result code of the failure, which leaves `path` as it was and no
// temporary file behind.
int WriteOwnFile(std::string_view path, std::string_view bytes);

// Deletes the file `path` (a link itself); 0, also when there was none.
int DeleteOwnFile(std::string_view path);

// True when the program may create files in the directory `path`: its
// permissions allow it and its file system is not mounted read-only.
bool OwnDirectoryWritable(std::string_view path);

// The user's cache directory for the program: $XDG_CACHE_HOME/pandek when
// that is an absolute path, else $HOME/.cache/pandek; empty without either.
std::string UserCacheDirectory();

// A path below a directory, derived from `hostPath` so that no two host
// paths ever get the same one: the path's bytes with everything but
// letters, digits, ".", "-" and "_" written as "%" and two hex digits, cut
// into file-name-sized parts (each but the last a directory ending in "+"),
// with `suffix` after the last part.
std::string FileNameForHostPath(std::string_view hostPath, std::string_view suffix);

}  // namespace pdk
