#include "tools/tree_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/file_helpers.h"
#include "lib/colour_names.h"
#include "lib/trim.h"
#include "platform/bios_keys.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/own_files.h"
#include "testsupport/as_nobody.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// A cache that stands in the drive's root: the tree uses it.
void WriteCache(const TestShell& t, const std::vector<TreeLine>& lines) {
  t.box.WriteFile("c/dtree.pdk", *WriteTreeCache(lines));
}

// The file the tree keeps drive C:'s cache in, in the user's cache
// directory (the test shell's lies in the sandbox).
std::string Kept(const TestShell& t) {
  return "cache/pandek/" + FileNameForHostPath(t.box.Path("c"), ".pdk");
}

// The 1-based list row (of 20 on 25 screen rows) that holds the bar, or 0.
int BarRow(const TestShell& t) {
  int found = 0;
  for (int row = 1; row <= 20; ++row) {
    if (t.con.Attr(row + 2, 9) == kBlackOnCyan) {
      EXPECT_EQ(found, 0) << "two bars";
      found = row;
    }
  }
  return found;
}

// "d07", "D42": a name of two digits.
std::string Numbered(char first, int n) {
  return std::string(1, first) + (n < 10 ? "0" : "") + std::to_string(n);
}

std::string ListText(const TestShell& t, int row) {
  return TrimEnd(t.con.Text(row + 2, 9, 63));
}

// Opens the tree; `look` sees the window once every key pushed before has
// been taken and pushes what ends it.
std::string RunTree(TestShell& t, const std::function<void(TestShell&)>& look) {
  bool looked = false;
  t.con.SetIdleHook([&](HeadlessConsole&) {
    if (looked) return;
    looked = true;
    look(t);
  });
  return ChooseDirectory(t.sh);
}

// \Work\src\old, \Work\doc, \Games\src\a, \Games\src\b
const std::vector<TreeLine> kTree = {{"Work", 0},  {"src", 1}, {"old", 2}, {"doc", 1},
                                     {"Games", 0}, {"src", 1}, {"a", 2},   {"b", 2}};

TEST(TreeWindow, WindowShowsBranchesAndOpensOnTheLastLineOfTheCurrentName) {
  TestShell t({.dirs = {"c/Work/src/old", "c/Work/doc", "c/Games/src/a", "c/Games/src/b"},
               .start = "c/Games/src"});
  WriteCache(t, kTree);
  const std::string before = t.con.DumpWithAttributes();
  std::string chosen = RunTree(t, [](TestShell& t) {
    EXPECT_EQ(t.con.Text(2, 7, 1), "\xC9");
    EXPECT_EQ(t.con.Text(2, 38, 6), " Tree ");
    EXPECT_EQ(t.con.Text(23, 73, 1), "\xBC");
    EXPECT_EQ(t.con.Text(23, 45, 26), " ESC - Quit   F2 - ReScan ");
    const char* rows[] = {
        "Work",
        "   \xC3\xC4\xC4\xC4 src",
        "   \xB3       \xC0\xC4\xC4\xC4 old",
        "   \xC0\xC4\xC4\xC4 doc",
        "Games",
        // The last top-level directory's subtree has no "|" in its column.
        "   \xC0\xC4\xC4\xC4 src",
        "           \xC3\xC4\xC4\xC4 a",
        "           \xC0\xC4\xC4\xC4 b",
    };
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ListText(t, i + 1), rows[i]) << i;
    EXPECT_EQ(ListText(t, 9), "");
    // The start line is the second src, the last of that name.
    EXPECT_EQ(BarRow(t), 6);
    EXPECT_EQ(t.con.Attr(8, 71), kBlackOnCyan);
    EXPECT_EQ(t.con.Attr(8, 72), kBlackOnWhite);
    EXPECT_EQ(t.con.Attr(3, 9), kBlackOnWhite);
    t.con.PushPcKey(PcKey::kUp);
    t.con.PushPcKey(PcKey::kUp);
    t.con.PushPcKey(PcKey::kEnter);
  });
  // A top-level line's path keeps the name as stored.
  EXPECT_EQ(chosen, "\\Work\\doc");
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
  std::string cwd;
  ASSERT_EQ(t.sys.DosQCurDir(3, cwd), 0);
  EXPECT_EQ(cwd, "Games\\src");
  // Esc returns nothing.
  chosen = RunTree(t, [](TestShell& t) { t.con.PushPcKey(PcKey::kEsc); });
  EXPECT_EQ(chosen, "");
}

