#include "fileops/tree_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/directory_walk.h"
#include "core/file_helpers.h"
#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// Every path below `dir` (relative, links not followed) with what it is:
// "d" for a directory, "l>" and the target for a link, "p" for a FIFO, and
// the content for a file.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(fs::symlink_status(dir))) return out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(dir).string();
    const fs::file_status s = fs::symlink_status(p);
    if (fs::is_symlink(s)) {
      out[rel] = "l>" + fs::read_symlink(p).string();
    } else if (fs::is_directory(s)) {
      out[rel] = "d";
    } else if (fs::is_fifo(s)) {
      out[rel] = "p";
    } else {
      out[rel] = ReadHostFile(p.string());
    }
  }
  return out;
}

// A copy of one file through the system's calls, as the engine's step does
// it, with the overwrite question for a target that exists asked of `rec`.
// Links are recreated. Every call is counted.
struct TestStep {
  Shell& sh;
  OpRecorder& rec;
  bool move = false;
  int calls = 0;
  std::vector<std::string> targets = {};

  int operator()(std::string_view source, std::string_view target, bool& overwriteAll) {
    ++calls;
    targets.emplace_back(target);
    if (!overwriteAll && FileExists(sh, target)) {
      switch (rec.Hooks().confirmOverwrite(target, {})) {
        case kOverwriteCancel:
          return kCancelAll;
        case kOverwriteSkip:
          return kSkipped;
        case kOverwriteAll:
          overwriteAll = true;
          break;
        default:
          break;
      }
    }
    System& sys = sh.sys;
    if (move) {
      sys.DosDelete(target);
      return sys.DosMove(source, target);
    }
    std::string link;
    if (sys.ReadLink(source, link) == kNoError) return sys.MakeLink(link, target);
    HFile in = 0;
    HFile out = 0;
    uint16_t action = 0;
    int rc = sys.DosOpen(source, in, action, 0, 0, kFileOpen, kOpenShareDenyWrite);
    if (rc != kNoError) return rc;
    rc = sys.DosOpen(target, out, action, 0, kFileArchived, kFileCreate | kFileTruncate,
                     kOpenAccessReadWrite | kOpenShareDenyReadWrite);
    char buf[4096];
    size_t got = 0;
    size_t put = 0;
    while (rc == kNoError && (rc = sys.DosRead(in, buf, sizeof buf, got)) == kNoError && got > 0) {
      rc = sys.DosWrite(out, buf, got, put);
    }
    sys.DosClose(out);
    sys.DosClose(in);
    return rc;
  }
  ItemStep Step() {
    return [this](std::string_view s, std::string_view t, const ItemFacts&, bool& all) {
      return (*this)(s, t, all);
    };
  }
};

struct WalkFixture : ::testing::Test {
  TestShell t;
  OpRecorder rec;  // Yes to each overwrite, Skip to each failure
  // The engine's walk and tree delete, asking `answers`.
  int Walk(OpRecorder& answers, CopyMode mode, const WalkTarget& target, const ItemStep& step) {
    OpSession session(answers.Hooks());
    return WalkDirectoryTree(EngineOf(t.sh), session, mode, target, step);
  }
  int Walk(CopyMode mode, const WalkTarget& target, const ItemStep& step) {
    return Walk(rec, mode, target, step);
  }
  int DeleteTree(std::string_view name) {
    OpSession session(rec.Hooks());
    return DeleteDirectoryTree(EngineOf(t.sh), session, name);
  }
  std::string C(std::string_view rel = "") const { return t.DriveC() + "/" + std::string(rel); }
  void Write(std::string_view rel, std::string_view text) const { WriteHostFile(C(rel), text); }
  void In(std::string_view dos) { ASSERT_EQ(t.sys.DosChDir(dos), kNoError); }
  std::string Here() {
    std::string dir;
    t.sys.DosQCurDir(0, dir);
    return dir;
  }
};

// What the one walk finds in the current directory, held as a walk of the
// file work holds it: its files with their link bit and its
// subdirectories, none of them walked further.
struct DirectoryList : WalkVisitor {
  std::vector<std::string> subdirectories;
  std::vector<std::string> files;
  std::vector<char> fileIsLink;
  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    if (dir.depth == 0) return WalkAnswer::kContinue;
    subdirectories.push_back(dir.entry->name);
    return WalkAnswer::kSkip;
  }
  WalkAnswer File(WalkDirectory&, const WalkEntry& e) override {
    files.push_back(e.name);
    fileIsLink.push_back(e.link ? 1 : 0);
    return WalkAnswer::kContinue;
  }
  WalkAnswer LeaveDirectory(WalkDirectory&) override { return WalkAnswer::kContinue; }
};
int ListDirectory(Shell& sh, DirectoryList& list) {
  list = DirectoryList();
  WalkDirectory start;
  if (int rc = sh.sys.OpenDirectory(".", start.handle); rc != kNoError) return rc;
  start.path = start.handle.Path();
  WalkTree(sh.sys, start, {}, list);
  return start.failed;
}

