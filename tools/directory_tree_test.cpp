#include "tools/directory_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>

#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

std::string Record(int parent, int level, std::string_view name) {
  std::string r;
  const auto p = static_cast<uint16_t>(parent);
  const auto l = static_cast<uint16_t>(level);
  r += {static_cast<char>(p & 0xFF), static_cast<char>(p >> 8)};
  r += {static_cast<char>(l & 0xFF), static_cast<char>(l >> 8)};
  r += name;
  r.resize(kTreeRecordSize, ' ');
  return r;
}

// \Work, \Work\src, \Work\src\old, \Work\doc, \Games
const std::vector<TreeLine> kTree = {{"Work", 0}, {"src", 1}, {"old", 2}, {"doc", 1}, {"Games", 0}};

TEST(DirectoryTree, CacheHoldsTheRecordsAndReadsBackToTheSameLines) {
  const std::optional<std::string> bytes = WriteTreeCache(kTree);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, Record(0, 0, "Work") + Record(1, 1, "src") + Record(2, 2, "old") +
                        Record(1, 1, "doc") + Record(0, 0, "Games"));
  const auto lines = ReadTreeCache(*bytes);
  ASSERT_TRUE(lines);
  ASSERT_EQ(*lines, kTree);
  const char* paths[] = {"\\Work", "\\Work\\src", "\\Work\\src\\old", "\\Work\\doc", "\\Games"};
  for (size_t i = 0; i < kTree.size(); ++i) EXPECT_EQ(TreeLinePath(*lines, i), paths[i]);
  EXPECT_EQ(ReadTreeCache(""), std::vector<TreeLine>{});
}

TEST(DirectoryTree, DamagedCacheEndsTheReading) {
  const std::string good = Record(0, 0, "a") + Record(1, 1, "b");
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"length not a multiple of 68", good + "x"},
      {"first record below the root", Record(0, 1, "a")},
      {"level skips one", Record(0, 0, "a") + Record(1, 2, "b")},
      {"negative level", Record(0, 0, "a") + Record(0, -1, "b")},
      {"parent a later record", Record(0, 0, "a") + Record(3, 1, "b")},
      {"parent not the one the levels give", good + Record(1, 1, "c") + Record(1, 2, "d")},
      {"parent points at itself", Record(1, 0, "a")},
      {"top level with a parent", good + Record(1, 0, "c")},
      {"name with a backslash", Record(0, 0, "a\\b")},
      {"name with a slash", Record(0, 0, "a/b")},
      {"name \"..\"", Record(0, 0, "..")},
      {"name \".\"", Record(0, 0, ".")},
      {"blank name", Record(0, 0, "")},
      {"name with a NUL", Record(0, 0, std::string("a\0b", 3))},
  };
  ASSERT_TRUE(ReadTreeCache(good));
  for (const auto& c : cases) EXPECT_FALSE(ReadTreeCache(c.bytes)) << c.what;
}

TEST(DirectoryTree, TreeBeyondSixteenBitRecordNumbersKeepsItsParents) {
  // 70,002 directories: 40,000 inside \deep, then 30,000 inside the last of
  // them (record 40,001), then \last.
  std::vector<TreeLine> lines = {{"deep", 0}};
  for (int i = 0; i < 40000; ++i) lines.push_back({"s" + std::to_string(i), 1});
  for (int i = 0; i < 30000; ++i) lines.push_back({"t" + std::to_string(i), 2});
  lines.push_back({"last", 0});
  const auto bytes = WriteTreeCache(lines);
  ASSERT_TRUE(bytes);
  // Beyond 32767 the record says the number does not fit.
  EXPECT_EQ(bytes->substr(40001 * kTreeRecordSize, 2), "\xFF\xFF");
  const auto back = ReadTreeCache(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, lines);
  EXPECT_EQ(TreeParent(*back, 70000), 40000u);
  EXPECT_EQ(TreeParent(*back, 70001), std::nullopt);
  EXPECT_EQ(TreeLinePath(*back, 70000), "\\deep\\s39999\\t29999");
  EXPECT_EQ(TreeLinePath(*back, 70001), "\\last");
  // A stored number that disagrees with the levels is damage even there.
  std::string wrong = *bytes;
  wrong[40001 * kTreeRecordSize] = 1;
  EXPECT_FALSE(ReadTreeCache(wrong));
  // A level that no record can hold is refused rather than written wrong.
  std::vector<TreeLine> tooDeep;
  for (int i = 0; i <= 32768; ++i) tooDeep.push_back({"d", i});
  EXPECT_FALSE(WriteTreeCache(tooDeep));
}

