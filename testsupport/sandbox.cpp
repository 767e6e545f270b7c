/*
 * Keeps a temporary directory tree for one test and turns paths relative to it into host paths,
 * drive maps and System options. The constructor creates the root and its "c" directory; the other
 * methods build on root_, which does not change afterwards. The destructor walks the tree twice,
 * first to make directories writable and then to delete.
 */
#include "testsupport/sandbox.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "testsupport/host_files.h"

namespace pdk {

namespace {

// Returns 0 even when a removal fails, since another value would end the walk and leave the rest
// behind.
int RemoveEntry(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_D) {
    rmdir(path);
  } else {
    (void)st;
    unlink(path);
  }
  return 0;
}

int MakeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
  // Entries can be removed only from a directory its owner may write and search. The other mode
  // bits stay: 0555 becomes 0755.
  if (type == FTW_D || type == FTW_DNR) chmod(path, (st->st_mode & 07777) | S_IRWXU);
  return 0;
}

}  // namespace

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  std::string pattern = base + "/pdk-sandbox-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so `pattern` holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a sandbox");
  char buf[4096];
  // Resolved, because PtyHarness::Start compares paths below this root with a canonical one.
  root_ = realpath(pattern.c_str(), buf) != nullptr ? std::string(buf) : pattern;
  MakeDir("c");
}

Sandbox::~Sandbox() {
  nftw(root_.c_str(), MakeWritable, 32, FTW_PHYS | FTW_MOUNT);
  // FTW_DEPTH visits a directory after its contents, when rmdir can succeed. FTW_PHYS does not
  // follow symbolic links, so their targets survive, and FTW_MOUNT stays on one file system.
  nftw(root_.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

std::string Sandbox::Path(std::string_view rel) const {
  if (rel.empty()) return root_;
  return root_ + "/" + std::string(rel);
}

void Sandbox::MakeDir(std::string_view rel) const {
  std::string path = Path(rel);
  // Creates one level at each slash and at the end: "c/a" makes "c", then "c/a". A level that
  // exists just makes its mkdir fail, which is ignored.
  for (size_t i = root_.size() + 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
  }
}

void Sandbox::WriteFile(std::string_view rel, std::string_view content) const {
  WriteHostFile(Path(rel), content);
}

std::string Sandbox::ReadFile(std::string_view rel) const {
  return ReadHostFile(Path(rel));
}

bool Sandbox::Exists(std::string_view rel) const {
  struct stat st;
  // lstat looks at the link itself, so a dangling symbolic link counts as existing.
  return lstat(Path(rel).c_str(), &st) == 0;
}

// Puts the root before relative paths: "C=c,D=/x" becomes "C=" root "/c,D=/x", and a bare "C="
// maps to the root itself. Entries of another shape are copied unchanged.
std::string Sandbox::DriveSpec(std::string_view drives) const {
  std::string out;
  size_t start = 0;
  std::string text(drives);
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i != text.size() && text[i] != ',') continue;
    std::string entry = text.substr(start, i - start);
    start = i + 1;
    if (entry.size() >= 2 && entry[1] == '=' && (entry.size() == 2 || entry[2] != '/')) {
      entry = entry.substr(0, 2) + root_ + (entry.size() > 2 ? "/" + entry.substr(2) : "");
    }
    if (!out.empty()) out.push_back(',');
    out += entry;
  }
  return out;
}

SystemOptions Sandbox::Options(std::string_view drives, std::string_view startRel,
                               std::string_view homeRel) const {
  SystemOptions o;
  o.drives = DriveSpec(drives);
  // An empty `startRel` stays empty; Path would turn it into the sandbox root.
  o.startDir = startRel.empty() ? std::string() : Path(startRel);
  o.home = Path(homeRel);
  o.executable = Path("bin/pandek");
  return o;
}

std::unique_ptr<System> Sandbox::MakeSystem(std::string_view drives, std::string_view startRel,
                                            std::string_view homeRel) const {
  return std::make_unique<System>(Options(drives, startRel, homeRel));
}

}  // namespace pdk
