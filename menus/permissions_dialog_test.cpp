#include "menus/permissions_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/app_state.h"
#include "menus/attributes_dialog.h"
#include "menus/owner_dialog.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The boxes and the octal digits say the same whichever one changes.
TEST(PermissionBoxes, BoxesAndOctalInStep) {
  for (size_t box = 0; box < 12; ++box) {
    SCOPED_TRACE(box);
    PermissionBoxes b({0});
    b.Toggle(box);
    const uint32_t bit = PermissionBoxes::kBits[box];
    char want[8];
    std::snprintf(want, sizeof want, "%04o", bit);
    EXPECT_EQ(b.Octal(), want);
    EXPECT_EQ(b.Change().set, bit);
    EXPECT_EQ(b.Change().clear, 07777 & ~bit);
    ASSERT_TRUE(b.SetOctal("0000"));
    EXPECT_EQ(b.State(box), BitState::kOff);
    ASSERT_TRUE(b.SetOctal(want));
    EXPECT_EQ(b.State(box), BitState::kOn);
  }
  PermissionBoxes b({04755});
  EXPECT_EQ(b.Octal(), "4755");
  // Three digits keep the special ones.
  ASSERT_TRUE(b.SetOctal("640"));
  EXPECT_EQ(b.Octal(), "4640");
  for (const char* bad : {"", "12", "0788", "12345", "6a4"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(b.SetOctal(bad));
    EXPECT_EQ(b.Octal(), "4640");
  }
}

// A bit some entries have shows "?" and stays out of the change until
// its box is changed; Space comes back round to "?".
TEST(PermissionBoxes, MixedBitsLeftAloneUnlessChanged) {
  PermissionBoxes b({0644, 0600});
  EXPECT_EQ(b.Octal(), "06??");
  EXPECT_EQ(b.State(3), BitState::kMixed);  // group read
  EXPECT_EQ(b.Change().set, 0600u);
  EXPECT_EQ(b.Change().clear & 044, 0u);
  b.Toggle(3);
  EXPECT_EQ(b.State(3), BitState::kOn);
  EXPECT_EQ(b.Octal(), "064?");
  b.Toggle(3);
  EXPECT_EQ(b.State(3), BitState::kOff);
  b.Toggle(3);
  EXPECT_EQ(b.State(3), BitState::kMixed);
  // A "?" typed keeps its digit's bits as they are.
  ASSERT_TRUE(b.SetOctal("07?0"));
  EXPECT_EQ(b.Octal(), "07?0");
  EXPECT_EQ(b.Change().set, 0700u);
}

// Panel 1 lists C:\ with the files a.txt and b.txt and the directory d.
struct WindowFixture : ::testing::Test {
  TestShell t;
  WindowFixture() {
    t.MakeDir("c/d");
    t.MakeFile("c/a.txt", 1);
    t.MakeFile("c/b.txt", 1);
    t.st.KeepNameCase = true;
    t.st.Panel(1).sortMode = SortMode::kName;
    t.OpenPanels();
  }
  std::string C(std::string_view rel) const { return t.DriveC() + "/" + std::string(rel); }
  mode_t Mode(std::string_view rel) const {
    struct stat st;
    return stat(C(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
  }
  void Select(std::string_view name) {
    PanelState& p = t.st.Active();
    for (int i = 1; i <= p.entryCount(); ++i) {
      if (EntryFileName(p, i) == name) {
        p.Entry(i).selected |= 1;
        ++p.selectedCount;
      }
    }
  }
  void Key(uint8_t ch, uint8_t scan) { t.con.PushKey(ch, scan); }
  void Space() { Key(kCharSpace, kScanSpace); }
  void Down(int n = 1) {
    for (int i = 0; i < n; ++i) Key(kCharNone, kScanDown);
  }
  // Runs `key` with `script` fed once the window shows `text`; the screen
  // seen then is kept in `seen`.
  void Run(void (*key)(Shell&), std::string_view text, const std::function<void()>& script) {
    bool fed = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (fed || con.Dump().find(text) == std::string::npos) return;
      fed = true;
      seen = con.Dump();
      script();
    });
    key(t.sh);
    t.con.SetIdleHook(nullptr);
    EXPECT_TRUE(fed);
  }
  std::string seen;
};

// The window on one file: the boxes and the octal field show its bits,
// a box toggled and <Set> change the file and nothing else.
TEST_F(WindowFixture, OneFileBoxesAndSet) {
  chmod(C("a.txt").c_str(), 0640);
  CursorTo(t, "a.txt");
  Run(PermissionsKey, "Change the permissions of", [&] {
    EXPECT_EQ(t.con.Text(14, 23, 4), "0640");
    EXPECT_EQ(t.con.Text(9, 26, 1), "x");   // owner read
    EXPECT_EQ(t.con.Text(10, 34, 1), " ");  // group write
    Down(4);                                // group write
    Space();
    Key(kCharEnter, kScanEnter);
  });
  EXPECT_EQ(Mode("a.txt"), 0660u);
  EXPECT_EQ(Mode("b.txt"), 0644u);
  EXPECT_EQ(seen.find("Recursive"), std::string::npos);
}

// The owner's write bit taken in the window makes the entry read-only,
// and the attributes dialog opened next shows it so.
TEST_F(WindowFixture, ReadOnlyAttributeFollowsTheWindow) {
  chmod(C("a.txt").c_str(), 0644);
  CursorTo(t, "a.txt");
  Run(PermissionsKey, "Change the permissions of", [&] {
    Down(1);  // owner write
    Space();
    Key(kCharEnter, kScanEnter);
  });
  EXPECT_EQ(Mode("a.txt"), 0444u);
  EXPECT_NE(t.st.Active().CursorEntry().attributes & kFileReadOnly, 0);
  Run([](Shell& sh) { AttributesDialog(sh); }, "Change attributes of",
      [&] {
        EXPECT_NE(seen.find("[x] Read only"), std::string::npos);
        Key(kCharEsc, kScanEsc);
      });
}

// The octal field typed: the boxes follow it on the screen.
TEST_F(WindowFixture, OctalFieldTypedBoxesFollow) {
  CursorTo(t, "a.txt");
  bool checked = false;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (con.Dump().find("Change the permissions of") == std::string::npos) return;
    if (!checked && con.Text(14, 23, 4) == "0644") {
      for (int i = 0; i < 12; ++i) Key(kCharTab, kScanTab);  // to the field
      t.con.PushText("0751");
      Key(kCharEnter, kScanEnter);
      checked = true;
    } else if (checked && con.Text(14, 23, 4) == "0751") {
      EXPECT_EQ(con.Text(9, 42, 1), "x");   // owner execute
      EXPECT_EQ(con.Text(10, 34, 1), " ");  // group write
      EXPECT_EQ(con.Text(11, 42, 1), "x");  // others execute
      Key(kCharEnter, kScanEnter);
    }
  });
  PermissionsKey(t.sh);
  t.con.SetIdleHook(nullptr);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Mode("a.txt"), 0751u);
}

