#include "fileops/dir_size.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/panel_render.h"
#include "fileops/dir_size_command.h"
#include "platform/clock.h"
#include "testsupport/as_nobody.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// What the shell's `du -sbx` (`du -sb` kept to one file system; every
// inode once, as du counts by default) prints for `path`, run as nobody
// when asked; -1 when it printed nothing.
int64_t Du(const std::string& path, bool asNobody = false) {
  const std::string command =
      std::string(asNobody ? "setpriv --reuid 65534 --regid 65534 --clear-groups " : "") +
      "du -sbx '" + path + "' 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return -1;
  long long bytes = -1;
  if (std::fscanf(out, "%lld", &bytes) != 1) bytes = -1;
  pclose(out);
  return bytes;
}

void Write(const std::string& path, size_t bytes) {
  fs::create_directories(fs::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (size_t i = 0; i < bytes; ++i) std::fputc('x', f);
  std::fclose(f);
}

struct SizeFixture {
  TestShell t{{.dirs = {"c/t"}}};
  OpRecorder rec;
  std::string T(std::string_view rel = "") const {
    return t.box.Path("c/t") + "/" + std::string(rel);
  }
  int Count(std::string_view name, DirSize& size, Clock* clock = nullptr) {
    const OpContext cx{t.sys, clock != nullptr ? *clock : t.clock};
    OpSession session(rec.Hooks());
    DirSizeCount count(cx, session);
    return count.Count(name, size);
  }
};

// Hard links once (within a directory and across two), links as links, and
// a tmpfs mounted inside left out whole: the figures of `du -sbx`, which
// `du -sb` exceeds by the tmpfs.
TEST(DirSize, CountsAsDuWithHardLinksOnceAndNoOtherFileSystem) {
  SizeFixture f;
  Write(f.T("a.txt"), 100);
  Write(f.T("sub/b.txt"), 1000);
  Write(f.T("sub/deeper/c.txt"), 3);
  fs::create_hard_link(f.T("sub/b.txt"), f.T("sub/b2.txt"));
  fs::create_hard_link(f.T("sub/b.txt"), f.T("b3.txt"));
  fs::create_symlink("a.txt", f.T("sym"));
  MountedFs mount(f.t.box, "tmpfs", "size=1m", "c/t/mnt");
  if (mount.ok()) Write(f.T("mnt/inside.txt"), 5000);
  DirSize size;
  ASSERT_EQ(f.Count("C:\\t", size), kNoError);
  EXPECT_EQ(static_cast<int64_t>(size.bytes), Du(f.T()));
  EXPECT_EQ(size.files, 4u);        // a.txt, b.txt under three names, c.txt, sym
  EXPECT_EQ(size.directories, 3u);  // t, sub, deeper: not the mount point
  EXPECT_TRUE(size.unread.empty());
  EXPECT_FALSE(size.stopped);
  if (mount.ok()) {
    FILE* all = popen(("du -sb '" + f.T() + "'").c_str(), "r");
    long long whole = 0;
    ASSERT_EQ(std::fscanf(all, "%lld", &whole), 1);
    pclose(all);
    EXPECT_GT(whole, static_cast<int64_t>(size.bytes) + 5000);
  }
  // A name of the current directory counts the same; a file is no directory.
  DirSize again;
  ASSERT_EQ(f.t.sys.DosChDir("C:\\t"), kNoError);
  ASSERT_EQ(f.Count("sub", again), kNoError);
  EXPECT_EQ(static_cast<int64_t>(again.bytes), Du(f.T("sub")));
  EXPECT_NE(f.Count("a.txt", again), kNoError);
  EXPECT_TRUE(f.rec.errors.empty());
}

// As nobody: a directory nobody may read counts its own size and is
// reported, as is one whose names can be read but not asked about; the rest
// counts as du counts it.
TEST(DirSize, UnreadableDirectoriesCountAsFarAsTheyCanAndAreReported) {
  SizeFixture f;
  Write(f.T("open.txt"), 10);
  Write(f.T("locked/secret.txt"), 500);
  Write(f.T("listonly/hidden.txt"), 70);
  Write(f.T("ok/inner.txt"), 20);
  for (const std::string& p : {f.t.Root(), f.t.DriveC(), f.T()}) {
    fs::permissions(p, static_cast<fs::perms>(0755));
  }
  fs::permissions(f.T("locked"), fs::perms::none);
  fs::permissions(f.T("listonly"), static_cast<fs::perms>(0444));
  const int64_t expected = Du(f.T(), true);
  ASSERT_GT(expected, 0);
  EXPECT_TRUE(AsNobody([&] {
    DirSize size;
    if (f.Count("C:\\t", size) != kNoError) return false;
    bool ok = static_cast<int64_t>(size.bytes) == expected;
    ok &= size.unread.size() == 2;
    for (const UnreadDirectory& u : size.unread) {
      ok &= (u.path == "C:\\t\\locked" || u.path == "C:\\t\\listonly") &&
            u.code == kErrorAccessDenied;
    }
    ok &= size.files == 2;  // open.txt, inner.txt
    // A start nobody may enter is its own size, reported.
    DirSize locked;
    ok &= f.Count("C:\\t\\locked", locked) == kNoError && locked.unread.size() == 1 &&
          locked.directories == 1;
    return ok;
  }));
  fs::permissions(f.T("locked"), static_cast<fs::perms>(0755));
  fs::permissions(f.T("listonly"), static_cast<fs::perms>(0755));
}

// A clock that moves on by a tenth of a second whenever it is read: every
// step of the walk is past the short moment.
class SteppingClock final : public Clock {
 public:
  int64_t MonotonicMs() override { return now_ += 100; }
  void SleepMs(int ms) override { now_ += ms; }
  DateTime DosGetDateTime() override { return {}; }
  int64_t UnixSeconds() override { return 0; }

 private:
  int64_t now_ = 0;
};

// A count that takes its time shows where it stands and stops at the
// user's word, keeping what it counted; what follows is not counted.
TEST(DirSize, ProgressAndAStopKeepWhatWasCounted) {
  SizeFixture f;
  for (int i = 0; i < 30; ++i) Write(f.T("d" + std::to_string(i) + "/f.txt"), 1000);
  std::vector<OpProgress> shown;
  f.rec.cancelAtPoll = 5;
  SteppingClock clock;
  const OpContext cx{f.t.sys, clock};
  OpHooks hooks = f.rec.Hooks();
  hooks.progress = [&](const OpProgress& p) { shown.push_back(p); };
  OpSession session(hooks);
  DirSizeCount count(cx, session);
  DirSize size;
  ASSERT_EQ(count.Count("C:\\t", size), kNoError);
  EXPECT_TRUE(size.stopped);
  EXPECT_TRUE(count.Stopped());
  EXPECT_EQ(f.rec.polls, 5);
  ASSERT_EQ(shown.size(), 5u);
  // The figures grow and are what the stopped count kept.
  EXPECT_LT(shown[0].directoriesDone, shown[4].directoriesDone);
  EXPECT_EQ(static_cast<uint64_t>(shown[4].directoriesDone), size.directories);
  EXPECT_EQ(shown[4].bytesDone, size.bytes);
  EXPECT_GT(size.bytes, 0u);
  EXPECT_LT(static_cast<int64_t>(size.bytes), Du(f.T()));
  DirSize after;
  EXPECT_EQ(count.Count("C:\\t", after), kNoError);
  EXPECT_TRUE(after.stopped);
  EXPECT_EQ(after.bytes, 0u);
  count.End();
  EXPECT_TRUE(shown.back().ended);
  // A quick count shows nothing at all.
  shown.clear();
  OpSession quiet(hooks);
  DirSizeCount fast(OpContext{f.t.sys, f.t.clock}, quiet);
  ASSERT_EQ(fast.Count("C:\\t", after), kNoError);
  fast.End();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(static_cast<int64_t>(after.bytes), Du(f.T()));
}

// The command: the size column shows each selected directory's total in
// place of the directory tag, the selection summary adds the totals, and
// a re-read brings the tag back.
TEST(DirSizeKey, SizeColumnAndSelectionSummaryTakeTheTotals) {
  TestShell t{{.dirs = {"c/one/deep", "c/two"}}};
  Write(t.box.Path("c/one/deep/x.bin"), 12345);
  Write(t.box.Path("c/two/y.bin"), 678);
  Write(t.box.Path("c/file.txt"), 7);
  t.OpenPanels();
  PanelState& p = t.st.Active();
  for (const char* name : {"one", "two", "file.txt"}) {
    CursorTo(t, name);
    p.CursorEntry().selected = 1;
    ++p.selectedCount;
    p.selectedBytes += p.CursorEntry().size;
  }
  CursorTo(t, "one");
  DirSizeKey(t.sh);
  const int64_t one = Du(t.box.Path("c/one"));
  const int64_t two = Du(t.box.Path("c/two"));
  EXPECT_EQ(p.CursorEntry().size, one);
  EXPECT_TRUE(p.CursorEntry().sizeCounted);
  EXPECT_EQ(p.selectedBytes, one + two + 7);
  const std::string dump = t.con.Dump();
  EXPECT_NE(dump.find(FormatSizeColumn(one)), std::string::npos) << dump;
  EXPECT_NE(dump.find(FormatSizeColumn(two)), std::string::npos) << dump;
  EXPECT_EQ(dump.find("SUB-DIR"), std::string::npos) << dump;
  EXPECT_NE(dump.find(SelectionSummaryText(one + two + 7, 3, 38).substr(0, 12)), std::string::npos)
      << dump;
  // Nothing selected: only the directory under the cursor.
  t.OpenPanels();
  CursorTo(t, "two");
  DirSizeKey(t.sh);
  EXPECT_EQ(t.st.Active().CursorEntry().size, two);
  CursorTo(t, "one");
  EXPECT_FALSE(t.st.Active().CursorEntry().sizeCounted);
}

}  // namespace
}  // namespace pdk
