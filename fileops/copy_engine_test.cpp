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
#include "core/modal_input.h"
#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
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

// Answers the windows the engine opens, one key each, in order, and keeps
// every screen it saw. The progress window is left alone: it waits for
// nothing.
struct Answers {
  std::vector<std::string> keys;
  size_t next = 0;
  std::vector<std::string> screens;
  TestShell* shell = nullptr;
  bool watching = false;
  void Attach(TestShell& t) { shell = &t; }
  // Forgets the keys and screens of the last command; the console stays
  // watched.
  void Reset() {
    keys.clear();
    next = 0;
    screens.clear();
  }
  // The keys to answer with, in order. The console is watched from the
  // first keys on; without keys a window would wait for one and fail.
  void Give(std::vector<std::string> answers) {
    keys = std::move(answers);
    if (watching) return;
    watching = true;
    shell->con.SetIdleHook([this](HeadlessConsole& c) {
      const std::string screen = c.Dump();
      const bool waiting = screen.find("already exists.") != std::string::npos ||
                           screen.find("Attention") != std::string::npos ||
                           screen.find("Warning") != std::string::npos;
      if (!waiting) return;
      screens.push_back(screen);
      if (next < keys.size()) c.PushText(keys[next++]);
    });
  }
  bool Saw(std::string_view text) const {
    for (const std::string& s : screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Drive C: holds C:\src, drive D: another directory of the sandbox.
struct CopyFixture {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "d"}}};
  Answers answers;
  CopyFixture() { answers.Attach(t); }
  CopyFixture(const CopyFixture&) = delete;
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
    EXPECT_EQ(CopyOneFile(f.t.sh, "a.bin", "D:\\a.bin", CopyMode::kCopy, all), kOpDone);
    EXPECT_EQ(Sum(ReadHostFile(f.D("a.bin"))), Sum(bytes));
    const HostStat s = StatOf(f.D("a.bin"));
    EXPECT_EQ(s.mtimeSec, when.sec);
    EXPECT_EQ(s.mtimeNsec, when.nsec);
    EXPECT_EQ(s.mode, 0751u);
    EXPECT_EQ(f.Attr("D:\\a.bin"), f.Attr("C:\\src\\a.bin"));
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/a.bin"))), Sum(bytes));
    EXPECT_TRUE(f.answers.screens.empty());
  }
}

// Failures once the copy has begun: the old target stays as it was, a new
// name is left without a file, the source is untouched, and a message says
// so.
TEST(CopyOneFile, FailuresInTheLoopLeaveTheOldTargetOrNoFile) {
  const size_t size = (size_t{1} << 20) + 7;  // two transfers
  struct Case {
    const char* what;
    FileCall call;
    int code;
    const char* shown;
  } cases[] = {
      {"read error", FileCall::kRead, 1005, "Read error: Input/output error (1005)"},
      {"disk full while writing", FileCall::kWrite, kErrorDiskFull, "Not enough disk-space"},
      {"write error", FileCall::kWrite, 1005, "Input/output error (1005)"},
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
        f.answers.Reset();
        f.answers.Give(existed ? std::vector<std::string>{"y", "s"}
                               : std::vector<std::string>{"s"});
        f.t.sys.SetFaultHook({FaultPlan(c.call, 2, c.code, path)});
        bool all = false;
        if (mode == CopyMode::kMove) {
          EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, "D:\\"), c.code);
        } else {
          EXPECT_EQ(CopyOneFile(f.t.sh, "a.bin", "D:\\a.bin", mode, all), c.code);
        }
        EXPECT_EQ(f.answers.next, f.answers.keys.size());
        EXPECT_TRUE(f.answers.Saw(c.shown));
        EXPECT_TRUE(f.answers.Saw(existed ? "The old target was kept" : "No copy was left"));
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
    f.answers.Reset();
    f.answers.Give({"y", "s"});
    bool all = false;
    EXPECT_EQ(CopyOneFile(f.t.sh, "big.bin", target, CopyMode::kCopy, all), kErrorDiskFull);
    EXPECT_TRUE(f.answers.Saw("on target-drive to copy"));
    EXPECT_FALSE(fs::exists(f.C("small/big.bin")));
    EXPECT_EQ(ReadHostFile(f.C("small/old.bin")), "old");
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/big.bin"))), Sum(bytes));
  }
}

