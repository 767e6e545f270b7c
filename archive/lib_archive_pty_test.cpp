// Archives read through libarchive on the real program in a terminal: Enter
// on a compressed tar, into its directories, F3 on a member, F5 of a
// directory, ".." back out; Ctrl+A on a misnamed archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

struct TreeRun {
  TreeRun() : r("RWPATH C:\\out\nRWLIST Y\n[EXTERNAL]\nVIEWER cat\n") {
    fs::create_directories(r.C() + "/out");
  }
  static void Make(const std::string& dir, const std::string& script) {
    const std::string cmd = "cd '" + dir + "' && { " + script + "; } >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << script;
  }
  // The file row of the left panel that shows `name`, or -1.
  int RowOf(const std::string& name) const {
    const VtermScreen& s = r.pty.Screen();
    for (int row = 3; row < s.Rows() - 5; ++row) {
      const std::string text = s.Text(row, 1, 13);
      if (text.compare(0, name.size(), name) == 0 && text[name.size()] == ' ') return row;
    }
    return -1;
  }
  bool GoTo(const std::string& name) {
    if (!r.Until([&] { return RowOf(name) >= 0; })) return false;
    r.pty.Write(kPtyHome);
    const int row = RowOf(name);
    for (int i = 3; i < row; ++i) r.pty.Write(kPtyDown);
    return r.Until([&] { return r.pty.Screen().CellAt(row, 1).bg == 3; });
  }
  bool Enter(const std::string& name, const std::string& prompt) {
    if (!GoTo(name)) return false;
    r.pty.Write(kPtyEnter);
    return r.Prompt(prompt);
  }
  RunningPandek r;
};

TEST(LibArchivePty, TarXzDirectoriesViewCopyAndBackOut) {
  TreeRun t;
  const std::string src = t.r.C() + "/src";
  fs::create_directories(src + "/linux/fs/ext4/deep");
  WriteHostFile(src + "/linux/fs/namei.c", "lookup of names\n");
  WriteHostFile(src + "/linux/fs/ext4/inode.c", "inode bytes\n");
  WriteHostFile(src + "/linux/fs/ext4/deep/x.h", "deep\n");
  WriteHostFile(src + "/linux/README", "read me\n");
  // Only files are listed: every directory inside is implied.
  TreeRun::Make(src,
                "tar -cJf ../work/linux.tar.xz linux/README linux/fs/namei.c "
                "linux/fs/ext4/inode.c linux/fs/ext4/deep/x.h");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.Enter("linux.tar.xz", "C:\\work\\linux.tar.xz"));
  ASSERT_TRUE(t.Enter("linux", "C:\\work\\linux.tar.xz\\linux"));
  ASSERT_TRUE(t.r.Until([&] { return t.RowOf("README") >= 0; }));
  ASSERT_TRUE(t.Enter("fs", "C:\\work\\linux.tar.xz\\linux\\fs"));

  // F3: the member alone, viewed from a private directory.
  ASSERT_TRUE(t.GoTo("namei.c"));
  t.r.pty.Write(kPtyF3);
  ASSERT_TRUE(t.r.Shown("lookup of names"));
  t.r.Esc();
  ASSERT_TRUE(t.r.Prompt("C:\\work\\linux.tar.xz\\linux\\fs"));

  // F5 of a directory: its whole tree, by its path from here.
  ASSERT_TRUE(t.GoTo("ext4"));
  t.r.pty.Write(kPtyF5);
  ASSERT_TRUE(t.r.Shown(" to:"));
  t.r.pty.Write(kPtyEnter);
  const std::string out = t.r.C() + "/out";
  ASSERT_TRUE(t.r.Until([&] { return ReadHostFile(out + "/ext4/deep/x.h") == "deep\n"; }));
  EXPECT_EQ(ReadHostFile(out + "/ext4/inode.c"), "inode bytes\n");
  EXPECT_FALSE(fs::exists(out + "/namei.c"));
  EXPECT_FALSE(fs::exists(out + "/linux"));

  // ".." up, with the bar on the directory left, and at the top out.
  ASSERT_TRUE(t.Enter("..", "C:\\work\\linux.tar.xz\\linux"));
  ASSERT_TRUE(t.Enter("..", "C:\\work\\linux.tar.xz"));
  ASSERT_TRUE(t.Enter("..", "C:\\work"));
  EXPECT_TRUE(t.r.Until([&] {
    const int row = t.RowOf("linux.tar.xz");
    return row >= 0 && t.r.pty.Screen().CellAt(row, 1).bg == 3;
  }));
}

