#include "fileops/copy_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/directory_scan.h"
#include "fileops/copy_dialog.h"
#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// FNV-1a of a file's bytes, so that a wrong byte anywhere shows and a
// failure does not print megabytes.
std::string Sum(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return std::to_string(h) + "/" + std::to_string(bytes.size());
}

std::string Pattern(size_t size, unsigned seed = 1) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

struct HostStat {
  bool exists = false;
  int64_t mtimeSec = 0;
  long mtimeNsec = 0;
  unsigned mode = 0;
  bool link = false;
};
HostStat StatOf(const std::string& path) {
  struct stat s;
  HostStat r;
  if (lstat(path.c_str(), &s) != 0) return r;
  r.exists = true;
  r.mtimeSec = s.st_mtim.tv_sec;
  r.mtimeNsec = s.st_mtim.tv_nsec;
  r.mode = s.st_mode & 07777;
  r.link = S_ISLNK(s.st_mode);
  return r;
}

// The engine's copy or move of the active panel's cursor entry, as the
// panel hands it over, asking through `rec`.
int CopyCursorEntry(TestShell& t, OpRecorder& rec, CopyMode mode, std::string_view target) {
  const PanelState& p = t.st.Active();
  const FileEntry& e = p.Entry(p.cursor);
  const CopyRequest request{
      .mode = mode,
      .target = std::string(target),
      .cursor = {
          .name = e.fileName, .directory = (e.attributes & kFileDirectory) != 0, .link = e.link}};
  OpSession session(rec.Hooks());
  std::string copiedTo;
  return CopyEntries(EngineOf(t.sh), session, request, nullptr, copiedTo);
}

int CopyFile(TestShell& t, OpRecorder& rec, std::string_view source, std::string_view target,
             CopyMode mode, bool& overwriteAll) {
  OpSession session(rec.Hooks());
  return CopyOneFile(EngineOf(t.sh), session, source, target, mode, overwriteAll);
}

// Drive C: holds C:\src, drive D: another directory of the sandbox.
struct CopyFixture {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "d"}}};
  OpRecorder rec;
  CopyFixture() = default;
  CopyFixture(const CopyFixture&) = delete;
  // The engine on the cursor's entry, and one file.
  int Run(CopyMode mode, std::string_view target) { return CopyCursorEntry(t, rec, mode, target); }
  int One(std::string_view source, std::string_view target, CopyMode mode, bool& all) {
    return CopyFile(t, rec, source, target, mode, all);
  }
  // Through the panel: its selection goes, and what was done leaves it.
  int Panel(CopyMode mode, std::string_view target) {
    return ExecuteCopyMove(t.sh, mode, target, rec.Hooks());
  }
  std::string C(std::string_view rel) const { return t.box.Path("c/" + std::string(rel)); }
  std::string D(std::string_view rel) const { return t.box.Path("d/" + std::string(rel)); }
  void Write(const std::string& host, const std::string& bytes) const {
    WriteHostFile(host, bytes);
  }
  // Reads the directory afresh, as the main loop does after a command.
  void Open(std::string_view dir = "C:\\src") {
    t.ScanInto(dir);
    P().selectedCount = 0;
    P().selectedBytes = 0;
  }
  PanelState& P() { return t.st.Active(); }
  void CursorOn(std::string_view name) {
    for (int i = 1; i <= P().entryCount(); ++i) {
      if (P().Entry(i).fileName == name) P().cursor = i;
    }
  }
  void Select(std::string_view name) {
    for (int i = 1; i <= P().entryCount(); ++i) {
      FileEntry& e = P().Entry(i);
      if (e.fileName == name && !(e.selected & 1)) {
        e.selected = 1;
        ++P().selectedCount;
        P().selectedBytes += e.size;
      }
    }
  }
  uint16_t Attr(std::string_view dos) {
    uint16_t a = 0xFFFF;
    t.sys.DosQFileMode(dos, a);
    return a;
  }
};

TEST(WildcardTarget, PatternsTakeTheNamesParts) {
  struct Case {
    const char* name;
    const char* target;
    const char* expected;
  } cases[] = {
      {"REPORT.TXT", "*.BAK", "REPORT.BAK"},
      {"REPORT.TXT", "NEW.*", "NEW.TXT"},
      {"REPORT.TXT", "D:\\SAVE\\*.*", "D:\\SAVE\\REPORT.TXT"},
      {"README", "*.*", "README."},
      {"README", "*.BAK", "README.BAK"},
      {"my.long.name", "*.x", "my.x"},
      {"my.long.name", "NEW.*", "NEW.long.name"},
      {"REPORT.TXT", "a*b.c*d", "aREPORT.cTXT"},  // what follows a "*" is dropped
      {".profile", "*.old", ".old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " under " + c.target);
    const std::string t = c.target;
    const size_t dot = t.find('.');
    const std::string base = t.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : t.substr(dot + 1);
    EXPECT_EQ(WildcardTarget(c.name, t, base, ext), c.expected);
  }
}

// Contents, times to the nanosecond, permission bits and stored attributes
// go over whole, whatever the size against the transfer block.
TEST(CopyOneFile, CopiesExactlyWithTimesAndAttributes) {
  const size_t mib = size_t{1} << 20;
  for (size_t size : {size_t{0}, size_t{1}, size_t{32767}, mib, mib + 1, 2 * mib + 5}) {
    SCOPED_TRACE(size);
    CopyFixture f;
    const std::string bytes = Pattern(size, static_cast<unsigned>(size));
    f.Write(f.C("src/a.bin"), bytes);
    fs::permissions(f.C("src/a.bin"), static_cast<fs::perms>(0751));
    HostTime when = LocalHostTime(2019, 3, 4, 5, 6, 7);
    when.nsec = 123456789;
    SetHostFileTime(f.C("src/a.bin"), when, when);
    f.t.sys.DosSetFileMode("C:\\src\\a.bin", kFileHidden | kFileSystem);
    f.Open();
    bool all = false;
    EXPECT_EQ(f.One("a.bin", "D:\\a.bin", CopyMode::kCopy, all), kDone);
    EXPECT_EQ(Sum(ReadHostFile(f.D("a.bin"))), Sum(bytes));
    const HostStat s = StatOf(f.D("a.bin"));
    EXPECT_EQ(s.mtimeSec, when.sec);
    EXPECT_EQ(s.mtimeNsec, when.nsec);
    EXPECT_EQ(s.mode, 0751u);
    EXPECT_EQ(f.Attr("D:\\a.bin"), f.Attr("C:\\src\\a.bin"));
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/a.bin"))), Sum(bytes));
    EXPECT_EQ(f.rec.Questions(), 0u);
  }
}

// Failures once the copy has begun: the old target stays as it was, a new
// name is left without a file, the source is untouched, and the question
// says how far the copy came and whether the target was there before.
TEST(CopyOneFile, FailuresInTheLoopLeaveTheOldTargetOrNoFile) {
  const size_t size = (size_t{1} << 20) + 7;  // two transfers
  struct Case {
    const char* what;
    FileCall call;
    int code;
    OpStage stage;
  } cases[] = {
      {"read error", FileCall::kRead, 1005, OpStage::kRead},
      {"disk full while writing", FileCall::kWrite, kErrorDiskFull, OpStage::kWrite},
      {"write error", FileCall::kWrite, 1005, OpStage::kWrite},
  };
  for (const Case& c : cases) {
    for (const char* over : {"", "a file", "a read-only file"}) {
      SCOPED_TRACE(std::string(c.what) + " over " + over);
      const bool existed = *over != 0;
      CopyFixture f;
      const std::string bytes = Pattern(size);
      f.Write(f.C("src/a.bin"), bytes);
      if (existed) f.Write(f.D("a.bin"), "old contents");
      const uint16_t kept = std::string(over) == "a read-only file" ? kFileReadOnly : 0;
      if (kept != 0) f.t.sys.DosSetFileMode("D:\\a.bin", kept | kFileArchived);
      const HostStat before = StatOf(f.D("a.bin"));
      f.Open();
      f.CursorOn("a.bin");
      const std::string path = c.call == FileCall::kRead ? "C:\\src\\a.bin" : "D:\\a.bin";
      for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
        SCOPED_TRACE(mode == CopyMode::kMove ? "move" : "copy");
        f.rec.Clear();  // Yes to the overwrite, Skip to the failure
        f.t.sys.SetFaultHook({FaultPlan(c.call, 2, c.code, path)});
        bool all = false;
        if (mode == CopyMode::kMove) {
          EXPECT_EQ(f.Run(mode, "D:\\"), c.code);
        } else {
          EXPECT_EQ(f.One("a.bin", "D:\\a.bin", mode, all), c.code);
        }
        EXPECT_EQ(f.rec.overwrites,
                  existed ? std::vector<std::string>{"D:\\a.bin"} : std::vector<std::string>{});
        ASSERT_EQ(f.rec.errors.size(), 1u);
        const OpError& e = f.rec.errors[0];
        EXPECT_EQ(e.action, OpAction::kCopy);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.stage, c.stage);
        EXPECT_EQ(e.path, "C:\\src\\a.bin");
        EXPECT_EQ(e.target, "D:\\a.bin");
        EXPECT_EQ(e.targetExisted, existed);
        EXPECT_EQ(Sum(ReadHostFile(f.C("src/a.bin"))), Sum(bytes));
        if (existed) {
          EXPECT_EQ(ReadHostFile(f.D("a.bin")), "old contents");
          EXPECT_EQ(StatOf(f.D("a.bin")).mtimeNsec, before.mtimeNsec);
          EXPECT_EQ(StatOf(f.D("a.bin")).mode, before.mode);
          EXPECT_EQ(f.Attr("D:\\a.bin") & kFileReadOnly, kept);
        } else {
          EXPECT_FALSE(fs::exists(f.D("a.bin")));
        }
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.D("")), fs::directory_iterator()),
                  existed ? 1 : 0);
      }
    }
  }
}

