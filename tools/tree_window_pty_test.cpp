// The directory tree in the real program on a pseudo-terminal: Alt+F10,
// a move and Enter change the panel's directory, and the tree's cache file
// is kept in the user's cache directory, never made in the drive's root.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "lib/trim.h"
#include "platform/own_files.h"
#include "testsupport/name_corpus.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// Alt+F10 as xterm sends it.
const std::string kPtyAltF10 = "\x1b[21;3~";

// Opens the tree on C:\work (the start line), moves onto its only
// subdirectory and enters it.
void ChooseAlpha(RunningPandek& r) {
  std::filesystem::create_directories(r.Work() + "/alpha/beta");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyAltF10);
  ASSERT_TRUE(r.pty.WaitForText(" ESC - Quit   F2 - ReScan ", kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  ASSERT_TRUE(r.pty.WaitForText("\xC4\xC4\xC4 beta", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.Prompt("C:\\work\\alpha"));
  EXPECT_FALSE(r.pty.Screen().Contains("ReScan")) << r.pty.Screen().Dump();
}

// As root, who may write the drive's root: the cache still goes to the
// user's cache directory, named by the root's host path.
TEST(TreeWindowPty, AltF10MoveAndEnterChangeThePanelsDirectory) {
  RunningPandek r;
  const std::string cache = r.box.Root() + "/cache";
  r.options.env.emplace_back("XDG_CACHE_HOME", cache);
  ChooseAlpha(r);
  EXPECT_FALSE(std::filesystem::exists(r.C() + "/dtree.pdk"));
  const std::string root = std::filesystem::canonical(r.C()).string();
  EXPECT_TRUE(
      std::filesystem::is_regular_file(cache + "/pandek/" + FileNameForHostPath(root, ".pdk")));
}

// As an unprivileged user, for whom the drive's root cannot be written.
TEST(TreeWindowPty, RootThatCannotBeWrittenKeepsTheCacheInTheUsersCacheDirectory) {
  RunningPandek r;
  const std::string cache = r.box.Root() + "/cache";
  std::filesystem::create_directories(cache);
  std::filesystem::permissions(cache, std::filesystem::perms::all);
  std::filesystem::permissions(r.box.Root(), static_cast<std::filesystem::perms>(0755));
  r.options.env.emplace_back("XDG_CACHE_HOME", cache);
  r.options.program = "/usr/bin/setpriv";
  r.options.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                    std::string(PDK_BINARY_DIR) + "/pandek"};
  ChooseAlpha(r);
  EXPECT_FALSE(std::filesystem::exists(r.C() + "/dtree.pdk"));
  const std::string root = std::filesystem::canonical(r.C()).string();
  EXPECT_TRUE(
      std::filesystem::is_regular_file(cache + "/pandek/" + FileNameForHostPath(root, ".pdk")));
}

// Directory names of other scripts show as their characters, cut by cells;
// the branch lines and the frame keep their columns on every row, and a
// name that could reorder text shows its override as escapes.
TEST(TreeWindowPty, NamesOfEveryScriptShowAsTextBesideTheirBranches) {
  RunningPandek r;
  r.options.env.emplace_back("XDG_CACHE_HOME", r.box.Root() + "/cache");
  std::map<std::string, std::string> corpus = CorpusNames();
  std::string longCjk;
  for (int i = 0; i < 30; ++i) longCjk += "\u8a9e";
  const std::string parent = r.Work() + "/" + corpus["cyrillic"];
  const struct {
    std::string bytes;
    std::string shown;
  } children[] = {
      {corpus["cjk"], "\u65e5\u672c\u8a9e.txt"},
      {corpus["decomposed-latin"], "e\u0301cole.txt"},
      {corpus["hebrew"], "\u05e9\u05dc\u05d5\u05dd.txt"},
      {corpus["bidi-override"], "evil\u2302E2\u230280\u2302AEtxt.exe"},
      {corpus["c1-next-line"], "a\u2302C2\u230285b"},
  };
  for (const auto& c : children) std::filesystem::create_directories(parent + "/" + c.bytes);
  std::filesystem::create_directories(parent + "/" + longCjk);
  std::filesystem::create_directories(r.Work() + "/zeta");
  ASSERT_TRUE(r.Start());
  r.pty.Write(kPtyAltF10);
  ASSERT_TRUE(r.pty.WaitForText(" ESC - Quit   F2 - ReScan ", kPtyTimeoutMs))
      << r.pty.Screen().Dump();
  ASSERT_TRUE(r.pty.WaitForText("zeta", kPtyTimeoutMs)) << r.pty.Screen().Dump();
  const VtermScreen& vt = r.pty.Screen();
  // The list: 0-based rows 2 to rows - 4, text from column 8, 63 cells;
  // the frame's sides in columns 6 and 72.
  std::map<std::string, int> names;
  for (int row = 2; row <= r.options.rows - 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(vt.CellAt(row, 6).ch, 0xBA) << vt.Dump();
    EXPECT_EQ(vt.CellAt(row, 72).ch, 0xBA) << vt.Dump();
    names[TrimEnd(vt.Utf8Text(row, 8, 63))] = row;
  }
  // C:\work's subdirectories are level 1, the Cyrillic one's level 2 under
  // the vertical line that leads on to "zeta".
  EXPECT_TRUE(names.count("   \u251c\u2500\u2500\u2500 " + corpus["cyrillic"])) << vt.Dump();
  for (const auto& c : children) {
    SCOPED_TRACE(c.shown);
    bool found = false;
    for (const auto& [text, row] : names) {
      if (text.size() < 16 || TrimEnd(vt.Utf8Text(row, 24, 47)) != c.shown) continue;
      found = true;
      EXPECT_EQ(vt.CellAt(row, 11).ch, 0xB3);
      EXPECT_TRUE(vt.CellAt(row, 19).ch == 0xC3 || vt.CellAt(row, 19).ch == 0xC0);
    }
    EXPECT_TRUE(found) << vt.Dump();
  }
  // 16 + 60 cells: the cut mark, a piece of the branch and the whole name.
  EXPECT_TRUE(names.count("\u255e\u2500 " + longCjk)) << vt.Dump();
  EXPECT_EQ(UnsafeTerminalOutput(r.pty.Output()), "");
  r.Esc();
  ASSERT_TRUE(r.Prompt());
}

}  // namespace
}  // namespace pdk
