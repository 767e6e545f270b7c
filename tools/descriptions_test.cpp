#include "tools/descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "lib/trim.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(Descriptions, LineOfAFile) {
  const struct {
    std::string line;
    const char* key;
    bool matches;
    const char* description;
  } cases[] = {
      {"README.TXT  Read this first", "README.TXT", true, "Read this first"},
      {"readme.txt in small letters", "README.TXT", true, "in small letters"},
      {"README.TXT2 only the start counts", "README.TXT", true, "2 only the start counts"},
      {std::string("README.TXT \0 padded \0", 21), "README.TXT", true, "padded"},
      {"OTHER.TXT  not this one", "README.TXT", false, ""},
      {"READ", "README.TXT", false, ""},
      {"\x84rger.txt umlauts in capitals", "\x8ERGER.TXT", true, "umlauts in capitals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string description;
    EXPECT_EQ(DescriptionFromLine(c.line, c.key, description), c.matches);
    if (c.matches) {
      EXPECT_EQ(description, c.description);
    }
  }
}

// Panel 1 lists C:\ (files.bbs in small letters, written in UTF-8 with
// CR LF line ends), panel 2 is the information panel.
struct DescFixture {
  TestShell t;
  std::string eighty;
  explicit DescFixture(int cols = 80) : t({.cols = cols, .colours = true}) {
    for (int i = 0; eighty.size() < 80; ++i) eighty += static_cast<char>('a' + i % 26);
    t.box.WriteFile("c/files.bbs",
                    "README.TXT  Read this first\r\n"
                    "LONG.TXT " +
                        eighty +
                        "\r\n"
                        "HUGE.TXT " +
                        std::string(200, 'h') +
                        "\r\n"
                        "\xC3\x84RGER.TXT  \xC3\x84rger \xC3\xBC"
                        "ber \xC3\x96l\r\n"
                        "readme.txt a later line does not count\r\n");
    for (const char* name : {"readme.txt", "long.txt", "huge.txt", "\xC3\xA4rger.txt"}) {
      t.box.WriteFile(std::string("c/") + name, "x");
    }
    t.st.KeepNameCase = true;
    t.st.Panel(1).sortMode = SortMode::kName;
    t.con.MouOpen(t.st.MouseHandle);
    t.OpenPanels();
  }
  PanelState& P() { return t.st.Active(); }
  // The description area's rows 18 to 22, right-trimmed.
  std::vector<std::string> Area() {
    std::vector<std::string> rows;
    for (int r = 18; r <= 22; ++r) rows.push_back(TrimEnd(t.con.Text(r, 43, 36)));
    return rows;
  }
  void Down() {
    t.con.PushKey(kCharNone, kScanDown);
    MainLoopTurn(t.sh);
  }
};

// Ctrl+I switches the display on, every cursor move refreshes it, and
// Ctrl+I again blanks the area.
TEST(Descriptions, FollowTheCursorFromALowerCaseUtf8List) {
  DescFixture f;
  ASSERT_EQ(f.t.FileNames(), (std::vector<std::string>{"files.bbs", "huge.txt", "long.txt",
                                                       "readme.txt", "\x84rger.txt"}));
  f.t.con.PushKey(kCharTab, kScanTab, kShiftCtrl);
  MainLoopTurn(f.t.sh);
  EXPECT_TRUE(f.t.st.ShowDescriptions);
  EXPECT_EQ(f.t.st.ActivePanel, 1);  // the Tab row passes: the other panel is the information
  const std::vector<std::string> blank(5, "");
  EXPECT_EQ(f.Area(), blank);  // files.bbs has no line of its own

  const struct {
    const char* entry;
    std::vector<std::string> area;
  } steps[] = {
      {"huge.txt", std::vector<std::string>(5, std::string(36, 'h'))},  // 180 of 200
      {"long.txt", {f.eighty.substr(0, 36), f.eighty.substr(36, 36), f.eighty.substr(72), "", ""}},
      {"readme.txt", {"Read this first", "", "", "", ""}},
      {"\x84rger.txt",
       {"\x8Erger \x81"
        "ber \x99l",
        "", "", "", ""}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.entry);
    f.Down();
    EXPECT_EQ(EntryFileName(f.P(), f.P().cursor), s.entry);
    EXPECT_EQ(f.Area(), s.area);
  }
  // The text goes over the cells' own colours.
  EXPECT_EQ(f.t.con.Attr(18, 43), f.t.con.Attr(17, 43));

  f.t.con.PushKey(kCharTab, kScanTab, kShiftCtrl);
  MainLoopTurn(f.t.sh);
  EXPECT_FALSE(f.t.st.ShowDescriptions);
  EXPECT_EQ(f.Area(), blank);
  // A plain Tab is no Ctrl+I.
  f.t.con.PushKey(kCharTab, kScanTab);
  MainLoopTurn(f.t.sh);
  EXPECT_FALSE(f.t.st.ShowDescriptions);
}

