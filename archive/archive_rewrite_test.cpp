// The rewriting of tar, 7z, cpio and ZIP archives: made by the real tools,
// changed by the engine, read back and extracted by the real tools again.
#include "archive/archive_rewrite.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/error_text.h"
#include "testsupport/fake_clock.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/op_recorder.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// The command's output (stdout and stderr) and whether it exited with 0.
struct Ran {
  std::string out;
  bool ok = false;
};
Ran RunShell(const std::string& command) {
  Ran r;
  if (FILE* f = popen(("(" + command + ") 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.out.append(buf, n);
    r.ok = pclose(f) == 0;
  }
  return r;
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::vector<std::string> HostNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int64_t MtimeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// One rewrite with recording hooks; no password unless given.
struct Rewriter {
  Sandbox& box;
  std::unique_ptr<System> sys;
  FakeClock clock;
  OpRecorder rec;
  std::vector<std::pair<std::string, OpProgress>> progress;  // with the source's text
  int asked = 0;
  std::string detail;

  explicit Rewriter(Sandbox& b, std::string_view drives = "C=c")
      : box(b), sys(b.MakeSystem(drives)) {}
  int operator()(std::string_view archive, const ArchiveChange& change,
                 std::optional<std::string> password = std::nullopt) {
    OpHooks hooks = rec.Hooks();
    hooks.progress = [this](const OpProgress& p) { progress.emplace_back(p.source, p); };
    OpSession session(hooks);
    return RewriteArchive(
        {*sys, clock}, session, archive, change,
        [this, password]() {
          ++asked;
          return password;
        },
        &detail);
  }
};

// The tree the archives are made of, in sandbox directory "src".
void MakeTree(Sandbox& box) {
  box.WriteFile("src/a.txt", "first file\n");
  box.WriteFile("src/dir/b.bin", Noise(300 << 10, 1));
  box.WriteFile("src/dir/sub/c.txt", "deep\n");
  box.WriteFile("src/dir/sub/d.txt", "deeper\n");
  symlink("a.txt", box.Path("src/link").c_str());
  ASSERT_TRUE(SetHostFileTime(box.Path("src/a.txt"), LocalHostTime(2020, 5, 6, 7, 8, 10)));
  box.WriteFile("add/new.txt", "added file\n");
  box.WriteFile("add/more/x.bin", Noise(70 << 10, 2));
  box.WriteFile("add/more/y/z.txt", "zed\n");
}

struct Kind {
  const char* file;     // the archive's name in c/
  const char* make;     // run in src/, writes ../c/FILE
  const char* list;     // {} is the archive's path
  const char* extract;  // {} the archive, run in the target directory
  const char* magic;    // the first bytes the format and compression keep
};

// The line of a verbose listing that ends in `name`.
std::string ListedLine(const std::string& listing, const std::string& name) {
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    if (line.size() >= name.size() && line.ends_with(" " + name)) return line;
    start = end + 1;
  }
  return "";
}

std::string Fill(std::string text, const std::string& path) {
  for (size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, path);
  return text;
}

const Kind kKinds[] = {
    {"t.tar.gz", "tar -czf ../c/t.tar.gz a.txt dir link", "tar -tzvf {}", "tar -xzf {}",
     "\x1f\x8b"},
    {"t.tar.xz", "tar -cJf ../c/t.tar.xz a.txt dir link", "tar -tJvf {}", "tar -xJf {}",
     "\xfd"
     "7zXZ"},
    {"t.tar.bz2", "tar -cjf ../c/t.tar.bz2 a.txt dir link", "tar -tjvf {}", "tar -xjf {}", "BZh"},
    {"t.tar.zst", "tar --zstd -cf ../c/t.tar.zst a.txt dir link", "tar --zstd -tvf {}",
     "tar --zstd -xf {}", "\x28\xb5\x2f\xfd"},
    {"t.tar", "tar --format=ustar -cf ../c/t.tar a.txt dir link", "tar -tvf {}", "tar -xf {}",
     "a.txt"},
    {"t.7z", "7z a -bd ../c/t.7z a.txt dir link >/dev/null", "7z l {}", "7z x -bd {} >/dev/null",
     "7z\xbc\xaf"},
    {"t.cpio", "find a.txt dir link | bsdtar -n --format newc -cf ../c/t.cpio -T -",
     "bsdtar -tvf {}", "bsdtar -xf {}", "070701"},
    {"t.zip", "bsdtar --format zip -cf ../c/t.zip a.txt dir link", "bsdtar -tvf {}",
     "bsdtar -xf {}", "PK"},
};

// Delete a directory with what it holds and a file, add a file and a
// directory tree: the real tools list the result and extract it, every
// kept and added file byte for byte, in the same format and compression.
TEST(ArchiveRewrite, DeletesAndAddsReadBackByTheRealTools) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.file);
    Sandbox box;
    MakeTree(box);
    box.MakeDir("c");
    ASSERT_TRUE(RunShell("cd " + box.Path("src") + " && " + k.make).ok);
    const std::string archive = box.Path(std::string("c/") + k.file);
    const std::string listedBefore = RunShell(Fill(k.list, archive)).out;
    Rewriter rewrite(box, "C=c,D=add");
    ArchiveChange change;
    change.remove = {"dir/sub/", "link"};
    change.add = {{"D:\\new.txt", "added/new.txt"}, {"D:\\more", "more"}};
    ASSERT_EQ(rewrite(std::string("C:\\") + k.file, change), kDone) << rewrite.detail;
    EXPECT_EQ(rewrite.asked, 0);

    EXPECT_EQ(ReadHostFile(archive).rfind(k.magic, 0), 0u) << "format or compression changed";
    const Ran listed = RunShell(Fill(k.list, archive));
    ASSERT_TRUE(listed.ok) << listed.out;
    for (const char* name : {"a.txt", "dir/b.bin", "added/new.txt", "more/x.bin", "more/y/z.txt"}) {
      EXPECT_NE(listed.out.find(name), std::string::npos) << name << "\n" << listed.out;
    }
    for (const char* gone : {"dir/sub", "c.txt", "link"}) {
      EXPECT_EQ(listed.out.find(gone), std::string::npos) << gone << "\n" << listed.out;
    }
    // Kept members are listed as before: mode, owner, size, date and time
    // (7z's listing also shows the packed sizes, which a new packing changes).
    if (std::string(k.file) != "t.7z") {
      for (const char* kept : {"a.txt", "dir/b.bin"}) {
        EXPECT_NE(ListedLine(listedBefore, kept), "") << kept << "\n" << listedBefore;
        EXPECT_EQ(ListedLine(listed.out, kept), ListedLine(listedBefore, kept));
      }
    }
    box.MakeDir("out");
    const Ran extracted = RunShell("cd " + box.Path("out") + " && " + Fill(k.extract, archive));
    ASSERT_TRUE(extracted.ok) << extracted.out;
    EXPECT_EQ(box.ReadFile("out/a.txt"), "first file\n");
    EXPECT_EQ(box.ReadFile("out/dir/b.bin"), box.ReadFile("src/dir/b.bin"));
    EXPECT_EQ(box.ReadFile("out/added/new.txt"), "added file\n");
    EXPECT_EQ(box.ReadFile("out/more/x.bin"), box.ReadFile("add/more/x.bin"));
    EXPECT_EQ(box.ReadFile("out/more/y/z.txt"), "zed\n");
    EXPECT_FALSE(box.Exists("out/dir/sub"));
    // A kept member keeps its metadata: the time it was written.
    EXPECT_EQ(MtimeOf(box.Path("out/a.txt")), MtimeOf(box.Path("src/a.txt")));
    // Progress came in bytes: the big member was told whole.
    bool bigTold = false;
    for (const auto& [source, p] : rewrite.progress) {
      if (source == "dir/b.bin" && p.ended) bigTold = p.bytesDone == (300u << 10);
    }
    EXPECT_TRUE(bigTold);
    EXPECT_EQ(HostNames(box.Path("c")), std::vector<std::string>{k.file}) << "litter beside it";
  }
}

