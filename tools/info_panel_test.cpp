#include "tools/info_panel.h"

#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cmath>

#include "lib/trim.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

constexpr uint8_t kYellow = 14;

// The row's text inside the right panel's frame (columns 42 to 79), blanks
// trimmed at both ends.
std::string Inner(const TestShell& t, int row) {
  return TrimBoth(t.con.Text(row, 42, 38));
}

TEST(InfoPanel, FullPageShowsHostDriveAndDirectoryFacts) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true});
  t.box.WriteFile("c/w/a", std::string(1000, 'x'));
  t.box.WriteFile("c/w/b", std::string(234, 'x'));
  t.OpenPanels();  // the right panel shows the page about the left one
  struct statvfs vfs;
  ASSERT_EQ(statvfs(t.box.Path("c/w").c_str(), &vfs), 0);
  struct statfs fs;
  ASSERT_EQ(statfs(t.box.Path("c/w").c_str(), &fs), 0);
  // The counts are widened before multiplying, so a large disk cannot overflow a narrower type;
  // both are in units of f_frsize. For the free space, f_bavail counts what an unprivileged user
  // may still use.
  const uint64_t total = uint64_t{vfs.f_blocks} * vfs.f_frsize;
  const uint64_t free = uint64_t{vfs.f_bavail} * vfs.f_frsize;

  EXPECT_EQ(t.con.Text(2, 58, 6), " Info ");
  EXPECT_EQ(Inner(t, 3), "Paneldeck  Version 0.80wb");
  EXPECT_EQ(t.con.Text(5, 41, 2), "\xC7\xC4");
  EXPECT_EQ(t.con.Text(15, 79, 2), "\xC4\xB6");
  EXPECT_EQ(Inner(t, 6).substr(0, 14), "Linux Version ");
  EXPECT_EQ(Inner(t, 6).substr(14), TrimEnd(t.sys.HostVersion()).substr(0, 24));
  EXPECT_EQ(Inner(t, 7).substr(0, 7), "Memory ");
  EXPECT_EQ(Inner(t, 7).substr(Inner(t, 7).size() - 6), " Bytes");
  EXPECT_EQ(t.con.Attr(7, 58), MakeAttr(kYellow, t.st.MAINBG));

  const std::string totalText = FormatThousands(std::to_string(total));
  EXPECT_NE(Inner(t, 8).find(totalText + " total bytes on "), std::string::npos) << Inner(t, 8);
  EXPECT_EQ(Inner(t, 8).substr(Inner(t, 8).size() - 2), "C:");
  // Other programs write to the same file system meanwhile: the free space
  // is compared within 256 MiB.
  const std::string freeRow = Inner(t, 9);
  const size_t label = freeRow.find(" bytes free on ");
  ASSERT_NE(label, std::string::npos) << freeRow;
  std::string digits;
  // Taking the dots out and formatting again must give the same text, which checks the grouping
  // too.
  for (char c : freeRow.substr(0, label)) {
    if (c != '.') digits += c;
  }
  EXPECT_EQ(FormatThousands(digits), freeRow.substr(0, label));
  // Compared as doubles because the difference may be negative, which unsigned numbers would wrap.
  const double shown = std::stod(digits);
  EXPECT_LT(std::abs(shown - static_cast<double>(free)), 256.0 * 1024 * 1024);
  // The digits end in column c0 + 13 while they fit there.
  const int len = static_cast<int>(totalText.size());
  // Twelve digits and dots start on column 42, the first inside the frame; longer numbers start
  // there too and end further right.
  if (len <= 12) {
    EXPECT_EQ(t.con.Text(8, 54 - len, len), totalText);
  }

  EXPECT_EQ(Inner(t, 10), "3 files use 1.234 bytes in");  // a, b and ".."
  EXPECT_EQ(t.con.Text(10, 46, 3), " 3 ");                // centred: c0 + 19 - (1 + 5 + 20) / 2
  EXPECT_EQ(t.con.Attr(10, 47), MakeAttr(kYellow, t.st.MAINBG));
  EXPECT_EQ(t.con.Attr(10, 49), MakeAttr(t.st.MAINFG, t.st.MAINBG));
  EXPECT_EQ(Inner(t, 11), "C:\\w");
  EXPECT_EQ(Inner(t, 12), "Volume : unlabeled");
  EXPECT_EQ(Inner(t, 13), "Filesystem: " + FileSystemName(static_cast<uint32_t>(fs.f_type)));
  EXPECT_EQ(t.con.Text(14, 51, 22), "Linux windowed session");
  // Nothing runs over the frame.
  for (int row = 3; row <= 22; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(t.con.Char(row, 80) == 0xBA || t.con.Char(row, 80) == 0xB6);
    EXPECT_TRUE(t.con.Char(row, 41) == 0xBA || t.con.Char(row, 41) == 0xC7);
  }
}

