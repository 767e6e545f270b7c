#include "core/app_state.h"

namespace pdk {

namespace {

bool IsBlankOrNul(char c) {
  return c == ' ' || c == '\0';
}

std::string_view TrimTrailing(std::string_view s) {
  while (!s.empty() && IsBlankOrNul(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimAround(std::string_view s) {
  s = TrimTrailing(s);
  while (!s.empty() && IsBlankOrNul(s.front())) s.remove_prefix(1);
  return s;
}

}  // namespace

void AppState::RequestExit(int code, std::string message) {
  ExitRequested = true;
  ExitCode = code;
  ExitMessage = std::move(message);
}

std::string EntryFileName(const PanelState& panel, int index) {
  const FileEntry& e = panel.Entry(index);
  // The display form folds case and splits 8.3 names; the stored name is
  // what the file system knows, so an operation never picks another file.
  if (!e.fileName.empty()) return e.fileName;
  std::string_view name = TrimTrailing(e.name);
  if (panel.mode != kPanelArchive && panel.shortNames && name.size() > 8) {
    std::string out(TrimTrailing(name.substr(0, 8)));
    out += '.';
    out += TrimAround(name.substr(8));
    return out;
  }
  return std::string(name);
}

std::string EntryFileName(const AppState& st, int index) {
  return EntryFileName(st.Active(), index);
}

int OtherPanel(const AppState& st) {
  return st.ActivePanel == 1 ? 2 : 1;
}

std::string FormatThousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace pdk
