// A second user swaps a directory of a running tree copy, move or delete
// for a link to a directory it could not write itself, at every file call
// of the walk in turn (the fault seam runs the swap at that call): nothing
// outside the tree is read, written or deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileops/copy_engine.h"
#include "fileops/op_hooks.h"
#include "fileops/tree_walk.h"
#include "platform/system.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutside = "OUTSIDE";

// Every path below `dir`, links not followed: "d" for a directory, "l>"
// and the target for a link, the contents for a file.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  if (!fs::is_directory(fs::symlink_status(dir))) return out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    const fs::file_status s = fs::symlink_status(p);
    const std::string rel = p.lexically_relative(dir).string();
    if (fs::is_symlink(s)) {
      out[rel] = "l>" + fs::read_symlink(p).string();
    } else if (fs::is_directory(s)) {
      out[rel] = "d";
    } else {
      out[rel] = ReadHostFile(p.string());
    }
  }
  return out;
}

// The unprivileged user renames `path` away and puts a link to `to` in its
// place (or only plants the link, when `path` is not there yet).
void SwapForLink(const std::string& path, const std::string& to) {
  const pid_t child = fork();
  if (child == 0) {
    execlp("setpriv", "setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups", "sh",
           "-c", "mv \"$0\" \"$0.old\" 2>/dev/null; ln -s \"$1\" \"$0\" 2>/dev/null", path.c_str(),
           to.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

enum class Command { kCopy, kMoveHere, kMoveAcross, kDelete };

struct Attack {
  const char* what;
  Command command;
  const char* swapped;  // below the sandbox
};

// One run: the tree c/src/t made afresh, the outside directory beside it
// with the same names, and the swap at the `nth` call of `call`. Returns
// false when the walk makes fewer such calls (the swap never happened).
struct RaceRun {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "c/dst", "d", "outside"}}};
  // Skip answers every question the walk asks, No the read-only one.
  OpRecorder rec{.overwriteAnswer = kOverwriteSkip, .confirmAnswer = false};

  std::string P(std::string_view rel) const { return t.box.Path(std::string(rel)); }

  void Build() const {
    for (const char* rel : {"", "c", "c/src", "c/dst", "d"}) chmod(P(rel).c_str(), 0777);
    for (const char* dir : {"c/src/t", "c/src/t/a", "c/src/t/a/b"}) {
      fs::create_directories(P(dir));
      chmod(P(dir).c_str(), 0777);
    }
    WriteHostFile(P("c/src/t/f1"), "one");
    WriteHostFile(P("c/src/t/a/f2"), "two");
    WriteHostFile(P("c/src/t/a/b/f3"), "three");
    // The same names where a followed link would lead, root's own.
    for (const char* rel : {"", "a", "a/b", "t", "t/a", "t/a/b"}) {
      fs::create_directories(P("outside/" + std::string(rel)));
      chmod(P("outside/" + std::string(rel)).c_str(), 0755);
    }
    for (const char* rel : {"f1", "a/f2", "a/b/f3", "t/f1", "t/a/f2", "t/a/b/f3"}) {
      WriteHostFile(P("outside/" + std::string(rel)), kOutside);
    }
  }

  // The engine on the directory t of C:\src, as the panel hands it over.
  int Execute(Command command) {
    t.ScanInto("C:\\src");
    OpSession session(rec.Hooks());
    const auto copy = [&](CopyMode mode, const char* target) {
      std::string copiedTo;
      const CopyRequest request{
          .mode = mode, .target = target, .cursor = {.name = "t", .directory = true}};
      return CopyEntries(EngineOf(t.sh), session, request, nullptr, copiedTo);
    };
    switch (command) {
      case Command::kCopy:
        return copy(CopyMode::kCopy, "C:\\dst");
      case Command::kMoveHere:
        return copy(CopyMode::kMove, "C:\\dst");
      case Command::kMoveAcross:
        return copy(CopyMode::kMove, "D:\\");
      case Command::kDelete:
        return DeleteDirectoryTree(EngineOf(t.sh), session, "t");
    }
    return -1;
  }

  // True when a question said that something changed during the work.
  bool ToldOfAChange() const {
    for (const OpError& e : rec.errors) {
      if (e.code == kErrorChanged) return true;
    }
    return false;
  }
};