TEST(InfoPanel, ConsoleSessionAndFatDriveLines) {
  TestShell t({.drives = "C=c:fat", .colours = true});
  t.st.CompatKeyboard = false;
  t.OpenPanels();
  EXPECT_EQ(Inner(t, 14), "Linux fullscreen session");
  EXPECT_EQ(t.con.Text(14, 49, 24),
            "Linux fullscreen session");  // ends where the windowed line does
  // DrawInfoPanel prints this name for a panel with short names, without looking at the host's
  // magic number.
  EXPECT_EQ(Inner(t, 13), "Filesystem: FAT");
}

TEST(InfoPanel, LongPathIsShortenedAndCentredInsideTheFrame) {
  TestShell t({.dirs = {"c/" + std::string(20, 'p') + "/" + std::string(20, 'q')},
               .start = "c/" + std::string(20, 'p') + "/" + std::string(20, 'q'),
               .colours = true,
               .panels = TestPanels::kOpen});
  const std::string path = t.st.Active().path;
  ASSERT_EQ(path.size(), 44u);
  // 3 + 3 + 32 = 38 characters, the whole interior. Centring gives 40 + 20 - 19 = 41, so the start
  // moves to 42 and the text ends on 79.
  const std::string shown = path.substr(0, 3) + "..." + path.substr(path.size() - 32);
  EXPECT_EQ(t.con.Text(11, 42, 38), shown);  // would start on the frame column, moved right
}

// A directory named in another script shows as its characters, measured
// in cells: centred by them, and a long one cut between characters.
TEST(InfoPanel, DirectoryOfAnotherScriptIsCentredAndCutByCells) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string cyrillic = "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b";
  const struct {
    const char* what;
    std::string dir;    // host name under C:\ .
    int col;            // where the path starts
    std::string shown;  // what the row shows from there (graphemes as UTF-8)
  } cases[] = {
      {"short: centred by its 12 cells", cyrillic, 54, "C:\\" + cyrillic},
      {"long: its end after the drive", repeat("\u0436", 40), 42, "C:\\..." + repeat("\u0436", 32)},
      {"a wide character that would not fit is left out", repeat("\u65e5", 20) + "a", 42,
       "C:\\..." + repeat("\u65e5", 15) + "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t({.dirs = {"c/" + c.dir},
                 .start = "c/" + c.dir,
                 .colours = true,
                 .panels = TestPanels::kOpen});
    EXPECT_EQ(TrimEnd(t.con.Text(11, c.col, 80 - c.col)), c.shown);
    EXPECT_EQ(t.con.Char(11, 80), 0xBA);
    EXPECT_EQ(t.con.Char(11, 41), 0xBA);
  }
}

TEST(InfoPanel, DriveThatCannotBeQueriedShowsZeroBytes) {
  TestShell t({.drives = "C=c,D=gone", .colours = true, .panels = TestPanels::kOpen});
  t.st.Active().drive = 4;
  t.st.Active().path = "D:\\";
  DrawInfoPanel(t.sh, 1, 2);
  EXPECT_EQ(Inner(t, 8), "0 total bytes on drive D:");
  EXPECT_EQ(t.con.Text(8, 53, 1), "0");
  EXPECT_EQ(Inner(t, 9), "0 bytes free on drive D:");
  EXPECT_EQ(Inner(t, 12), "Volume : unlabeled");
}

