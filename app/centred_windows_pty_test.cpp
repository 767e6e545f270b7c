// The real program in a terminal wider than 80 columns: the make-directory
// dialog and the error question over it lie on the 80 columns centred in
// the screen and take their clicks there; with CLASSIC80 the whole 80-column
// screen is drawn centred, whatever the width.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

constexpr uint8_t kDoubleTopLeft = 0xC9;

// The 0-based column of the first cell of `text` on `row`, or -1.
int ColumnOf(const VtermScreen& vt, int row, const std::string& text) {
  const size_t at = vt.Text(row, 0, vt.Cols()).find(text);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The row holding `text`, or -1.
int RowOf(const VtermScreen& vt, const std::string& text) {
  for (int row = 0; row < vt.Rows(); ++row) {
    if (ColumnOf(vt, row, text) >= 0) return row;
  }
  return -1;
}

// F7 on a name that is taken: the dialog, then the error question with
// Retry and Cancel, both `shift` columns right of where an 80-column
// screen has them. A click where Cancel lies on an 80-column screen hits
// nothing; one where it is drawn cancels, and both windows go.
void MakeDirectoryDialogAt(RunningPandek& r, int shift) {
  const VtermScreen& vt = r.pty.Screen();
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.Shown(" Make directory "));
  // The frame from column 5 to 75 of the 80, on rows 10 to 13.
  EXPECT_EQ(vt.CellAt(9, 4 + shift).ch, kDoubleTopLeft) << vt.Dump();
  EXPECT_EQ(ColumnOf(vt, 10, "Create the directory"), 7 + shift);
  if (shift > 0) {
    EXPECT_NE(vt.CellAt(9, 4).ch, kDoubleTopLeft);
  }
  r.pty.Write("taken" + kPtyEnter);
  ASSERT_TRUE(r.Shown(" Attention "));
  const int buttons = RowOf(vt, "Cancel");
  ASSERT_GT(buttons, 0) << vt.Dump();
  // Retry and Cancel: bars of ten cells from columns 29 and 41.
  EXPECT_EQ(ColumnOf(vt, buttons, "Retry"), 30 + shift);
  EXPECT_EQ(ColumnOf(vt, buttons, "Cancel"), 42 + shift);
  r.pty.Write(SgrClick(buttons + 1, 44));
  r.pty.Pump(200);
  EXPECT_TRUE(vt.Contains(" Attention ")) << vt.Dump();
  r.pty.Write(SgrClick(buttons + 1, 44 + shift));
  ASSERT_TRUE(
      r.Until([&] { return !vt.Contains(" Attention ") && !vt.Contains("Create the directory"); }));
  EXPECT_TRUE(std::filesystem::is_regular_file(r.Work() + "/taken"));
}

TEST(CentredWindowsPty, TheMakeDirectoryDialogIsCentredAndClickedAt200By50) {
  RunningPandek r;
  { std::ofstream(r.Work() + "/taken") << "x"; }
  r.options.rows = 50;
  r.options.cols = 200;
  ASSERT_TRUE(r.Start());
  MakeDirectoryDialogAt(r, 60);
}

// The screen's rows from `left`, 80 columns, the clock's five cells left
// out; empty unless the columns beside them are blank.
std::string ClassicScreen(const VtermScreen& vt, int left) {
  std::string rows;
  const std::string blankLeft(static_cast<size_t>(left), ' ');
  const std::string blankRight(static_cast<size_t>(vt.Cols() - left - 80), ' ');
  for (int row = 0; row < vt.Rows(); ++row) {
    if (vt.Text(row, 0, left) != blankLeft ||
        vt.Text(row, left + 80, vt.Cols() - left - 80) != blankRight) {
      return "";
    }
    rows += vt.Text(row, left, row == 0 ? 75 : 80) + "\n";
  }
  return rows;
}

TEST(CentredWindowsPty, Classic80KeepsTheEightyColumnScreenCentredAtAnyWidth) {
  RunningPandek r{"RWLIST Y\nCLASSIC80 Y\n"};
  { std::ofstream(r.Work() + "/taken") << "x"; }
  r.options.cols = 140;
  std::string error;
  ASSERT_TRUE(r.pty.Start(r.options, error)) << error;
  const VtermScreen& vt = r.pty.Screen();
  auto promptAt = [&](int left) {
    return r.Until([&] { return vt.Text(vt.Rows() - 2, left, 9) == "C:\\work> "; });
  };
  ASSERT_TRUE(promptAt(30));
  r.pty.Pump(200);
  // Both panels' frames from column 31 to 110, the bars over the same 80.
  EXPECT_EQ(vt.CellAt(1, 30).ch, kDoubleTopLeft) << vt.Dump();
  EXPECT_EQ(vt.CellAt(1, 70).ch, kDoubleTopLeft);
  EXPECT_NE(vt.Text(0, 30, 5), "     ");
  EXPECT_NE(vt.Text(vt.Rows() - 1, 30, 5), "     ");
  const std::string at140 = ClassicScreen(vt, 30);
  EXPECT_NE(at140, "") << vt.Dump();

  // The layout follows a resize as it does at start-up, down to 80.
  for (auto [cols, left] : {std::pair{100, 10}, std::pair{80, 0}}) {
    SCOPED_TRACE(cols);
    r.pty.Resize(25, cols);
    ASSERT_TRUE(r.Until([&] { return vt.Cols() == cols && ClassicScreen(vt, left) == at140; }))
        << at140;
  }

  // A dialog lies on the same 80 columns.
  r.pty.Resize(25, 140);
  ASSERT_TRUE(promptAt(30));
  MakeDirectoryDialogAt(r, 30);
}

}  // namespace
}  // namespace pdk