// Esc, Ctrl+C or a click on the progress window's Cancel between two
// blocks asks; Yes leaves no partial target (an overwrite keeps the old
// one), No lets the copy end whole. What else was typed meanwhile is read
// and dropped, never left for the panels.
TEST(CopyOneFile, CancelBetweenBlocksAsksAndLeavesNoPartialTarget) {
  const std::string bytes = Pattern(3 << 20);  // three blocks
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> press;
    const char* answer;
    bool existed;
  } cases[] = {
      {"Esc, Yes", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }, "y", false},
      {"Esc, Yes over a file", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }, "y", true},
      {"Ctrl+C, Yes", [](HeadlessConsole& c) { c.PushKey(kCharCtrlC, 0x2E); }, "y", false},
      {"click on Cancel, Yes", [](HeadlessConsole& c) { c.PushClick(17, 39); }, "y", true},
      {"Esc, No", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); }, "n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFixture f;
    f.Write(f.C("src/big.bin"), bytes);
    if (c.existed) f.Write(f.D("big.bin"), "old contents");
    f.Open();
    bool pressed = false;
    bool asked = false;
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      const std::string screen = con.Dump();
      if (screen.find("already exists.") != std::string::npos) {
        con.PushText("y");
      } else if (screen.find("Cancel the copy?") != std::string::npos) {
        asked = true;
        con.PushText(c.answer);
      } else if (!pressed && screen.find("Copying the file") != std::string::npos) {
        // Typed during the first block.
        pressed = true;
        con.PushText("x");
        c.press(con);
        con.PushText("z");
      }
    });
    bool all = false;
    const bool yes = std::string(c.answer) == "y";
    EXPECT_EQ(CopyOneFile(f.t.sh, "big.bin", "D:\\big.bin", CopyMode::kCopy, all),
              yes ? kOpCancelled : kOpDone);
    EXPECT_TRUE(asked);
    f.t.con.SetIdleHook(nullptr);
    EXPECT_EQ(PollModalEvent(f.t.sh).kind, ModalKind::kNone);  // "x" and "z" were taken
    if (!yes) {
      EXPECT_EQ(Sum(ReadHostFile(f.D("big.bin"))), Sum(bytes));
    } else if (c.existed) {
      EXPECT_EQ(ReadHostFile(f.D("big.bin")), "old contents");
    } else {
      EXPECT_FALSE(fs::exists(f.D("big.bin")));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(f.D("")), fs::directory_iterator()),
              yes && !c.existed ? 0 : 1);
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/big.bin"))), Sum(bytes));
  }
}