// A small tmpfs mounted inside drive C: (root only).
struct SmallMount {
  std::string path;
  bool mounted = false;
  SmallMount(const std::string& where, const char* size) : path(where) {
    fs::create_directories(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallMount() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
};

// Too little room is found before a byte is written, new name or not.
TEST(CopyOneFile, TooLittleRoomIsFoundBeforeTheFirstByte) {
  CopyFixture f;
  SmallMount small(f.C("small"), "size=1m");
  if (!small.mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const std::string bytes = Pattern(2 << 20);
  f.Write(f.C("src/big.bin"), bytes);
  f.Write(f.C("small/old.bin"), "old");
  f.Open();
  for (const char* target : {"C:\\small\\big.bin", "C:\\small\\old.bin"}) {
    SCOPED_TRACE(target);
    f.rec.Clear();  // Yes to the overwrite, Skip to the failure
    bool all = false;
    EXPECT_EQ(f.One("big.bin", target, CopyMode::kCopy, all), kErrorDiskFull);
    ASSERT_EQ(f.rec.errors.size(), 1u);
    EXPECT_EQ(f.rec.errors[0].action, OpAction::kCopy);
    EXPECT_EQ(f.rec.errors[0].code, kErrorDiskFull);
    EXPECT_EQ(f.rec.errors[0].stage, OpStage::kBefore);
    EXPECT_EQ(f.rec.errors[0].target, target);
    EXPECT_FALSE(fs::exists(f.C("small/big.bin")));
    EXPECT_EQ(ReadHostFile(f.C("small/old.bin")), "old");
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/big.bin"))), Sum(bytes));
  }
}

// A cancel between two blocks leaves no partial target (an overwrite
// keeps the old one); without it the copy ends whole.
TEST(CopyOneFile, CancelBetweenBlocksLeavesNoPartialTarget) {
  const std::string bytes = Pattern(3 << 20);  // three blocks
  for (bool existed : {false, true}) {
    for (bool cancel : {true, false}) {
      SCOPED_TRACE(std::string(existed ? "over a file" : "new name") +
                   (cancel ? ", cancelled" : ", not cancelled"));
      CopyFixture f;
      f.Write(f.C("src/big.bin"), bytes);
      if (existed) f.Write(f.D("big.bin"), "old contents");
      f.Open();
      f.rec.cancelAtPoll = cancel ? 1 : 0;  // after the first block
      bool all = false;
      EXPECT_EQ(f.One("big.bin", "D:\\big.bin", CopyMode::kCopy, all), cancel ? kCancelAll : kDone);
      EXPECT_GE(f.rec.polls, cancel ? 1 : 2);
      EXPECT_TRUE(f.rec.errors.empty());
      if (!cancel) {
        EXPECT_EQ(Sum(ReadHostFile(f.D("big.bin"))), Sum(bytes));
      } else if (existed) {
        EXPECT_EQ(ReadHostFile(f.D("big.bin")), "old contents");
      } else {
        EXPECT_FALSE(fs::exists(f.D("big.bin")));
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(f.D("")), fs::directory_iterator()),
                cancel && !existed ? 0 : 1);
      EXPECT_EQ(Sum(ReadHostFile(f.C("src/big.bin"))), Sum(bytes));
    }
  }
}

// A tree whose files all fail, for real: FIFOs that cannot be copied, and
// a move onto a full tmpfs. One question in all: Skip all goes on without
// asking again, Cancel ends the command there. Every question names the
// file by its full path; nothing is lost or left half copied.
TEST(ExecuteCopyMove, ATreeWhoseFilesFailIsAskedOnceForSkipAllOrCancel) {
  for (const char* kind : {"fifos", "full disk"}) {
    for (OpAnswer answer : {OpAnswer::kSkipAll, OpAnswer::kCancel}) {
      SCOPED_TRACE(std::string(kind) + (answer == OpAnswer::kCancel ? ", cancel" : ", skip all"));
      CopyFixture f;
      const bool full = std::string(kind) == "full disk";
      SmallMount small(f.C("small"), "size=2m");
      if (full && !small.mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
      for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 20; ++i) {
          const std::string rel = "src/tree/d" + std::to_string(d) + "/f" + std::to_string(i);
          if (full) {
            f.Write(f.C(rel), Pattern(100000, static_cast<unsigned>(d * 20 + i)));
          } else {
            fs::create_directories(fs::path(f.C(rel)).parent_path());
            ASSERT_EQ(mkfifo(f.C(rel).c_str(), 0644), 0);
          }
        }
      }
      f.Open();
      f.CursorOn("tree");
      f.rec.errorAnswer = answer;
      const int rc = f.Run(full ? CopyMode::kMove : CopyMode::kCopy, full ? "C:\\small" : "D:\\");
      EXPECT_EQ(f.rec.Questions(), 1u);
      ASSERT_EQ(f.rec.errors.size(), 1u);
      const OpError& asked = f.rec.errors[0];
      EXPECT_EQ(asked.action, full ? OpAction::kCopy : OpAction::kOpenSource);
      if (full) {
        EXPECT_EQ(asked.code, kErrorDiskFull);
      }
      EXPECT_EQ(asked.path.rfind("C:\\src\\tree\\d", 0), 0u) << asked.path;
      EXPECT_TRUE(asked.canSkip);
      if (answer == OpAnswer::kCancel) {
        EXPECT_EQ(rc, kCancelAll);
      } else {
        // A failure, already shown: the system's code, or the named one of
        // a source that could not be opened.
        EXPECT_TRUE(rc > 0 || rc == kSourceOpenFailed) << rc;
      }
      if (!full) continue;
      // Each file is whole in one place: moved whole, or still in the source.
      for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 20; ++i) {
          const std::string rel = "tree/d" + std::to_string(d) + "/f" + std::to_string(i);
          const std::string expected = Sum(Pattern(100000, static_cast<unsigned>(d * 20 + i)));
          const bool moved = fs::exists(f.C("small/" + rel));
          SCOPED_TRACE(rel);
          EXPECT_NE(moved, fs::exists(f.C("src/" + rel)));
          EXPECT_EQ(Sum(ReadHostFile(f.C((moved ? "small/" : "src/") + rel))), expected);
        }
      }
    }
  }
}