// Digits typed wherever the window stands go to the octal field: "600"
// and Enter twice (the field taken, then <Set>) set the bits.
TEST_F(WindowFixture, DigitsTypedAnywhereGoToTheOctalField) {
  CursorTo(t, "a.txt");
  Run(PermissionsKey, "Change the permissions of", [&] {
    t.con.PushText("600");
    Key(kCharEnter, kScanEnter);
    Key(kCharEnter, kScanEnter);
  });
  EXPECT_EQ(Mode("a.txt"), 0600u);
}

// A selection whose bits differ: "?" on the screen, a changed box reaches
// every entry, the mixed bits stay as each had them, the entries done
// are no longer selected.
TEST_F(WindowFixture, SelectionWithMixedBits) {
  chmod(C("a.txt").c_str(), 0644);
  chmod(C("b.txt").c_str(), 0600);
  Select("a.txt");
  Select("b.txt");
  Run(PermissionsKey, "2 selected entries", [&] {
    EXPECT_EQ(t.con.Text(14, 23, 4), "06??");
    EXPECT_EQ(t.con.Text(10, 26, 1), "?");
    Down(2);  // owner execute
    Space();
    Key(kCharEnter, kScanEnter);
  });
  EXPECT_EQ(Mode("a.txt"), 0744u);
  EXPECT_EQ(Mode("b.txt"), 0700u);
  EXPECT_EQ(t.st.Active().selectedCount, 0);
}