TEST(InfoPanel, SummaryRedrawChangesOnlyItsRows) {
  TestShell t({.dirs = {"c/w"}, .start = "c/w", .colours = true, .panels = TestPanels::kOpen});
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(t.con.Text(row, 1, 80));
  t.st.Active().entries.resize(7);
  t.st.Active().totalBytes = 1234567;
  // VioWrtCharStr counts from 0, so this is row 7, column 46 in the 1-based terms of Text.
  t.con.VioWrtCharStr("XXXX", 6, 45);  // a mark a full redraw would erase
  DrawInfoPanel(t.sh, 0, 2);
  EXPECT_EQ(Inner(t, 10), "7 files use 1.234.567 bytes in");
  for (int row = 1; row <= 25; ++row) {
    if (row >= 10 && row <= 12) continue;
    SCOPED_TRACE(row);
    if (row == 7) {
      EXPECT_EQ(t.con.Text(7, 46, 4), "XXXX");
      continue;
    }
    EXPECT_EQ(t.con.Text(row, 1, 80), before[static_cast<size_t>(row - 1)]);
  }
}

// On a wide screen the page keeps its text where it stands at the panel's
// left; the frame and its rules span the panel, here the right one of a
// screen 201 columns wide (columns 101 to 201).
TEST(InfoPanel, WidePanelKeepsItsTextAtTheLeft) {
  TestShell narrow({.dirs = {"c/w"}, .start = "c/w", .colours = true});
  TestShell wide({.dirs = {"c/w"}, .start = "c/w", .cols = 201, .colours = true});
  for (TestShell* t : {&narrow, &wide}) t->OpenPanels();
  const int c0 = 100;
  EXPECT_EQ(wide.con.Char(2, c0 + 1), 0xC9);
  EXPECT_EQ(wide.con.Char(2, 201), 0xBB);
  EXPECT_EQ(wide.con.Char(23, c0 + 1), 0xC8);
  EXPECT_EQ(wide.con.Char(23, 201), 0xBC);
  for (int row : {5, 15}) {
    EXPECT_EQ(wide.con.Char(row, c0 + 1), 0xC7);
    EXPECT_EQ(wide.con.Text(row, c0 + 2, 99), std::string(99, '\xC4'));
    EXPECT_EQ(wide.con.Char(row, 201), 0xB6);
  }
  // Every row of the page, text and colours, as the 80-column page shows
  // it in columns 41 to 79; blanks from there to the frame.
  for (int row = 2; row <= 22; ++row) {
    if (row == 5 || row == 15) continue;
    SCOPED_TRACE(row);
    // The free memory and disk space are read by each shell on its own and
    // change between the two: their digits are left out.
    const auto shown = [](std::string text) {
      if (text.find("bytes free") != std::string::npos || text.find("Bytes") != std::string::npos) {
        std::string masked;
        for (char c : text) {
          const bool digit = (c >= '0' && c <= '9') || c == '.';
          if (!digit)
            masked += c;
          else if (masked.empty() || masked.back() != '#')
            masked += '#';
        }
        return masked;
      }
      return text;
    };
    EXPECT_EQ(shown(wide.con.Text(row, c0 + 1, 39)), shown(narrow.con.Text(row, 41, 39)));
    for (int col = 0; col < 39; ++col) {
      ASSERT_EQ(wide.con.Attr(row, c0 + 1 + col), narrow.con.Attr(row, 41 + col)) << col;
    }
    const std::string rest = row == 2 ? std::string(61, '\xCD') : std::string(61, ' ');
    EXPECT_EQ(wide.con.Text(row, c0 + 40, 61), rest);
    EXPECT_EQ(wide.con.Char(row, 201), row == 2 ? 0xBB : 0xBA);
  }
}

TEST(InfoPanel, FileSystemNamesByMagic) {
  EXPECT_EQ(FileSystemName(0xEF53), "ext2/3/4");
  EXPECT_EQ(FileSystemName(0x01021994), "tmpfs");
  EXPECT_EQ(FileSystemName(0x12345678), "0x12345678");
}

}  // namespace
}  // namespace pdk