// Retry after a failure starts the file again: the second attempt copies.
TEST(CopyOneFile, RetryAfterAFailureCopiesTheFile) {
  CopyFixture f;
  f.Write(f.C("src/a.txt"), "contents");
  f.Open();
  f.t.sys.SetFaultHook({FaultPlan(FileCall::kOpen, 1, kErrorSharingViolation, "D:\\a.txt")});
  f.rec.errorScript = {OpAnswer::kRetry};
  bool all = false;
  EXPECT_EQ(f.One("a.txt", "D:\\a.txt", CopyMode::kCopy, all), kDone);
  ASSERT_EQ(f.rec.errors.size(), 1u);
  EXPECT_EQ(f.rec.errors[0].action, OpAction::kCopy);
  EXPECT_EQ(f.rec.errors[0].code, kErrorSharingViolation);
  EXPECT_EQ(f.rec.errors[0].target, "D:\\a.txt");
  EXPECT_TRUE(f.rec.errors[0].canRetry);
  EXPECT_EQ(ReadHostFile(f.D("a.txt")), "contents");
}

// A move to another file system of the same drive is a copy and a delete;
// a read-only source is asked about before it goes, and No keeps both.
TEST(ExecuteCopyMove, MoveToAnotherFileSystemOfTheDriveCopiesAndAsksForAReadOnlySource) {
  CopyFixture f;
  SmallMount other(f.C("other"), "size=4m");
  if (!other.mounted) GTEST_SKIP() << "needs root to mount a second file system";
  f.Write(f.C("src/plain.txt"), "plain");
  f.Write(f.C("src/locked.txt"), "locked");
  f.t.sys.DosSetFileMode("C:\\src\\locked.txt", kFileReadOnly);
  f.Open();
  f.CursorOn("plain.txt");
  EXPECT_EQ(f.Run(CopyMode::kMove, "C:\\other"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("other/plain.txt")), "plain");
  EXPECT_FALSE(fs::exists(f.C("src/plain.txt")));
  // Reached through a link, the other file system is found when the rename
  // is refused, and the file is copied there all the same.
  fs::create_directory_symlink("other", f.C("tolink"));
  f.Write(f.C("src/plain.txt"), "again");
  f.Open();
  f.CursorOn("plain.txt");
  EXPECT_EQ(f.Run(CopyMode::kMove, "C:\\tolink"), kDone);
  EXPECT_EQ(f.rec.overwrites.size(), 1u);  // the first one's plain.txt, answered Yes
  EXPECT_EQ(ReadHostFile(f.C("other/plain.txt")), "again");
  EXPECT_FALSE(fs::exists(f.C("src/plain.txt")));
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    f.Open();
    f.CursorOn("locked.txt");
    f.rec.Clear();
    f.rec.overwriteAnswer = kOverwriteAll;  // the copy the No left
    f.rec.confirmAnswer = yes;
    const int rc = f.Run(CopyMode::kMove, "C:\\other");
    EXPECT_EQ(f.rec.confirms, std::vector<std::string>{"locked.txt"});
    EXPECT_EQ(f.rec.overwrites.size(), yes ? 1u : 0u);
    EXPECT_EQ(ReadHostFile(f.C("other/locked.txt")), "locked");
    EXPECT_NE(f.Attr("C:\\other\\locked.txt") & kFileReadOnly, 0);
    if (!yes) {
      EXPECT_EQ(rc, kErrorAccessDenied);
      EXPECT_EQ(ReadHostFile(f.C("src/locked.txt")), "locked");
    } else {
      EXPECT_EQ(rc, kDone);
      EXPECT_FALSE(fs::exists(f.C("src/locked.txt")));
    }
  }
}

// A read-only target is replaced after the prompt, by a copy and by a
// rename on the same file system; a rename that fails after Yes leaves
// both files as they were, the target's protection included.
TEST(ExecuteCopyMove, ReadOnlyTargetsAreReplacedAfterThePromptAndKeptWhenTheRenameFails) {
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    for (bool failRename : {false, true}) {
      if (mode == CopyMode::kCopy && failRename) continue;
      SCOPED_TRACE(std::string(mode == CopyMode::kMove ? "move" : "copy") +
                   (failRename ? ", rename fails" : ""));
      CopyFixture f;
      f.t.MakeDir("c/dest");
      f.Write(f.C("src/a.txt"), "new");
      f.Write(f.C("dest/a.txt"), "old");
      f.t.sys.DosSetFileMode("C:\\dest\\a.txt", kFileReadOnly | kFileHidden);
      f.Open();
      f.CursorOn("a.txt");
      if (failRename) f.t.sys.SetFaultHook({FaultPlan(FileCall::kMove, 1, 1005)});
      const int rc = f.Run(mode, "C:\\dest");  // Yes to the overwrite, Skip to the failure
      EXPECT_EQ(f.rec.overwrites, std::vector<std::string>{"C:\\dest\\a.txt"});
      if (failRename) {
        EXPECT_EQ(rc, 1005);
        ASSERT_EQ(f.rec.errors.size(), 1u);
        EXPECT_EQ(f.rec.errors[0].action, OpAction::kRename);
        EXPECT_EQ(f.rec.errors[0].code, 1005);
        EXPECT_EQ(f.rec.errors[0].target, "C:\\dest\\a.txt");
        EXPECT_EQ(ReadHostFile(f.C("src/a.txt")), "new");
        EXPECT_EQ(ReadHostFile(f.C("dest/a.txt")), "old");
        EXPECT_EQ(f.Attr("C:\\dest\\a.txt") & (kFileReadOnly | kFileHidden),
                  kFileReadOnly | kFileHidden);
        continue;
      }
      EXPECT_EQ(rc, kDone);
      EXPECT_EQ(ReadHostFile(f.C("dest/a.txt")), "new");
      EXPECT_EQ(f.Attr("C:\\dest\\a.txt") & kFileReadOnly, 0);
      EXPECT_EQ(fs::exists(f.C("src/a.txt")), mode == CopyMode::kCopy);
      EXPECT_EQ(std::distance(fs::directory_iterator(f.C("dest")), fs::directory_iterator()), 1);
    }
  }
}

