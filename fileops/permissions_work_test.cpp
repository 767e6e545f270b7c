#include "fileops/permissions_work.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

struct PermissionsFixture : ::testing::Test {
  TestShell t;
  OpRecorder rec;  // Skip to each failure
  int changed = 0;

  std::string C(std::string_view rel) const { return t.DriveC() + "/" + std::string(rel); }
  void File(std::string_view rel, mode_t mode) const {
    WriteHostFile(C(rel), "x");
    chmod(C(rel).c_str(), mode);
  }
  void Dir(std::string_view rel, mode_t mode) const {
    t.MakeDir("c/" + std::string(rel));
    chmod(C(rel).c_str(), mode);
  }
  mode_t Mode(std::string_view rel) const {
    struct stat st;
    return lstat(C(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
  }
  int Change(OpRecorder& answers, std::string_view name, bool directory, const EntryChange& c) {
    OpSession session(answers.Hooks());
    return ChangeEntry(EngineOf(t.sh), session, name, directory, c, changed);
  }
  int Change(std::string_view name, bool directory, const EntryChange& c) {
    return Change(rec, name, directory, c);
  }
  // Runs `body` as nobody, in the sandbox's drive C: as its own.
  bool AsUser(const std::function<bool()>& body) {
    chmod(t.Root().c_str(), 0755);
    chmod(t.DriveC().c_str(), 0755);
    return AsNobody([&] { return t.sys.DosChDir("C:\\") == kNoError && body(); });
  }
  static EntryChange Bits(uint32_t set, uint32_t clear) {
    return {.mode = {.set = set, .clear = clear}};
  }
};

// Each of the twelve bits set alone on a file that has none, and cleared
// alone from one that has all: nothing else moves. As root and as a user
// on a file of their own (a user's set-group-id needs a group of theirs:
// nobody's file has nobody's group).
TEST_F(PermissionsFixture, EveryBitSetAndClearedAlone) {
  for (const bool asUser : {false, true}) {
    for (uint32_t bit = 1; bit <= 04000; bit <<= 1) {
      SCOPED_TRACE(testing::Message() << (asUser ? "nobody " : "root ") << std::oct << bit);
      File("on", 0);
      File("off", 07777);
      if (asUser) {
        chown(C("on").c_str(), kNobodyId, kNobodyId);
        chown(C("off").c_str(), kNobodyId, kNobodyId);
        chmod(C("off").c_str(), 07777);  // chown cleared the set-id bits
      }
      auto run = [&] {
        OpRecorder answers;
        return Change(answers, "on", false, Bits(bit, 0)) == kDone &&
               Change(answers, "off", false, Bits(0, bit)) == kDone && answers.errors.empty();
      };
      EXPECT_TRUE(asUser ? AsUser(run) : run());
      EXPECT_EQ(Mode("on"), bit);
      EXPECT_EQ(Mode("off"), 07777 & ~bit);
    }
  }
}

// The bits a change leaves out (a selection's mixed bits) keep what each
// file has; the set and cleared ones reach them all.
TEST_F(PermissionsFixture, BitsLeftOutStayAsEachFileHasThem) {
  File("a", 0640);
  File("b", 0604);
  const EntryChange c = Bits(0100, 0200);
  EXPECT_EQ(Change("a", false, c), kDone);
  EXPECT_EQ(Change("b", false, c), kDone);
  EXPECT_EQ(Mode("a"), 0540u);
  EXPECT_EQ(Mode("b"), 0504u);
  EXPECT_EQ(changed, 2);
  // Nothing to change is not a change.
  EXPECT_EQ(Change("a", false, c), kDone);
  EXPECT_EQ(changed, 2);
}

// The conditional execute bits: a directory and a file with some execute
// bit get them, a file without any does not.
TEST(ChangedMode, ExecuteOnlyWhereSomeIsSetOrADirectory) {
  const ModeChange x{.set = 0111, .executeIfAny = true};
  struct Case {
    uint32_t mode;
    bool directory;
    uint32_t want;
  } cases[] = {{0644, false, 0644},
               {0744, false, 0755},
               {0640, true, 0751},
               {0654, false, 0755},
               {0604, false, 0604}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.directory ? " dir" : ""));
    EXPECT_EQ(ChangedMode(c.mode, c.directory, x), c.want);
  }
  // Without the rule, everything gets them; a cleared bit goes everywhere.
  EXPECT_EQ(ChangedMode(0644, false, {.set = 0111}), 0755u);
  EXPECT_EQ(ChangedMode(0755, false, {.clear = 0111, .executeIfAny = true}), 0644u);
}