// Descriptions in other scripts show as their characters, 36 cells a row,
// cut between characters; what could reorder text shows as escapes.
TEST(Descriptions, TextOfOtherScriptsIsCutByCells) {
  DescFixture f;
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  f.t.box.WriteFile("c/uni/files.bbs", "WIDE.TXT a" + repeat("\u65e5", 25) + "\nCYR.TXT " +
                                           repeat("\u0436", 40) + "\nEVIL.TXT evil\u202Etxt.exe\n");
  for (const char* name : {"wide.txt", "cyr.txt", "evil.txt"}) {
    f.t.box.WriteFile(std::string("c/uni/") + name, "x");
  }
  f.t.ScanInto("C:\\uni");
  f.t.st.ShowDescriptions = true;
  const struct {
    const char* entry;
    std::vector<std::string> area;
  } cases[] = {
      // 35 cells and a blank: the 18th wide character goes to the next row.
      {"wide.txt", {"a" + repeat("\u65e5", 17), repeat("\u65e5", 8), "", "", ""}},
      {"cyr.txt", {repeat("\u0436", 36), repeat("\u0436", 4), "", "", ""}},
      {"evil.txt",
       {"evil\x7F"
        "E2\x7F"
        "80\x7F"
        "AEtxt.exe",
        "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    for (int i = 1; i <= f.P().entryCount(); ++i) {
      if (EntryFileName(f.P(), i) == c.entry) f.P().cursor = i;
    }
    ASSERT_EQ(EntryFileName(f.P(), f.P().cursor), c.entry);
    ShowDescription(f.t.sh);
    EXPECT_EQ(f.Area(), c.area);
    EXPECT_EQ(f.t.con.Attr(18, 43), f.t.con.Attr(17, 43));
  }
}

TEST(Descriptions, WithoutAListTheInformationPanelIsNotTouched) {
  DescFixture f;
  f.t.box.WriteFile("c/sub/plain.txt", "x");
  f.t.ScanInto("C:\\sub");
  f.t.st.ShowDescriptions = true;
  for (int r = 18; r <= 22; ++r) f.t.con.VioWrtCharStr("marked", r - 1, 42);
  ShowDescription(f.t.sh);
  for (int r = 18; r <= 22; ++r) EXPECT_EQ(f.t.con.Text(r, 43, 6), "marked");
  // An archive's member list is no list of the directory's files, even
  // beside a FILES.BBS of the directory that holds the archive.
  f.t.ScanInto("C:\\");
  f.P().mode = PanelMode::kArchive;
  f.P().cursor = 4;  // readme.txt
  ShowDescription(f.t.sh);
  for (int r = 18; r <= 22; ++r) EXPECT_EQ(f.t.con.Text(r, 43, 6), "marked");
}

TEST(Descriptions, OnTheRightPanelTheAreaIsOnTheLeft) {
  DescFixture f;
  f.t.st.Panel(2) = f.t.st.Panel(1);
  f.t.st.Panel(1).mode = PanelMode::kInfo;
  f.t.st.ActivePanel = 2;
  PanelState& p = f.t.st.Panel(2);
  p.cursor = 4;  // readme.txt
  ShowDescription(f.t.sh);
  EXPECT_EQ(f.t.con.Text(18, 3, 15), "Read this first");
}

// The area moves with the information panel on a wide screen of odd
// width: two columns inside the right panel's frame (column 101), 36 a row.
TEST(Descriptions, TheAreaMovesWithTheWidePanel) {
  DescFixture f(201);
  f.t.st.ShowDescriptions = true;
  CursorTo(f.t, "long.txt");
  ShowDescription(f.t.sh);
  EXPECT_EQ(f.t.con.Text(18, 102, 38), " " + f.eighty.substr(0, 36) + " ");
  EXPECT_EQ(f.t.con.Text(19, 103, 36), f.eighty.substr(36, 36));
  EXPECT_EQ(f.t.con.Char(18, 101), 0xBA);
  ClearDescriptionArea(f.t.sh);
  EXPECT_EQ(f.t.con.Text(18, 103, 36), std::string(36, ' '));
}

}  // namespace
}  // namespace pdk
