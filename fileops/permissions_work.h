// The permissions and owner commands' work on files, without a screen: the
// new mode of a file from the bits a change sets and clears, and the
// change applied to an entry and, for a directory, to everything below it
// on the one walk (links never followed). Part of the engine: it asks and
// reports only through its session's hooks.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileops/op_hooks.h"

namespace pdk {

// Which permission bits (of 07777) a change sets and which it clears; a bit
// in neither keeps what each file has.
struct ModeChange {
  uint32_t set = 0;
  uint32_t clear = 0;
  // The execute bits of `set` go only to a directory or to a file that has
  // some execute bit already.
  bool executeIfAny = false;
};

// The mode a file of permission bits `mode` (07777 part used) gets from
// `change`; `directory` tells the conditional execute bits where they go.
uint32_t ChangedMode(uint32_t mode, bool directory, const ModeChange& change);

// Which entries a recursive change reaches.
enum class ApplyTo { kEverything, kDirectories, kFiles };

// What the command does to each entry it reaches.
struct EntryChange {
  bool owner = false;  // false: the permission bits; true: owner and group
  ModeChange mode = {};
  uint32_t uid = 0xFFFFFFFFu;  // 0xFFFFFFFF keeps the owner
  uint32_t gid = 0xFFFFFFFFu;  // and the group
  // A directory's tree too (the entry itself as well), reaching only what
  // `applyTo` names.
  bool recursive = false;
  ApplyTo applyTo = ApplyTo::kEverything;
};

// Applies `change` to the entry `name` (of the current directory, or a
// path; a link there is followed) and, when `directory` and the change is
// recursive, to every entry below it: links below are never followed (the
// owner change gives a link itself the owner), and a directory gets bits
// that let it be read before its contents and the bits that take them
// away after. Each failure goes to the session's error question (Retry,
// Skip, Skip all, Cancel) and the rest go on; the user may end the work
// between entries. `changed` counts the entries changed. Returns kDone, the
// code of the last failure skipped, or kCancelAll.
int ChangeEntry(const OpContext& cx, OpSession& session, std::string_view name, bool directory,
                const EntryChange& change, int& changed);

}  // namespace pdk