// A tree with a link to its own parent, a dangling link, a link out of the
// tree, a FIFO, an empty file and a hidden directory.
void MakeAwkwardTree(const WalkFixture& f) {
  f.Write("t/a.txt", "a");
  f.Write("t/zero", "");
  f.Write("t/sub/b.txt", "bb");
  f.Write("t/.git/config", "c");
  f.Write("keep/k.txt", "kept");
  fs::create_directory_symlink("..", f.C("t/sub/up"));
  fs::create_symlink("nowhere", f.C("t/dead"));
  fs::create_directory_symlink("../keep", f.C("t/out"));
  ASSERT_EQ(mkfifo(f.C("t/pipe").c_str(), 0644), 0);
}

TEST_F(WalkFixture, ListingPutsLinksFifosAndHiddenDirectoriesInTheirPlace) {
  MakeAwkwardTree(*this);
  In("C:\\t");
  DirectoryList list;
  ASSERT_EQ(ListDirectory(t.sh, list), kNoError);
  // The listing says which files are links, so the copy need not ask again.
  ASSERT_EQ(list.fileIsLink.size(), list.files.size());
  for (size_t i = 0; i < list.files.size(); ++i) {
    const bool link = list.files[i] == "dead" || list.files[i] == "out";
    EXPECT_EQ(list.fileIsLink[i] != 0, link) << list.files[i];
  }
  std::sort(list.subdirectories.begin(), list.subdirectories.end());
  std::sort(list.files.begin(), list.files.end());
  EXPECT_EQ(list.subdirectories, (std::vector<std::string>{".git", "sub"}));
  EXPECT_EQ(list.files, (std::vector<std::string>{"a.txt", "dead", "out", "pipe", "zero"}));
  // Lists of any length: past 1024 files and 256 directories.
  fs::create_directory(C("big"));
  for (int i = 0; i < 1025; ++i) close(open(C("big/f" + std::to_string(i)).c_str(), O_CREAT, 0644));
  for (int i = 0; i < 257; ++i) mkdir(C("big/d" + std::to_string(i)).c_str(), 0755);
  In("C:\\big");
  ASSERT_EQ(ListDirectory(t.sh, list), kNoError);
  EXPECT_EQ(list.files.size(), 1025u);
  EXPECT_EQ(list.subdirectories.size(), 257u);
}

TEST_F(WalkFixture, DeleteRemovesTheLinksAndNeverWhatTheyLeadTo) {
  MakeAwkwardTree(*this);
  In("C:\\");
  EXPECT_EQ(DeleteTree("t"), kNoError);
  EXPECT_EQ(rec.Questions(), 0u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(C("t"))));
  EXPECT_EQ(Tree(C("keep")), (std::map<std::string, std::string>{{"k.txt", "kept"}}));
  EXPECT_EQ(Here(), "");
}

TEST_F(WalkFixture, CopyAndMoveGoThroughTheStepAndRecreateTheTree) {
  MakeAwkwardTree(*this);
  fs::remove(C("t/pipe"));  // never opened by a copy
  const auto before = Tree(C("t"));
  In("C:\\t");
  TestStep step{t.sh, rec};
  const WalkTarget target{.target = "C:\\copy", .prefix = 0};
  fs::create_directory(C("copy"));
  EXPECT_EQ(Walk(CopyMode::kCopy, target, step.Step()), kDone);
  EXPECT_EQ(rec.Questions(), 0u);
  EXPECT_EQ(Tree(C("copy/t")), before);
  EXPECT_EQ(Here(), "t");
  // Every target lies below the target directory; nothing was entered by a link.
  for (const std::string& tg : step.targets) EXPECT_EQ(tg.rfind("C:\\copy\\t\\", 0), 0u) << tg;
  EXPECT_EQ(step.calls, 7);

  // The move empties and removes the subdirectories; the start directory is
  // the caller's to remove.
  TestStep mover{t.sh, rec, true};
  fs::create_directory(C("moved"));
  In("C:\\copy\\t");
  const WalkTarget moved{.target = "\\moved", .prefix = 5};  // "copy\" dropped
  EXPECT_EQ(Walk(CopyMode::kMove, moved, mover.Step()), kDone);
  EXPECT_EQ(rec.Questions(), 0u);
  EXPECT_EQ(Tree(C("moved/t")), before);
  EXPECT_EQ(Tree(C("copy/t")), (std::map<std::string, std::string>{}));
  EXPECT_EQ(Here(), "copy\\t");
}

