#include "fileops/op_hooks.h"

#include "platform/system.h"

namespace pdk {

std::string FullName(System& sys, std::string_view name) {
  std::string full;
  if (sys.FullPath(name, full) != kNoError) return std::string(name);
  return full;
}

int OpSession::ConfirmOverwrite(std::string_view target) {
  if (!hooks_.confirmOverwrite) return kOverwriteYes;
  const int answer = hooks_.confirmOverwrite(target);
  if (answer == kOverwriteCancel) cancelled_ = true;
  return answer;
}

bool OpSession::Confirm(OpQuestion question, std::string_view path) {
  return hooks_.confirm && hooks_.confirm(question, path);
}

void OpSession::Notice(const OpError& error) {
  if (hooks_.notice) hooks_.notice(error);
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
