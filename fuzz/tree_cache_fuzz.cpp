// The directory tree's cache file, as anyone may have written it: reading it
// never crashes or hangs, every path it gives stays inside the drive, its
// window texts fit the window, and what it accepts writes back to exactly
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/display_text.h"
#include "platform/host_path.h"
#include "tools/directory_tree.h"
#include "tools/tree_window.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every component of a path from the root names one directory below it.
void CheckInsideDrive(std::string_view path) {
  Check(path.size() > 1 && path[0] == '\\');
  path.remove_prefix(1);
  while (!path.empty()) {
    const size_t cut = path.find('\\');
    const std::string_view part = path.substr(0, cut);
    std::string host;
    Check(pdk::ProgramNameToHost(part, host));
    Check(host.find('/') == std::string::npos && host != "." && host != "..");
    path.remove_prefix(cut == std::string_view::npos ? path.size() : cut + 1);
    Check(cut == std::string_view::npos || !path.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto lines = pdk::ReadTreeCache(input);
  if (!lines) return 0;
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string path = pdk::TreeLinePath(*lines, i);
    CheckInsideDrive(path);
    const auto parent = pdk::TreeParent(*lines, i);
    Check(parent ? *parent < i && (*lines)[*parent].level == (*lines)[i].level - 1
                 : (*lines)[i].level == 0);
  }
  // The window's texts: one per line, none wider than the window.
  for (const pdk::DisplayMode mode :
       {pdk::DisplayMode::kUnicode, pdk::DisplayMode::kLinuxConsole}) {
    const auto texts = pdk::TreeDisplayTexts(*lines, mode);
    Check(texts.size() == lines->size());
    for (const std::string& text : texts) Check(pdk::DisplayCells(text, mode) <= 63);
  }
  const auto again = pdk::WriteTreeCache(*lines);
  Check(again && *again == input);
  return 0;
}