// A file onto itself under another form of its name, or onto a hard link
// of itself, is refused at the target's open: the source keeps its bytes.
TEST(CopyOneFile, OntoItselfOrAHardLinkOfItIsRefusedAndTheSourceKept) {
  CopyFixture f;
  const std::string bytes = Pattern(100000);
  f.Write(f.C("src/a.bin"), bytes);
  fs::create_hard_link(f.C("src/a.bin"), f.C("src/hard.bin"));
  f.Open();
  f.CursorOn("a.bin");
  for (const char* target : {"C:\\src\\a.bin", "C:\\src\\..\\src\\a.bin", "hard.bin"}) {
    SCOPED_TRACE(target);
    f.rec.Clear();  // Yes to the overwrite, Skip to the failure
    EXPECT_EQ(f.Run(CopyMode::kCopy, target), kErrorSharingViolation);
    EXPECT_EQ(f.rec.overwrites.size(), 1u);
    EXPECT_TRUE(f.rec.Asked(OpAction::kCopy, kErrorSharingViolation));
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/a.bin"))), Sum(bytes));
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/hard.bin"))), Sum(bytes));
  }
}

// On a drive of 8.3 names a long name is stored in its short form, and a
// second name with the same short form meets the overwrite prompt.
TEST(CopyOneFile, ShortenedNamesAreAskedAboutLikeAnyTarget) {
  TestShell t{{.drives = "C=c,A=a:fat", .dirs = {"c/src", "a"}}};
  OpRecorder rec;
  WriteHostFile(t.box.Path("c/src/notes.textfile"), "first");
  WriteHostFile(t.box.Path("c/src/notes.texture"), "second");
  WriteHostFile(t.box.Path("c/src/verylongname.c"), "third");
  t.ScanInto("C:\\src");
  bool all = false;
  EXPECT_EQ(CopyFile(t, rec, "notes.textfile", "A:\\notes.textfile", CopyMode::kCopy, all), kDone);
  EXPECT_EQ(CopyFile(t, rec, "verylongname.c", "A:\\verylongname.c", CopyMode::kCopy, all), kDone);
  EXPECT_EQ(rec.Questions(), 0u);
  rec.overwriteAnswer = kOverwriteSkip;
  EXPECT_EQ(CopyFile(t, rec, "notes.texture", "A:\\notes.texture", CopyMode::kCopy, all), kSkipped);
  EXPECT_EQ(rec.overwrites, std::vector<std::string>{"A:\\notes.tex"});
  EXPECT_EQ(ReadHostFile(t.box.Path("a/notes.tex")), "first");
  EXPECT_EQ(ReadHostFile(t.box.Path("a/verylong.c")), "third");
  rec.overwriteAnswer = kOverwriteYes;
  EXPECT_EQ(CopyFile(t, rec, "notes.texture", "A:\\notes.texture", CopyMode::kCopy, all), kDone);
  EXPECT_EQ(rec.overwrites.size(), 2u);
  EXPECT_EQ(ReadHostFile(t.box.Path("a/notes.tex")), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.box.Path("a")), fs::directory_iterator()), 2);
}

// In a directory the walk made, targets are not looked up before the copy;
// one that is there after all (two long names of one 8.3 form, or a first
// attempt that something stood in the way of) is asked about as ever.
TEST(ExecuteCopyMove, ATreeCopiedIntoADirectoryItMakesStillAsksAboutTakenNames) {
  TestShell t{{.drives = "C=c,A=a:fat", .dirs = {"c/src/tree", "a"}}};
  OpRecorder rec{.overwriteAnswer = kOverwriteSkip};
  WriteHostFile(t.box.Path("c/src/tree/notes.textfile"), "one");
  WriteHostFile(t.box.Path("c/src/tree/notes.texture"), "two");
  WriteHostFile(t.box.Path("c/src/tree/plain.txt"), "three");
  t.ScanInto("C:\\src");
  PanelState& p = t.st.Active();
  for (int i = 1; i <= p.entryCount(); ++i) {
    if (p.Entry(i).fileName == "tree") p.cursor = i;
  }
  t.sys.SetFaultHook(
      {FaultPlan(FileCall::kOpen, 1, kErrorSharingViolation, "A:\\tree\\plain.txt")});
  EXPECT_EQ(CopyCursorEntry(t, rec, CopyMode::kCopy, "A:\\"), kSkipped);
  t.sys.ClearFaultHook();
  EXPECT_EQ(rec.Questions(), 1u);
  EXPECT_EQ(rec.overwrites, std::vector<std::string>{"A:\\tree\\notes.tex"});
  const std::string first = ReadHostFile(t.box.Path("a/tree/notes.tex"));
  EXPECT_TRUE(first == "one" || first == "two") << first;
  EXPECT_EQ(ReadHostFile(t.box.Path("a/tree/plain.txt")), "three");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.box.Path("a/tree")), fs::directory_iterator()),
            2);
}

// Names the shell or the terminal would misread go over byte for byte.
TEST(ExecuteCopyMove, ASelectionOfAwkwardNamesIsCopiedAndMovedExactly) {
  const std::vector<std::string> names = {"with blank", "it's \"quoted\"",   "a;b",  "$(touch x)",
                                          "new\nline",  "bytes\xff\xfe.bin", "-dash"};
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    SCOPED_TRACE(mode == CopyMode::kMove ? "move" : "copy");
    CopyFixture f;
    for (size_t i = 0; i < names.size(); ++i) f.Write(f.C("src/" + names[i]), Pattern(i * 1000, i));
    f.Open();
    for (int i = 1; i <= f.P().entryCount(); ++i) {
      if (f.P().Entry(i).fileName != "..") f.Select(f.P().Entry(i).fileName);
    }
    ASSERT_EQ(f.P().selectedCount, static_cast<int64_t>(names.size()));
    EXPECT_EQ(f.Panel(mode, "D:\\"), kDone);
    EXPECT_EQ(f.P().selectedCount, 0);
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(Sum(ReadHostFile(f.D(names[i]))), Sum(Pattern(i * 1000, i)));
      EXPECT_EQ(fs::exists(f.C("src/" + names[i])), mode == CopyMode::kCopy);
    }
    EXPECT_FALSE(fs::exists(f.C("src/x")));
    EXPECT_FALSE(fs::exists(f.D("x")));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.D("")), fs::directory_iterator()),
              static_cast<long>(names.size()));
    EXPECT_EQ(f.rec.Questions(), 0u);
  }
}

// Runs `body` as the unprivileged user nobody in a child (root ignores
// permission bits); true when it returned true there.
bool AsNobody(TestShell& t, const std::function<bool()>& body) {
  for (const std::string& p : {t.Root(), t.DriveC(), t.box.Path("d")}) {
    fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  }
  return pdk::AsNobody(body);
}