// A tree whose files all fail, for real: FIFOs that cannot be copied, and
// a move onto a full tmpfs. One question in all: Skip all goes on without
// asking again, Cancel ends the command there. Every question names the
// file by its full path; nothing is lost or left half copied.
TEST(ExecuteCopyMove, ATreeWhoseFilesFailIsAskedOnceForSkipAllOrCancel) {
  for (const char* kind : {"fifos", "full disk"}) {
    for (const char* answer : {"a", "c"}) {
      SCOPED_TRACE(std::string(kind) + ", " + answer);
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
      f.answers.Give({answer});
      const int rc = ExecuteCopyMove(f.t.sh, full ? CopyMode::kMove : CopyMode::kCopy,
                                     full ? "C:\\small" : "D:\\");
      EXPECT_EQ(f.answers.next, 1u);
      EXPECT_EQ(f.answers.screens.size(), 1u);
      ASSERT_FALSE(f.answers.screens.empty());
      const std::string& asked = f.answers.screens[0];
      EXPECT_NE(asked.find(full ? "Not enough disk-space" : "Can't open"), std::string::npos)
          << asked;
      EXPECT_NE(asked.find("C:\\src\\tree\\d"), std::string::npos) << asked;
      EXPECT_NE(asked.find("Skip all"), std::string::npos) << asked;
      if (std::string(answer) == "c") {
        EXPECT_EQ(rc, kOpCancelled);
      } else {
        EXPECT_GT(rc, 0);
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
  f.answers.Give({"r"});
  bool all = false;
  EXPECT_EQ(CopyOneFile(f.t.sh, "a.txt", "D:\\a.txt", CopyMode::kCopy, all), kOpDone);
  EXPECT_TRUE(f.answers.Saw("Target file in use by another process"));
  EXPECT_TRUE(f.answers.Saw("Retry"));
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
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "C:\\other"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.C("other/plain.txt")), "plain");
  EXPECT_FALSE(fs::exists(f.C("src/plain.txt")));
  // Reached through a link, the other file system is found when the rename
  // is refused, and the file is copied there all the same.
  fs::create_directory_symlink("other", f.C("tolink"));
  f.Write(f.C("src/plain.txt"), "again");
  f.Open();
  f.CursorOn("plain.txt");
  f.answers.Give({"y"});
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "C:\\tolink"), kOpDone);
  EXPECT_EQ(f.answers.next, 1u);
  EXPECT_EQ(ReadHostFile(f.C("other/plain.txt")), "again");
  EXPECT_FALSE(fs::exists(f.C("src/plain.txt")));
  f.answers.Reset();
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    f.Open();
    f.CursorOn("locked.txt");
    f.answers.Reset();
    f.answers.Give({std::string(answer) == "y" ? "a" : "", answer});
    if (std::string(answer) == "n") f.answers.Give({answer});
    const int rc = ExecuteCopyMove(f.t.sh, CopyMode::kMove, "C:\\other");
    EXPECT_TRUE(f.answers.Saw("is marked 'read only'"));
    EXPECT_EQ(ReadHostFile(f.C("other/locked.txt")), "locked");
    EXPECT_NE(f.Attr("C:\\other\\locked.txt") & kFileReadOnly, 0);
    if (std::string(answer) == "n") {
      EXPECT_EQ(rc, kErrorAccessDenied);
      EXPECT_EQ(ReadHostFile(f.C("src/locked.txt")), "locked");
    } else {
      EXPECT_EQ(rc, kOpDone);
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
      f.answers.Give({"y", "s"});
      if (failRename) f.t.sys.SetFaultHook({FaultPlan(FileCall::kMove, 1, 1005)});
      const int rc = ExecuteCopyMove(f.t.sh, mode, "C:\\dest");
      EXPECT_TRUE(f.answers.Saw("already exists."));
      if (failRename) {
        EXPECT_EQ(rc, 1005);
        EXPECT_TRUE(f.answers.Saw("Can't rename/move"));
        EXPECT_TRUE(f.answers.Saw("Input/output error (1005)"));
        EXPECT_EQ(ReadHostFile(f.C("src/a.txt")), "new");
        EXPECT_EQ(ReadHostFile(f.C("dest/a.txt")), "old");
        EXPECT_EQ(f.Attr("C:\\dest\\a.txt") & (kFileReadOnly | kFileHidden),
                  kFileReadOnly | kFileHidden);
        continue;
      }
      EXPECT_EQ(rc, kOpDone);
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
    f.answers.Reset();
    f.answers.Give({"y", "s"});
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, target), kErrorSharingViolation);
    EXPECT_TRUE(f.answers.Saw("Target file in use by another process"));
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/a.bin"))), Sum(bytes));
    EXPECT_EQ(Sum(ReadHostFile(f.C("src/hard.bin"))), Sum(bytes));
  }
}

