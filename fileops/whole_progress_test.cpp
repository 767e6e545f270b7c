// The whole command's figures: the totals counted before the work, the
// speed and the time left, on the fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fileops/copy_engine.h"
#include "testsupport/host_files.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// C:\src\tree with `files` files of 100 to 1,099 bytes in directories of
// 500; returns their bytes.
uint64_t MakeTree(TestShell& t, int files) {
  uint64_t bytes = 0;
  for (int i = 0; i < files; ++i) {
    const std::string dir = t.box.Path("c/src/tree/d" + std::to_string(i / 500));
    if (i % 500 == 0) fs::create_directories(dir);
    const size_t size = 100 + static_cast<size_t>(i * 7919 % 1000);
    WriteHostFile(dir + "/f" + std::to_string(i), std::string(size, 'x'));
    bytes += size;
  }
  t.ScanInto("C:\\src");
  return bytes;
}

CopyRequest TreeRequest(CopyMode mode = CopyMode::kCopy) {
  return {.mode = mode, .target = "D:\\", .cursor = {.name = "tree", .directory = true}};
}

// What the progress hook saw of the whole.
struct Seen {
  std::optional<OpWhole> first;  // at the first progress of a file
  OpWhole last;                  // at the command's end
  bool ended = false;
};

// A tree of 20,000 files copied at a steady speed of the fake clock: the
// figures at the end are the tree's, and the time left that the window
// shows at the half is within a quarter of the time the rest took.
TEST(WholeProgress, ATreeOf20000FilesEndsAtItsTotalsAndForetellsTheTimeLeft) {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "d"}}};
  const uint64_t bytes = MakeTree(t, 20000);
  OpRecorder rec;
  OpHooks hooks = rec.Hooks();
  Seen seen;
  // 2 MB a second, and a millisecond for each file besides.
  constexpr uint64_t kBytesPerSecond = 2'000'000;
  uint64_t lastBytes = 0;
  uint64_t lastFiles = 0;
  uint64_t owedMicros = 0;
  std::optional<int64_t> halfAt;
  int64_t halfLeft = -1;
  hooks.progress = [&](const OpProgress& p) {
    if (p.whole == nullptr) return;
    if (p.commandEnded) {
      seen.last = *p.whole;
      seen.ended = true;
      return;
    }
    if (!seen.first) seen.first = *p.whole;
    const OpWhole& w = *p.whole;
    // A file's bytes count once: at its end the window hears of it without
    // them, until the file is told done.
    if (w.bytesDone > lastBytes) {
      owedMicros += (w.bytesDone - lastBytes) * 1'000'000 / kBytesPerSecond;
      lastBytes = w.bytesDone;
    }
    if (w.filesDone > lastFiles) {
      owedMicros += (w.filesDone - lastFiles) * 1000;
      lastFiles = w.filesDone;
    }
    t.clock.Advance(static_cast<int64_t>(owedMicros / 1000));
    owedMicros %= 1000;
    if (!halfAt && w.bytesDone * 2 >= w.bytesTotal) {
      halfAt = t.clock.MonotonicMs();
      halfLeft = w.secondsLeft;
    }
  };
  OpSession session(std::move(hooks));
  session.countTotals = true;
  std::string copiedTo;
  const int64_t started = t.clock.MonotonicMs();
  ASSERT_EQ(CopyEntries(EngineOf(t.sh), session, TreeRequest(), nullptr, copiedTo), kDone);
  const int64_t endedAt = t.clock.MonotonicMs();

  // The totals were there before the first byte.
  ASSERT_TRUE(seen.first.has_value());
  EXPECT_FALSE(seen.first->counting);
  EXPECT_EQ(seen.first->filesTotal, 20000u);
  EXPECT_EQ(seen.first->bytesTotal, bytes);
  ASSERT_TRUE(seen.ended);
  EXPECT_EQ(seen.last.filesDone, 20000u);
  EXPECT_EQ(seen.last.filesTotal, 20000u);
  EXPECT_EQ(seen.last.bytesDone, bytes);
  EXPECT_EQ(seen.last.bytesTotal, bytes);
  EXPECT_EQ(seen.last.Percent(), 100);
  EXPECT_TRUE(fs::exists(t.box.Path("d/tree/d39/f19999")));

  ASSERT_TRUE(halfAt.has_value());
  const double trueLeft = static_cast<double>(endedAt - *halfAt) / 1000.0;
  ASSERT_GT(trueLeft, 5.0) << "the copy took " << (endedAt - started) << " ms";
  ASSERT_GE(halfLeft, 0);
  RecordProperty("foretold_s", static_cast<int>(halfLeft));
  RecordProperty("took_ms", static_cast<int>(endedAt - *halfAt));
  EXPECT_LE(std::abs(static_cast<double>(halfLeft) - trueLeft), 0.25 * trueLeft)
      << "foretold " << halfLeft << " s, took " << trueLeft << " s";
}