// Each level of src holds one file more than the level below: src: a1 a2,
// src\s: b1, src\s\deep: c1. Every target exists already ("old").
struct LevelsFixture : WalkFixture {
  void SetUp() override {
    for (const char* rel : {"a1", "a2", "s/b1", "s/deep/c1"}) {
      Write(std::string("src/") + rel, "new");
      Write(std::string("dst/src/") + rel, "old");
    }
  }
  std::string Dst(std::string_view rel) const {
    return ReadHostFile(C("dst/src/" + std::string(rel)));
  }
};

TEST_F(LevelsFixture, SkipAllAndCancelHoldAsFarAsTheyShould) {
  struct Case {
    const char* what;
    std::vector<int> answers;  // to the overwrite questions, in order
    int result;
    int prompts;
    std::map<std::string, std::string> after;  // target contents
  } cases[] = {
      // All holds for the rest of its level only; a Skip leaves one file and
      // the levels below are still copied.
      {"all then skip",
       {kOverwriteAll, kOverwriteSkip, kOverwriteYes},
       kSkipped,
       3,
       {{"a1", "new"}, {"a2", "new"}, {"s/b1", "old"}, {"s/deep/c1", "new"}}},
      {"cancel at the top",
       {kOverwriteYes, kOverwriteCancel},
       kCancelAll,
       2,
       {{"s/b1", "old"}, {"s/deep/c1", "old"}}},
      {"cancel one level down",
       {kOverwriteSkip, kOverwriteSkip, kOverwriteCancel},
       kCancelAll,
       3,
       {{"a1", "old"}, {"a2", "old"}, {"s/b1", "old"}, {"s/deep/c1", "old"}}},
      {"cancel two levels down",
       {kOverwriteAll, kOverwriteYes, kOverwriteCancel},
       kCancelAll,
       3,
       {{"a1", "new"}, {"a2", "new"}, {"s/b1", "new"}, {"s/deep/c1", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* rel : {"a1", "a2", "s/b1", "s/deep/c1"}) {
      Write(std::string("dst/src/") + rel, "old");
    }
    In("C:\\src");
    OpRecorder answers{.overwriteScript = c.answers};
    TestStep step{t.sh, answers};
    const int rc = Walk(answers, CopyMode::kCopy, {.target = "C:\\dst", .prefix = 0}, step.Step());
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(answers.Questions(), static_cast<size_t>(c.prompts));
    EXPECT_TRUE(answers.ScriptsUsed());
    for (const auto& [rel, text] : c.after) EXPECT_EQ(Dst(rel), text) << rel;
    EXPECT_EQ(Here(), "src");
  }
}

TEST_F(LevelsFixture, AMoveKeepsTheDirectoriesThatStillHoldASkippedFile) {
  In("C:\\src");
  rec.overwriteScript = {kOverwriteAll, kOverwriteSkip, kOverwriteYes};
  TestStep step{t.sh, rec, true};
  EXPECT_EQ(Walk(CopyMode::kMove, {.target = "C:\\dst", .prefix = 0}, step.Step()), kSkipped);
  EXPECT_EQ(rec.overwrites.size(), 3u);
  EXPECT_EQ(Tree(C("src")), (std::map<std::string, std::string>{{"s", "d"}, {"s/b1", "new"}}));
  EXPECT_EQ(Dst("s/deep/c1"), "new");
  EXPECT_EQ(Dst("s/b1"), "old");
}

TEST_F(WalkFixture, ADirectoryRemovedOrRenamedBehindTheWalkIsReported) {
  Write("t/a.txt", "a");
  Write("t/gone/x", "x");
  Write("t/renamed/y", "y");
  Write("t/stays/z", "z");
  fs::create_directory(C("dst"));
  In("C:\\t");
  // The first file's copy takes two directories away before they are entered.
  TestStep inner{t.sh, rec};
  bool done = false;
  ItemStep step = [&](std::string_view s, std::string_view tg, const ItemFacts&, bool& all) {
    if (!done) {
      done = true;
      fs::remove_all(C("t/gone"));
      fs::rename(C("t/renamed"), C("elsewhere"));
    }
    return inner(s, tg, all);
  };
  const int rc = Walk(CopyMode::kCopy, {.target = "C:\\dst", .prefix = 0}, step);
  EXPECT_NE(rc, kDone);
  std::vector<std::string> entered;
  for (const OpError& e : rec.errors) {
    EXPECT_EQ(e.action, OpAction::kEnter);
    entered.push_back(e.path);
  }
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(entered, (std::vector<std::string>{"C:\\t\\gone", "C:\\t\\renamed"}));
  EXPECT_TRUE(rec.Asked(OpAction::kEnter, kErrorPathNotFound));
  EXPECT_EQ(ReadHostFile(C("dst/t/stays/z")), "z");
  EXPECT_EQ(ReadHostFile(C("elsewhere/y")), "y");
  EXPECT_EQ(Here(), "t");

  // The whole directory gone between the panel's listing and the delete.
  In("C:\\");
  rec.Clear();
  EXPECT_EQ(DeleteTree("nothere"), kSkipped);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].action, OpAction::kEnter);
  EXPECT_EQ(rec.errors[0].path, "C:\\nothere");
}