// What the system refuses for real: a source nobody may read, a target
// directory nobody may write. Nothing is lost on either side.
TEST(ExecuteCopyMove, RefusalsOfThePermissionBitsLeaveBothSides) {
  CopyFixture f;
  f.t.MakeDir("d/locked");
  f.Write(f.C("src/secret.txt"), "secret");
  f.Write(f.C("src/open.txt"), "open");
  fs::permissions(f.C("src"), static_cast<fs::perms>(0777));
  fs::permissions(f.C("src/secret.txt"), static_cast<fs::perms>(0600));
  fs::permissions(f.C("src/open.txt"), static_cast<fs::perms>(0666));
  fs::permissions(f.D("locked"), static_cast<fs::perms>(0555));
  fs::permissions(f.D(""), static_cast<fs::perms>(0777));
  f.Open();
  EXPECT_TRUE(AsNobody(f.t, [&] {
    bool ok = true;
    f.CursorOn("secret.txt");
    ok &= f.Run(CopyMode::kMove, "D:\\") == kSourceOpenFailed;
    ok &= f.rec.errors.size() == 1 && f.rec.errors[0].action == OpAction::kOpenSource &&
          f.rec.errors[0].path == "C:\\src\\secret.txt";
    f.CursorOn("open.txt");
    f.rec.Clear();
    ok &= f.Run(CopyMode::kMove, "D:\\locked") == kErrorAccessDenied;
    ok &= f.rec.errors.size() == 1 && f.rec.errors[0].code == kErrorAccessDenied &&
          f.rec.confirms.empty();
    return ok;
  }));
  EXPECT_EQ(ReadHostFile(f.C("src/secret.txt")), "secret");
  EXPECT_EQ(ReadHostFile(f.C("src/open.txt")), "open");
  EXPECT_FALSE(fs::exists(f.D("secret.txt")));
  EXPECT_TRUE(fs::is_empty(f.D("locked")));
}

// Renames that change only the case, and directories renamed: a move
// renames them, a copy makes the directory under the new name.
TEST(ExecuteCopyMove, CaseOnlyRenamesAndDirectoriesRenamedAsFiles) {
  CopyFixture f;
  f.Write(f.C("src/readme"), "lower");
  f.t.MakeDir("c/src/old");
  f.Write(f.C("src/old/inside.txt"), "inside");
  f.t.MakeDir("c/src/sub");
  f.Open();
  f.CursorOn("readme");
  EXPECT_EQ(f.Run(CopyMode::kMove, "readme"), kNothingDone);
  EXPECT_EQ(f.Run(CopyMode::kMove, "README"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("src/README")), "lower");
  EXPECT_FALSE(fs::exists(f.C("src/readme")));

  // Both spellings are files of their own here: the prompt decides.
  f.Write(f.C("src/readme"), "other");
  f.Open();
  f.CursorOn("readme");
  EXPECT_EQ(f.rec.Questions(), 0u);
  f.rec.overwriteScript = {kOverwriteSkip, kOverwriteYes};
  EXPECT_EQ(f.Run(CopyMode::kMove, "README"), kSkipped);
  EXPECT_EQ(ReadHostFile(f.C("src/README")), "lower");
  EXPECT_EQ(f.Run(CopyMode::kMove, "README"), kDone);
  EXPECT_EQ(f.rec.overwrites, (std::vector<std::string>{"README", "README"}));
  EXPECT_EQ(ReadHostFile(f.C("src/README")), "other");
  EXPECT_FALSE(fs::exists(f.C("src/readme")));

  f.Open();
  f.CursorOn("old");
  f.rec.Clear();
  EXPECT_EQ(f.Run(CopyMode::kCopy, "new"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("src/new/inside.txt")), "inside");
  EXPECT_EQ(f.rec.Questions(), 0u);
  EXPECT_EQ(f.Run(CopyMode::kMove, "OLD"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("src/OLD/inside.txt")), "inside");
  f.Open();
  f.CursorOn("OLD");
  EXPECT_EQ(f.Run(CopyMode::kMove, "sub"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("src/sub/OLD/inside.txt")), "inside");
}

// A directory never goes into itself or below itself: refused before
// anything is made.
TEST(ExecuteCopyMove, ADirectoryIntoItselfIsRefusedFirst) {
  CopyFixture f;
  f.t.MakeDir("c/src/tree/deeper");
  f.Write(f.C("src/tree/f.txt"), "f");
  // Below the tree by a link, and out of it by another.
  fs::create_directory_symlink("src/tree/deeper", f.C("alias"));
  fs::create_directory_symlink(f.D(""), f.C("out"));
  f.Open();
  f.CursorOn("tree");
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    for (const char* target : {"C:\\src\\tree\\deeper", "C:\\src", "\\src\\tree",
                               "C:/src/tree/deeper", "C:\\alias", "C:\\alias\\new\\place"}) {
      SCOPED_TRACE(target);
      f.rec.Clear();
      EXPECT_EQ(f.Run(mode, target), kNothingDone);
      ASSERT_EQ(f.rec.notices.size(), 1u);
      EXPECT_EQ(f.rec.notices[0].action, OpAction::kIntoItself);
      EXPECT_EQ(f.rec.notices[0].path, "tree");
      EXPECT_EQ(f.rec.notices[0].move, mode == CopyMode::kMove);
      EXPECT_EQ(f.rec.Questions(), 0u);
      EXPECT_EQ(std::distance(fs::recursive_directory_iterator(f.C("src/tree")),
                              fs::recursive_directory_iterator()),
                2);
    }
  }
  f.rec.Clear();
  EXPECT_EQ(f.Run(CopyMode::kCopy, "C:\\out"), kDone);
  EXPECT_EQ(ReadHostFile(f.D("tree/f.txt")), "f");
  EXPECT_EQ(f.rec.Questions(), 0u);
  EXPECT_TRUE(f.rec.notices.empty());
}

// A sibling whose name begins with the source's lies beside it, not below
// it: the tree goes into it, with no question.
TEST(ExecuteCopyMove, ASiblingWhoseNameBeginsWithTheSourcesTakesTheTree) {
  struct Case {
    const char* target;
    const char* lands;  // where f.txt is afterwards, under C:
  } cases[] = {
      {"C:\\src\\treehouse", "src/treehouse/tree/f.txt"},
      {"C:\\src\\treehouse\\", "src/treehouse/tree/f.txt"},
      {"C:\\src\\tree.old", "src/tree.old/tree/f.txt"},
      {"\\src\\treehouse", "src/treehouse/tree/f.txt"},
      {"C:/src/treehouse", "src/treehouse/tree/f.txt"},
  };
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode == CopyMode::kMove ? "move to " : "copy to ") + c.target);
      CopyFixture f;
      f.t.MakeDir("c/src/tree/deeper");
      f.t.MakeDir("c/src/treehouse");
      f.t.MakeDir("c/src/tree.old");
      f.Write(f.C("src/tree/f.txt"), "f");
      f.Open();
      f.CursorOn("tree");
      EXPECT_EQ(f.Run(mode, c.target), kDone);
      EXPECT_EQ(ReadHostFile(f.C(c.lands)), "f");
      EXPECT_TRUE(f.rec.notices.empty());
      EXPECT_EQ(f.rec.Questions(), 0u);
      EXPECT_EQ(fs::exists(f.C("src/tree/f.txt")), mode == CopyMode::kCopy);
    }
  }
}

