/*
 * Checks how an entry's file name is rebuilt from the text a panel holds, which panel counts as
 * the other one, and how digit strings are grouped. PanelWith supplies a panel with a single
 * entry, which the lookups address as number 1. No console or shell is involved.
 */
#include "core/app_state.h"

#include <gtest/gtest.h>

namespace pdk {
namespace {

PanelState PanelWith(std::string name, bool shortNames, PanelMode mode, std::string fileName = {}) {
  PanelState p;
  p.mode = mode;
  p.shortNames = shortNames;
  FileEntry e;
  e.name = std::move(name);
  e.fileName = std::move(fileName);
  p.entries.push_back(e);
  return p;
}

// In a list panel with short names the extension starts at the tenth character, so "readme   txt"
// becomes "readme.txt"; long names and archive panels get no dot put in.
TEST(EntryFileName, RebuildsShortFormsAndKeepsOthers) {
  struct Case {
    std::string name;
    bool shortNames;
    PanelMode mode;
    const char* expected;
  } cases[] = {
      {"readme   txt", true, PanelMode::kList, "readme.txt"},
      {"README   TX", true, PanelMode::kList, "README.TX"},
      {"COMMANDS", true, PanelMode::kList, "COMMANDS"},
      {"..", true, PanelMode::kList, ".."},
      {"long file name.txt   ", false, PanelMode::kList, "long file name.txt"},
      {std::string("abc\0\0", 5), true, PanelMode::kList, "abc"},
      {"archivedname.txt", true, PanelMode::kArchive, "archivedname.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PanelState p = PanelWith(c.name, c.shortNames, c.mode);
    EXPECT_EQ(EntryFileName(p, 1), c.expected);
  }
}

TEST(EntryFileName, StoredNameWinsOverTheDisplayForm) {
  // Two files that differ only in case show the same display name; the
  // stored name says which one is meant.
  PanelState p = PanelWith("README   TXT", true, PanelMode::kList, "ReadMe.txt");
  EXPECT_EQ(EntryFileName(p, 1), "ReadMe.txt");
  AppState st;
  st.panels[1] = p;
  // ActivePanel counts from 1 and panels from 0, so panels[1] is panel 2.
  st.ActivePanel = 2;
  EXPECT_EQ(EntryFileName(st, 1), "ReadMe.txt");
  EXPECT_EQ(OtherPanel(st), 1);
  st.ActivePanel = 1;
  EXPECT_EQ(OtherPanel(st), 2);
}

TEST(FormatThousands, GroupsOfThreeFromTheRight) {
  EXPECT_EQ(FormatThousands(""), "");
  EXPECT_EQ(FormatThousands("123"), "123");
  EXPECT_EQ(FormatThousands("1234"), "1.234");
  EXPECT_EQ(FormatThousands("123456"), "123.456");
  EXPECT_EQ(FormatThousands("1234567"), "1.234.567");
  // The largest signed 64-bit value: 19 digits leave one digit in front of six full groups.
  EXPECT_EQ(FormatThousands("9223372036854775807"), "9.223.372.036.854.775.807");
}

}  // namespace
}  // namespace pdk