// Esc while the totals are counted ends the command before anything is
// done: no directory made, no file copied.
TEST(WholeProgress, EscDuringTheCountStartsNothing) {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "d"}}};
  MakeTree(t, 2000);
  OpRecorder rec{.cancelAtPoll = 1};
  int progress = 0;
  OpHooks hooks = rec.Hooks();
  hooks.progress = [&](const OpProgress& p) { progress += p.commandEnded ? 0 : 1; };
  OpSession session(std::move(hooks));
  session.countTotals = true;
  std::string copiedTo;
  EXPECT_EQ(CopyEntries(EngineOf(t.sh), session, TreeRequest(), nullptr, copiedTo), kCancelAll);
  EXPECT_EQ(rec.polls, 1);
  EXPECT_EQ(progress, 0);
  EXPECT_FALSE(fs::exists(t.box.Path("d/tree")));
  EXPECT_TRUE(fs::exists(t.box.Path("c/src/tree/d3/f1999")));
}

// A count that takes more than a second lets the work start at once; the
// totals fill in between the work's steps and end exact. A move as well,
// whose renames show no file's progress.
TEST(WholeProgress, ALongCountLetsTheWorkStartAndFillsInTheTotals) {
  for (const CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    SCOPED_TRACE(mode == CopyMode::kCopy ? "copy" : "move");
    TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "d"}}};
    const uint64_t bytes = MakeTree(t, 3000);
    OpRecorder rec;
    OpHooks hooks = rec.Hooks();
    // Each poll finds that 300 ms went by: the count outlasts its second.
    auto poll = hooks.cancelPoll;
    hooks.cancelPoll = [&] {
      t.clock.Advance(300);
      return poll();
    };
    Seen seen;
    hooks.progress = [&](const OpProgress& p) {
      if (p.whole == nullptr) return;
      if (p.commandEnded) {
        seen.last = *p.whole;
        seen.ended = true;
      } else if (!seen.first) {
        seen.first = *p.whole;
      }
    };
    OpSession session(std::move(hooks));
    session.countTotals = true;
    std::string copiedTo;
    ASSERT_EQ(CopyEntries(EngineOf(t.sh), session, TreeRequest(mode), nullptr, copiedTo), kDone);
    if (mode == CopyMode::kCopy) {
      ASSERT_TRUE(seen.first.has_value());
      EXPECT_TRUE(seen.first->counting);
      EXPECT_LT(seen.first->filesTotal, 3000u);
    }
    ASSERT_TRUE(seen.ended);
    EXPECT_FALSE(seen.last.counting);
    EXPECT_EQ(seen.last.filesTotal, 3000u);
    EXPECT_EQ(seen.last.filesDone, 3000u);
    EXPECT_EQ(seen.last.bytesTotal, bytes);
    EXPECT_EQ(seen.last.bytesDone, bytes);
    EXPECT_TRUE(fs::exists(t.box.Path("d/tree/d5/f2999")));
    EXPECT_EQ(fs::exists(t.box.Path("c/src/tree")), mode == CopyMode::kCopy);
  }
}

// A directory that a move renames whole is one entry of the totals: its
// tree is not walked for a count that the rename would not use.
TEST(WholeProgress, ADirectoryRenamedWholeCountsAsOneEntry) {
  TestShell t{{.drives = "C=c,D=d", .dirs = {"c/src", "c/dst", "d"}}};
  MakeTree(t, 600);
  OpRecorder rec;
  OpSession session(rec.Hooks());
  session.countTotals = true;
  const CopyRequest request{.mode = CopyMode::kMove,
                            .target = "C:\\dst",
                            .cursor = {.name = "tree", .directory = true},
                            .selected = {{.name = "tree", .directory = true}}};
  std::string copiedTo;
  ASSERT_EQ(CopyEntries(EngineOf(t.sh), session, request, nullptr, copiedTo), kDone);
  EXPECT_EQ(session.Whole().filesTotal, 1u);
  EXPECT_EQ(session.Whole().filesDone, 1u);
  EXPECT_TRUE(fs::exists(t.box.Path("c/dst/tree/d1/f599")));
}

}  // namespace
}  // namespace pdk
