// The small results the modal routines and the file-operations engine
// return: one set for the whole program. A positive value is instead a
// system error code, already shown to the user.
#pragma once

namespace pdk {

inline constexpr int kDone = 0;
inline constexpr int kNothingDone = -1;
// An item was left after a question of its own (a mount point, a
// directory that could not be entered, a target the user kept).
inline constexpr int kSkipped = -3;
// The user ended the whole command.
inline constexpr int kCancelAll = -4;
// The source of a copy could not be opened; the user was told and the
// item was left.
inline constexpr int kSourceOpenFailed = -5;

}  // namespace pdk
