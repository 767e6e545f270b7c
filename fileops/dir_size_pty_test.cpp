// The directory size keys in the real program on a pseudo-terminal.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/panel_render.h"
#include "lib/ascii_case.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// The 0-based row whose left panel shows the cursor bar's colours, or -1.
int BarRow(const RunningPandek& r) {
  for (int row = 3; row <= r.options.rows - 6; ++row) {
    if (r.pty.Screen().CellAt(row, 1).bg == 3) return row;
  }
  return -1;
}

std::string BarLine(const RunningPandek& r) {
  const int row = BarRow(r);
  return row < 0 ? std::string() : r.pty.Screen().Text(row, 1, 38);
}

// Ctrl+X and D, then (after a re-read brought the tag back) Shift+F3 as
// xterm sends it: the bar's row shows the bytes `du -sb` counts.
TEST(DirSizePty, CtrlXDAndShiftF3ShowTheSizeInPlaceOfTheTag) {
  RunningPandek r;
  WriteHostFile(r.Work() + "/big/a.txt", std::string(40000, 'a'));
  WriteHostFile(r.Work() + "/big/in/b.txt", std::string(2345, 'b'));
  fs::create_hard_link(r.Work() + "/big/a.txt", r.Work() + "/big/in/a2.txt");
  FILE* du = popen(("du -sb '" + r.Work() + "/big'").c_str(), "r");
  ASSERT_NE(du, nullptr);
  long long bytes = 0;
  ASSERT_EQ(std::fscanf(du, "%lld", &bytes), 1);
  pclose(du);
  const std::string shown = FormatSizeColumn(bytes);
  ASSERT_TRUE(r.Start());
  auto toBig = [&] {
    return r.Until([&] {
      if (AsciiUpper(BarLine(r)).starts_with("BIG ")) return true;
      r.pty.Write(kPtyDown);
      r.pty.Pump(50);
      return false;
    });
  };
  ASSERT_TRUE(toBig()) << r.pty.Screen().Dump();
  ASSERT_NE(BarLine(r).find("SUB-DIR"), std::string::npos) << BarLine(r);
  r.pty.Write("\x18");
  r.pty.Write("d");
  ASSERT_TRUE(r.Until([&] { return BarLine(r).find(shown) != std::string::npos; }))
      << BarLine(r) << "\n"
      << shown;
  EXPECT_EQ(BarLine(r).find("SUB-DIR"), std::string::npos);
  r.pty.Write("\x12");  // Ctrl+R reads the panel again
  ASSERT_TRUE(r.Until([&] { return r.pty.Screen().Contains("SUB-DIR"); })) << BarLine(r);
  ASSERT_TRUE(toBig()) << r.pty.Screen().Dump();
  ASSERT_NE(BarLine(r).find("SUB-DIR"), std::string::npos) << BarLine(r);
  r.pty.Write("\x1b[1;2R");
  ASSERT_TRUE(r.Until([&] { return BarLine(r).find(shown) != std::string::npos; })) << BarLine(r);
}

}  // namespace
}  // namespace pdk
