// The trash keys in the real program on a pseudo-terminal: F8 with TRASH Y,
// Shift+F8, Ctrl+X T and Ctrl+X R.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

const std::string kPtyShiftF8 = "\x1b[19;2~";

// The program with TRASH Y and its home trash in C:\data.
struct TrashPandek {
  RunningPandek r{"TRASH Y\n"};
  TrashPandek() { r.options.env.push_back({"XDG_DATA_HOME", r.C() + "/data"}); }
  std::string Trash(const std::string& rel) const { return r.C() + "/data/Trash/" + rel; }
  bool Gone(const std::string& name) {
    return r.Until([&] { return !r.Exists(name); });
  }
};

// F8 asks "Move to trash" and moves the file; Ctrl+X T shows the trash with
// the file's original path on the status line; Ctrl+X R puts it back.
TEST(TrashPty, F8TrashesCtrlXTShowsAndCtrlXRRestores) {
  TrashPandek t;
  WriteHostFile(t.r.Work() + "/t.txt", "t");
  ASSERT_TRUE(t.r.Start());
  t.r.pty.Write(kPtyDown + kPtyF8);
  ASSERT_TRUE(t.r.Shown("Move to trash"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.Gone("t.txt")) << t.r.pty.Screen().Dump();
  EXPECT_EQ(ReadHostFile(t.Trash("files/t.txt")), "t");
  EXPECT_TRUE(fs::exists(t.Trash("info/t.txt.trashinfo")));

  t.r.pty.Write("\x18t");
  ASSERT_TRUE(t.r.Prompt("C:\\data\\Trash\\files"));
  t.r.pty.Write(kPtyDown);
  ASSERT_TRUE(t.r.Shown("/c/work/t.txt"));

  t.r.pty.Write("\x18r");
  ASSERT_TRUE(t.r.Until([&] { return t.r.Exists("t.txt"); })) << t.r.pty.Screen().Dump();
  EXPECT_EQ(ReadHostFile(t.r.Work() + "/t.txt"), "t");
  EXPECT_FALSE(fs::exists(t.Trash("files/t.txt")));
  EXPECT_FALSE(fs::exists(t.Trash("info/t.txt.trashinfo")));
}

// Ctrl+X R onto a name that is there again asks first: Skip keeps both.
TEST(TrashPty, CtrlXRAsksBeforeItOverwrites) {
  TrashPandek t;
  WriteHostFile(t.r.Work() + "/t.txt", "old");
  ASSERT_TRUE(t.r.Start());
  t.r.pty.Write(kPtyDown + kPtyF8);
  ASSERT_TRUE(t.r.Shown("Move to trash"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.Gone("t.txt"));
  WriteHostFile(t.r.Work() + "/t.txt", "new");
  t.r.pty.Write("\x18t");
  ASSERT_TRUE(t.r.Prompt("C:\\data\\Trash\\files"));
  t.r.pty.Write(kPtyDown + "\x18r");
  ASSERT_TRUE(t.r.Shown("/c/work/t.txt"));
  ASSERT_TRUE(t.r.Shown("overwrite the file"));
  t.r.pty.Write("s");
  ASSERT_TRUE(t.r.Prompt("C:\\data\\Trash\\files"));
  EXPECT_EQ(ReadHostFile(t.r.Work() + "/t.txt"), "new");
  EXPECT_EQ(ReadHostFile(t.Trash("files/t.txt")), "old");
  t.r.pty.Write("\x18r");
  ASSERT_TRUE(t.r.Shown("overwrite the file"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.r.Until([&] { return !fs::exists(t.Trash("files/t.txt")); }));
  EXPECT_EQ(ReadHostFile(t.r.Work() + "/t.txt"), "old");
}

// Shift+F8 deletes for good with TRASH Y, and so does F8 in the trash,
// taking the .trashinfo with the entry.
TEST(TrashPty, ShiftF8AndF8InTheTrashDeleteForGood) {
  TrashPandek t;
  WriteHostFile(t.r.Work() + "/a.txt", "a");
  WriteHostFile(t.r.Work() + "/b.txt", "b");
  ASSERT_TRUE(t.r.Start());
  t.r.pty.Write(kPtyDown + kPtyShiftF8);
  ASSERT_TRUE(t.r.Shown("Do you want to delete"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.Gone("a.txt"));
  EXPECT_FALSE(fs::exists(t.Trash("files/a.txt")));

  t.r.pty.Write(kPtyF8);
  ASSERT_TRUE(t.r.Shown("Move to trash"));
  t.r.pty.Write("y");
  ASSERT_TRUE(t.Gone("b.txt"));
  t.r.pty.Write("\x18t");
  ASSERT_TRUE(t.r.Prompt("C:\\data\\Trash\\files"));
  t.r.pty.Write(kPtyDown + kPtyF8);
  ASSERT_TRUE(t.r.Shown("Do you want to delete"));
  t.r.pty.Write("y");
  // The entry goes first, then its information file.
  EXPECT_TRUE(t.r.Until([&] {
    return !fs::exists(t.Trash("files/b.txt")) && !fs::exists(t.Trash("info/b.txt.trashinfo"));
  }));
}

}  // namespace
}  // namespace pdk