// A link is one item: copied as a link with the same text, moved as the
// link itself; what it leads to is never touched.
TEST(ExecuteCopyMove, LinksUnderTheCursorAreCopiedAndMovedAsLinks) {
  CopyFixture f;
  f.t.MakeDir("c/src/dir");
  f.Write(f.C("src/dir/f.txt"), "f");
  f.Write(f.C("src/file.txt"), "file");
  fs::create_directory_symlink("dir", f.C("src/todir"));
  fs::create_symlink("file.txt", f.C("src/tofile"));
  fs::create_symlink("nowhere", f.C("src/dangling"));
  for (const char* name : {"todir", "tofile", "dangling"}) {
    SCOPED_TRACE(name);
    f.Open();
    f.CursorOn(name);
    f.rec.Clear();
    EXPECT_EQ(f.Run(CopyMode::kCopy, "D:\\"), kDone);
    EXPECT_TRUE(fs::is_symlink(f.D(name)));
    EXPECT_EQ(fs::read_symlink(f.D(name)), fs::read_symlink(f.C(std::string("src/") + name)));
    EXPECT_EQ(f.rec.Questions(), 0u);
    // Over an existing link, after the prompt, in one step.
    EXPECT_EQ(f.Run(CopyMode::kCopy, "D:\\"), kDone);
    EXPECT_TRUE(fs::is_symlink(f.D(name)));
    EXPECT_EQ(f.rec.overwrites, std::vector<std::string>{"D:\\" + std::string(name)});
    fs::remove(f.D(name));
    EXPECT_EQ(f.Run(CopyMode::kMove, "D:\\"), kDone);
    EXPECT_TRUE(fs::is_symlink(f.D(name)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.C(std::string("src/") + name))));
  }
  EXPECT_EQ(ReadHostFile(f.C("src/dir/f.txt")), "f");
  EXPECT_EQ(ReadHostFile(f.C("src/file.txt")), "file");
  EXPECT_FALSE(fs::exists(f.D("f.txt")));
  // A link to a directory in the target's place is asked about too.
  fs::create_directory_symlink("dir", f.C("src/todir"));
  f.t.MakeDir("d/real");
  fs::remove(f.D("todir"));
  fs::create_directory_symlink("real", f.D("todir"));
  f.Open();
  f.CursorOn("todir");
  f.rec.Clear();
  f.rec.overwriteAnswer = kOverwriteSkip;
  EXPECT_EQ(f.Run(CopyMode::kCopy, "D:\\"), kSkipped);
  EXPECT_EQ(f.rec.overwrites, std::vector<std::string>{"D:\\todir"});
  EXPECT_EQ(fs::read_symlink(f.D("todir")), "real");
  fs::create_symlink("file.txt", f.C("src/tofile"));
  f.Open();
  f.CursorOn("tofile");
  EXPECT_EQ(f.Run(CopyMode::kMove, "renamed"), kDone);
  EXPECT_TRUE(fs::is_symlink(f.C("src/renamed")));
  EXPECT_EQ(ReadHostFile(f.C("src/file.txt")), "file");
}

// A selection: done entries lose their mark, Cancel ends the command,
// several files to one name each meet the prompt, and a move keeps the
// cursor at the end of the shorter list.
TEST(ExecuteCopyMove, SelectionsMarksCancelAndTheCursorAfterAMove) {
  CopyFixture f;
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"})
    f.Write(f.C(std::string("src/") + n), n);
  f.Open();
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) f.Select(n);
  f.rec.overwriteScript = {kOverwriteYes, kOverwriteCancel};
  EXPECT_EQ(f.Panel(CopyMode::kCopy, "D:\\one.txt"), kCancelAll);
  EXPECT_EQ(f.rec.overwrites, (std::vector<std::string>{"D:\\one.txt", "D:\\one.txt"}));
  EXPECT_EQ(ReadHostFile(f.D("one.txt")), "b.txt");
  EXPECT_EQ(f.P().selectedCount, 1);
  EXPECT_EQ(f.P().Entry(4).selected & 1, 1);  // c.txt, not reached

  // A cancel before the next entry ends the loop.
  f.Open();
  for (const char* n : {"b.txt", "c.txt"}) f.Select(n);
  f.rec.Clear();
  f.rec.cancelAtPoll = 1;
  EXPECT_EQ(f.Panel(CopyMode::kCopy, "D:\\"), kCancelAll);
  EXPECT_EQ(f.rec.polls, 1);
  EXPECT_FALSE(fs::exists(f.D("b.txt")));
  EXPECT_EQ(f.P().selectedCount, 2);

  f.Open();
  for (const char* n : {"b.txt", "c.txt", "d.txt"}) f.Select(n);
  f.CursorOn("d.txt");
  f.P().cursorRow = kFirstFileRow + f.P().cursor - 1;
  f.rec.cancelAtPoll = 0;
  EXPECT_EQ(f.Panel(CopyMode::kMove, "D:\\"), kDone);
  EXPECT_EQ(f.P().entryCount(), 2);
  EXPECT_EQ(f.P().cursor, 2);
  EXPECT_EQ(f.P().cursorRow, kFirstFileRow + 1);
  EXPECT_EQ(f.P().Entry(2).fileName, "a.txt");
  for (const char* n : {"b.txt", "c.txt", "d.txt"}) EXPECT_EQ(ReadHostFile(f.D(n)), n);
}

// The cursor's directory with a link to its own parent, a dangling link, a
// FIFO and an empty file, copied and moved whole: every file arrives exact,
// links arrive as links, the FIFO is refused and stays.
TEST(ExecuteCopyMove, ADirectoryTreeIsCopiedAndMovedWhole) {
  for (const char* how : {"copy", "move on the drive", "move to another drive"}) {
    SCOPED_TRACE(how);
    CopyFixture f;
    f.t.MakeDir("c/src/tree/a/b");
    f.Write(f.C("src/tree/top.bin"), Pattern(70000, 1));
    f.Write(f.C("src/tree/a/mid.bin"), Pattern(5, 2));
    f.Write(f.C("src/tree/a/b/empty"), "");
    fs::create_directory_symlink("..", f.C("src/tree/a/up"));
    fs::create_symlink("missing", f.C("src/tree/a/b/dangling"));
    HostTime when = LocalHostTime(2001, 2, 3, 4, 5, 6);
    when.nsec = 5000;
    SetHostFileTime(f.C("src/tree/a/mid.bin"), when, when);
    const std::string dest = std::string(how) == "move on the drive" ? "c/dest" : "d/dest";
    const std::string target = std::string(how) == "move on the drive" ? "C:\\dest" : "D:\\dest";
    f.t.MakeDir(dest);
    f.Open();
    f.CursorOn("tree");
    const CopyMode mode = std::string(how) == "copy" ? CopyMode::kCopy : CopyMode::kMove;
    const int entries = f.P().entryCount();
    EXPECT_EQ(f.Panel(mode, target), kDone);
    const std::string out = f.t.box.Path(dest + "/tree");
    EXPECT_EQ(Sum(ReadHostFile(out + "/top.bin")), Sum(Pattern(70000, 1)));
    EXPECT_EQ(ReadHostFile(out + "/a/mid.bin"), Pattern(5, 2));
    EXPECT_EQ(StatOf(out + "/a/mid.bin").mtimeNsec, 5000);
    EXPECT_TRUE(fs::is_regular_file(out + "/a/b/empty"));
    EXPECT_EQ(fs::read_symlink(out + "/a/up"), "..");
    EXPECT_EQ(fs::read_symlink(out + "/a/b/dangling"), "missing");
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(out), fs::recursive_directory_iterator()),
        7);
    EXPECT_EQ(fs::exists(f.C("src/tree")), mode == CopyMode::kCopy);
    EXPECT_EQ(f.P().entryCount(), mode == CopyMode::kCopy ? entries : entries - 1);
    EXPECT_EQ(f.rec.Questions(), 0u);
    // Nothing of the target stays open, so its file system is not kept busy.
    EXPECT_EQ(DescriptorsOn(out + "/a/b"), 0);
  }
}