// A recursive change by each choice of what it reaches: the directory
// itself counts as a directory, links are never followed nor changed.
TEST_F(PermissionsFixture, RecursiveReachesWhatTheChoiceSays) {
  struct Case {
    ApplyTo to;
    std::map<std::string, mode_t> want;
  } cases[] = {
      {ApplyTo::kEverything, {{"d", 0700}, {"d/f", 0600}, {"d/s", 0700}, {"d/s/g", 0600}}},
      {ApplyTo::kDirectories, {{"d", 0700}, {"d/f", 0644}, {"d/s", 0700}, {"d/s/g", 0644}}},
      {ApplyTo::kFiles, {{"d", 0755}, {"d/f", 0600}, {"d/s", 0755}, {"d/s/g", 0600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.to));
    Dir("d", 0755);
    Dir("d/s", 0755);
    File("d/f", 0644);
    File("d/s/g", 0644);
    File("outside", 0644);
    unlink(C("d/link").c_str());
    ASSERT_EQ(symlink("../outside", C("d/link").c_str()), 0);
    EntryChange change = Bits(0, 0077);
    change.recursive = true;
    change.applyTo = c.to;
    EXPECT_EQ(Change("d", true, change), kDone);
    for (const auto& [rel, mode] : c.want) EXPECT_EQ(Mode(rel), mode) << rel;
    EXPECT_EQ(Mode("outside"), 0644u);
    EXPECT_TRUE(rec.errors.empty());
  }
}

// The conditional execute bits through a tree: directories and the
// programs get them, the plain files not.
TEST_F(PermissionsFixture, RecursiveExecuteRule) {
  Dir("d", 0700);
  Dir("d/s", 0700);
  File("d/prog", 0700);
  File("d/s/text", 0600);
  EntryChange change{.mode = {.set = 0055, .executeIfAny = true}, .recursive = true};
  EXPECT_EQ(Change("d", true, change), kDone);
  EXPECT_EQ(Mode("d"), 0755u);
  EXPECT_EQ(Mode("d/s"), 0755u);
  EXPECT_EQ(Mode("d/prog"), 0755u);
  EXPECT_EQ(Mode("d/s/text"), 0644u);
}

// A user who takes every bit from a tree of their own still gets through
// it (a directory loses its bits once left), and one who gives them back
// to a tree that could not be read gets in (a directory gains them first).
TEST_F(PermissionsFixture, UserWalksATreeWhoseBitsGoAndCome) {
  Dir("d", 0755);
  Dir("d/s", 0755);
  File("d/s/f", 0644);
  for (const char* p : {"d", "d/s", "d/s/f"}) chown(C(p).c_str(), kNobodyId, kNobodyId);
  EntryChange off = Bits(0, 0777);
  off.recursive = true;
  EXPECT_TRUE(AsUser([&] {
    OpRecorder answers;
    return Change(answers, "d", true, off) == kDone && answers.errors.empty();
  }));
  EXPECT_EQ(Mode("d"), 0u);
  EXPECT_EQ(Mode("d/s"), 0u);
  EXPECT_EQ(Mode("d/s/f"), 0u);
  EntryChange on = Bits(0700, 0);
  on.recursive = true;
  EXPECT_TRUE(AsUser([&] {
    OpRecorder answers;
    return Change(answers, "d", true, on) == kDone && answers.errors.empty();
  }));
  EXPECT_EQ(Mode("d"), 0700u);
  EXPECT_EQ(Mode("d/s"), 0700u);
  EXPECT_EQ(Mode("d/s/f"), 0700u);
}

// A refusal inside a tree is asked about with the file and the reason and
// the rest go on; Skip all asks no more; Cancel ends the work.
TEST_F(PermissionsFixture, RefusalsAskedAndTheRestGoOn) {
  Dir("d", 0755);
  File("d/a", 0644);
  File("d/b", 0644);
  File("d/mine", 0644);
  for (const char* p : {"d", "d/mine"}) chown(C(p).c_str(), kNobodyId, kNobodyId);
  EntryChange change = Bits(0, 0044);
  change.recursive = true;
  EXPECT_TRUE(AsUser([&] {
    OpRecorder answers;
    answers.errorAnswer = OpAnswer::kSkipAll;
    const int rc = Change(answers, "d", true, change);
    return rc == kErrorAccessDenied && answers.errors.size() == 1 &&
           answers.errors[0].action == OpAction::kSetPermissions &&
           answers.errors[0].code == kErrorAccessDenied;
  }));
  EXPECT_EQ(Mode("d"), 0711u);
  EXPECT_EQ(Mode("d/mine"), 0600u);
  EXPECT_EQ(Mode("d/a"), 0644u);
  EXPECT_EQ(Mode("d/b"), 0644u);
  EXPECT_TRUE(AsUser([&] {
    OpRecorder answers;
    answers.errorAnswer = OpAnswer::kCancel;
    EntryChange others = Bits(0, 0004);
    others.recursive = true;
    return Change(answers, "d", true, others) == kCancelAll && answers.errors.size() == 1;
  }));
}

// The user's end between entries stops the walk where it is.
TEST_F(PermissionsFixture, CancelStopsTheWalk) {
  Dir("d", 0755);
  for (const char* f : {"d/a", "d/b", "d/c"}) File(f, 0644);
  rec.cancelAtPoll = 2;
  EntryChange change = Bits(0, 0044);
  change.recursive = true;
  EXPECT_EQ(Change("d", true, change), kCancelAll);
  int done = 0;
  for (const char* f : {"d/a", "d/b", "d/c"}) done += Mode(f) == 0600;
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Mode("d"), 0755u);
}