TEST(TreeWindow, DeepLinesKeepTheirEndBehindTheCutMark) {
  std::vector<TreeLine> lines;
  for (int level = 0; level < 9; ++level) lines.push_back({"d" + std::to_string(level), level});
  lines.push_back({std::string(70, 'n'), 1});
  const std::vector<std::string> texts = TreeDisplayTexts(lines, DisplayMode::kUnicode);
  // Level 8: seven columns of eight, then eight more and the name.
  const std::string full = std::string(56, ' ') + "   \xC0\xC4\xC4\xC4 d8";
  EXPECT_EQ(texts[8], "\xC6" + full.substr(full.size() - 62));
  EXPECT_EQ(texts[9].size(), 63u);
  EXPECT_EQ(texts[9].substr(1), std::string(62, 'n'));
  // However deep a line lies, only what the window shows is built.
  std::vector<TreeLine> chain;
  for (int level = 0; level < 20000; ++level) chain.push_back({"x", level});
  const std::vector<std::string> deep = TreeDisplayTexts(chain, DisplayMode::kUnicode);
  EXPECT_EQ(deep.back().size(), 63u);
  EXPECT_EQ(deep.back().substr(57), "\xC0\xC4\xC4\xC4 x");
}

// Names of other scripts are measured in cells: a deep line keeps every
// ancestor column a Latin name of the same width keeps, and a line wider
// than the window keeps the end that fits behind the cut mark, a blank
// standing for the half of a wide character that would not.
TEST(TreeWindow, LinesOfWideAndEscapedNamesAreMeasuredInCells) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  auto lines = [](const std::string& name) {
    std::vector<TreeLine> out;
    for (int level = 0; level < 5; ++level) out.push_back({"d" + std::to_string(level), level});
    out.push_back({name, 5});
    out.push_back({"z", 1});  // gives the level-1 column its vertical line
    return TreeDisplayTexts(out, DisplayMode::kUnicode);
  };
  const std::string cyrillic = HostNameToProgram(repeat("\u0436", 20));
  const std::vector<std::string> latin = lines(std::string(20, 'n'));
  const std::vector<std::string> other = lines(cyrillic);
  EXPECT_EQ(other[5], latin[5].substr(0, latin[5].size() - 20) + cyrillic);
  EXPECT_EQ(DisplayCells(other[5], DisplayMode::kUnicode), 60);

  const struct {
    const char* what;
    std::vector<TreeLine> tree;
    std::string text;
  } cases[] = {
      {"wide characters that fill the cut exactly",
       {{HostNameToProgram(repeat("\u65e5", 40)), 0}},
       "\xC6" + HostNameToProgram(repeat("\u65e5", 31))},
      {"a wide character cut by the mark",
       {{HostNameToProgram(repeat("\u65e5", 40) + "a"), 0}},
       "\xC6 " + HostNameToProgram(repeat("\u65e5", 30) + "a")},
      {"a branch cut by the mark",
       {{"d", 0}, {HostNameToProgram(repeat("\u8a9e", 30)), 1}},
       "\xC6\xC4 " + HostNameToProgram(repeat("\u8a9e", 30))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> texts = TreeDisplayTexts(c.tree, DisplayMode::kUnicode);
    EXPECT_EQ(texts.back(), c.text);
    EXPECT_EQ(DisplayCells(texts.back(), DisplayMode::kUnicode), 63);
  }
}