// A target directory that cannot be made is said once; nothing of the
// level or below is tried.
TEST_F(WalkFixture, ATargetDirectoryThatCannotBeMadeIsReportedOnce) {
  Write("t/a.txt", "a");
  Write("t/sub/b.txt", "b");
  In("C:\\t");
  TestStep step{t.sh, rec};
  EXPECT_EQ(Walk(CopyMode::kCopy, {.target = "C:\\none", .prefix = 0}, step.Step()),
            kErrorPathNotFound);
  EXPECT_EQ(rec.Questions(), 1u);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].action, OpAction::kMakeDirectory);
  EXPECT_EQ(rec.errors[0].path, "C:\\none\\t");
  EXPECT_EQ(rec.errors[0].code, kErrorPathNotFound);
  EXPECT_EQ(step.calls, 0);
  EXPECT_EQ(Here(), "t");
}

// Through hooks that record and answer: the walk polls between files, and
// a cancel there ends a delete with the rest of the tree kept; a failure
// answered Skip all is asked once however many follow.
TEST_F(WalkFixture, ADeleteEndsAtACancelBetweenFilesAndAsksAFailureOnce) {
  for (int i = 0; i < 10; ++i) Write("t/f" + std::to_string(i), "x");
  In("C:\\");
  int polls = 0;
  OpSession cancelling({.cancelPoll = [&] { return ++polls == 4; }});
  EXPECT_EQ(DeleteDirectoryTree(EngineOf(t.sh), cancelling, "t"), kCancelAll);
  EXPECT_EQ(polls, 4);
  EXPECT_EQ(Tree(C("t")).size(), 7u);  // three went before the cancel

  std::vector<OpError> asked;
  OpSession skipping({.error = [&](const OpError& e) {
    asked.push_back(e);
    return OpAnswer::kSkipAll;
  }});
  std::vector<FaultPlan> faults;
  for (int i = 1; i <= 7; ++i) faults.emplace_back(FileCall::kDelete, i, kErrorWriteProtect);
  t.sys.SetFaultHook(faults);
  EXPECT_EQ(DeleteDirectoryTree(EngineOf(t.sh), skipping, "t"), kErrorAccessDenied);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].action, OpAction::kDelete);
  EXPECT_EQ(asked[0].code, kErrorWriteProtect);
  EXPECT_EQ(asked[0].path.rfind("C:\\t\\f", 0), 0u) << asked[0].path;
  EXPECT_EQ(Tree(C("t")).size(), 7u);
}

