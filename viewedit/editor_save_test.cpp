// The editor's save against what can happen to a file between the load and
// the save, and during the save: another file or a link put in its place, a
// kill in the middle of the rewrite of a file with several hard links, a
// directory the backup cannot go into.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/sandbox.h"
#include "viewedit/editor_file.h"

namespace pdk {
namespace {

// A file of `lines` numbered lines, each beginning with `word`.
std::string Numbered(std::string_view word, int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) out += std::string(word) + " line " + std::to_string(i) + "\n";
  return out;
}

struct Session {
  explicit Session(const Sandbox& box) : sys(box.MakeSystem()) {}
  // Loads `name`; its identity is kept for the save.
  int Load(std::string_view name) {
    bool split = false;
    EditLoadInfo info;
    const int rc = LoadEditFile(*sys, name, doc, split, {}, &info);
    identity = info.identity;
    return rc;
  }
  int Save(std::string_view name, EditSaveMode mode = EditSaveMode::kOverLoaded) {
    return SaveEditFile(*sys, name, doc, false, mode, identity);
  }
  std::unique_ptr<System> sys;
  EditDocument doc;
  FileIdentity identity;
};

TEST(EditorSave, ANameThatNoLongerNamesTheLoadedFileIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    // Puts something else under c/f.txt after the load.
    std::function<void(Sandbox&)> swap;
  } cases[] = {
      {"a link to another file put in its place",
       [](Sandbox& box) {
         ASSERT_EQ(symlink(box.Path("c/secret.txt").c_str(), box.Path("c/planted").c_str()), 0);
         ASSERT_EQ(rename(box.Path("c/planted").c_str(), box.Path("c/f.txt").c_str()), 0);
       }},
      {"a link put in its place by another user",
       [](Sandbox& box) {
         chmod(box.Root().c_str(), 0755);
         chmod(box.Path("c").c_str(), 0777);
         const std::string secret = box.Path("c/secret.txt");
         const std::string planted = box.Path("c/planted");
         const std::string f = box.Path("c/f.txt");
         ASSERT_TRUE(AsNobody([&] {
           return symlink(secret.c_str(), planted.c_str()) == 0 &&
                  rename(planted.c_str(), f.c_str()) == 0;
         }));
       }},
      {"another file renamed over it",
       [](Sandbox& box) {
         box.WriteFile("c/other.txt", "other\n");
         ASSERT_EQ(rename(box.Path("c/other.txt").c_str(), box.Path("c/f.txt").c_str()), 0);
       }},
      {"a hard link of another file put in its place",
       [](Sandbox& box) {
         ASSERT_EQ(unlink(box.Path("c/f.txt").c_str()), 0);
         ASSERT_EQ(link(box.Path("c/secret.txt").c_str(), box.Path("c/f.txt").c_str()), 0);
       }},
      {"the file deleted", [](Sandbox& box) { ASSERT_EQ(unlink(box.Path("c/f.txt").c_str()), 0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sandbox box;
    box.WriteFile("c/f.txt", "mine\n");
    box.WriteFile("c/secret.txt", "secret\n");
    chmod(box.Path("c/secret.txt").c_str(), 0600);
    Session s(box);
    ASSERT_EQ(s.Load("f.txt"), 0);
    s.doc.SetText(0, "changed");
    k.swap(box);
    struct stat before {};
    const bool was = lstat(box.Path("c/f.txt").c_str(), &before) == 0;
    EXPECT_EQ(s.Save("f.txt"), kErrorFileChanged);
    EXPECT_EQ(box.ReadFile("c/secret.txt"), "secret\n");
    struct stat after {};
    EXPECT_EQ(lstat(box.Path("c/f.txt").c_str(), &after) == 0, was);
    if (was) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
    // Saved as a new file, the name gets the text; what stood there is
    // replaced, never written to.
    EXPECT_EQ(s.Save("f.txt", EditSaveMode::kAsNewFile), 0);
    EXPECT_EQ(box.ReadFile("c/secret.txt"), "secret\n");
    ASSERT_EQ(lstat(box.Path("c/f.txt").c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(box.ReadFile("c/f.txt"), "changed\n");
    // The next save goes over the new file without a question.
    s.doc.SetText(0, "again");
    EXPECT_EQ(s.Save("f.txt"), 0);
    EXPECT_EQ(box.ReadFile("c/f.txt"), "again\n");
  }
}

TEST(EditorSave, AFailedRewriteInPlaceGetsTheOldContentsBack) {
  Sandbox box;
  const std::string old = Numbered("old", 20000);
  box.WriteFile("c/a.txt", old);
  ASSERT_EQ(link(box.Path("c/a.txt").c_str(), box.Path("c/b.txt").c_str()), 0);
  Session s(box);
  ASSERT_EQ(s.Load("a.txt"), 0);
  // Three writes: the text before the changed line, that line, the rest;
  // the last one fails after two went into the file.
  const std::string fresh = Numbered("new", 20000);
  s.doc.Load(fresh);
  s.doc.SetText(10000, "changed");
  s.sys->SetFaultHook({FaultPlan(FileCall::kWrite, 3, kErrorDiskFull, "C:\\a.txt")});
  EXPECT_EQ(s.Save("a.txt"), kErrorDiskFull);
  EXPECT_EQ(s.sys->PendingFaults(), 0);
  EXPECT_TRUE(box.ReadFile("c/b.txt") == old);
  EXPECT_FALSE(box.Exists("c/.a.txt.pdk-backup"));
  std::string where;
  EXPECT_EQ(s.sys->FindEditBackup("a.txt", where), kErrorFileNotFound);
  // A save that goes through leaves no backup and both names see it.
  s.sys->ClearFaultHook();
  EXPECT_EQ(s.Save("a.txt"), 0);
  const std::string saved = box.ReadFile("c/b.txt");
  EXPECT_EQ(saved.size(), fresh.size() - std::string("new line 10000").size() + 7);
  EXPECT_NE(saved.find("\nchanged\n"), std::string::npos);
  EXPECT_FALSE(box.Exists("c/.a.txt.pdk-backup"));
}

// A child process saves a hard-linked file of some megabytes and is killed
// with SIGKILL at moments spread over its save. Afterwards the file is the
// old text, the new text, or (mid-rewrite) a backup holds the whole old
// text, where the editor finds it.
TEST(EditorSave, AKillAtAnyMomentOfAHardLinkedSaveLeavesOldNewOrTheBackup) {
  Sandbox box;
  const std::string old = Numbered("old", 400000);
  const std::string fresh = Numbered("fresh text", 380000);
  auto reset = [&] {
    WriteHostFile(box.Path("c/a.txt"), old);  // in place: both names see it
    unlink(box.Path("c/.a.txt.pdk-backup").c_str());
  };
  box.WriteFile("c/a.txt", old);
  ASSERT_EQ(link(box.Path("c/a.txt").c_str(), box.Path("c/b.txt").c_str()), 0);
  // Runs a save in a child; kills it `delayUs` after it begins (never when
  // negative). The time from the beginning to the end of the child.
  auto run = [&](long delayUs) {
    int ready[2];
    if (pipe(ready) != 0) return -1.0;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      Session s(box);
      if (s.Load("a.txt") != 0) _exit(2);
      s.doc.Load(fresh);
      if (write(ready[1], "r", 1) != 1) _exit(3);
      _exit(s.Save("a.txt") == 0 ? 0 : 1);
    }
    close(ready[1]);
    char c = 0;
    const bool began = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    const auto start = std::chrono::steady_clock::now();
    if (began && delayUs >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (delayUs < 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return -1.0;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
  };
  const double whole = run(-1);
  ASSERT_GT(whole, 0);
  EXPECT_TRUE(box.ReadFile("c/b.txt") == fresh);
  EXPECT_FALSE(box.Exists("c/.a.txt.pdk-backup"));
  constexpr int kRounds = 40;
  int olds = 0;
  int news = 0;
  int backups = 0;
  for (int i = 0; i < kRounds; ++i) {
    reset();
    run(static_cast<long>(whole * i / kRounds));
    const std::string now = box.ReadFile("c/a.txt");
    EXPECT_TRUE(box.ReadFile("c/b.txt") == now);
    if (now == old) {
      ++olds;
    } else if (now == fresh) {
      ++news;
    } else {
      ++backups;
      SCOPED_TRACE("round " + std::to_string(i) + ": the file is neither old nor new");
      ASSERT_TRUE(box.Exists("c/.a.txt.pdk-backup"));
      EXPECT_TRUE(box.ReadFile("c/.a.txt.pdk-backup") == old);
      Session s(box);
      std::string where;
      EXPECT_EQ(s.sys->FindEditBackup("a.txt", where), 0);
      std::string bytes;
      EXPECT_EQ(s.sys->ReadEditBackup("a.txt", uint64_t{1} << 30, bytes), 0);
      EXPECT_TRUE(bytes == old);
    }
  }
  std::printf("%d kills over a save of %.0f us: %d old, %d new, %d from the backup\n", kRounds,
              whole, olds, news, backups);
  EXPECT_GT(olds + backups, 0);
}

TEST(EditorSave, TheBackupGoesToTheCacheWhereTheDirectoryCannotBeWritten) {
  Sandbox box;
  box.MakeDir("c/locked");
  box.MakeDir("cache");
  box.WriteFile("c/locked/a.txt", "old\n");
  ASSERT_EQ(link(box.Path("c/locked/a.txt").c_str(), box.Path("c/locked/b.txt").c_str()), 0);
  chmod(box.Path("c/locked/a.txt").c_str(), 0666);
  chmod(box.Path("c/locked").c_str(), 0755);
  chmod(box.Path("c").c_str(), 0755);
  chmod(box.Path("cache").c_str(), 0777);
  chmod(box.Root().c_str(), 0755);
  const std::string cache = box.Path("cache");
  bool sawBackup = false;
  const bool ran = AsNobody([&] {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    Session s(box);
    if (s.Load("locked\\a.txt") != 0) return false;
    s.doc.SetText(0, "new");
    HFile file = 0;
    if (s.sys->DosOpenEditSave("locked\\a.txt", s.identity, EditSaveMode::kOverLoaded, file, 4) !=
        0) {
      return false;
    }
    std::string where;
    sawBackup = s.sys->FindEditBackup("locked\\a.txt", where) == 0 &&
                where.starts_with(cache + "/pandek/backups/");
    s.sys->DosAbandonEditSave(file);
    return sawBackup && s.Save("locked\\a.txt") == 0;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(box.ReadFile("c/locked/b.txt"), "new\n");
  EXPECT_FALSE(box.Exists("c/locked/.a.txt.pdk-backup"));
}

}  // namespace
}  // namespace pdk