// Names show as the file system stores them: two directories that differ
// only in case are two lines, and umlauts stay as they are.
TEST(TreeWindow, NamesShowAsStored) {
  const std::vector<TreeLine> lines = {{"Src", 0}, {"SRC", 0}, {"src", 1}, {"\x84rger", 0}};
  EXPECT_EQ(TreeDisplayTexts(lines, DisplayMode::kUnicode),
            (std::vector<std::string>{"Src", "SRC", "   \xC0\xC4\xC4\xC4 src", "\x84rger"}));
}

TEST(TreeWindow, KeysMoveTheBarAndThePages) {
  TestShell t;
  std::vector<TreeLine> lines;
  for (int i = 1; i <= 50; ++i) {
    lines.push_back({Numbered('d', i), 0});
    t.MakeDir("c/" + Numbered('d', i));
  }
  WriteCache(t, lines);
  struct Case {
    const char* what;
    std::vector<PcKey> keys;
    uint16_t shift;
    int line;  // the line chosen
    int row;   // its row in the list
  };
  const Case cases[] = {
      {"start at the root", {}, 0, 1, 1},
      {"down", {PcKey::kDown, PcKey::kDown}, 0, 3, 3},
      {"down past the last row scrolls", std::vector<PcKey>(21, PcKey::kDown), 0, 22, 20},
      {"up at line 1", {PcKey::kUp}, 0, 1, 1},
      {"up on the first row scrolls", {PcKey::kPgDn, PcKey::kUp}, 0, 20, 1},
      {"end", {PcKey::kEnd}, 0, 50, 20},
      {"end then page up: the page before the last, same row",
       {PcKey::kEnd, PcKey::kPgUp},
       0,
       30,
       20},
      {"page up back to the first page keeps the row",
       {PcKey::kEnd, PcKey::kPgUp, PcKey::kPgUp},
       0,
       20,
       20},
      {"page up on the first page", {PcKey::kDown, PcKey::kPgUp}, 0, 1, 1},
      {"page down keeps the row", {PcKey::kDown, PcKey::kPgDn}, 0, 22, 2},
      {"page down pulled back at the end", {PcKey::kDown, PcKey::kPgDn, PcKey::kPgDn}, 0, 32, 2},
      {"page down with the last line shown", {PcKey::kPgDn, PcKey::kPgDn, PcKey::kPgDn}, 0, 50, 20},
      {"home", {PcKey::kEnd, PcKey::kHome}, 0, 1, 1},
      {"keypad digits with NumLock do nothing",
       {PcKey::kPad2, PcKey::kPad3, PcKey::kPad1, PcKey::kPad8},
       kShiftNumLock,
       1,
       1},
      {"keypad keys without NumLock move", {PcKey::kPad2, PcKey::kPad3}, 0, 22, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (PcKey k : c.keys) t.con.PushPcKey(k, c.shift);
    int row = 0;
    std::string top;
    const std::string chosen = RunTree(t, [&](TestShell& t) {
      row = BarRow(t);
      top = ListText(t, 1);
      t.con.PushPcKey(PcKey::kEnter);
    });
    EXPECT_EQ(chosen, "\\" + Numbered('d', c.line));
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(top, Numbered('d', c.line - c.row + 1));
  }
}

TEST(TreeWindow, ClicksMoveTheBarAndTheWheelScrollsUnderIt) {
  TestShell t;
  std::vector<TreeLine> lines;
  for (int i = 1; i <= 30; ++i) {
    lines.push_back({Numbered('d', i), 0});
    t.MakeDir("c/" + Numbered('d', i));
  }
  WriteCache(t, lines);
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> input;
    int line;
    int row;
  };
  const Case cases[] = {
      {"a click on a line", [](HeadlessConsole& con) { con.PushClick(7, 30); }, 5, 5},
      {"a click beside the lines", [](HeadlessConsole& con) { con.PushClick(7, 8); }, 1, 1},
      {"the wheel keeps the bar's row",
       [](HeadlessConsole& con) {
         con.PushClick(7, 30);
         con.PushMouse(kMouWheelDown, 7, 30);
       },
       8, 5},
      {"at the end of the scroll the bar moves on",
       [](HeadlessConsole& con) {
         for (int i = 0; i < 5; ++i) con.PushMouse(kMouWheelDown, 7, 30);
       },
       14, 4},
      {"wheel up on the first page",
       [](HeadlessConsole& con) {
         con.PushClick(7, 30);
         con.PushMouse(kMouWheelUp, 7, 30);
       },
       2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.input(t.con);
    int row = 0;
    const std::string chosen = RunTree(t, [&](TestShell& t) {
      row = BarRow(t);
      t.con.PushPcKey(PcKey::kEnter);
    });
    EXPECT_EQ(chosen, "\\" + Numbered('d', c.line));
    EXPECT_EQ(row, c.row);
  }
  // A double click chooses the line.
  t.con.PushClick(9, 30);
  t.con.PushClick(9, 30);
  EXPECT_EQ(ChooseDirectory(t.sh), "\\d07");
}

TEST(TreeWindow, DriveWithoutSubdirectoriesGivesTheRoot) {
  TestShell t;
  t.box.WriteFile("c/file", "x");
  const std::string chosen = RunTree(t, [](TestShell& t) {
    EXPECT_EQ(ListText(t, 1), "");
    t.con.PushPcKey(PcKey::kDown);
    t.con.PushPcKey(PcKey::kEnter);
  });
  EXPECT_EQ(chosen, "\\");
  // The empty tree is kept too: a cache of no records, in the user's cache
  // directory and not in the root.
  EXPECT_TRUE(t.box.Exists(Kept(t)));
  EXPECT_EQ(t.box.ReadFile(Kept(t)), "");
  EXPECT_FALSE(t.box.Exists("c/dtree.pdk"));
}

TEST(TreeWindow, MissingOrDamagedCacheIsScannedWithTheNamesShownAndF2Rebuilds) {
  TestShell t({.dirs = {"c/one/two"}});
  t.con.recordPresents = true;
  std::string chosen = RunTree(t, [](TestShell& t) {
    EXPECT_EQ(ListText(t, 1), "one");
    EXPECT_EQ(ListText(t, 2), "   \xC0\xC4\xC4\xC4 two");
    t.con.PushPcKey(PcKey::kEsc);
  });
  EXPECT_EQ(chosen, "");
  // The scanning window was on the terminal with a name in it.
  bool scanning = false;
  for (const std::string& screen : t.con.presented) {
    scanning = scanning || (screen.find(" scanning ") != std::string::npos &&
                            screen.find("\xBA one ") != std::string::npos);
  }
  EXPECT_TRUE(scanning);
  const auto kept = ReadTreeCache(t.box.ReadFile(Kept(t)));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<TreeLine>{{"one", 0}, {"two", 1}}));

  // From the file at once: a directory made since does not show until F2.
  t.MakeDir("c/one/three");
  t.con.presented.clear();
  chosen = RunTree(t, [](TestShell& t) {
    EXPECT_EQ(ListText(t, 3), "");
    t.con.PushPcKey(PcKey::kF2);
    t.con.SetIdleHook([](HeadlessConsole& con) {
      if (con.Text(5, 9, 20).find("three") == std::string::npos) return;
      con.PushPcKey(PcKey::kEnd);
      con.PushPcKey(PcKey::kEnter);
    });
  });
  EXPECT_TRUE(chosen == "\\one\\three" || chosen == "\\one\\two") << chosen;
  EXPECT_EQ(ReadTreeCache(t.box.ReadFile(Kept(t)))->size(), 3u);
  bool rescanned = false;
  for (const std::string& screen : t.con.presented) {
    rescanned = rescanned || screen.find(" scanning ") != std::string::npos;
  }
  EXPECT_TRUE(rescanned);

  // A damaged file is read as no cache at all.
  t.box.WriteFile(Kept(t), std::string(68, '\xFF'));
  chosen = RunTree(t, [](TestShell& t) {
    EXPECT_EQ(ListText(t, 1), "one");
    t.con.PushPcKey(PcKey::kEnter);
  });
  EXPECT_EQ(chosen, "\\one");
  EXPECT_EQ(ReadTreeCache(t.box.ReadFile(Kept(t)))->size(), 3u);
}