// On a drive of 8.3 names a long name is stored in its short form, and a
// second name with the same short form meets the overwrite prompt.
TEST(CopyOneFile, ShortenedNamesAreAskedAboutLikeAnyTarget) {
  TestShell t{{.drives = "C=c,A=a:fat", .dirs = {"c/src", "a"}}};
  Answers answers;
  answers.Attach(t);
  WriteHostFile(t.box.Path("c/src/notes.textfile"), "first");
  WriteHostFile(t.box.Path("c/src/notes.texture"), "second");
  WriteHostFile(t.box.Path("c/src/verylongname.c"), "third");
  t.ScanInto("C:\\src");
  bool all = false;
  EXPECT_EQ(CopyOneFile(t.sh, "notes.textfile", "A:\\notes.textfile", CopyMode::kCopy, all),
            kOpDone);
  EXPECT_EQ(CopyOneFile(t.sh, "verylongname.c", "A:\\verylongname.c", CopyMode::kCopy, all),
            kOpDone);
  EXPECT_TRUE(answers.screens.empty());
  answers.Give({"s"});
  EXPECT_EQ(CopyOneFile(t.sh, "notes.texture", "A:\\notes.texture", CopyMode::kCopy, all),
            kOpSkipped);
  EXPECT_TRUE(answers.Saw("A:\\notes.tex"));
  EXPECT_EQ(ReadHostFile(t.box.Path("a/notes.tex")), "first");
  EXPECT_EQ(ReadHostFile(t.box.Path("a/verylong.c")), "third");
  answers.Give({"y"});
  answers.next = 0;
  EXPECT_EQ(CopyOneFile(t.sh, "notes.texture", "A:\\notes.texture", CopyMode::kCopy, all), kOpDone);
  EXPECT_EQ(ReadHostFile(t.box.Path("a/notes.tex")), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.box.Path("a")), fs::directory_iterator()), 2);
}