TEST(LibArchivePty, CtrlAOpensAMisnamedArchiveAndF5AsksBeforeReplacing) {
  TreeRun t;
  const std::string src = t.r.C() + "/src";
  fs::create_directories(src);
  WriteHostFile(src + "/a.txt", "from the archive\n");
  WriteHostFile(src + "/b.txt", "b\n");
  TreeRun::Make(src, "tar --zstd -cf ../work/data.bin a.txt b.txt");
  const std::string out = t.r.C() + "/out";
  WriteHostFile(out + "/a.txt", "already here\n");
  WriteHostFile(out + "/b.txt", "b was here\n");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.GoTo("data.bin"));
  t.r.pty.Write("\x01");
  ASSERT_TRUE(t.r.Prompt("C:\\work\\data.bin"));
  // Both chosen: a.txt is skipped at the question, b.txt replaced.
  ASSERT_TRUE(t.GoTo("a.txt"));
  t.r.pty.Write(kPtyIns + kPtyIns);
  t.r.pty.Write(kPtyF5);
  ASSERT_TRUE(t.r.Shown(" to:"));
  t.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(t.r.Shown("C:\\out\\a.txt"));
  t.r.pty.Write("s");
  ASSERT_TRUE(t.r.Shown("C:\\out\\b.txt"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.r.Until([&] { return ReadHostFile(out + "/b.txt") == "b\n"; }));
  EXPECT_EQ(ReadHostFile(out + "/a.txt"), "already here\n");
  ASSERT_TRUE(t.r.Prompt("C:\\work\\data.bin"));
}

TEST(LibArchivePty, EscStopsALongReadAndNoPanelOpens) {
  TreeRun t;
  // 4 GiB of text in a zstd stream: a single compressed file whose one
  // member takes seconds to measure.
  TreeRun::Make(t.r.Work(), "yes | head -c 4G | zstd -1 -q -T0 > big.zst");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.GoTo("big.zst"));
  t.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(t.r.Shown("Reading the archive"));
  t.r.pty.Write(kPtyEsc);
  ASSERT_TRUE(t.r.Until([&] { return !t.r.pty.Screen().Contains("Reading the archive"); }));
  EXPECT_TRUE(t.r.Prompt("C:\\work"));
  EXPECT_FALSE(t.r.pty.Screen().Contains("not an archive"));
  EXPECT_GE(t.RowOf("big.zst"), 0);
}

TEST(LibArchivePty, AZipIsReadByTheProgramWhenNoZipArchiverIsNamed) {
  TreeRun t;  // its [ARCER] names no archiver
  const std::string src = t.r.C() + "/src";
  fs::create_directories(src + "/docs");
  WriteHostFile(src + "/docs/guide.txt", "the guide inside\n");
  TreeRun::Make(src, "zip -qr ../work/pack.zip docs");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.Enter("pack.zip", "C:\\work\\pack.zip"));
  ASSERT_TRUE(t.Enter("docs", "C:\\work\\pack.zip\\docs"));
  ASSERT_TRUE(t.GoTo("guide.txt"));
  t.r.pty.Write(kPtyF3);
  ASSERT_TRUE(t.r.Shown("the guide inside"));
}

// F8 in a compressed tar's panel: the member leaves the archive, which the
// real tar reads as before but for it, and the panel shows what is left.
TEST(LibArchivePty, F8DeletesAMemberOfATarGz) {
  TreeRun t;
  const std::string src = t.r.C() + "/src";
  fs::create_directories(src + "/d");
  WriteHostFile(src + "/d/keep.txt", "kept\n");
  WriteHostFile(src + "/d/gone.txt", "gone\n");
  TreeRun::Make(src, "tar -czf ../work/a.tar.gz d/keep.txt d/gone.txt");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.Enter("a.tar.gz", "C:\\work\\a.tar.gz"));
  ASSERT_TRUE(t.Enter("d", "C:\\work\\a.tar.gz\\d"));
  ASSERT_TRUE(t.GoTo("gone.txt"));
  t.r.pty.Write(kPtyF8);
  ASSERT_TRUE(t.r.Shown("Do you want to delete"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.r.Until([&] { return t.RowOf("gone.txt") < 0 && t.RowOf("keep.txt") >= 0; }));
  ASSERT_TRUE(t.r.Prompt("C:\\work\\a.tar.gz\\d"));
  const std::string list = t.r.Work() + "/list.txt";
  TreeRun::Make(t.r.Work(), "tar -tzf a.tar.gz > list.txt");
  EXPECT_EQ(ReadHostFile(list), "d/keep.txt\n");
  TreeRun::Make(t.r.Work(), "mkdir x && tar -xzf a.tar.gz -C x");
  EXPECT_EQ(ReadHostFile(t.r.Work() + "/x/d/keep.txt"), "kept\n");
}