// 35,000 directories in \\big, each with one of its own, so most records
// lie beyond 16-bit numbers; beside them three names that a record holds as
// the same 64 bytes (one of exactly 64, two of 100).
TEST(TreeWindow, DeepLinesOfAHugeTreeAndLongNamesLeadToTheirDirectories) {
  TestShell t;
  // On a tmpfs where the test may mount one: the tree is made and removed
  // at memory speed, not at the disk's.
  const MountedFs memory(t.box, "tmpfs", "size=512m", "c/big");
  const std::string big = t.box.Path("c/big/");
  const std::string common(64, 'n');
  const std::string longA = common + std::string(36, 'a');
  const std::string longB = common + std::string(36, 'b');
  for (int i = 0; i < 35000; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(mkdir((big + "d" + n).c_str(), 0755), 0);
    ASSERT_EQ(mkdir((big + "d" + n + "/s" + n).c_str(), 0755), 0);
  }
  for (const auto& [dir, inner] : {std::pair{common, "kc"}, {longA, "ka"}, {longB, "kb"}}) {
    ASSERT_EQ(mkdir((big + dir).c_str(), 0755), 0);
    ASSERT_EQ(mkdir((big + dir + "/" + inner).c_str(), 0755), 0);
  }
  // The scan keeps the whole names; Esc.
  RunTree(t, [](TestShell& t) { t.con.PushPcKey(PcKey::kEsc); });
  const auto kept = ReadTreeCache(t.box.ReadFile(Kept(t)));
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 70007u);

  // From the cache: page down until the line shows, then onto it.
  auto choose = [&](const std::string& shown) {
    return RunTree(t, [&](TestShell& t) {
      t.con.SetIdleHook([&](HeadlessConsole& con) {
        for (int row = 1; row <= 20; ++row) {
          const std::string text = TrimEnd(con.Text(row + 2, 9, 63));
          if (!text.ends_with("\xC4 " + shown)) continue;
          for (int r = BarRow(t); r < row; ++r) con.PushPcKey(PcKey::kDown);
          con.PushPcKey(PcKey::kEnter);
          return;
        }
        con.PushPcKey(PcKey::kPgDn);
      });
    });
  };
  for (const auto& [inner, dir] : {std::pair{"kc", common}, {"ka", longA}, {"kb", longB}}) {
    SCOPED_TRACE(inner);
    const std::string chosen = choose(inner);
    EXPECT_EQ(chosen, "\\big\\" + dir + "\\" + inner);
  }
  // The last line lies far beyond 32767 records; its parent follows from
  // the levels.
  const std::string last = RunTree(t, [](TestShell& t) {
    t.con.PushPcKey(PcKey::kEnd);
    t.con.PushPcKey(PcKey::kEnter);
  });
  ASSERT_EQ(t.sys.DosChDir("C:" + last), 0) << last;
  std::string cwd;
  ASSERT_EQ(t.sys.DosQCurDir(3, cwd), 0);
  EXPECT_EQ("\\" + cwd, last);
  const size_t cut = last.rfind('\\');
  EXPECT_EQ(last.substr(cut + 2), last.substr(5, cut - 5).substr(1)) << "s<n> is inside d<n>";
}