// In a directory the walk made, targets are not looked up before the copy;
// one that is there after all (two long names of one 8.3 form, or a first
// attempt that something stood in the way of) is asked about as ever.
TEST(ExecuteCopyMove, ATreeCopiedIntoADirectoryItMakesStillAsksAboutTakenNames) {
  TestShell t{{.drives = "C=c,A=a:fat", .dirs = {"c/src/tree", "a"}}};
  Answers answers;
  answers.Attach(t);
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
  answers.Give({"s"});
  EXPECT_EQ(ExecuteCopyMove(t.sh, CopyMode::kCopy, "A:\\"), kOpSkipped);
  t.sys.ClearFaultHook();
  ASSERT_EQ(answers.screens.size(), 1u);
  EXPECT_TRUE(answers.Saw("A:\\tree\\notes.tex"));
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
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, "D:\\"), kOpDone);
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
    EXPECT_TRUE(f.answers.screens.empty());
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
    f.answers.Give({"s"});
    ok &= ExecuteCopyMove(f.t.sh, CopyMode::kMove, "D:\\") == kOpSourceOpenFailed;
    ok &= f.answers.Saw("Can't open");
    f.CursorOn("open.txt");
    f.answers.Reset();
    f.answers.Give({"s"});
    ok &= ExecuteCopyMove(f.t.sh, CopyMode::kMove, "D:\\locked") == kErrorAccessDenied;
    ok &= f.answers.Saw("Permission denied (5)") && !f.answers.Saw("read only");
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
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "readme"), kOpNothingDone);
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "README"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.C("src/README")), "lower");
  EXPECT_FALSE(fs::exists(f.C("src/readme")));

  // Both spellings are files of their own here: the prompt decides.
  f.Write(f.C("src/readme"), "other");
  f.Open();
  f.CursorOn("readme");
  f.answers.Give({"s", "y"});
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "README"), kOpSkipped);
  EXPECT_EQ(ReadHostFile(f.C("src/README")), "lower");
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "README"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.C("src/README")), "other");
  EXPECT_FALSE(fs::exists(f.C("src/readme")));

  f.Open();
  f.CursorOn("old");
  f.answers.Reset();
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "new"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.C("src/new/inside.txt")), "inside");
  EXPECT_TRUE(f.answers.screens.empty());
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "OLD"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.C("src/OLD/inside.txt")), "inside");
  f.Open();
  f.CursorOn("OLD");
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "sub"), kOpDone);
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
      f.answers.Reset();
      f.answers.Give({"s"});
      EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, target), kOpNothingDone);
      EXPECT_TRUE(f.answers.Saw("into itself"));
      EXPECT_EQ(std::distance(fs::recursive_directory_iterator(f.C("src/tree")),
                              fs::recursive_directory_iterator()),
                2);
    }
  }
  f.answers.Reset();
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "C:\\out"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.D("tree/f.txt")), "f");
  EXPECT_TRUE(f.answers.screens.empty());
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
      EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, c.target), kOpDone);
      EXPECT_EQ(ReadHostFile(f.C(c.lands)), "f");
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
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpDone);
    EXPECT_TRUE(fs::is_symlink(f.D(name)));
    EXPECT_EQ(fs::read_symlink(f.D(name)), fs::read_symlink(f.C(std::string("src/") + name)));
    // Over an existing link, after the prompt, in one step.
    f.answers.Reset();
    f.answers.Give({"y"});
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpDone);
    EXPECT_TRUE(fs::is_symlink(f.D(name)));
    EXPECT_TRUE(f.answers.Saw("is a link to"));
    fs::remove(f.D(name));
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "D:\\"), kOpDone);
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
  f.answers.Reset();
  f.answers.Give({"s"});
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpSkipped);
  EXPECT_EQ(fs::read_symlink(f.D("todir")), "real");
  fs::create_symlink("file.txt", f.C("src/tofile"));
  f.Open();
  f.CursorOn("tofile");
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "renamed"), kOpDone);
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
  f.answers.Give({"y", "c"});
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\one.txt"), kOpCancelled);
  EXPECT_EQ(ReadHostFile(f.D("one.txt")), "b.txt");
  EXPECT_EQ(f.P().selectedCount, 1);
  EXPECT_EQ(f.P().Entry(4).selected & 1, 1);  // c.txt, not reached

  // Esc typed before the next entry asks, and Yes ends the loop.
  f.Open();
  for (const char* n : {"b.txt", "c.txt"}) f.Select(n);
  f.answers.Reset();
  f.answers.Give({"y"});
  f.t.con.PushPcKey(PcKey::kEsc);
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpCancelled);
  EXPECT_TRUE(f.answers.Saw("Cancel the copy?"));
  EXPECT_FALSE(fs::exists(f.D("b.txt")));
  EXPECT_EQ(f.P().selectedCount, 2);

  f.Open();
  for (const char* n : {"b.txt", "c.txt", "d.txt"}) f.Select(n);
  f.CursorOn("d.txt");
  f.P().cursorRow = kFirstFileRow + f.P().cursor - 1;
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "D:\\"), kOpDone);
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
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, target), kOpDone);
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
    EXPECT_TRUE(f.answers.screens.empty());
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
  f.answers.Give({"s"});
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kMove, "D:\\"), kOpSourceOpenFailed);
  EXPECT_TRUE(f.answers.Saw("Can't open"));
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
  f.answers.Give({"s", "s"});
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, "D:\\"), kErrorPathNotFound);
  }
  EXPECT_TRUE(f.answers.Saw("Can't enter"));
  EXPECT_TRUE(f.answers.Saw("C:\\src\\tree"));
  EXPECT_TRUE(f.answers.Saw("No such directory (3)"));
  EXPECT_TRUE(fs::is_empty(f.D("")));
  EXPECT_EQ(ReadHostFile(f.C("src/renamed/f.txt")), "f");
}

// The terminal sees the progress at most every 30 ms: once at the start of
// a quick command however many files and blocks it copies.
TEST(ExecuteCopyMove, ProgressReachesTheTerminalAtMostEvery30Ms) {
  CopyFixture f;
  for (int i = 0; i < 20; ++i) f.Write(f.C("src/f" + std::to_string(i)), Pattern(1000, i));
  f.Write(f.C("src/big"), Pattern(3 << 20));
  f.Open();
  for (int i = 2; i <= f.P().entryCount(); ++i) f.Select(f.P().Entry(i).fileName);
  const int before = f.t.con.presents;
  f.t.con.recordPresents = true;
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpDone);
  EXPECT_EQ(f.t.con.presents - before, 1);
  ASSERT_EQ(f.t.con.presented.size(), 1u);
  const std::string& shown = f.t.con.presented[0];
  EXPECT_NE(shown.find("Copying the file"), std::string::npos);
  EXPECT_NE(shown.find("D:\\" + f.P().Entry(2).fileName), std::string::npos);
  EXPECT_NE(shown.find(std::string(33, '\xB0')), std::string::npos);
  EXPECT_EQ(Sum(ReadHostFile(f.D("big"))), Sum(Pattern(3 << 20)));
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
  f.answers.Give({"a", "s", "c"});
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpCancelled);
  EXPECT_EQ(f.answers.next, 3u);
  EXPECT_EQ(ReadHostFile(f.D("tree/a")) + ReadHostFile(f.D("tree/b")), "newnew");
  EXPECT_EQ(ReadHostFile(f.D("tree/sub/c")) + ReadHostFile(f.D("tree/sub/d")), "oldold");
}

