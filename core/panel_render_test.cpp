#include "core/panel_render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/command_table.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "core/cursor_moves.h"
#include "core/directory_scan.h"
#include "core/panel_commands.h"
#include "lib/display_text.h"
#include "platform/host_path.h"
#include "platform/key_names.h"
#include "testsupport/host_files.h"
#include "testsupport/status_line.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Nine characters are the limit, unit included. 200 GiB would be 209715200K, ten characters, and
// so moves on to 204800M; 300 TiB likewise passes 314572800M and ends as 307200G.
TEST(FormatSizeColumn, DigitsThenUnitsThatFit) {
  struct Case {
    int64_t size;
    const char* shown;
  } cases[] = {
      {0, "        0"},
      {1234, "     1234"},
      {999'999'999, "999999999"},
      {5'000'000'000, " 4882813K"},
      {int64_t{200} * 1024 * 1024 * 1024, "  204800M"},
      {int64_t{300} * 1024 * 1024 * 1024 * 1024, "  307200G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(FormatSizeColumn(c.size), c.shown);
  }
}

TEST(SelectionSummaryText, BytesThatDoNotFitTakeAUnitAndNoWordIsCut) {
  constexpr int64_t kG = int64_t{1024} * 1024 * 1024;
  struct Case {
    int64_t bytes;
    int64_t count;
    const char* shown;
  } cases[] = {
      {1234, 1, "1.234 bytes in 1 selected file"},
      {1244, 2, "1.244 bytes in 2 selected files"},
      {999'999'999, 12, "999.999.999 bytes in 12 selected files"},  // 38: whole
      {1'000'000'000, 12, "976.563K bytes in 12 selected files"},
      {5'000'000'000, 12345, "4.769M bytes in 12345 selected files"},
      {300 * kG, 1'000'000, "300G bytes in 1000000 selected files"},
      {INT64_MAX, 1'000'000'000, "8E bytes in 1000000000 selected files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(SelectionSummaryText(c.bytes, c.count, 38), c.shown);
  }
}

TEST(PromptPath, LongPathsKeepStartAndEnd) {
  EXPECT_EQ(PromptPath("C:\\home\\ann"), "C:\\home\\ann");
  // 3 + 37 characters make exactly 40, the longest path shown whole.
  const std::string forty = "C:\\" + std::string(37, 'x');
  EXPECT_EQ(PromptPath(forty), forty);
  const std::string path = "C:\\home\\ann\\projects\\paneldeck\\build\\very\\deep\\directory";
  const std::string shown = PromptPath(path);
  EXPECT_EQ(shown.size(), 40u);
  EXPECT_EQ(shown.substr(0, 12), path.substr(0, 12));
  EXPECT_EQ(shown.substr(12, 3), "...");
  // The last 25 characters follow 12 from the start and 3 dots.
  EXPECT_EQ(shown.substr(15), path.substr(path.size() - 25));
}

TEST(PromptPath, NamesOfOtherScriptsAreCountedAndCutByCells) {
  // Д is two escapes inside; the prompt counts what the screen shows.
  std::string cyrillic;
  for (int i = 0; i < 30; ++i)
    cyrillic +=
        "\x7F"
        "D0\x7F"
        "94";
  const std::string path = "C:\\tmp\\" + cyrillic + "\\" + cyrillic;
  const std::string shown = PromptPath(path);
  EXPECT_EQ(DisplayCells(shown, DisplayMode::kUnicode), 40);
  EXPECT_EQ(shown.substr(0, 7), "C:\\tmp\\");
  EXPECT_EQ(shown.substr(shown.size() - 6),
            "\x7F"
            "D0\x7F"
            "94");
  // Never half a character: every escape that is shown is whole.
  for (size_t i = shown.find('\x7F'); i != std::string::npos; i = shown.find('\x7F', i + 1)) {
    ASSERT_LE(i + 3, shown.size());
  }
  const std::string short8 = "C:\\" + cyrillic.substr(0, 6 * 8);
  EXPECT_EQ(PromptPath(short8), short8);
}

TEST(PanelTitle, PathsOf36CharactersAreShortened) {
  const std::string p35 = "C:\\" + std::string(32, 'a');
  const std::string p36 = "C:\\" + std::string(30, 'a') + "xyz";
  EXPECT_EQ(PanelTitleText(p35, 40), " " + p35 + " ");
  const std::string t = PanelTitleText(p36, 40);
  EXPECT_EQ(t.size(), 38u);
  EXPECT_EQ(t, " C:\\..." + p36.substr(p36.size() - 30) + " ");
  // Drawn centred on the top frame line, highlighted for the home panel.
  TestShell s({.colours = true, .panels = TestPanels::kOnC});
  s.st.Active().path = p36;
  DrawTitle(s.sh);
  // 38 characters from column 20 - 19 would start on the frame: column 2.
  EXPECT_EQ(s.con.Text(2, 2, 38), t);
  EXPECT_EQ(s.con.Attr(2, 3), MakeAttr(s.st.STROFG, s.st.STROBG));
}

TEST(PanelTitle, HostPathsAreShortenedAndCentredByCells) {
  // Twenty CJK characters: 40 cells, shortened to " C:" and the last 31
  // cells whole, 15 characters and the closing blank.
  std::string host;
  for (int i = 0; i < 20; ++i) host += "\u65e5";
  const std::string path = "C:\\" + HostNameToProgram(host);
  const std::string t = PanelTitleText(path, 40);
  const std::string tail = HostNameToProgram(host.substr(0, 15 * 3)) + " ";
  EXPECT_EQ(t, " C:\\..." + tail);
  EXPECT_EQ(DisplayCells(t, DisplayMode::kUnicode), 38);
  TestShell s({.panels = TestPanels::kOnC});
  s.st.Active().path = path;
  DrawTitle(s.sh);
  std::string shown;
  for (int i = 0; i < 15; ++i) shown += "\u65e5";
  EXPECT_EQ(s.con.Text(2, 2, 38), " C:\\..." + shown + " ");
}

// DOS date format: years since 1980 from bit 9, the month from bit 5, the day below. 1 February
// 2024 is 44 * 512 + 2 * 32 + 1 = 22593.
uint16_t PackedDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// DOS time format: hours from bit 11, minutes from bit 5, and the seconds bits left at zero. 9:05
// is 18432 + 160 = 18592.
uint16_t PackedTime(int hour, int minute) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5));
}

TEST(FileRowText, MarksHiddenEntriesAndDirectories) {
  FileEntry up;
  up.name = "..";
  up.attributes = kFileDirectory;
  up.date = PackedDate(2024, 2, 1);
  up.time = PackedTime(12, 0);
  EXPECT_EQ(FileRowText(up, 13),
            "..           \xB3\x10UP--DIR\x11\xB3 1.02.24\xB3"
            "12.00");
  FileEntry dir = up;
  dir.name = "DOCS";
  EXPECT_EQ(FileRowText(dir, 13).substr(13, 10), "\xB3\x10SUB-DIR\x11");
  // Names that only begin with ".." are directories of their own.
  for (const char* name : {"...", "..foo"}) {
    SCOPED_TRACE(name);
    FileEntry dots = up;
    dots.name = name;
    dots.fileName = name;
    dots.attributes = kFileDirectory | kFileHidden;
    EXPECT_EQ(FileRowText(dots, 13).substr(13, 10), "\xB1\x10SUB-DIR\x11");
  }
  FileEntry blank = up;
  blank.undated = true;
  EXPECT_EQ(FileRowText(blank, 13).substr(23), "\xB3        \xB3     ");
  FileEntry hidden;
  hidden.name = ".profile-with-a-long-name";
  hidden.attributes = kFileHidden;
  hidden.size = 42;
  hidden.date = PackedDate(2001, 3, 15);
  hidden.time = PackedTime(9, 5);
  EXPECT_EQ(FileRowText(hidden, 13),
            ".profile-with\xB1       42\xB3"
            "15.03.01\xB3 9.05");
}

TEST(FileRowText, MarksLinksAndLinksThatLeadNowhere) {
  FileEntry file;
  file.name = "notes-of-today.txt";
  file.size = 42;
  file.link = true;
  EXPECT_EQ(FileRowText(file, 13).substr(0, 23), "\x1Anotes-of-tod\xB3       42");
  FileEntry dir = file;
  dir.attributes = kFileDirectory;
  EXPECT_EQ(FileRowText(dir, 13).substr(0, 23), "\x1Anotes-of-tod\xB3\x10SUB-DIR\x11");
  // Never an empty file: the size column says the link is broken.
  FileEntry dangling = file;
  dangling.dangling = true;
  dangling.size = 0;
  EXPECT_EQ(FileRowText(dangling, 13).substr(0, 23),
            "!notes-of-tod\xB3 \x10"
            "BROKEN\x11");
}

TEST(StatusFactsText, TheGroupGivesWayFirstThenTheOwner) {
  EntryFacts f;
  f.mode = 0100640;
  f.owner = "alice";
  f.group = "developers";
  const struct {
    int room;
    const char* text;
  } cases[] = {
      {40, "-rw-r----- alice developers"},
      {27, "-rw-r----- alice developers"},
      {26, "-rw-r----- alice"},
      {16, "-rw-r----- alice"},
      {15, "-rw-r-----"},
      {10, "-rw-r-----"},
      {9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    EXPECT_EQ(StatusFactsText(f, c.room), c.text);
  }
}

TEST(StatusLine, TellsTheFactsOfThePanelsOwnEntryWhereverTheSystemStands) {
  TestShell t({.colours = true, .panels = TestPanels::kOnC});
  t.OpenLongAndRoot(3);
  ASSERT_EQ(chmod(t.box.Path("c/long/f02.txt").c_str(), 0604), 0);
  t.box.WriteFile("c/f02.txt", "another");
  ASSERT_EQ(chmod(t.box.Path("c/f02.txt").c_str(), 0640), 0);
  CursorTo(t, "f02.txt");
  // The other panel is drawn while the system stands in its directory.
  ASSERT_EQ(t.sys.DosChDir("C:\\"), 0);
  ShowStatusName(t.sh);
  const std::string line = t.con.Text(t.st.ScreenRows - 3, 2, 38);
  EXPECT_EQ(StatusNamePart(line), "f02.txt");
  EXPECT_EQ(StatusFactsPart(line), "-rw----r-- root root");
}

// A directory with every kind of row: the parent, a directory, a hidden
// file, a selected file and a file too large for the size column.
struct PanelFixture : ::testing::Test {
  TestShell t{{.colours = true, .panels = TestPanels::kOnC}};

  void SetUp() override {
    t.MakeDir("c/show/Docs");
    t.MakeFile("c/show/.hidden", 5, 2023, 7, 4, 9, 5);
    t.MakeFile("c/show/one.txt", 1234, 2024, 2, 1, 13, 30);
    t.MakeFile("c/show/two.txt", 10, 1999, 12, 31, 23, 59);
    const std::string big = t.box.Path("c/show/huge.iso");
    t.box.WriteFile("c/show/huge.iso", "");
    // Gives the file a size of ten digits, too wide for the size column, without writing that much
    // data.
    ASSERT_EQ(truncate(big.c_str(), 5'000'000'000), 0);
    SetHostFileTime(t.box.Path("c/show/huge.iso"), LocalHostTime(2020, 5, 17, 8, 0));
    // Directory times are set after the files are made, because adding an entry changes the time
    // of its directory. Fixed times keep the golden screen the same on each run.
    SetHostFileTime(t.box.Path("c/show/Docs"), LocalHostTime(2022, 1, 1, 0, 0));
    SetHostFileTime(t.box.Path("c/show"), LocalHostTime(2022, 1, 2, 0, 0));
    SetHostFileTime(t.box.Path("c"), LocalHostTime(2021, 3, 4, 5, 6));
    t.st.ShowHidden = true;
    t.st.KeepNameCase = true;
    t.ScanInto("C:\\show");
    // ScanInto has already filled the list, so DrawScreen only has to draw it and does not scan
    // again.
    t.st.ReReadPending = false;
    DrawScreen(t.sh);
    ShowCursorBar(t.sh);
  }
  // Returns the 1-based index that the cursor functions take, or 0 when there is no such entry.
  int IndexOf(std::string_view name) {
    for (int i = 1; i <= t.st.Active().entryCount(); ++i) {
      if (EntryFileName(t.st, i) == name) return i;
    }
    return 0;
  }
};

TEST_F(PanelFixture, SelectionSummaryAndRowColours) {
  const int one = IndexOf("one.txt");
  ASSERT_GT(one, 1);
  // Ins on one.txt: selected, and the bar moves on.
  CursorToVisible(t.sh, one);
  // Sent as a key through DispatchKey, so the test covers the whole Ins command and not
  // ToggleSelection alone.
  t.st.KeyChar = 0;
  t.st.KeyScan = kScanIns;
  DispatchKey(t.sh);
  PanelState& p = t.st.Active();
  EXPECT_EQ(p.selectedCount, 1);
  EXPECT_EQ(p.selectedBytes, 1234);
  EXPECT_EQ(p.cursor, one + 1);
  const std::string summary = "1.234 bytes in 1 selected file";
  // The same centring as in ShowSelectionSummary: 30 characters start in column 6. Row 22 is the
  // status line of a 25-row screen.
  const int col = 21 - static_cast<int>(summary.size()) / 2;
  EXPECT_EQ(t.con.Text(22, col, static_cast<int>(summary.size())), summary);
  EXPECT_EQ(t.con.Attr(22, col), MakeAttr(14, t.st.MAINBG));

  // File rows begin on screen row 4, so with the list unscrolled entry i stands on row i + 3.
  const int oneRow = one + 3;
  // The bar left the selected row: selected colours over all 38 cells.
  EXPECT_EQ(t.con.Attr(oneRow, 2), MakeAttr(t.st.SELIFG, t.st.SELIBG));
  EXPECT_EQ(t.con.Attr(oneRow, 39), MakeAttr(t.st.SELIFG, t.st.SELIBG));
  // A directory row keeps its own colour; a hidden row shows the mark.
  EXPECT_EQ(t.con.Attr(IndexOf("Docs") + 3, 2), MakeAttr(t.st.HPFSDI, t.st.MAINBG));
  // The interior starts in column 2, so the hidden mark at offset 13 is in column 15 and the size
  // begins in column 16.
  EXPECT_EQ(t.con.Char(IndexOf(".hidden") + 3, 15), 0xB1);
  EXPECT_EQ(t.con.Text(IndexOf("huge.iso") + 3, 16, 9), " 4882813K");
  // Rows below the list are empty rows with their column lines.
  EXPECT_EQ(t.con.Text(12, 2, 38), "             \xB3         \xB3        \xB3     ");

  // A full redraw shows a selected row in SELIFG on MAINBG.
  DrawPanel(t.sh, false, t.st.HomePanel);
  EXPECT_EQ(t.con.Attr(oneRow, 2), MakeAttr(t.st.SELIFG, t.st.MAINBG));
  // DrawPanel painted the rows over the bar, so it has to be shown again before the comparison.
  ShowCursorBar(t.sh);
  ShowSelectionSummary(t.sh);
  const std::string diff = CompareGolden("panel_selection.txt", GoldenScreen(t.con));
  EXPECT_TRUE(diff.empty()) << diff;

  // A second file makes the summary plural; unselecting both clears it.
  CursorToVisible(t.sh, IndexOf("two.txt"));
  ToggleSelection(t.sh);
  EXPECT_NE(t.con.Text(22, 2, 38).find("1.244 bytes in 2 selected files"), std::string::npos);
  // A direct call does not move the cursor, so the second one unselects the same file.
  ToggleSelection(t.sh);
  CursorToVisible(t.sh, one);
  ToggleSelection(t.sh);
  EXPECT_EQ(p.selectedCount, 0);
  EXPECT_EQ(p.selectedBytes, 0);
  EXPECT_EQ(t.con.Text(22, 2, 38), std::string(38, ' '));
}

TEST_F(PanelFixture, ToggleOnTheLastEntryRepaintsTheBar) {
  PanelState& p = t.st.Active();
  CursorLast(t.sh);
  ASSERT_EQ(p.cursor, p.entryCount());
  t.st.KeyChar = 0;
  t.st.KeyScan = kScanIns;
  DispatchKey(t.sh);
  EXPECT_EQ(p.cursor, p.entryCount());
  EXPECT_EQ(p.Entry(p.cursor).selected, 1);
  // The bar had no next entry to go to: the row shows the selected foreground on the bar's
  // background, not SELIBG.
  EXPECT_EQ(t.con.Attr(p.cursorRow, 2), MakeAttr(t.st.SELIFG, t.st.SCBABG));
}

TEST_F(PanelFixture, GifSizeLine) {
  std::string gif = "GIF89a";
  // The length is given because the bytes contain a zero, at which a plain literal would end.
  gif += std::string("\x40\x01\xC8\x00\xF7", 5);  // 320 x 200, 256 colours
  t.box.WriteFile("c/show/pic.gif", gif);
  // The new file must be in the list before IndexOf can find it.
  t.ScanInto("C:\\show");
  CursorToVisible(t.sh, IndexOf("pic.gif"));
  // ShowGifSize does not look at the mode of panel 2, so no information panel has to be opened.
  // The line starts in column 40 + 12 = 52.
  ShowGifSize(t.sh, 2);
  EXPECT_EQ(t.con.Text(18, 52, 19), " 320 x 200 x 256   ");
  EXPECT_EQ(t.con.Attr(18, 52), MakeAttr(14, t.st.MAINBG));
  CursorToVisible(t.sh, IndexOf("one.txt"));
  ShowGifSize(t.sh, 2);
  EXPECT_EQ(t.con.Text(18, 52, 18), std::string(18, ' '));
}

TEST(StartUpScreen, BothPanelsListedAsConfigured) {
  TestShell t({.drives = "C=c,H=home", .colours = true, .panels = TestPanels::kOnC});
  t.MakeDir("c/src");
  t.MakeFile("c/Makefile", 2048, 2025, 11, 3, 17, 45);
  t.MakeFile("c/notes.md", 77, 2024, 6, 9, 8, 15);
  SetHostFileTime(t.box.Path("c/src"), LocalHostTime(2025, 1, 1, 10, 0));
  t.Remap("C=c,H=home,T=/tmp", "c", "home/pandek");
  ASSERT_EQ(StartUp(t.sh), kDone) << t.st.ExitMessage;
  EXPECT_EQ(t.st.Panel(1).mode, PanelMode::kList);
  EXPECT_EQ(t.st.Panel(2).mode, PanelMode::kList);
  // The five-character title is centred from column 20 - 2 = 18, and 40 further right in panel 2.
  // Only the home panel's title is highlighted.
  EXPECT_EQ(t.con.Text(2, 18, 5), " C:\\ ");
  EXPECT_EQ(t.con.Attr(2, 18), MakeAttr(t.st.STROFG, t.st.STROBG));
  EXPECT_EQ(t.con.Attr(2, 58), MakeAttr(t.st.MAINFG, t.st.MAINBG));
  EXPECT_EQ(t.con.Text(24, 1, 4), "C:\\>");
  const std::string diff = CompareGolden("startup.txt", GoldenScreen(t.con));
  EXPECT_TRUE(diff.empty()) << diff;
}

// A large directory may be shown before it is read whole; every screen
// shown with its entries is the screen of the whole list, both panels and
// the cursor bar included.
TEST(StartUpScreen, AScreenShownEarlyIsTheWholeListsScreen) {
  TestShell t({.drives = "C=c,H=home", .colours = true, .panels = TestPanels::kOnC});
  for (int i = 0; i < 1200; ++i) {
    t.MakeFile("c/f" + std::to_string(10000 + i), static_cast<size_t>(i), 2000 + i % 25);
  }
  t.MakeFile("c/.hidden", 1);
  t.box.WriteFile("home/pandek/PANDEK.INI",
                  "[EXTERNAL]\nTEMPPATH /tmp\n[COLORS]\nMAINFG 11\nMAINBG 1\nSTROFG 0\nSTROBG 3\n"
                  "SCBAFG 0\nSCBABG 3\n[STARTUP]\nSHOWHIDDEN N\nRWLIST Y\n");
  t.Remap("C=c,H=home,T=/tmp", "c", "home/pandek");
  // Has to be set before StartUp, or the screens shown while it reads would not be recorded.
  t.con.recordPresents = true;
  ASSERT_EQ(StartUp(t.sh), kDone) << t.st.ExitMessage;
  ASSERT_EQ(t.con.Text(4, 2, 6), "f10000");
  ASSERT_EQ(t.con.Text(4, 42, 6), "f10000");
  int listed = 0;
  for (const std::string& screen : t.con.presented) {
    // Screens from before any entry was drawn cannot match the final one and are passed over.
    if (screen.find("f10000") == std::string::npos) continue;
    ++listed;
    // The dump includes attributes, so a missing cursor bar or a wrong colour in an early screen
    // fails as well.
    EXPECT_EQ(screen, t.con.DumpWithAttributes());
  }
  // Without this the loop would also pass if no recorded screen held an entry.
  EXPECT_GE(listed, 1);

  // A re-read shows its first screen early too, and the same.
  t.con.presented.clear();
  t.MakeFile("c/a_new", 5);
  ReReadPanel(t.sh);
  listed = 0;
  for (const std::string& screen : t.con.presented) {
    if (screen.find("a_new") == std::string::npos) continue;
    ++listed;
    EXPECT_EQ(screen, t.con.DumpWithAttributes());
  }
  EXPECT_GE(listed, 1);
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

TEST(GifSizeText, ReadsTheScreenDescriptorAndBlanksAShortHead) {
  // "GIF89a", 320 x 200, global table of 2^(7+1) colours.
  const uint8_t head[] = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0xF7};
  EXPECT_EQ(GifSizeText(head), " 320 x 200 x 256   ");
  // Ten bytes are one short: the byte that holds the colour count is missing.
  EXPECT_EQ(GifSizeText(std::span<const uint8_t>(head, 10)), std::string(18, ' '));
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// Where a path lands in the active panel's directory C:\w.
TEST(NameInActiveDirectory, OnlyPathsDirectlyInThePanelsDirectoryHaveAName) {
  TestShell t({.dirs = {"c/w/sub"}, .start = "c/w", .colours = true});
  t.OpenPanels();
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"zz.txt", "zz.txt"},
      {"C:\\w\\zz.txt", "zz.txt"},
      {"\\w\\zz.txt", "zz.txt"},
      {"sub\\..\\zz", "zz"},
      {"sub\\zz.txt", ""},
      {"..\\zz.txt", ""},
      {"C:\\zz.txt", ""},
      {"", ""},
      {"sub", "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NameInActiveDirectory(t.sh, c.path), c.name);
  }
}

// The bar after a re-read: on the named entry, its window kept while it
// shows it, scrolled otherwise; where it was when the name has gone.
TEST(ReReadPanelOn, TheBarGoesToTheNameOrStaysWhereItWas) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true});
  for (int i = 0; i < 40; ++i) t.MakeFile("c/w/f" + std::to_string(100 + i) + ".txt", 1);
  t.OpenPanels();
  PanelState& p = t.st.Active();
  // "..", f100 ... f139: the bar on f105, the sixth row of the first page.
  p.cursor = 7;
  p.cursorRow = kFirstFileRow + 6;
  ReReadPanelOn(t.sh, "f110.txt");
  EXPECT_EQ(EntryFileName(p, p.cursor), "f110.txt");
  EXPECT_EQ(p.topIndex, 1);
  EXPECT_EQ(p.cursorRow, kFirstFileRow + p.cursor - 1);
  EXPECT_EQ(t.con.Attr(p.cursorRow, 2), MakeAttr(t.st.SCBAFG, t.st.SCBABG));
  // Below the page: the bar keeps its row and the list scrolls.
  const int row = p.cursorRow;
  ReReadPanelOn(t.sh, "f139.txt");
  EXPECT_EQ(EntryFileName(p, p.cursor), "f139.txt");
  EXPECT_EQ(p.cursorRow, row);
  EXPECT_EQ(p.cursor - p.topIndex, row - kFirstFileRow);
  // The name has gone (renamed behind the panel): the bar stays at its place.
  std::filesystem::rename(t.box.Path("c/w/f139.txt"), t.box.Path("c/w/a.txt"));
  const int at = p.cursor;
  ReReadPanelOn(t.sh, "f139.txt");
  EXPECT_EQ(p.cursor, at);
  EXPECT_EQ(EntryFileName(p, p.cursor), "f138.txt");
  // Exact names only: of "A.TXT" and "a.txt" the one named.
  t.MakeFile("c/w/A.TXT", 1);
  ReReadPanelOn(t.sh, "a.txt");
  EXPECT_EQ(EntryFileName(p, p.cursor), "a.txt");
  ReReadPanelOn(t.sh, "A.TXT");
  EXPECT_EQ(EntryFileName(p, p.cursor), "A.TXT");
}

// An archive panel stands for the directory that holds the archive.
TEST(QuitDirectory, ArchivePanelStandsForItsDirectory) {
  PanelState archive;
  archive.mode = PanelMode::kArchive;
  archive.path = "D:\\WORK\\A.ZIP";
  EXPECT_EQ(QuitDirectory(archive), "D:\\WORK");
  archive.path = "D:\\A.ZIP";
  EXPECT_EQ(QuitDirectory(archive), "D:\\");
  archive.mode = PanelMode::kList;
  EXPECT_EQ(QuitDirectory(archive), "D:\\A.ZIP");
}

}  // namespace
}  // namespace pdk
