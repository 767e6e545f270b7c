// The file-operations engine in tests: its context in a test shell, and
// hooks that record what the engine asks and answer from a script (nothing
// is drawn, no screen geometry is needed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "fileops/op_hooks.h"

namespace pdk {

inline OpContext EngineOf(Shell& sh) {
  return {sh.sys, sh.clock};
}

// Records every question and notice and answers each kind from its script,
// in order, and then the same way; a cancel poll says the user asked to
// stop at the poll `cancelAtPoll` (counted from 1; 0: never).
struct OpRecorder {
  int overwriteAnswer = kOverwriteYes;
  bool confirmAnswer = true;
  OpAnswer errorAnswer = OpAnswer::kSkip;
  std::vector<int> overwriteScript = {};
  std::vector<bool> confirmScript = {};
  std::vector<OpAnswer> errorScript = {};
  int cancelAtPoll = 0;
  std::vector<std::string> overwrites = {};  // the targets asked about
  std::vector<std::string> confirms = {};    // the read-only files asked about
  std::vector<OpError> errors = {};
  std::vector<OpError> notices = {};
  int polls = 0;

  OpHooks Hooks() {
    return {.confirmOverwrite =
                [this](std::string_view target, std::string_view) {
                  overwrites.emplace_back(target);
                  return Next(overwriteScript, overwrites.size(), overwriteAnswer);
                },
            .confirm =
                [this](OpQuestion, std::string_view path) {
                  confirms.emplace_back(path);
                  return Next(confirmScript, confirms.size(), confirmAnswer);
                },
            .error =
                [this](const OpError& e) {
                  errors.push_back(e);
                  return Next(errorScript, errors.size(), errorAnswer);
                },
            .notice = [this](const OpError& e) { notices.push_back(e); },
            .cancelPoll = [this] { return ++polls == cancelAtPoll; }};
  }
  // True when an error of `action` with `code` was asked about.
  bool Asked(OpAction action, int code) const {
    for (const OpError& e : errors) {
      if (e.action == action && e.code == code) return true;
    }
    return false;
  }
  // Every question asked, of all kinds.
  size_t Questions() const { return overwrites.size() + confirms.size() + errors.size(); }
  // True when every scripted answer was taken.
  bool ScriptsUsed() const {
    return overwrites.size() >= overwriteScript.size() && confirms.size() >= confirmScript.size() &&
           errors.size() >= errorScript.size();
  }
  // Forgets what was asked; the answers stay.
  void Clear() {
    overwrites.clear();
    confirms.clear();
    errors.clear();
    notices.clear();
    polls = 0;
  }

 private:
  template <typename T>
  static T Next(const std::vector<T>& script, size_t asked, T otherwise) {
    return asked <= script.size() ? script[asked - 1] : otherwise;
  }
};

}  // namespace pdk
