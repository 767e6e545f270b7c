#include "fileops/file_prompts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(OverwritePrompt, KeysClicksAndWrapAround) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> feed;
    int expected;
  } cases[] = {
      {"Enter without moving", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnter); },
       kOverwriteYes},
      {"Left from Yes is Cancel",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kLeft);
         c.PushPcKey(PcKey::kEnter);
       },
       kOverwriteCancel},
      {"Right from Cancel is Yes",
       [](HeadlessConsole& c) {
         for (int i = 0; i < 4; ++i) c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kEnter);
       },
       kOverwriteYes},
      {"Right twice is Skip",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kEnter);
       },
       kOverwriteSkip},
      {"a", [](HeadlessConsole& c) { c.PushText("a"); }, kOverwriteAll},
      {"S", [](HeadlessConsole& c) { c.PushText("xS"); }, kOverwriteSkip},
      {"c", [](HeadlessConsole& c) { c.PushText("c"); }, kOverwriteCancel},
      {"Esc", [](HeadlessConsole& c) { c.PushKey(kCharEsc, kScanEsc); }, kOverwriteCancel},
      {"pasted y answers nothing",
       [](HeadlessConsole& c) {
         c.PushPaste("y");
         c.PushText("s");
       },
       kOverwriteSkip},
      {"click All", [](HeadlessConsole& c) { c.PushClick(14, 35); }, kOverwriteAll},
      {"click Cancel", [](HeadlessConsole& c) { c.PushClick(14, 46); }, kOverwriteCancel},
      {"click beside a word is ignored",
       [](HeadlessConsole& c) {
         c.PushClick(14, 30);
         c.PushClick(13, 28);
         c.PushClick(14, 40);
       },
       kOverwriteSkip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    const std::string before = t.con.DumpWithAttributes();
    c.feed(t.con);
    EXPECT_EQ(OverwritePrompt(t.sh, "C:\\a.txt"), c.expected);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

TEST(OverwritePrompt, LongNameKeepsItsEndAndTheBarMoves) {
  TestShell t;
  const std::string name = "C:\\" + std::string(50, 'd') + "\\target-file.txt";  // 69 chars
  int step = 0;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (step == 0) {
      EXPECT_EQ(c.Text(10, 11, 59), "..." + name.substr(name.size() - 56));
      EXPECT_NE(c.Text(9, 11, 59).find(" Attention "), std::string::npos);
      EXPECT_EQ(c.Attr(14, 26), 0x3F);
      EXPECT_EQ(c.Attr(14, 32), 0x4F);
      c.PushPcKey(PcKey::kRight);
    } else if (step == 1) {
      EXPECT_EQ(c.Attr(14, 26), 0x4F);
      EXPECT_EQ(c.Attr(14, 36), 0x3F);
      c.PushPcKey(PcKey::kEnter);
    }
    ++step;
  });
  EXPECT_EQ(OverwritePrompt(t.sh, name), kOverwriteAll);
}

class DeleteOneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.MakeFile("c/ro.txt", 3);
    ASSERT_EQ(t.sys.DosSetFileMode(kName, kFileReadOnly | kFileArchived), kNoError);
  }
  bool Exists() {
    uint16_t attr = 0;
    return t.sys.DosQFileMode(kName, attr) == kNoError;
  }
  uint16_t Attributes() {
    uint16_t attr = 0;
    t.sys.DosQFileMode(kName, attr);
    return attr;
  }
  // Answers the question with `keys` after checking the window.
  void Answer(std::string_view keys) {
    t.con.SetIdleHook([this, keys](HeadlessConsole& c) {
      EXPECT_NE(c.Text(10, 11, 59).find(" Warning "), std::string::npos);
      EXPECT_EQ(c.Text(11, 25, 31), "C:\\ro.txt is marked 'read only'");
      EXPECT_EQ(c.Text(12, 25, 31), "Do you want to delete the File?");
      c.PushText(keys);
      asked = true;
      c.SetIdleHook(nullptr);
    });
  }
  static constexpr std::string_view kName = "C:\\ro.txt";
  TestShell t;
  bool asked = false;
};