TEST(DirectoryTree, LongNameReadBackLeadsToTheRightDirectory) {
  const std::string common(64, 'n');
  const std::string first = common + std::string(36, 'a');   // 100 bytes
  const std::string second = common + std::string(36, 'b');  // the same first 64
  const std::vector<TreeLine> scanned = {{"top", 0}, {first, 1}, {"x", 2}, {second, 1}, {"y", 2}};
  // A scanned line keeps its whole name.
  EXPECT_EQ(TreeLinePath(scanned, 4), "\\top\\" + second + "\\y");
  const auto back = ReadTreeCache(*WriteTreeCache(scanned));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[3].name, common);
  // The parent's listing, in the file system's order, with a decoy that
  // shares the text but is not longer than the record.
  const std::vector<std::string> listed = {"other", first, second, common + "c"};
  EXPECT_EQ(ResolveTreeName(listed, (*back)[1].name, TreeNameOrdinal(*back, 1)), first);
  EXPECT_EQ(ResolveTreeName(listed, (*back)[3].name, TreeNameOrdinal(*back, 3)), second);
  EXPECT_EQ(ResolveTreeName({"x"}, (*back)[2].name, TreeNameOrdinal(*back, 2)), "x");
  EXPECT_EQ(ResolveTreeName({"other"}, (*back)[1].name, 0), std::nullopt);
}

std::set<std::string> Paths(const std::vector<TreeLine>& lines) {
  std::set<std::string> paths;
  for (size_t i = 0; i < lines.size(); ++i) paths.insert(TreeLinePath(lines, i));
  return paths;
}

TEST(DirectoryTree, ScanFindsEveryDirectoryButNoLinkOrVirtualFileSystem) {
  Sandbox box;
  for (const char* d : {"c/Work/src/old", "c/Work/doc", "c/Games", "c/.config/in", "c/start",
                        "c/kept/in"}) {
    box.MakeDir(d);
  }
  box.WriteFile("c/Work/file", "x");
  ASSERT_EQ(symlink("../Games", box.Path("c/Work/link").c_str()), 0);
  auto sys = box.MakeSystem("C=c,P=/proc", "c/start");
  // A stored hidden bit hides a directory as its name does.
  ASSERT_EQ(sys->DosSetFileMode("C:\\kept", kFileHidden), 0);
  std::vector<std::string> shown;
  const auto lines =
      ScanDirectoryTree(*sys, false, [&](std::string_view n) { shown.emplace_back(n); });
  const std::set<std::string> plain = {"\\Work", "\\Work\\src", "\\Work\\src\\old",
                                       "\\Work\\doc", "\\Games", "\\start"};
  EXPECT_EQ(Paths(lines), plain);
  ASSERT_EQ(shown.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(shown[i], lines[i].name);
  EXPECT_EQ(ReadTreeCache(*WriteTreeCache(lines)), lines);
  // With hidden entries shown, names beginning with "." are directories like
  // any other; "." and ".." are never lines.
  std::set<std::string> all = plain;
  all.insert({"\\.config", "\\.config\\in", "\\kept", "\\kept\\in"});
  EXPECT_EQ(Paths(ScanDirectoryTree(*sys, true)), all);
  std::string cwd;
  ASSERT_EQ(sys->DosQCurDir(3, cwd), 0);
  EXPECT_EQ(cwd, "start");
  // A drive on a virtual file system has no tree.
  ASSERT_EQ(sys->DosSelectDisk(16), 0);
  EXPECT_TRUE(ScanDirectoryTree(*sys, true).empty());
}

// Root enters every directory, so the scan runs in a child as an
// unprivileged user.
TEST(DirectoryTree, ScanSkipsWhatItCannotEnterOrList) {
  Sandbox box;
  for (const char* d : {"c/shut/inner", "c/blind/inner", "c/open/inner"}) box.MakeDir(d);
  for (const char* d : {"", "c", "c/open", "c/open/inner"}) {
    ASSERT_EQ(chmod(box.Path(d).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod(box.Path("c/shut").c_str(), 0), 0);
  ASSERT_EQ(chmod(box.Path("c/blind").c_str(), 0311), 0);  // enterable, not listable
  const bool ok = AsNobody([&] {
    auto sys = box.MakeSystem("C=c", "c");
    const auto paths = Paths(ScanDirectoryTree(*sys, false));
    return paths == std::set<std::string>{"\\shut", "\\blind", "\\open", "\\open\\inner"};
  });
  chmod(box.Path("c/shut").c_str(), 0755);
  chmod(box.Path("c/blind").c_str(), 0755);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace pdk
