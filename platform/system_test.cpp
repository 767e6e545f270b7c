/*
 * Tests file calls through the System interface against a sandbox directory, once plainly and then
 * with planned failures set by SetFaultHook. A plan names a kind of call, which matching call
 * fails, the code it returns and optionally a path. The tests compare return codes and output
 * counts with the files the sandbox really holds, and use PendingFaults to see whether a plan has
 * been used up. Each test builds its own sandbox and must create files and directories there
 * before calling the system on them.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testsupport/sandbox.h"

namespace pdk {
namespace {

constexpr uint16_t kReadMode = kOpenAccessReadOnly | kOpenShareDenyNone;
constexpr uint16_t kWriteMode = kOpenAccessReadWrite | kOpenShareDenyNone;

// Drops the action result and returns just the error code. The default flag opens an existing
// file, so a caller that needs a new one passes create flags.
int Open(System& sys, std::string_view name, HFile& file, uint16_t mode,
         uint16_t flag = kFileOpen) {
  uint16_t action = 0;
  return sys.DosOpen(name, file, action, 0, kFileNormal, flag, mode);
}

// Writes "one", "two", "three" in three calls, then reads the file back in
// three-byte calls; the results of the six calls and what was read.
struct CopyRun {
  std::vector<int> writes;
  std::vector<int> reads;
  std::string read;
};

// Truncating on open lets a test call this repeatedly on one sandbox: each run starts from an
// empty out.txt. A failed write does not end the loop, so later parts land directly after the last
// successful one.
CopyRun WriteThenRead(System& sys) {
  CopyRun run;
  HFile out = 0;
  EXPECT_EQ(Open(sys, "out.txt", out, kWriteMode, kFileCreate | kFileTruncate), 0);
  for (std::string_view part : {"one", "two", "three"}) {
    // 99 matches neither a full write (3 or 5) nor a failed one (0), so a call that leaves the
    // count untouched is caught.
    size_t written = 99;
    run.writes.push_back(sys.DosWrite(out, part.data(), part.size(), written));
    EXPECT_EQ(written, run.writes.back() == 0 ? part.size() : 0u);
  }
  sys.DosClose(out);
  HFile in = 0;
  EXPECT_EQ(Open(sys, "out.txt", in, kReadMode), 0);
  for (int i = 0; i < 3; ++i) {
    char buf[3];
    size_t got = 99;
    run.reads.push_back(sys.DosRead(in, buf, sizeof buf, got));
    if (run.reads.back() != 0) {
      EXPECT_EQ(got, 0u);
    }
    // A failed read must report 0 bytes, so this then adds nothing.
    run.read.append(buf, got);
  }
  sys.DosClose(in);
  return run;
}

TEST(System, NewSizeCutsAndExtendsOnlyFilesOpenForWriting) {
  Sandbox box;
  box.WriteFile("c/a.txt", "abcdef");
  auto sys = box.MakeSystem();
  HFile h = 0;
  ASSERT_EQ(Open(*sys, "a.txt", h, kReadMode), 0);
  EXPECT_EQ(sys->DosNewSize(h, 2), kErrorAccessDenied);
  sys->DosClose(h);
  ASSERT_EQ(Open(*sys, "a.txt", h, kWriteMode), 0);
  EXPECT_EQ(sys->DosNewSize(h, 2), 0);
  EXPECT_EQ(box.ReadFile("c/a.txt"), "ab");
  EXPECT_EQ(sys->DosNewSize(h, 4), 0);
  // The explicit length keeps the two zero bytes; built from the literal alone, the string would
  // end after "ab".
  EXPECT_EQ(box.ReadFile("c/a.txt"), std::string("ab\0\0", 4));
  sys->DosClose(h);
  EXPECT_EQ(sys->DosNewSize(h, 0), kErrorInvalidHandle);
}

TEST(FaultSeam, NthWriteAndNthReadFailWithThePlannedCodes) {
  Sandbox box;
  box.MakeDir("c");
  auto sys = box.MakeSystem();
  // Writes and reads are counted separately: the second write and the third read fail, although
  // they are the second and sixth transfers of the run.
  sys->SetFaultHook(
      {{FileCall::kWrite, 2, kErrorDiskFull}, {FileCall::kRead, 3, kErrorAccessDenied}});
  EXPECT_EQ(sys->PendingFaults(), 2);
  CopyRun run = WriteThenRead(*sys);
  EXPECT_EQ(run.writes, (std::vector<int>{0, kErrorDiskFull, 0}));
  EXPECT_EQ(run.reads, (std::vector<int>{0, 0, kErrorAccessDenied}));
  EXPECT_EQ(box.ReadFile("c/out.txt"), "onethree");  // the failed write wrote nothing
  // The file holds eight bytes, so the reads give "one" and "thr" before the third fails.
  EXPECT_EQ(run.read, "onethr");
  EXPECT_EQ(sys->PendingFaults(), 0);

  // Each plan fires once; afterwards, and without any hook, nothing changes.
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "hook cleared" : "plans spent");
    if (cleared) sys->ClearFaultHook();
    CopyRun clean = WriteThenRead(*sys);
    EXPECT_EQ(clean.writes, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(clean.reads, (std::vector<int>{0, 0, 0}));
    // Three reads of three bytes cover nine of the eleven bytes in "onetwothree".
    EXPECT_EQ(clean.read, "onetwothr");
  }
  EXPECT_EQ(sys->PendingFaults(), 0);
}

TEST(FaultSeam, PlanForOnePathFailsOnlyCallsOnThatPath) {
  Sandbox box;
  box.MakeDir("c/dir/sub");
  auto sys = box.MakeSystem();
  // From here the bare names a.txt and b.txt mean files in C:\dir, which the plans spell
  // differently.
  ASSERT_EQ(sys->DosChDir("dir"), 0);

  // Each case runs `act` on b (or its handle) and then on a; the plan names
  // a in another form than the call uses.
  struct Case {
    const char* name;
    FileCall call;
    const char* path;
    std::function<int(System&, const char*)> act;
  };
  // The returned function keeps its own copy of f, since it outlives this call. The handle is
  // closed whether or not f succeeds, and a failed open returns its code without running f.
  auto withHandle = [](std::function<int(System&, HFile)> f) {
    return [f](System& sys, const char* name) {
      HFile h = 0;
      if (int code = Open(sys, name, h, kWriteMode); code != 0) return code;
      int code = f(sys, h);
      sys.DosClose(h);
      return code;
    };
  };
  const Case cases[] = {
      {"open", FileCall::kOpen, "C:\\dir\\a.txt",
       [](System& sys, const char* name) {
         HFile h = 0;
         int code = Open(sys, name, h, kReadMode);
         if (code == 0) sys.DosClose(h);
         return code;
       }},
      {"set size", FileCall::kSetSize, "\\dir\\a.txt",
       withHandle([](System& sys, HFile h) { return sys.DosNewSize(h, 1); })},
      {"set info", FileCall::kSetInfo, "C:\\dir\\..\\dir\\a.txt",
       withHandle([](System& sys, HFile h) {
         // Writes back the status just read, so the set call has valid data.
         FileStatus st;
         if (int code = sys.DosQFileInfo(h, 1, st); code != 0) return code;
         return sys.DosSetFileInfo(h, 1, st);
       })},
      {"rename", FileCall::kMove, "C:\\dir\\a.txt",
       [](System& sys, const char* name) {
         std::string to = std::string(name) + ".new";
         int code = sys.DosMove(name, to);
         // Undoes a successful rename, so the file is back under its own name.
         if (code == 0) sys.DosMove(to, name);
         return code;
       }},
      {"delete", FileCall::kDelete, "C:\\dir\\a.txt",
       [](System& sys, const char* name) { return sys.DosDelete(name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh contents for each case, because a successful act may change the file: "set size" cuts
    // it to one byte and "delete" removes it.
    box.WriteFile("c/dir/a.txt", "aaaa");
    box.WriteFile("c/dir/b.txt", "bbbb");
    sys->SetFaultHook({{c.call, 1, kErrorSharingViolation, c.path}});
    // The call on b must neither fail nor use up the plan, which still waits for its first call on
    // a.
    EXPECT_EQ(c.act(*sys, "b.txt"), 0);
    EXPECT_EQ(sys->PendingFaults(), 1);
    EXPECT_EQ(c.act(*sys, "a.txt"), kErrorSharingViolation);
    EXPECT_EQ(box.ReadFile("c/dir/a.txt"), "aaaa");  // the failed call did nothing
    EXPECT_EQ(sys->PendingFaults(), 0);
    // The plan is spent, so the same call now succeeds.
    EXPECT_EQ(c.act(*sys, "a.txt"), 0);
  }

  // The reverse of the cases above: the plan has the relative name and the call the full path.
  sys->SetFaultHook({{FileCall::kRmDir, 1, kErrorCurrentDirectory, "sub"}});
  EXPECT_EQ(sys->DosRmDir("C:\\dir\\sub"), kErrorCurrentDirectory);
  EXPECT_TRUE(box.Exists("c/dir/sub"));
  EXPECT_EQ(sys->DosRmDir("sub"), 0);
}

TEST(FaultSeam, SearchFailsPartWayThroughAListing) {
  Sandbox box;
  box.WriteFile("c/dir/a.txt", "");
  box.WriteFile("c/dir/b.txt", "");
  box.WriteFile("c/other/c.txt", "");
  auto sys = box.MakeSystem();
  // The third search call under dir fails; one in another directory does not count.
  sys->SetFaultHook({{FileCall::kFind, 3, kErrorNotReady, "C:\\dir\\*.txt"}});
  HDir other = kHdirCreate;
  FileFindBuf buf;
  uint16_t count = 0;
  ASSERT_EQ(sys->DosFindFirst("other\\*.txt", other, kFileNormal, buf, count), 0);
  sys->DosFindClose(other);
  HDir dir = kHdirCreate;
  ASSERT_EQ(sys->DosFindFirst("dir\\*.txt", dir, kFileNormal, buf, count), 0);
  EXPECT_EQ(sys->DosFindNext(dir, buf, count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sys->DosFindNext(dir, buf, count), kErrorNotReady);
  EXPECT_EQ(count, 0);
  // A search that failed part way still has a handle to close.
  EXPECT_EQ(sys->DosFindClose(dir), 0);
}

}  // namespace
}  // namespace pdk