// Where the cache is kept, for roots of every kind; the choice is made by
// an unprivileged user in a child, since root may write anywhere.
TEST(TreeWindow, TheCacheLivesInTheUserCacheDirectoryUnlessATrustedOneStandsInTheRoot) {
  Sandbox box;
  for (const char* d : {"open", "kept", "shut", "bare", "foreign", "shared", "linked", "cache"}) {
    box.MakeDir(d);
  }
  for (const char* d : {"", "open", "kept", "foreign", "shared", "linked", "cache"}) {
    ASSERT_EQ(chmod(box.Path(d).c_str(), 0777), 0);
  }
  box.WriteFile("kept/dtree.pdk", "");  // root's own
  box.WriteFile("shut/dtree.pdk", "");
  box.WriteFile("foreign/dtree.pdk", "");
  ASSERT_EQ(chown(box.Path("foreign/dtree.pdk").c_str(), 4242, 4242), 0);
  box.WriteFile("shared/dtree.pdk", "");
  ASSERT_EQ(chmod(box.Path("shared/dtree.pdk").c_str(), 0664), 0);
  ASSERT_EQ(symlink(box.Path("kept/dtree.pdk").c_str(), box.Path("linked/dtree.pdk").c_str()), 0);
  ASSERT_EQ(chmod(box.Path("shut").c_str(), 0555), 0);
  ASSERT_EQ(chmod(box.Path("bare").c_str(), 0555), 0);
  auto fallback = [&](const char* root) {
    return box.Path("cache/pandek/") + FileNameForHostPath(box.Path(root), ".pdk");
  };
  EXPECT_TRUE(AsNobody([&] {
    setenv("XDG_CACHE_HOME", box.Path("cache").c_str(), 1);
    int failed = 0;
    auto expect = [&](bool ok, const char* what) {
      if (!ok) std::fprintf(stderr, "not as expected: %s\n", what);
      failed += ok ? 0 : 1;
    };
    // Nothing in the root, writable or not: the user's cache directory.
    expect(TreeCachePath(box.Path("open")) == fallback("open"), "open");
    expect(TreeCachePath(box.Path("bare")) == fallback("bare"), "bare");
    // A cache of root's that stands in the root is used ...
    expect(TreeCachePath(box.Path("kept")) == box.Path("kept/dtree.pdk"), "kept");
    expect(TreeCachePath(box.Path("shut")) == box.Path("shut/dtree.pdk"), "shut");
    // ... and where the root cannot be written the user's own wins once it
    // exists.
    expect(WriteOwnFile(fallback("shut"), "") == 0, "write");
    expect(TreeCachePath(box.Path("shut")) == fallback("shut"), "shut and own");
    // One of another user's, one that others may write and a link are
    // never taken.
    expect(TreeCachePath(box.Path("foreign")) == fallback("foreign"), "foreign");
    expect(TreeCachePath(box.Path("shared")) == fallback("shared"), "shared");
    expect(TreeCachePath(box.Path("linked")) == fallback("linked"), "linked");
    return failed == 0;
  }));
}