// On a directory, the recursive switch and "Files only" give the files
// below the directory's bits as the boxes now hold them, execute only
// where one was set, and leave the directory.
TEST_F(WindowFixture, DirectoryRecursiveFilesOnly) {
  t.MakeFile("c/d/in.txt", 1);
  chmod(C("d").c_str(), 0755);
  chmod(C("d/in.txt").c_str(), 0644);
  CursorTo(t, "d");
  Run(PermissionsKey, "Recursive", [&] {
    for (int i = 0; i < 6; ++i) Key(kCharTab, kScanTab);  // others read
    Space();
    for (int i = 0; i < 7; ++i) Key(kCharTab, kScanTab);  // past the field to the rule
    Space();
    Key(kCharTab, kScanTab);
    Space();  // recursive
    Key(kCharTab, kScanTab);
    Key(kCharTab, kScanTab);
    Key(kCharTab, kScanTab);
    Space();  // files only
    Key(kCharEnter, kScanEnter);
  });
  EXPECT_EQ(Mode("d"), 0755u);
  EXPECT_EQ(Mode("d/in.txt"), 0640u);
}

// The owner window: a typed group and user, or numbers, go to the file;
// an unknown name is said so and the window comes back.
TEST_F(WindowFixture, OwnerWindowTypedNames) {
  CursorTo(t, "a.txt");
  int step = 0;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    const std::string dump = con.Dump();
    if (step == 0 && dump.find("Change the owner and group of") != std::string::npos) {
      EXPECT_EQ(con.Text(10, 26, 4), "root");
      t.con.PushText("nosuchuserhere");
      Key(kCharEnter, kScanEnter);
      Key(kCharEnter, kScanEnter);  // the group field kept
      Key(kCharEnter, kScanEnter);  // <Set>
      step = 1;
    } else if (step == 1 && dump.find("No such user: nosuchuserhere") != std::string::npos) {
      Key(kCharEnter, kScanEnter);
      step = 2;
    } else if (step == 2 && dump.find("Change the owner and group of") != std::string::npos) {
      t.con.PushText("65534");
      Key(kCharEnter, kScanEnter);
      t.con.PushText("1");
      Key(kCharEnter, kScanEnter);
      Key(kCharEnter, kScanEnter);
      step = 3;
    }
  });
  OwnerKey(t.sh);
  t.con.SetIdleHook(nullptr);
  EXPECT_EQ(step, 3);
  struct stat st;
  ASSERT_EQ(stat(C("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 1u);
}

// The group chosen from the database's list: the list shows names with
// their numbers, Down and Enter choose, <Set> gives the file that group.
TEST_F(WindowFixture, OwnerWindowGroupChosenFromTheList) {
  const std::vector<AccountName> groups = ListGroups();
  ASSERT_GE(groups.size(), 2u);
  CursorTo(t, "a.txt");
  int step = 0;
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    const std::string dump = con.Dump();
    if (step == 0 && dump.find("Change the owner and group of") != std::string::npos) {
      for (int i = 0; i < 3; ++i) Key(kCharTab, kScanTab);  // the group's <List>
      Key(kCharEnter, kScanEnter);
      step = 1;
    } else if (step == 1 && dump.find(AccountLabels(groups)[1]) != std::string::npos) {
      Down();
      Key(kCharEnter, kScanEnter);
      step = 2;
    } else if (step == 2 &&
               con.Text(12, 26, static_cast<int>(groups[1].name.size())) == groups[1].name) {
      Key(kCharTab, kScanTab);  // <Set>
      Key(kCharEnter, kScanEnter);
      step = 3;
    }
  });
  OwnerKey(t.sh);
  t.con.SetIdleHook(nullptr);
  EXPECT_EQ(step, 3);
  struct stat st;
  ASSERT_EQ(stat(C("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, groups[1].id);
  EXPECT_EQ(st.st_uid, 0u);
}

// The chooser's lines name each account with its number.
TEST(OwnerWindow, AccountLabelsAndOwnGroups) {
  EXPECT_EQ(AccountLabels({{"root", 0}, {"nobody", 65534}}),
            (std::vector<std::string>{"root (0)", "nobody (65534)"}));
  const std::vector<AccountName> own = OwnGroupNames();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0].id, static_cast<uint32_t>(getegid()));
}

}  // namespace
}  // namespace pdk