TEST(ExecuteCopyMove, AFifoInATreeIsRefusedAndStays) {
  CopyFixture f;
  f.t.MakeDir("c/src/tree");
  f.Write(f.C("src/tree/f.txt"), "f");
  ASSERT_EQ(mkfifo(f.C("src/tree/pipe").c_str(), 0644), 0);
  f.Open();
  f.CursorOn("tree");
  EXPECT_EQ(f.Run(CopyMode::kMove, "D:\\"), kSourceOpenFailed);
  ASSERT_EQ(f.rec.errors.size(), 1u);
  EXPECT_EQ(f.rec.errors[0].action, OpAction::kOpenSource);
  EXPECT_EQ(f.rec.errors[0].path, "C:\\src\\tree\\pipe");
  EXPECT_EQ(ReadHostFile(f.D("tree/f.txt")), "f");
  EXPECT_FALSE(fs::exists(f.C("src/tree/f.txt")));
  EXPECT_TRUE(fs::is_fifo(f.C("src/tree/pipe")));
  EXPECT_FALSE(fs::exists(f.D("tree/pipe")));
}

// The cursor's directory went away after the listing: it is reported and
// nothing is copied.
TEST(ExecuteCopyMove, ADirectoryGoneBehindTheListingIsReported) {
  CopyFixture f;
  f.t.MakeDir("c/src/tree");
  f.Write(f.C("src/tree/f.txt"), "f");
  f.Open();
  f.CursorOn("tree");
  fs::rename(f.C("src/tree"), f.C("src/renamed"));
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    EXPECT_EQ(f.Run(mode, "D:\\"), kErrorPathNotFound);
  }
  ASSERT_EQ(f.rec.errors.size(), 2u);
  for (const OpError& e : f.rec.errors) {
    EXPECT_EQ(e.action, OpAction::kEnter);
    EXPECT_EQ(e.path, "C:\\src\\tree");
    EXPECT_EQ(e.code, kErrorPathNotFound);
  }
  EXPECT_TRUE(fs::is_empty(f.D("")));
  EXPECT_EQ(ReadHostFile(f.C("src/renamed/f.txt")), "f");
}

// Skip, All and Cancel through the engine in a tree: All holds for the rest
// of its directory, the next directory asks again, Cancel ends everything.
TEST(ExecuteCopyMove, AnswersInATreeHoldForTheirLevel) {
  CopyFixture f;
  f.t.MakeDir("c/src/tree/sub");
  for (const char* n : {"tree/a", "tree/b", "tree/sub/c", "tree/sub/d"}) {
    f.Write(f.C(std::string("src/") + n), "new");
    f.Write(f.D(n), "old");
  }
  f.Open();
  f.CursorOn("tree");
  f.rec.overwriteScript = {kOverwriteAll, kOverwriteSkip, kOverwriteCancel};
  EXPECT_EQ(f.Run(CopyMode::kCopy, "D:\\"), kCancelAll);
  EXPECT_EQ(f.rec.overwrites.size(), 3u);
  EXPECT_EQ(ReadHostFile(f.D("tree/a")) + ReadHostFile(f.D("tree/b")), "newnew");
  EXPECT_EQ(ReadHostFile(f.D("tree/sub/c")) + ReadHostFile(f.D("tree/sub/d")), "oldold");
}

// A source that holds other bytes than its size said (here a file of the
// process file system, size 0 and text behind it) is copied as read, but a
// move does not let it go: its copy is not committed.
TEST(CopyOneFile, AMoveOfASourceThatIsNotItsSizeIsNotCommitted) {
  TestShell t{{.drives = "C=c,P=/proc/self", .dirs = {"c"}}};
  OpRecorder rec;
  t.ScanInto("C:\\");
  bool all = false;
  EXPECT_EQ(CopyFile(t, rec, "P:\\status", "C:\\copied", CopyMode::kCopy, all), kDone);
  EXPECT_NE(ReadHostFile(t.box.Path("c/copied")).find("Name:"), std::string::npos);
  EXPECT_EQ(rec.Questions(), 0u);
  EXPECT_EQ(CopyFile(t, rec, "P:\\status", "C:\\moved", CopyMode::kMove, all),
            kErrorInvalidFunction);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].action, OpAction::kCopy);
  EXPECT_EQ(rec.errors[0].stage, OpStage::kChanged);
  EXPECT_FALSE(fs::exists(t.box.Path("c/moved")));
}

// The target is compared with the panel's names exactly: "sub" is not the
// directory "Sub".
TEST(ExecuteCopyMove, TheTargetMatchesADirectoryOnlyByItsExactName) {
  CopyFixture f;
  f.t.MakeDir("c/src/Sub");
  f.Write(f.C("src/a.txt"), "a");
  f.Open();
  f.CursorOn("a.txt");
  EXPECT_EQ(f.Panel(CopyMode::kCopy, "sub"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("src/sub")), "a");
  EXPECT_TRUE(fs::is_empty(f.C("src/Sub")));
  EXPECT_EQ(f.Panel(CopyMode::kCopy, "Sub"), kDone);
  EXPECT_EQ(ReadHostFile(f.C("src/Sub/a.txt")), "a");
}

// A link planted at a target's name is replaced itself, as a link: the
// file it leads to is never written, even after All, and the question
// says that the target is a link and where it leads.
TEST(ExecuteCopyMove, ALinkAtATargetsNameIsReplacedAndNeverWrittenThrough) {
  for (const char* how : {"one file", "a selection", "a tree", "a move to another drive"}) {
    SCOPED_TRACE(how);
    CopyFixture f;
    const std::string victim = f.t.box.Path("victim");
    f.Write(victim, "precious");
    const bool tree = std::string(how) == "a tree";
    f.t.MakeDir("c/src/tree");
    f.t.MakeDir("d/tree");
    for (const char* n : {"a.txt", "b.txt"}) {
      f.Write(f.C(std::string(tree ? "src/tree/" : "src/") + n), std::string("new ") + n);
      fs::create_symlink(victim, f.D(std::string(tree ? "tree/" : "") + n));
    }
    f.Open();
    if (tree) {
      f.CursorOn("tree");
    } else if (std::string(how) == "one file") {
      f.CursorOn("a.txt");
    } else {
      f.Select("a.txt");
      f.Select("b.txt");
    }
    f.rec.overwriteAnswer = kOverwriteAll;
    const CopyMode mode =
        std::string(how).starts_with("a move") ? CopyMode::kMove : CopyMode::kCopy;
    EXPECT_EQ(f.Panel(mode, "D:\\"), kDone);
    EXPECT_EQ(ReadHostFile(victim), "precious");
    const std::string out = f.D(tree ? "tree/a.txt" : "a.txt");
    // One question, about a link's own name (its window says where it leads).
    ASSERT_EQ(f.rec.overwrites.size(), 1u);
    const std::string& asked = f.rec.overwrites[0];
    EXPECT_TRUE(asked.ends_with("a.txt") || asked.ends_with("b.txt")) << asked;
    EXPECT_EQ(asked.rfind(tree ? "D:\\tree\\" : "D:\\", 0), 0u) << asked;
    EXPECT_FALSE(StatOf(out).link);
    EXPECT_EQ(ReadHostFile(out), "new a.txt");
    if (std::string(how) != "one file") {
      EXPECT_EQ(ReadHostFile(f.D(tree ? "tree/b.txt" : "b.txt")), "new b.txt");
    }
  }
}