// A member an addition would replace is asked about; Skip keeps it, Yes
// replaces it; Esc between members and names that match nothing write
// nothing at all.
TEST(ArchiveRewrite, ReplacedMembersAreAskedAndEscOrNoChangeWritesNothing) {
  Sandbox box;
  MakeTree(box);
  box.MakeDir("c");
  ASSERT_TRUE(RunShell("cd " + box.Path("src") + " && tar -czf ../c/t.tgz a.txt dir").ok);
  const std::string path = box.Path("c/t.tgz");
  const std::string before = ReadHostFile(path);
  ArchiveChange replace;
  replace.add = {{"D:\\new.txt", "a.txt"}};

  Rewriter skip(box, "C=c,D=add");
  skip.rec.overwriteAnswer = kOverwriteSkip;
  EXPECT_EQ(skip("C:\\t.tgz", replace), kNothingDone);
  EXPECT_EQ(skip.rec.overwrites, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadHostFile(path), before);

  Rewriter esc(box, "C=c,D=add");
  esc.rec.cancelAtPoll = 3;
  EXPECT_EQ(esc("C:\\t.tgz", {.remove = {"dir"}}), kCancelAll);
  EXPECT_EQ(ReadHostFile(path), before);
  EXPECT_EQ(HostNames(box.Path("c")), std::vector<std::string>{"t.tgz"});

  Rewriter none(box);
  EXPECT_EQ(none("C:\\t.tgz", {.remove = {"no/such", "dir/b"}}), kNothingDone);
  EXPECT_EQ(ReadHostFile(path), before);

  Rewriter yes(box, "C=c,D=add");
  ASSERT_EQ(yes("C:\\t.tgz", replace), kDone) << yes.detail;
  box.MakeDir("out");
  ASSERT_TRUE(RunShell("cd " + box.Path("out") + " && tar -xzf " + path).ok);
  EXPECT_EQ(box.ReadFile("out/a.txt"), "added file\n");
  const Ran listed = RunShell("tar -tzf " + path);
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 6) << listed.out;
}

