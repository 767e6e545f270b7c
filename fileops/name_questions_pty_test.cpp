// The delete and overwrite questions of the real program on a
// pseudo-terminal, read through a terminal emulator, quoting names of other
// scripts: the name shows as text, centred and cut by the cells it takes,
// and the window's frame stays where it belongs on every row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kRi = "\u65e5";  // two cells

struct QuotedName {
  const char* what;
  std::string host;
  // The question's name row between the frame edges as the terminal shows
  // it: where the text starts (0-based) and the text, trailing blanks cut.
  int deleteCol;
  std::string deleteRow;
  int overwriteCol;  // 0: not asked
  std::string overwriteRow;
};

std::vector<QuotedName> Names() {
  return {
      {"cyrillic", "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b", 34,
       "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b?", 31,
       "C:\\tmp\\\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"},
      {"cjk", "\u65e5\u672c\u8a9e.txt", 34, "\u65e5\u672c\u8a9e.txt?", 31,
       "C:\\tmp\\\u65e5\u672c\u8a9e.txt"},
      {"combining mark", "e\u0301cole.txt", 34, "e\u0301cole.txt?", 31, "C:\\tmp\\e\u0301cole.txt"},
      // 80 cells: the delete question keeps "..." and the 27 characters
      // that fit 55 cells, the overwrite question the 28 that fit 56; no
      // half of a wide character at either cut.
      {"wider than the window", Repeat(kRi, 40), 10, "..." + Repeat(kRi, 27) + "?", 10,
       "..." + Repeat(kRi, 28)},
      // A right-to-left override cannot reorder the name: it stays an escape.
      {"bidi override", "evil\u202etxt.exe", 29, "evil\u2302E2\u230280\u2302AEtxt.exe?", 0, ""},
  };
}

// The double frame from column 10 to 70 (0-based 9 to 69) on rows `top`
// to `bottom` (0-based); empty when whole, else where it is broken.
std::string BrokenFrame(const VtermScreen& vt, int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    const bool edge = row == top || row == bottom;
    const uint8_t left = row == top ? 0xC9 : row == bottom ? 0xC8 : 0xBA;
    const uint8_t right = row == top ? 0xBB : row == bottom ? 0xBC : 0xBA;
    if (vt.CellAt(row, 9).ch != left || vt.CellAt(row, 69).ch != right) {
      return "row " + std::to_string(row);
    }
    if (!edge && vt.CellAt(row, 68).rightHalf && vt.CellAt(row, 67).width != 2) {
      return "half a character at row " + std::to_string(row);
    }
  }
  return "";
}

// Row `row` (0-based) holds blanks from column 10 to `col` and `text` from
// `col`, blanks after it to the frame.
std::string RowMismatch(const VtermScreen& vt, int row, int col, const std::string& text) {
  const std::string lead = vt.Utf8Text(row, 10, col - 10);
  const std::string shown = TrimEnd(vt.Utf8Text(row, col, 69 - col));
  if (lead != std::string(static_cast<size_t>(col - 10), ' ') || shown != text) {
    return "row " + std::to_string(row) + ": [" + lead + "|" + shown + "]";
  }
  return "";
}

TEST(NameQuestionsPty, TheDeleteQuestionShowsTheNameAsText) {
  for (const QuotedName& n : Names()) {
    SCOPED_TRACE(n.what);
    RunningPandek r;
    WriteHostFile(r.Work() + "/" + n.host, "x");
    ASSERT_TRUE(r.Start());
    r.pty.Write(kPtyDown);  // from ".." to the file
    r.pty.Write(kPtyF8);
    ASSERT_TRUE(r.Shown("Do you want to delete"));
    const VtermScreen& vt = r.pty.Screen();
    std::string why;
    EXPECT_TRUE(r.pty.WaitUntil(
        [&] {
          why = RowMismatch(vt, 11, n.deleteCol, n.deleteRow) + BrokenFrame(vt, 9, 13);
          return why.empty();
        },
        kPtyTimeoutMs))
        << why << "\n"
        << vt.Dump();
    r.pty.Write("n");
    ASSERT_TRUE(r.Until([&] { return !vt.Contains("Do you want to delete"); }));
    EXPECT_TRUE(r.Exists(n.host));
    // Nothing that could reorder text reached the terminal.
    EXPECT_EQ(r.pty.Output().find("\u202e"), std::string::npos);
  }
}

TEST(NameQuestionsPty, TheOverwriteQuestionShowsTheNameAsText) {
  for (const QuotedName& n : Names()) {
    if (n.overwriteCol == 0) continue;
    SCOPED_TRACE(n.what);
    RunningPandek r{"RWPATH C:\\tmp\nRWLIST Y\n"};
    WriteHostFile(r.Work() + "/" + n.host, "new");
    WriteHostFile(r.C() + "/tmp/" + n.host, "old");
    ASSERT_TRUE(r.Start());
    r.pty.Write(kPtyDown);
    r.pty.Write(kPtyF5);
    ASSERT_TRUE(r.Shown("to:"));
    r.pty.Write(kPtyEnter);
    ASSERT_TRUE(r.Shown("already exists."));
    const VtermScreen& vt = r.pty.Screen();
    std::string why;
    EXPECT_TRUE(r.pty.WaitUntil(
        [&] {
          why = RowMismatch(vt, 9, n.overwriteCol, n.overwriteRow) + BrokenFrame(vt, 8, 16);
          return why.empty();
        },
        kPtyTimeoutMs))
        << why << "\n"
        << vt.Dump();
    r.pty.Write("s");  // skip: the old file stays
    ASSERT_TRUE(r.Until([&] { return !vt.Contains("already exists."); }));
    EXPECT_EQ(ReadHostFile(r.C() + "/tmp/" + n.host), "old");
  }
}

}  // namespace
}  // namespace pdk