// A cache of root's in the root is used and rebuilt there by F2; the
// user's cache directory stays empty.
TEST(TreeWindow, ACacheThatStandsInTheRootIsUsedAndRebuiltThere) {
  TestShell t({.dirs = {"c/one/two"}});
  WriteCache(t, {{"old", 0}});
  const std::string chosen = RunTree(t, [](TestShell& t) {
    EXPECT_EQ(ListText(t, 1), "old");
    t.con.PushPcKey(PcKey::kF2);
    t.con.SetIdleHook([](HeadlessConsole& con) {
      if (con.Text(3, 9, 3) != "one") return;
      con.PushPcKey(PcKey::kEnter);
    });
  });
  EXPECT_EQ(chosen, "\\one");
  EXPECT_EQ(ReadTreeCache(t.box.ReadFile("c/dtree.pdk"))->size(), 2u);
  EXPECT_FALSE(t.box.Exists(Kept(t)));
}

// A dtree.pdk planted in the root that is a link (to a file of /proc that
// never ends), another user's file, or one others may write is never read:
// the drive is scanned and the tree kept in the user's cache directory,
// the planted file left as it was.
TEST(TreeWindow, APlantedCacheIsNeverRead) {
  const struct {
    const char* what;
    std::function<void(const TestShell&)> plant;
  } cases[] = {
      {"link to /proc/self/pagemap",
       [](const TestShell& t) {
         ASSERT_EQ(symlink("/proc/self/pagemap", t.box.Path("c/dtree.pdk").c_str()), 0);
       }},
      {"another user's",
       [](const TestShell& t) {
         WriteCache(t, {{"planted", 0}});
         ASSERT_EQ(chown(t.box.Path("c/dtree.pdk").c_str(), 4242, 4242), 0);
       }},
      {"writable by others",
       [](const TestShell& t) {
         WriteCache(t, {{"planted", 0}});
         ASSERT_EQ(chmod(t.box.Path("c/dtree.pdk").c_str(), 0666), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t({.dirs = {"c/real"}});
    c.plant(t);
    struct stat before;
    ASSERT_EQ(lstat(t.box.Path("c/dtree.pdk").c_str(), &before), 0);
    std::string first;
    const std::string chosen = RunTree(t, [&](TestShell& t) {
      first = ListText(t, 1);
      t.con.PushPcKey(PcKey::kEnter);
    });
    EXPECT_EQ(first, "real");
    EXPECT_EQ(chosen, "\\real");
    EXPECT_EQ(*ReadTreeCache(t.box.ReadFile(Kept(t))), (std::vector<TreeLine>{{"real", 0}}));
    struct stat after;
    ASSERT_EQ(lstat(t.box.Path("c/dtree.pdk").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
  }
}

// A cache that lists a link (or a file) as a directory leads nowhere: the
// choice of such a line says the tree is out of date and scans the drive,
// and the new tree has no line for the link.
TEST(TreeWindow, ACacheThatListsALinkAsADirectoryIsScannedAgain) {
  TestShell t({.dirs = {"c/real/inner", "c/elsewhere/secret"}});
  ASSERT_EQ(symlink("elsewhere", t.box.Path("c/evil").c_str()), 0);
  t.box.WriteFile("c/plain", "");
  for (const char* crafted : {"evil", "plain"}) {
    SCOPED_TRACE(crafted);
    WriteCache(t, {{crafted, 0}, {"secret", 1}, {"real", 0}});
    std::string message;
    std::vector<std::string> rescanned;
    const std::string chosen = RunTree(t, [&](TestShell& t) {
      EXPECT_EQ(ListText(t, 1), crafted);
      t.con.PushPcKey(PcKey::kDown);
      t.con.PushPcKey(PcKey::kEnter);
      t.con.SetIdleHook([&](HeadlessConsole& con) {
        if (message.empty()) {
          message = con.Dump();
          con.PushPcKey(PcKey::kEsc);
          return;
        }
        for (int row = 1; row <= 4; ++row) rescanned.push_back(ListText(t, row));
        con.PushPcKey(PcKey::kEsc);
      });
    });
    EXPECT_NE(message.find("The tree is out of date"), std::string::npos) << message;
    EXPECT_EQ(chosen, "");
    std::sort(rescanned.begin(), rescanned.end());
    EXPECT_EQ(std::count(rescanned.begin(), rescanned.end(), "evil"), 0);
    EXPECT_NE(std::find(rescanned.begin(), rescanned.end(), "real"), rescanned.end());
  }
}

// A tree that can be kept nowhere says so, with the reason in words.
TEST(TreeWindow, ATreeThatCannotBeKeptIsSaidSo) {
  TestShell t({.dirs = {"c/one"}});
  t.box.WriteFile("notadir", "");
  const ScopedEnv cache("XDG_CACHE_HOME", t.box.Path("notadir"));
  std::string message;
  const std::string chosen = RunTree(t, [&](TestShell& t) {
    message = t.con.Dump();
    t.con.PushPcKey(PcKey::kEsc);
    t.con.SetIdleHook([](HeadlessConsole& con) {
      if (con.Text(3, 9, 3) == "one") con.PushPcKey(PcKey::kEnter);
    });
  });
  EXPECT_EQ(chosen, "\\one");
  EXPECT_NE(message.find("Can't keep the tree in"), std::string::npos) << message;
  EXPECT_NE(message.find(ErrorText(kErrorPathNotFound)), std::string::npos) << message;
  EXPECT_FALSE(t.box.Exists("c/dtree.pdk"));
}

}  // namespace
}  // namespace pdk
