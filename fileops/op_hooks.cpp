#include "fileops/op_hooks.h"

#include "fileops/file_prompts.h"
#include "fileops/tree_walk.h"

namespace pdk {

int OpSession::ConfirmOverwrite(std::string_view target) {
  if (!hooks_.confirmOverwrite) return kOverwriteYes;
  const int answer = hooks_.confirmOverwrite(target);
  if (answer == kOverwriteCancel) cancelled_ = true;
  return answer;
}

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

void OpSession::Progress(const OpProgress& progress) {
  if (hooks_.progress) hooks_.progress(progress);
}

bool OpSession::Cancelled() {
  if (!cancelled_ && hooks_.cancelPoll && hooks_.cancelPoll()) cancelled_ = true;
  return cancelled_;
}

}  // namespace pdk
