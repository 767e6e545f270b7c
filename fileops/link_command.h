// Links: Ctrl+X S makes symbolic links and Ctrl+X L hard links to the
// active panel's entries (its selection, else the cursor's entry) in the
// other panel's directory, through a dialog that proposes the link's name;
// on a symbolic link with nothing selected Ctrl+X S edits the link's text.
// The work goes through the engine's hooks (the overwrite question, the
// error question), so tests drive it without a screen.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "fileops/op_hooks.h"

namespace pdk {

enum class LinkKind { kSymbolic, kHard };

struct LinkRequest {
  LinkKind kind = LinkKind::kSymbolic;
  // A symbolic link holds the way from its own directory to the entry;
  // false: the entry's absolute path.
  bool relative = true;
  std::vector<std::string> sources = {};  // names in the current directory, or paths
  // The link's name for one source; a directory (always for several
  // sources) takes the links under the sources' own names.
  std::string target;
};

// Makes the links of `request`, asking before a name that is taken is
// replaced (a link onto the entry itself is refused with 80) and reporting
// each failure through the error question; `done(k)` follows each link
// made. Returns kDone, kNothingDone for an empty request, the code of the
// last failure skipped, kSkipped or kCancelAll.
int MakeLinks(const OpContext& cx, OpSession& session, const LinkRequest& request,
              const std::function<void(size_t)>& done = {});

// Gives the symbolic link `link` the text `text`: a new link with it put
// in the old one's place in one step.
int ChangeLinkText(const OpContext& cx, OpSession& session, std::string_view link,
                   std::string_view text);

// Ctrl+X S and Ctrl+X L: the dialog, the links made, both panels brought
// up to date.
void SymbolicLinkKey(Shell& sh);
void HardLinkKey(Shell& sh);

}  // namespace pdk
