/*
 * Checks path classification and file lookup on a sandboxed drive, and the in-place capitals on a
 * plain string.
 */
#include "core/file_helpers.h"

#include <gtest/gtest.h>

#include "testsupport/test_shell.h"

namespace pdk {
namespace {

TEST(ClassifyPath, DirectoriesFilesAndNothing) {
  TestShell t;
  t.box.MakeDir("c/WORK");
  t.box.WriteFile("c/WORK/notes.txt", "x");
  struct Case {
    std::string path;
    int expected;
    std::string after;
  } cases[] = {
      {"C:\\WORK\\", kPathDirectory, "C:\\WORK"},
      {"C:\\WORK", kPathDirectory, "C:\\WORK"},
      {"C:\\WORK\\notes.txt", kPathFile, "C:\\WORK\\notes.txt"},
      {"C:\\WORK\\NOTES.TXT", kPathMissing, "C:\\WORK\\NOTES.TXT"},
      {"C:\\nothing\\", kPathMissing, "C:\\nothing"},
      {"C:\\", kPathDirectory, "C:"},
      {"Q:\\", kPathMissing, "Q:"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ClassifyPath(t.sh, c.path), c.expected);
    // The closing backslash goes even from a root: "C:\" becomes "C:", which still counts as a
    // root because two characters ending in a colon are enough.
    EXPECT_EQ(c.path, c.after);
  }
}

TEST(FileExists, OnlyFilesCountAndTheRecordIsKept) {
  TestShell t;
  t.box.MakeDir("c/dir");
  t.box.WriteFile("c/dir/f", "12345");
  EXPECT_FALSE(FileExists(t.sh, "C:\\dir"));
  EXPECT_TRUE(FileExists(t.sh, "C:\\dir\\f"));
  // Must precede the next FileExists call, since each search overwrites the shared SearchBuffer.
  EXPECT_EQ(t.st.SearchBuffer.cbFile, 5u);
  EXPECT_EQ(t.st.SearchBuffer.achName, "f");
  EXPECT_FALSE(FileExists(t.sh, "C:\\dir\\g"));
}

TEST(UpperCaseNational, LettersAndUmlautsOnly) {
  // Byte 0x82 is neither a listed umlaut nor within a to z, so it must come through unchanged.
  std::string s = "gr\x81n \x84\x94 a-z \x82";
  UpperCaseNational(s);
  EXPECT_EQ(s, "GR\x9AN \x8E\x99 A-Z \x82");
}

}  // namespace
}  // namespace pdk
