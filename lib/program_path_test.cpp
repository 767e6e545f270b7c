/*
 * Checks the path functions against tables of literal paths, and the upper-casing of
 * lib/ascii_case.h at the end. Two tests share kPartsCases: the first compares each function with
 * its column, the second joins parent and last part again and expects the path back. The other
 * path tests keep their own inputs. In the table loops SCOPED_TRACE names the row that failed.
 */
#include "lib/program_path.h"

#include <gtest/gtest.h>

#include <array>

#include "lib/ascii_case.h"

namespace pdk {
namespace {

struct PartsCase {
  std::string_view path;
  std::string_view parent;
  std::string_view last;
  std::string_view drive;
  bool root;
  std::string_view withoutClosing;
};

// One row too many does not compile, and one too few leaves a row of empty fields, which fails
// because the parent of an empty path is ".". The last row, two separators, is no root: it loses
// one and becomes "\".
constexpr std::array<PartsCase, 17> kPartsCases = {{
    {"C:\\src\\x.txt", "C:\\src", "x.txt", "C:", false, "C:\\src\\x.txt"},
    {"C:\\src", "C:\\", "src", "C:", false, "C:\\src"},
    {"C:\\", "C:\\", "", "C:", true, "C:\\"},
    {"C:/", "C:/", "", "C:", true, "C:/"},
    {"C:", "C:.", "", "C:", false, "C:"},
    {"C:x", "C:.", "x", "C:", false, "C:x"},
    {"\\", "\\", "", "", true, "\\"},
    {"/", "/", "", "", true, "/"},
    {"\\etc", "\\", "etc", "", false, "\\etc"},
    {"\\etc\\", "\\etc", "", "", false, "\\etc"},
    {"C:\\src\\", "C:\\src", "", "C:", false, "C:\\src"},
    {"src\\x", "src", "x", "", false, "src\\x"},
    {"src/x", "src", "x", "", false, "src/x"},
    {"a\\b/c", "a\\b", "c", "", false, "a\\b/c"},
    {"x", ".", "x", "", false, "x"},
    {"", ".", "", "", false, ""},
    {"\\\\", "\\", "", "", false, "\\"},
}};

TEST(ProgramPath, PartsOfRootsDrivesNamesAndClosingSeparators) {
  for (const PartsCase& c : kPartsCases) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(ParentPath(c.path), c.parent);
    EXPECT_EQ(LastPart(c.path), c.last);
    EXPECT_EQ(DrivePart(c.path), c.drive);
    EXPECT_EQ(IsRootPath(c.path), c.root);
    EXPECT_EQ(WithoutClosingSeparator(c.path), c.withoutClosing);
  }
}

TEST(ProgramPath, ParentJoinedWithLastPartGivesThePathBack) {
  for (const PartsCase& c : kPartsCases) {
    // Only paths split at a "\" survive the round trip. "src/x" would come back as "src\x", "x" as
    // ".\x", and two separators alone, whose last part is empty, as a single one.
    const bool split = c.path.find('\\') != std::string_view::npos &&
                       c.path.find('/') == std::string_view::npos && !c.last.empty();
    if (!split) continue;
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(JoinPath(ParentPath(c.path), LastPart(c.path)), c.path);
  }
}

TEST(ProgramPath, JoinPutsOneSeparatorBetweenDirectoryAndName) {
  struct Case {
    std::string_view dir;
    std::string_view name;
    std::string_view joined;
  };
  // Whether a separator is added depends on the directory alone: an empty name still gets one
  // before it, and a "/" already there is kept.
  constexpr std::array<Case, 11> kCases = {{
      {"C:\\src", "x.txt", "C:\\src\\x.txt"},
      {"C:\\src\\", "x.txt", "C:\\src\\x.txt"},
      {"C:\\src/", "x.txt", "C:\\src/x.txt"},
      {"C:\\", "x.txt", "C:\\x.txt"},
      {"C:", "x.txt", "C:x.txt"},
      {"\\", "etc", "\\etc"},
      {"src", "x", "src\\x"},
      {"", "x", "x"},
      {"C:\\src", "", "C:\\src\\"},
      {"C:\\a", "*.*", "C:\\a\\*.*"},
      {"C:\\a", "b\\c", "C:\\a\\b\\c"},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + std::string(c.name));
    EXPECT_EQ(JoinPath(c.dir, c.name), c.joined);
  }
}

TEST(ProgramPath, APathWithoutDriveOrRootIsReadFromTheRoot) {
  EXPECT_EQ(RootedPath("x\\y"), "\\x\\y");
  EXPECT_EQ(RootedPath(""), "\\");
  EXPECT_EQ(RootedPath("\\x"), "\\x");
  EXPECT_EQ(RootedPath("/x"), "/x");
  EXPECT_EQ(RootedPath("C:x"), "C:x");
  EXPECT_EQ(RootedPath("C:\\x"), "C:\\x");
}

TEST(ProgramPath, ClosingSeparatorIsAddedOnce) {
  struct Case {
    std::string_view dir;
    std::string_view closed;
  };
  // "C:" gets its "\" here, while JoinPath leaves a drive alone without one.
  constexpr std::array<Case, 6> kCases = {{
      {"C:\\tmp", "C:\\tmp\\"},
      {"C:\\tmp\\", "C:\\tmp\\"},
      {"D:/data/", "D:/data/"},
      {"C:", "C:\\"},
      {"C:\\", "C:\\"},
      {"", ""},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.dir));
    EXPECT_EQ(WithClosingSeparator(c.dir), c.closed);
  }
}

TEST(ProgramPath, SeparatorsAndDriveRoots) {
  EXPECT_TRUE(IsSeparator('\\'));
  EXPECT_TRUE(IsSeparator('/'));
  EXPECT_FALSE(IsSeparator(':'));
  EXPECT_TRUE(HasSeparator("a/b"));
  EXPECT_FALSE(HasSeparator("C:x"));
  EXPECT_EQ(DriveRoot('D'), "D:\\");
}

TEST(AsciiCase, OnlyLettersAToZBecomeCapitals) {
  EXPECT_EQ(AsciiUpper("readme.txt"), "README.TXT");
  // "@" and "`" stand just before the two letter ranges and "{" just after "z", so a range wrong
  // by one shows.
  EXPECT_EQ(AsciiUpper("Ab-z{@`"), "AB-Z{@`");
  // The national letters and every byte above 127 stay as they are.
  EXPECT_EQ(AsciiUpper("\x84\x94\x81\xE4\xFF"), "\x84\x94\x81\xE4\xFF");
  EXPECT_EQ(Upper('q'), 'Q');
  // Where char is signed this byte is negative, which must not bring it into the letter range.
  EXPECT_EQ(Upper('\x84'), '\x84');
}

}  // namespace
}  // namespace pdk