// A source that holds other bytes than its size said (here a file of the
// process file system, size 0 and text behind it) is copied as read, but a
// move does not let it go: its copy is not committed.
TEST(CopyOneFile, AMoveOfASourceThatIsNotItsSizeIsNotCommitted) {
  TestShell t{{.drives = "C=c,P=/proc/self", .dirs = {"c"}}};
  Answers answers;
  answers.Attach(t);
  t.ScanInto("C:\\");
  bool all = false;
  EXPECT_EQ(CopyOneFile(t.sh, "P:\\status", "C:\\copied", CopyMode::kCopy, all), kOpDone);
  EXPECT_NE(ReadHostFile(t.box.Path("c/copied")).find("Name:"), std::string::npos);
  answers.Give({"s"});
  EXPECT_EQ(CopyOneFile(t.sh, "P:\\status", "C:\\moved", CopyMode::kMove, all),
            kErrorInvalidFunction);
  EXPECT_TRUE(answers.Saw("The source changed while it was copied"));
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
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "sub"), kOpDone);
  EXPECT_EQ(ReadHostFile(f.C("src/sub")), "a");
  EXPECT_TRUE(fs::is_empty(f.C("src/Sub")));
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "Sub"), kOpDone);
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
    f.answers.Give({"a"});
    const CopyMode mode =
        std::string(how).starts_with("a move") ? CopyMode::kMove : CopyMode::kCopy;
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, "D:\\"), kOpDone);
    EXPECT_EQ(ReadHostFile(victim), "precious");
    EXPECT_EQ(f.answers.screens.size(), 1u);
    EXPECT_TRUE(f.answers.Saw("is a link to"));
    EXPECT_TRUE(f.answers.Saw(victim));
    EXPECT_TRUE(f.answers.Saw("replace the link"));
    const std::string out = f.D(tree ? "tree/a.txt" : "a.txt");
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
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, c.mode, c.target), kOpDone);
    const std::string out = f.t.box.Path(c.arrives);
    EXPECT_EQ(ReadHostFile(out + "/f.txt"), "f");
    EXPECT_EQ(ReadHostFile(out + "/sub/g.txt"), "g");
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(out), fs::recursive_directory_iterator()),
        3);
    EXPECT_EQ(fs::exists(f.C("src/dates")), c.mode == CopyMode::kCopy);
    EXPECT_TRUE(f.answers.screens.empty());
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
    EXPECT_EQ(ExecuteCopyMove(f.t.sh, mode, "D:\\"), kOpDone);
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
  EXPECT_EQ(CopyOneFile(f.t.sh, "sparse.img", "D:\\alone.img", CopyMode::kCopy, all), kOpDone);
  f.Open();
  f.CursorOn("tree");
  EXPECT_EQ(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpDone);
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
  f.answers.Give({"s"});
  EXPECT_NE(ExecuteCopyMove(f.t.sh, CopyMode::kCopy, "D:\\"), kOpDone);
  EXPECT_EQ(f.answers.screens.size(), 1u);
  EXPECT_TRUE(f.answers.Saw("Can't create the directory"));
  EXPECT_TRUE(f.answers.Saw("D:\\tree\\sub"));
  EXPECT_TRUE(f.answers.Saw("File exists"));
  EXPECT_EQ(ReadHostFile(f.D("tree/sub")), "a file");
  EXPECT_EQ(ReadHostFile(f.D("tree/a.txt")), "a");
  EXPECT_EQ(ReadHostFile(f.D("tree/ok/e.txt")), "e");
}

}  // namespace
}  // namespace pdk