TEST_F(WalkFixture, AwkwardNamesAreDeletedAndCopiedExactly) {
  const std::vector<std::string> names = {"with blank", "quo\"te's",     "semi;colon", "$(touch x)",
                                          "new\nline",  "bytes\xff\xfe", " lead"};
  for (const std::string& n : names) {
    Write("t/" + n + "/" + n, n);
    Write("t/" + n + "/plain", "p");
  }
  const auto before = Tree(C("t"));
  fs::create_directory(C("dst"));
  In("C:\\t");
  TestStep step{t.sh, rec};
  EXPECT_EQ(Walk(CopyMode::kCopy, {.target = "C:\\dst", .prefix = 0}, step.Step()), kDone);
  EXPECT_EQ(Tree(C("dst/t")), before);
  In("C:\\");
  EXPECT_EQ(DeleteTree("t"), kNoError);
  EXPECT_EQ(rec.Questions(), 0u);
  EXPECT_FALSE(fs::exists(C("t")));
  EXPECT_FALSE(fs::exists(C("x")));
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(WalkFixture, AReadOnlyFileAnsweredNoStaysWithItsDirectories) {
  Write("t/d/ro.txt", "r");
  Write("t/d/other.txt", "o");
  ASSERT_EQ(t.sys.DosSetFileMode("C:\\t\\d\\ro.txt", kFileReadOnly), kNoError);
  In("C:\\");
  // Through hooks that record and answer: no window is drawn.
  OpRecorder answers{.confirmAnswer = false};
  OpSession session(answers.Hooks());
  EXPECT_EQ(DeleteDirectoryTree(EngineOf(t.sh), session, "t"), kErrorAccessDenied);
  EXPECT_EQ(answers.confirms, (std::vector<std::string>{"C:\\t\\d\\ro.txt"}));
  EXPECT_TRUE(answers.errors.empty());
  EXPECT_EQ(Tree(C("t")), (std::map<std::string, std::string>{{"d", "d"}, {"d/ro.txt", "r"}}));
}

// The program holds the current directory of every drive: a directory it
// holds stays, with its message. Another process's current directory does
// not keep a directory, as with rm.
TEST_F(WalkFixture, CurrentDirectoriesInsideTheTree) {
  Write("t/held/f", "f");
  Write("t/other/f", "f");
  t.Remap("C=c,D=c/t/held", "c", "home");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(C("t/other").c_str()) != 0) _exit(1);
    pause();
    _exit(0);
  }
  ASSERT_EQ(t.sys.DosChDir("D:\\"), kNoError);
  In("C:\\t");
  EXPECT_EQ(DeleteTree("held"), kErrorCurrentDirectory);
  EXPECT_EQ(DeleteTree("other"), kNoError);
  EXPECT_EQ(rec.Questions(), 0u);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(Tree(C("t")), (std::map<std::string, std::string>{{"held", "d"}}));
}

// A small tmpfs inside the tree: the mount point and its parents stay.
TEST_F(WalkFixture, AMountPointInsideTheTreeStaysAndIsReported) {
  Write("t/a.txt", "a");
  Write("t/p/m/.keep", "");
  Write("t/p/q.txt", "q");
  if (geteuid() != 0 || mount("pdk", C("t/p/m").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  WriteHostFile(C("t/p/m/inside"), "i");
  In("C:\\");
  const int rc = DeleteTree("t");
  const auto left = Tree(C("t"));
  umount(C("t/p/m").c_str());
  EXPECT_EQ(rc, kErrorAccessDenied);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].action, OpAction::kMountPoint);
  EXPECT_EQ(rec.errors[0].path, "C:\\t\\p\\m");
  EXPECT_EQ(left,
            (std::map<std::string, std::string>{{"p", "d"}, {"p/m", "d"}, {"p/m/inside", "i"}}));
}

// Run as an unprivileged user: a directory without write permission keeps
// its files (each refusal shown), one that cannot be entered is reported.
TEST_F(WalkFixture, AnUnprivilegedUserMeetsThePermissions) {
  Write("t/locked/f.txt", "f");
  Write("t/closed/g.txt", "g");
  Write("t/free/h.txt", "h");
  for (const std::string& p : {t.Root(), t.DriveC(), C("t"), C("t/free")}) {
    chmod(p.c_str(), 0777);
  }
  chmod(C("t/locked").c_str(), 0555);
  chmod(C("t/closed").c_str(), 0700);
  chmod(C("t/free").c_str(), 0777);
  const bool ok = AsNobody([&] {
    if (t.sys.DosChDir("C:\\") != kNoError) return false;
    OpRecorder answers;  // Skip to each failure
    OpSession session(answers.Hooks());
    const int rc = DeleteDirectoryTree(EngineOf(t.sh), session, "t");
    bool closed = false;
    for (const OpError& e : answers.errors) {
      closed |= e.action == OpAction::kEnter && e.path == "C:\\t\\closed";
    }
    return rc == kErrorAccessDenied && answers.Asked(OpAction::kDelete, kErrorAccessDenied) &&
           answers.Asked(OpAction::kEnter, kErrorAccessDenied) && closed;
  });
  chmod(C("t/locked").c_str(), 0755);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Tree(C("t")),
            (std::map<std::string, std::string>{
                {"closed", "d"}, {"closed/g.txt", "g"}, {"locked", "d"}, {"locked/f.txt", "f"}}));
}

}  // namespace
}  // namespace pdk