// Only root gives a file away; a user may give their file a group of
// their own and no other; each refusal is asked about and the next file
// is still done.
TEST_F(PermissionsFixture, OwnerAndGroupByWhoAsks) {
  File("a", 0644);
  File("b", 0644);
  chown(C("a").c_str(), kNobodyId, 0);
  chown(C("b").c_str(), kNobodyId, 0);
  EXPECT_TRUE(AsUser([&] {
    OpRecorder answers;
    const EntryChange toRoot{.owner = true, .uid = 0};
    const EntryChange toOwn{.owner = true, .gid = kNobodyId};
    const EntryChange toOther{.owner = true, .gid = 1};
    const bool refused = Change(answers, "a", false, toRoot) == kErrorAccessDenied &&
                         answers.Asked(OpAction::kSetOwner, kErrorAccessDenied);
    const bool own = Change(answers, "a", false, toOwn) == kDone;
    const bool other = Change(answers, "b", false, toOther) == kErrorAccessDenied &&
                       answers.Asked(OpAction::kSetGroup, kErrorAccessDenied);
    return refused && own && other && answers.errors.size() == 2;
  }));
  struct stat st;
  ASSERT_EQ(stat(C("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobodyId);
  EXPECT_EQ(st.st_gid, kNobodyId);
  ASSERT_EQ(stat(C("b").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 0u);
  // Root gives a whole tree away, its links themselves too.
  Dir("d", 0755);
  File("d/f", 0644);
  ASSERT_EQ(symlink("../b", C("d/l").c_str()), 0);
  EXPECT_EQ(Change("d", true, {.owner = true, .uid = 1, .gid = 2, .recursive = true}), kDone);
  for (const char* p : {"d", "d/f", "d/l"}) {
    ASSERT_EQ(lstat(C(p).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1u) << p;
    EXPECT_EQ(st.st_gid, 2u) << p;
  }
  ASSERT_EQ(stat(C("b").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobodyId);
}

// The read-only attribute is the owner's write bit as the permissions set
// it, and bits set outright leave nothing remembered for it to give back.
TEST_F(PermissionsFixture, ReadOnlyAttributeFollowsThePermissions) {
  File("f", 0664);
  uint16_t attr = 0;
  ASSERT_EQ(t.sys.DosSetFileMode("f", kFileReadOnly), kNoError);
  EXPECT_EQ(Mode("f"), 0444u);
  EXPECT_EQ(Change("f", false, Bits(0644, 07133)), kDone);
  EXPECT_EQ(Mode("f"), 0644u);
  ASSERT_EQ(t.sys.DosQFileMode("f", attr), kNoError);
  EXPECT_EQ(attr & kFileReadOnly, 0);
  // Read-only and back through the attributes: the group's write bit that
  // the permissions took away stays away.
  ASSERT_EQ(t.sys.DosSetFileMode("f", kFileReadOnly), kNoError);
  ASSERT_EQ(t.sys.DosSetFileMode("f", kFileNormal), kNoError);
  EXPECT_EQ(Mode("f"), 0644u);
  EXPECT_EQ(Change("f", false, Bits(0, 0200)), kDone);
  ASSERT_EQ(t.sys.DosQFileMode("f", attr), kNoError);
  EXPECT_NE(attr & kFileReadOnly, 0);
}

}  // namespace
}  // namespace pdk