// What would leave a member without its data or give it a name that
// leads out of its target is refused, the archive untouched.
TEST(ArchiveRewrite, HardLinkTargetsAndUnsafeNamesAreRefused) {
  Sandbox box;
  MakeTree(box);
  box.MakeDir("c");
  ASSERT_EQ(link(box.Path("src/dir/b.bin").c_str(), box.Path("src/hard").c_str()), 0);
  ASSERT_TRUE(RunShell("cd " + box.Path("src") + " && tar -czf ../c/t.tgz a.txt dir hard").ok);
  const std::string path = box.Path("c/t.tgz");
  const std::string before = ReadHostFile(path);
  Rewriter linked(box);
  EXPECT_EQ(linked("C:\\t.tgz", {.remove = {"dir"}}), kErrorArchiveCannotHold);
  EXPECT_NE(linked.detail.find("hard"), std::string::npos) << linked.detail;
  for (const char* name : {"../x", "/etc/x", "a/../../x", ""}) {
    SCOPED_TRACE(name);
    Rewriter unsafe(box, "C=c,D=add");
    EXPECT_EQ(unsafe("C:\\t.tgz", {.add = {{"D:\\new.txt", name}}}), kErrorInvalidName);
  }
  EXPECT_EQ(ReadHostFile(path), before);
  EXPECT_EQ(HostNames(box.Path("c")), std::vector<std::string>{"t.tgz"});
  // The link itself may go; its target stays whole.
  Rewriter fine(box);
  ASSERT_EQ(fine("C:\\t.tgz", {.remove = {"hard"}}), kDone) << fine.detail;
  box.MakeDir("out");
  ASSERT_TRUE(RunShell("cd " + box.Path("out") + " && tar -xzf " + path).ok);
  EXPECT_EQ(box.ReadFile("out/dir/b.bin"), box.ReadFile("src/dir/b.bin"));
  EXPECT_FALSE(box.Exists("out/hard"));
}