// A directory under a name that does not exist becomes that name, whole;
// into a directory that exists it goes under its own name.
TEST(ExecuteCopyMove, ADirectoryIsCopiedAndMovedUnderANewName) {
  struct Case {
    CopyMode mode;
    const char* target;
    const char* arrives;  // below the sandbox
  } cases[] = {
      {CopyMode::kCopy, "dates_copy", "c/src/dates_copy"},
      {CopyMode::kCopy, "C:\\dates_copy", "c/dates_copy"},
      {CopyMode::kCopy, "D:\\dates_copy\\", "d/dates_copy"},
      {CopyMode::kCopy, "other", "c/src/other/dates"},
      {CopyMode::kCopy, "D:\\", "d/dates"},
      {CopyMode::kMove, "renamed", "c/src/renamed"},
      {CopyMode::kMove, "C:\\moved", "c/moved"},
      {CopyMode::kMove, "D:\\moved", "d/moved"},
      {CopyMode::kMove, "D:\\other", "d/other/dates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CopyFixture f;
    f.Write(f.C("src/dates/f.txt"), "f");
    f.Write(f.C("src/dates/sub/g.txt"), "g");
    f.t.MakeDir("c/src/other");
    f.t.MakeDir("d/other");
    f.Open();
    f.CursorOn("dates");
    EXPECT_EQ(f.Run(c.mode, c.target), kDone);
    const std::string out = f.t.box.Path(c.arrives);
    EXPECT_EQ(ReadHostFile(out + "/f.txt"), "f");
    EXPECT_EQ(ReadHostFile(out + "/sub/g.txt"), "g");
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(out), fs::recursive_directory_iterator()),
        3);
    EXPECT_EQ(fs::exists(f.C("src/dates")), c.mode == CopyMode::kCopy);
    EXPECT_EQ(f.rec.Questions(), 0u);
  }
}

// Each directory of a tree copy or move gets its source's times once its
// contents are written, the nanoseconds too.
TEST(ExecuteCopyMove, ATreeKeepsTheDirectoriesDates) {
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    CopyFixture f;
    f.Write(f.C("src/tree/a/b/f.txt"), "f");
    f.Write(f.C("src/tree/g.txt"), "g");
    int year = 2001;
    for (const char* dir : {"src/tree/a/b", "src/tree/a", "src/tree"}) {
      HostTime when = LocalHostTime(year++, 2, 3, 4, 5, 6);
      when.nsec = 700 + year;
      ASSERT_TRUE(SetHostFileTime(f.C(dir), when));
    }
    const HostStat top = StatOf(f.C("src/tree"));
    const HostStat mid = StatOf(f.C("src/tree/a"));
    const HostStat deep = StatOf(f.C("src/tree/a/b"));
    f.Open();
    f.CursorOn("tree");
    EXPECT_EQ(f.Run(mode, "D:\\"), kDone);
    for (const auto& [rel, want] :
         {std::pair{"tree", top}, std::pair{"tree/a", mid}, std::pair{"tree/a/b", deep}}) {
      SCOPED_TRACE(rel);
      const HostStat got = StatOf(f.D(rel));
      EXPECT_EQ(got.mtimeSec, want.mtimeSec);
      EXPECT_EQ(got.mtimeNsec, want.mtimeNsec);
    }
  }
}

// Holes stay holes: a file of 16 MiB with 8 KiB of data takes about that
// much room on the target, whether it is copied alone or in a tree, and
// reads back the same.
TEST(CopyOneFile, ASparseFileIsCopiedSparse) {
  CopyFixture f;
  const std::string source = f.C("src/tree/sparse.img");
  f.Write(source, "");
  {
    const std::string data = Pattern(4096, 7);
    const int fd = open(source.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 8 << 20), 4096);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 12 << 20), 4096);
    ASSERT_EQ(ftruncate(fd, 16 << 20), 0);
    close(fd);
  }
  struct stat st;
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  if (st.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "this file system keeps no holes";
  const std::string bytes = ReadHostFile(source);
  f.Open("C:\\src\\tree");
  bool all = false;
  EXPECT_EQ(f.One("sparse.img", "D:\\alone.img", CopyMode::kCopy, all), kDone);
  f.Open();
  f.CursorOn("tree");
  EXPECT_EQ(f.Run(CopyMode::kCopy, "D:\\"), kDone);
  for (const char* rel : {"alone.img", "tree/sparse.img"}) {
    SCOPED_TRACE(rel);
    ASSERT_EQ(stat(f.D(rel).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 16 << 20);
    EXPECT_LE(st.st_blocks * 512, 256 << 10);
    EXPECT_EQ(Sum(ReadHostFile(f.D(rel))), Sum(bytes));
  }
}

// A directory of the tree whose target cannot be made (a file has its
// name) is said once and not descended; the rest of the tree goes.
TEST(ExecuteCopyMove, ALevelWhoseTargetCannotBeMadeIsSaidOnceAndLeft) {
  CopyFixture f;
  f.Write(f.C("src/tree/a.txt"), "a");
  f.Write(f.C("src/tree/sub/b.txt"), "b");
  f.Write(f.C("src/tree/sub/c.txt"), "c");
  f.Write(f.C("src/tree/sub/deeper/d.txt"), "d");
  f.Write(f.C("src/tree/ok/e.txt"), "e");
  f.Write(f.D("tree/sub"), "a file");
  f.Open();
  f.CursorOn("tree");
  EXPECT_NE(f.Run(CopyMode::kCopy, "D:\\"), kDone);
  EXPECT_EQ(f.rec.Questions(), 1u);
  ASSERT_EQ(f.rec.errors.size(), 1u);
  EXPECT_EQ(f.rec.errors[0].action, OpAction::kMakeDirectory);
  EXPECT_EQ(f.rec.errors[0].path, "D:\\tree\\sub");
  EXPECT_EQ(f.rec.errors[0].code, kErrorFileExists);
  EXPECT_EQ(ReadHostFile(f.D("tree/sub")), "a file");
  EXPECT_EQ(ReadHostFile(f.D("tree/a.txt")), "a");
  EXPECT_EQ(ReadHostFile(f.D("tree/ok/e.txt")), "e");
}

}  // namespace
}  // namespace pdk