TEST_F(DeleteOneFileTest, ReadOnlyFileAnsweredYesIsDeleted) {
  Answer("y");
  EXPECT_EQ(DeleteOneFile(t.sh, kName), kNoError);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(Exists());
}

TEST_F(DeleteOneFileTest, ReadOnlyFileAnsweredNoStays) {
  Answer("n");
  EXPECT_EQ(DeleteOneFile(t.sh, kName), kErrorAccessDenied);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Exists());
  EXPECT_EQ(Attributes() & kFileReadOnly, kFileReadOnly);
}

TEST_F(DeleteOneFileTest, RefusedSecondAttemptWritesTheAttributesBack) {
  t.sys.SetFaultHook({FaultPlan(FileCall::kDelete, 2, kErrorSharingViolation)});
  Answer("y");
  EXPECT_EQ(DeleteOneFile(t.sh, kName), kErrorSharingViolation);
  EXPECT_TRUE(asked);
  EXPECT_EQ(t.sys.PendingFaults(), 0);
  EXPECT_TRUE(Exists());
  EXPECT_EQ(Attributes() & (kFileReadOnly | kFileArchived), kFileReadOnly | kFileArchived);
}

TEST(DeleteOneFile, OtherRefusalsAreShownWithTheirCode) {
  struct Case {
    const char* what;
    bool fault;
    std::string name;
    int code;
    std::string text;
  } cases[] = {
      // A directory refuses with 5 without being read-only: no question.
      {"refused with 5", false, "C:\\sub", kErrorAccessDenied, "Permission denied (5)"},
      {"in use", true, "C:\\f.txt", kErrorSharingViolation, "File is in use by another process"},
      {"not found", false, "C:\\none.txt", kErrorFileNotFound, "No such file (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    t.MakeDir("c/sub");
    t.MakeFile("c/f.txt", 1);
    if (c.fault) t.sys.SetFaultHook({FaultPlan(FileCall::kDelete, 1, c.code)});
    const std::string before = t.con.DumpWithAttributes();
    bool shown = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (shown) return;
      shown = true;
      EXPECT_EQ(con.Text(11, 34, 12), "Can't delete");
      EXPECT_EQ(con.Text(12, 40 - static_cast<int>(c.name.size() / 2), c.name.size()), c.name);
      EXPECT_EQ(con.Text(13, 40 - static_cast<int>(c.text.size() / 2), c.text.size()), c.text);
      EXPECT_NE(con.Text(15, 11, 59).find("Skip all"), std::string::npos);
      con.PushText("s");
    });
    EXPECT_EQ(DeleteOneFile(t.sh, c.name), c.code);
    EXPECT_TRUE(shown);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

// The platform refuses for real what root would be allowed: a file in a
// directory the user may not write, deleted by an unprivileged child.
TEST(DeleteOneFile, FileInADirectoryWithoutWritePermissionIsNotAskedAbout) {
  TestShell t;
  t.MakeDir("c/locked");
  t.MakeFile("c/locked/f.txt", 1);
  namespace fs = std::filesystem;
  for (const std::string& p : {t.Root(), t.DriveC(), t.DriveC() + "/locked"}) {
    fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  }
  fs::permissions(t.DriveC() + "/locked", static_cast<fs::perms>(0555));
  const bool ok = AsNobody([&] {
    bool shown = false;
    bool asked = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (con.pollWaitMs == 0) return;
      shown =
          con.Text(11, 34, 12) == "Can't delete" && con.Text(13, 30, 21) == "Permission denied (5)";
      asked = con.Text(12, 25, 31) == "Do you want to delete the File?";
      con.PushText(asked ? "y" : "s");
    });
    const int rc = DeleteOneFile(t.sh, "C:\\locked\\f.txt");
    return rc == kErrorAccessDenied && shown && !asked;
  });
  fs::permissions(t.DriveC() + "/locked", static_cast<fs::perms>(0755));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fs::exists(t.DriveC() + "/locked/f.txt"));
}

}  // namespace
}  // namespace pdk
