/*
 * Sums the bytes below directories of the active panel and puts the totals into the panel's
 * entries. The indexes to count are collected first, then one DirSizeCount works through them, so
 * a stop holds for the remaining ones. Failures gather in one list and are told in a single
 * message after the progress window is gone and the panel redrawn.
 */
#include "fileops/dir_size_command.h"

#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/cursor_moves.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/dir_size.h"
#include "fileops/file_prompts.h"
#include "platform/error_text.h"
#include "platform/system.h"

namespace pdk {

namespace {

bool CountableDirectory(const PanelState& p, int index) {
  const FileEntry& e = p.Entry(index);
  return (e.attributes & kFileDirectory) != 0 && !e.link && EntryFileName(p, index) != "..";
}

// The end of the count: what could not be read or reached, in one message.
void TellUnread(Shell& sh, const std::vector<UnreadDirectory>& unread) {
  if (unread.empty()) return;
  const UnreadDirectory& first = unread.front();
  std::string text =
      unread.size() == 1
          ? std::string("Could not read a directory; counted as far as it could be: ")
          : "Could not read " + std::to_string(unread.size()) +
                " directories; counted as far as they could be. The first: ";
  text += first.path + " (" + ErrorText(first.code) + ")";
  ShowMessage(sh, text);
}

}  // namespace

void DirSizeKey(Shell& sh) {
  PanelState& p = sh.st.Active();
  if (p.mode != PanelMode::kList || !HasEntries(p)) return;
  std::vector<int> targets;
  for (int i = 1; i <= p.entryCount(); ++i) {
    if ((p.Entry(i).selected & 1) != 0 && CountableDirectory(p, i)) targets.push_back(i);
  }
  // The cursor is the fallback for an empty selection; with just files selected nothing is
  // counted.
  if (targets.empty() && p.selectedCount == 0 && CountableDirectory(p, p.cursor)) {
    targets.push_back(p.cursor);
  }
  if (targets.empty()) return;

  const OpContext cx{sh.sys, sh.clock};
  OpSession session(SizeCountHooks(sh));
  DirSizeCount count(cx, session);
  std::vector<UnreadDirectory> unread;
  for (int index : targets) {
    if (count.Stopped()) break;
    const std::string name = EntryFileName(p, index);
    DirSize size;
    if (int rc = count.Count(name, size); rc != kNoError) {
      // The count returns the code alone here, so the full name is made for the message.
      unread.push_back({.path = FullName(sh.sys, name), .code = rc});
      continue;
    }
    FileEntry& e = p.Entry(index);
    const auto bytes = static_cast<int64_t>(size.bytes);
    // The old size is already in the sum, so the difference is added, before e.size changes: 4,096
    // recounted as 20,000 adds 15,904.
    if ((e.selected & 1) != 0) p.selectedBytes += bytes - e.size;
    e.size = bytes;
    e.sizeCounted = true;
    e.sizePartial = size.stopped;
    unread.insert(unread.end(), size.unread.begin(), size.unread.end());
  }
  count.End();
  RedrawFromMemory(sh);
  if (p.selectedCount > 0) ShowSelectionSummary(sh);
  TellUnread(sh, unread);
}

}  // namespace pdk
