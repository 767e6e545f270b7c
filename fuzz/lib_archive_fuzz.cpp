// The listing through libarchive on any bytes, and the member tree and the
// extraction plan built from it: the listing ends, every member of the tree
// sits below a directory the tree holds, and no planned path can lead out
// of its target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/archive_tree.h"
#include "platform/lib_archive.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdk::LibArchiveListing read;
  pdk::ListLibArchiveBytes(data, size, read);
  const auto tree = pdk::BuildArchiveTree(std::move(read));
  Check(tree->tree.size() == tree->listing.members.size());
  std::vector<int> all;
  for (size_t i = 0; i < tree->tree.size(); ++i) {
    const pdk::TreeMember& m = tree->tree[i];
    const int at = static_cast<int>(i);
    const std::string_view part = tree->Part(at);
    const std::string parent(tree->Parent(at));
    Check(m.partAt <= tree->Key(at).size());
    Check(!part.empty() && !tree->listing.members[i].name.empty());
    Check(part != "." && part != ".." && part.find('/') == std::string_view::npos);
    Check(parent.empty() || tree->byKey.contains(parent));
    all.push_back(static_cast<int>(i));
  }
  std::vector<pdk::LibExtractItem> items;
  std::vector<std::string> refused;
  pdk::PlanTreeExtraction(*tree, all, 0, items, refused);
  for (const pdk::LibExtractItem& item : items) {
    Check(!item.parts.empty());
    for (const std::string& p : item.parts) {
      Check(!p.empty() && p != "." && p != ".." && p.find('/') == std::string::npos);
    }
  }
  return 0;
}