bool AnyFileHolds(const std::map<std::string, std::string>& tree, std::string_view text) {
  for (const auto& [rel, contents] : tree) {
    if (contents == text) return true;
  }
  return false;
}

class WalkRace : public ::testing::TestWithParam<Attack> {};

TEST_P(WalkRace, ADirectorySwappedForALinkAtAnyCallLeadsNowhereOutside) {
  if (geteuid() != 0) GTEST_SKIP() << "the swapping user is set up by root";
  const Attack& a = GetParam();
  if (a.command == Command::kMoveAcross) {
    // D: on a file system of its own, so that a move there copies and deletes.
    TestShell probe{{.drives = "D=d", .dirs = {"d"}}};
    if (!MountedFs(probe.box, "tmpfs", "size=4m", "d").ok()) GTEST_SKIP() << "no tmpfs";
  }
  const mode_t oldMask = umask(0);
  const FileCall calls[] = {FileCall::kEnter, FileCall::kMkDir,  FileCall::kFind,
                            FileCall::kOpen,  FileCall::kMove,   FileCall::kDelete,
                            FileCall::kRmDir, FileCall::kSetInfo};
  bool changedSeen = false;
  int swaps = 0;
  for (FileCall call : calls) {
    for (int nth = 1; nth < 60; ++nth) {
      SCOPED_TRACE(std::string(a.what) + ", call kind " + std::to_string(static_cast<int>(call)) +
                   " #" + std::to_string(nth));
      RaceRun run;
      std::optional<MountedFs> d;
      if (a.command == Command::kMoveAcross) {
        d.emplace(run.t.box, "tmpfs", "size=4m,mode=0777", "d");
        ASSERT_TRUE(d->ok());
      }
      run.Build();
      const auto outsideBefore = Tree(run.P("outside"));
      const std::string swapped = run.P(a.swapped);
      const std::string outside = run.P("outside");
      run.t.sys.SetFaultHook(
          {FaultPlan(call, nth, kNoError, {}, [&] { SwapForLink(swapped, outside); })});
      run.Execute(a.command);
      EXPECT_LT(run.rec.Questions(), 100u);
      const bool fired = run.t.sys.PendingFaults() == 0;
      run.t.sys.ClearFaultHook();
      const auto targetAfter = Tree(run.P(a.command == Command::kMoveAcross ? "d" : "c/dst"));
      // Nothing outside was written, made, moved or deleted, and nothing of
      // it was read into the target.
      EXPECT_EQ(Tree(run.P("outside")), outsideBefore);
      EXPECT_FALSE(AnyFileHolds(targetAfter, kOutside));
      changedSeen |= run.ToldOfAChange();
      if (!fired) break;
      ++swaps;
    }
  }
  umask(oldMask);
  EXPECT_GT(swaps, 5);
  // A swap after the walk met the directory is told as such.
  EXPECT_TRUE(changedSeen);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, WalkRace,
    ::testing::Values(Attack{"CopyTargetTop", Command::kCopy, "c/dst/t"},
                      Attack{"CopyTargetBelow", Command::kCopy, "c/dst/t/a"},
                      Attack{"CopySourceBelow", Command::kCopy, "c/src/t/a"},
                      Attack{"MoveTargetBelow", Command::kMoveHere, "c/dst/t/a"},
                      Attack{"MoveSourceBelow", Command::kMoveHere, "c/src/t/a"},
                      Attack{"MoveAcrossSourceBelow", Command::kMoveAcross, "c/src/t/a"},
                      Attack{"MoveAcrossTargetBelow", Command::kMoveAcross, "d/t/a"},
                      Attack{"DeleteTop", Command::kDelete, "c/src/t"},
                      Attack{"DeleteBelow", Command::kDelete, "c/src/t/a"},
                      Attack{"DeleteDeepest", Command::kDelete, "c/src/t/a/b"}),
    [](const ::testing::TestParamInfo<Attack>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pdk