// F6 out of a compressed tar: a member that reached the target leaves the
// archive; one whose overwrite was skipped stays in it.
TEST(LibArchivePty, F6MovesOutOnlyWhatWasExtracted) {
  TreeRun t;
  const std::string src = t.r.C() + "/src";
  fs::create_directories(src);
  WriteHostFile(src + "/one.txt", "one\n");
  WriteHostFile(src + "/two.txt", "two\n");
  TreeRun::Make(src, "tar -czf ../work/a.tar.gz one.txt two.txt");
  WriteHostFile(t.r.C() + "/out/two.txt", "older\n");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.Enter("a.tar.gz", "C:\\work\\a.tar.gz"));
  auto members = [&] {
    TreeRun::Make(t.r.Work(), "tar -tzf a.tar.gz > list.txt");
    return ReadHostFile(t.r.Work() + "/list.txt");
  };

  ASSERT_TRUE(t.GoTo("two.txt"));
  t.r.pty.Write(kPtyF6);
  ASSERT_TRUE(t.r.Shown(" to:"));
  t.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(t.r.Shown("Skip"));
  t.r.pty.Write("s");
  ASSERT_TRUE(t.r.Prompt("C:\\work\\a.tar.gz"));
  EXPECT_EQ(ReadHostFile(t.r.C() + "/out/two.txt"), "older\n");
  EXPECT_EQ(members(), "one.txt\ntwo.txt\n");

  ASSERT_TRUE(t.GoTo("one.txt"));
  t.r.pty.Write(kPtyF6);
  ASSERT_TRUE(t.r.Shown(" to:"));
  t.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(t.r.Until([&] { return t.RowOf("one.txt") < 0; }));
  EXPECT_EQ(ReadHostFile(t.r.C() + "/out/one.txt"), "one\n");
  EXPECT_EQ(members(), "two.txt\n");
}

// F5 from the other panel into a compressed tar's directory: the file is
// added there, read back by the real tar, and the panel shows it.
TEST(LibArchivePty, F5FromTheOtherPanelAddsAFile) {
  TreeRun t;
  const std::string src = t.r.C() + "/src";
  fs::create_directories(src + "/d");
  WriteHostFile(src + "/d/old.txt", "old\n");
  TreeRun::Make(src, "tar -czf ../work/a.tar.gz d/old.txt");
  WriteHostFile(t.r.C() + "/out/new.txt", "new\n");
  ASSERT_TRUE(t.r.Start());
  ASSERT_TRUE(t.Enter("a.tar.gz", "C:\\work\\a.tar.gz"));
  ASSERT_TRUE(t.Enter("d", "C:\\work\\a.tar.gz\\d"));
  t.r.pty.Write(kPtyTab);  // the right panel: C:\out
  ASSERT_TRUE(t.r.Prompt("C:\\out"));
  t.r.pty.Write(kPtyDown);  // new.txt
  t.r.pty.Write(kPtyF5);
  ASSERT_TRUE(t.r.Shown(" to:"));
  t.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(t.r.Until([&] { return t.RowOf("new.txt") >= 0; }));
  TreeRun::Make(t.r.Work(),
                "tar -tzf a.tar.gz | sort > list.txt && mkdir x && tar -xzf a.tar.gz -C x");
  EXPECT_EQ(ReadHostFile(t.r.Work() + "/list.txt"), "d/new.txt\nd/old.txt\n");
  EXPECT_EQ(ReadHostFile(t.r.Work() + "/x/d/new.txt"), "new\n");
  EXPECT_EQ(ReadHostFile(t.r.C() + "/out/new.txt"), "new\n");
}

}  // namespace
}  // namespace pdk
