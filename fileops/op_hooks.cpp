/*
 * Stands between the file work and its hooks for one command. A Cancel from the overwrite
 * question, the error question or the poll sets one flag, which later Failed and Cancelled calls
 * obey. Between StartWhole and EndWhole, progress reports and finished files also move the count
 * on and feed the samples behind the speed and time left.
 */
#include "fileops/op_hooks.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/system.h"

namespace pdk {

std::string FullName(System& sys, std::string_view name) {
  std::string full;
  if (sys.FullPath(name, full) != kNoError) return std::string(name);
  return full;
}

bool FindEntry(System& sys, std::string_view path, FileFindBuf& found) {
  HDir dir = kHdirCreate;
  uint16_t count = 1;
  if (sys.DosFindFirst(path, dir, kFindAll, found, count) != kNoError) return false;
  sys.DosFindClose(dir);
  return count > 0;
}

int OpSession::ConfirmOverwrite(std::string_view target, std::string_view source) {
  if (!hooks_.confirmOverwrite) return kOverwriteYes;
  const int answer = hooks_.confirmOverwrite(target, source);
  // Only Cancel is remembered here; kOverwriteAll is handed back, and the caller has to apply it
  // to later targets itself.
  if (answer == kOverwriteCancel) cancelled_ = true;
  return answer;
}

bool OpSession::Confirm(OpQuestion question, std::string_view path) {
  return hooks_.confirm && hooks_.confirm(question, path);
}

void OpSession::Notice(const OpError& error) {
  if (hooks_.notice) hooks_.notice(error);
}

// After Skip all the hook is not asked and the error's code comes back at once. A Retry where
// canRetry is false also yields the code, so the caller's loop ends.
std::optional<int> OpSession::Failed(const OpError& error) {
  if (cancelled_) return kCancelAll;
  OpAnswer answer = OpAnswer::kSkip;
  if (!skipAll_ && hooks_.error) answer = hooks_.error(error);
  if (answer == OpAnswer::kRetry && error.canRetry) return std::nullopt;
  if (answer == OpAnswer::kCancel) {
    cancelled_ = true;
    return kCancelAll;
  }
  if (answer == OpAnswer::kSkipAll) skipAll_ = true;
  return error.code;
}

int OpWhole::Percent() const {
  uint64_t done = bytesDone;
  uint64_t total = bytesTotal;
  if (total == 0) {
    done = filesDone;
    total = filesTotal;
  }
  if (total == 0) return 0;
  // The clamp holds the result at 100 while the totals lag: 300 done of 200 gives 100, 50 of 200
  // gives 25.
  return static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
}

void OpSession::StartWhole(Clock& clock) {
  clock_ = &clock;
  whole_ = OpWhole();
  samples_.clear();
}

void OpSession::EndWhole() {
  if (clock_ == nullptr) return;
  if (hooks_.progress) hooks_.progress({.ended = true, .whole = &whole_, .commandEnded = true});
  clock_ = nullptr;
}

void OpSession::FileDone(uint64_t bytes) {
  ++filesDone;
  if (clock_ == nullptr) return;
  if (countMore) countMore();
  ++whole_.filesDone;
  whole_.bytesDone += bytes;
  Measure(whole_.bytesDone);
}

void OpSession::Measure(uint64_t bytesNow) {
  const int64_t now = clock_->MonotonicMs();
  // Samples at least 100 ms apart keep the queue short however often progress is reported.
  if (samples_.empty() || now - samples_.back().ms >= 100) samples_.push_back({now, bytesNow});
  while (samples_.size() > 2 && now - samples_[1].ms >= kSpeedWindowMs) samples_.pop_front();
  const Sample& first = samples_.front();
  const int64_t span = now - first.ms;
  // Less than half a second says nothing yet.
  if (span < 500 || bytesNow < first.bytes) return;
  whole_.bytesPerSecond = (bytesNow - first.bytes) * 1000 / static_cast<uint64_t>(span);
  if (whole_.bytesPerSecond == 0) {
    whole_.secondsLeft = -1;
    return;
  }
  const uint64_t left = whole_.bytesTotal > bytesNow ? whole_.bytesTotal - bytesNow : 0;
  // Rounds up: 2500 bytes left at 1000 a second gives 3499 / 1000 = 3 seconds.
  whole_.secondsLeft =
      static_cast<int64_t>((left + whole_.bytesPerSecond - 1) / whole_.bytesPerSecond);
}

void OpSession::Progress(const OpProgress& progress) {
  if (clock_ != nullptr && progress.directoriesDone < 0) {
    if (countMore) countMore();
    // A copy, because FileDone adds the file's bytes to whole_ later; adding the partial bytes
    // there as well would count them twice.
    OpWhole now = whole_;
    if (!progress.ended) now.bytesDone += progress.bytesDone;
    Measure(now.bytesDone);
    // Measure writes to whole_, so its results are carried over to the copy.
    now.bytesPerSecond = whole_.bytesPerSecond;
    now.secondsLeft = whole_.secondsLeft;
    OpProgress shown = progress;
    // Points at a local: the hook may use it only during the call.
    shown.whole = &now;
    if (hooks_.progress) hooks_.progress(shown);
    return;
  }
  if (hooks_.progress) hooks_.progress(progress);
}

bool OpSession::Cancelled() {
  if (!cancelled_ && hooks_.cancelPoll && hooks_.cancelPoll()) cancelled_ = true;
  return cancelled_;
}

}  // namespace pdk