// A full disk part-way through leaves the archive byte for byte and no
// new file beside it.
TEST(ArchiveRewrite, FullDiskLeavesTheArchiveAsItWas) {
  Sandbox box;
  MountedFs tmpfs(box, "tmpfs", "size=512k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  MakeTree(box);
  box.WriteFile("add/big.bin", Noise(600 << 10, 3));
  for (const char* kind : {"t.tar.gz", "t.7z"}) {
    SCOPED_TRACE(kind);
    const std::string make = std::string(kind) == "t.7z"
                                 ? "7z a -bd ../mnt/t.7z a.txt dir >/dev/null"
                                 : "tar -czf ../mnt/t.tar.gz a.txt dir";
    ASSERT_TRUE(RunShell("cd " + box.Path("src") + " && " + make).ok);
    const std::string path = box.Path(std::string("mnt/") + kind);
    const std::string before = ReadHostFile(path);
    const std::vector<std::string> names = HostNames(box.Path("mnt"));
    Rewriter rewrite(box, "C=mnt,D=add");
    ArchiveChange change;
    change.remove = {"a.txt"};
    change.add = {{"D:\\big.bin", "big.bin"}};
    EXPECT_EQ(rewrite(std::string("C:\\") + kind, change), kErrorDiskFull) << rewrite.detail;
    EXPECT_EQ(ReadHostFile(path), before);
    EXPECT_EQ(HostNames(box.Path("mnt")), names);
    std::remove(path.c_str());
  }
}

// Kinds that are only read are refused before anything is written.
TEST(ArchiveRewrite, KindsThatCannotBeWrittenSaySo) {
  Sandbox box;
  MakeTree(box);
  box.MakeDir("c");
  const struct {
    const char* file;
    const char* make;
  } kinds[] = {
      {"t.iso", "xorriso -as mkisofs -quiet -R -J -o ../c/t.iso a.txt dir"},
      {"a.txt.gz", "gzip -c a.txt > ../c/a.txt.gz"},
      {"t.deb", "bsdtar --format ar -cf ../c/t.deb a.txt"},
      {"plain.txt", "cp a.txt ../c/plain.txt"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.file);
    const Ran made = RunShell("cd " + box.Path("src") + " && " + k.make);
    ASSERT_TRUE(made.ok) << made.out;
    const std::string path = box.Path(std::string("c/") + k.file);
    const std::string before = ReadHostFile(path);
    Rewriter rewrite(box);
    EXPECT_EQ(rewrite(std::string("C:\\") + k.file, {.remove = {"a.txt"}}),
              kErrorArchiveNotWritable);
    EXPECT_EQ(ErrorText(kErrorArchiveNotWritable), "This kind of archive cannot be written");
    EXPECT_EQ(ReadHostFile(path), before);
  }
  EXPECT_EQ(HostNames(box.Path("c")).size(), 4u);
}

// Encrypted members: a ZIP asks once and keeps them encrypted under the
// password; a wrong one or none writes nothing; 7z encryption cannot be
// read here and says so.
TEST(ArchiveRewrite, EncryptedMembersNeedTheirPassword) {
  Sandbox box;
  MakeTree(box);
  box.MakeDir("c");
  ASSERT_TRUE(RunShell("cd " + box.Path("src") +
                       " && zip -q -P SECRET ../c/e.zip a.txt dir/b.bin && "
                       "7z a -bd -pSECRET ../c/e.7z a.txt dir >/dev/null && "
                       "7z a -bd -pSECRET -mhe=on ../c/h.7z a.txt >/dev/null")
                  .ok);
  for (const char* file : {"e.zip", "e.7z"}) {
    const std::string path = box.Path(std::string("c/") + file);
    const std::string before = ReadHostFile(path);
    const bool zip = std::string(file) == "e.zip";
    SCOPED_TRACE(file);
    Rewriter wrong(box);
    EXPECT_EQ(wrong(std::string("C:\\") + file, {.remove = {"a.txt"}}, "WRONG"),
              zip ? kErrorWrongPassword : kErrorEncryptionUnsupported)
        << wrong.detail;
    EXPECT_EQ(wrong.asked, zip ? 1 : 0);
    Rewriter declined(box);
    EXPECT_EQ(declined(std::string("C:\\") + file, {.remove = {"a.txt"}}),
              zip ? kCancelAll : kErrorEncryptionUnsupported);
    EXPECT_EQ(ReadHostFile(path), before);
  }
  // Names hidden by the encryption too: nothing can be read.
  const std::string hidden = ReadHostFile(box.Path("c/h.7z"));
  Rewriter names(box);
  EXPECT_EQ(names("C:\\h.7z", {.remove = {"a.txt"}}, "SECRET"), kErrorEncryptionUnsupported);
  EXPECT_EQ(ReadHostFile(box.Path("c/h.7z")), hidden);
  EXPECT_EQ(HostNames(box.Path("c")), (std::vector<std::string>{"e.7z", "e.zip", "h.7z"}));

  Rewriter right(box);
  ASSERT_EQ(right("C:\\e.zip", {.remove = {"a.txt"}}, "SECRET"), kDone) << right.detail;
  EXPECT_EQ(right.asked, 1);
  const std::string zipPath = box.Path("c/e.zip");
  EXPECT_FALSE(RunShell("7z t -pWRONG " + zipPath).ok) << "the kept member lost its encryption";
  box.MakeDir("out");
  const Ran x = RunShell("cd " + box.Path("out") + " && 7z x -bd -pSECRET " + zipPath);
  ASSERT_TRUE(x.ok) << x.out;
  EXPECT_EQ(box.ReadFile("out/dir/b.bin"), box.ReadFile("src/dir/b.bin"));
  EXPECT_FALSE(box.Exists("out/a.txt"));
}

}  // namespace
}  // namespace pdk
