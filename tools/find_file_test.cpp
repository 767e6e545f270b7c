#include "tools/find_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/colour_names.h"
#include "lib/trim.h"
#include "platform/bios_keys.h"
#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/system.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The hits as directory -> file names, each directory line checked to come
// once and to be followed by its files only.
using Hits = std::map<std::string, std::set<std::string>>;

Hits HitsOf(const FindResult& r) {
  Hits hits;
  std::string dir;
  size_t files = 0;
  for (const FindLine& line : r.lines) {
    if (line.directory) {
      EXPECT_EQ(hits.count(line.text), 0u) << line.text << " listed twice";
      dir = line.text;
      hits[dir];
      continue;
    }
    EXPECT_FALSE(dir.empty()) << "a file line before any directory line";
    EXPECT_EQ(line.text.substr(0, 8), "        ");
    hits[dir].insert(line.text.substr(8));
    ++files;
  }
  EXPECT_EQ(files, r.hits);
  return hits;
}

Hits Search(System& sys, std::string_view typed, std::string_view text = "") {
  return HitsOf(SearchDrive(sys, GroupPattern(typed), text));
}

// The files (links too, whatever they lead to, as the search never follows
// one) below the
// current directory whose names `find -name` matches with `pattern`, as
// paths of the program's form from the search's root; -iname where the
// panels' case rule applies.
std::set<std::string> FindReference(const std::string& dir, const std::string& test,
                                    const std::string& pattern) {
  const std::string command =
      "cd '" + dir + "' && LC_ALL=C.UTF-8 find . ! -type d " + test + " '" + pattern + "' -print0";
  std::FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::set<std::string> paths;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    std::string path;
    for (size_t p = at + 2; p <= end;) {  // past "./"
      const size_t cut = std::min(out.find('/', p), end);
      path += "\\" + HostNameToProgram(out.substr(p, cut - p));
      p = cut + 1;
    }
    paths.insert(path);
    at = end + 1;
  }
  return paths;
}

std::set<std::string> FoundPaths(System& sys, const std::string& pattern) {
  std::set<std::string> paths;
  for (const auto& [dir, names] : Search(sys, pattern)) {
    const std::string prefix = dir.substr(2) == "\\" ? "" : dir.substr(2);
    for (const std::string& name : names) paths.insert(prefix + "\\" + name);
  }
  return paths;
}

// The shell's patterns, checked against `find` itself on a real tree of
// headers and on a sandbox of awkward names (a Chinese name, a byte that
// is no UTF-8, brackets, dots at either end, a link to a directory).
TEST(FindFile, NamesMatchAsFindMatchesThem) {
  TestShell t({.dirs = {"c/sub/deeper", "c/[x]"}});
  for (const char* f :
       {"c/a.h", "c/b", "c/B.H", "c/sub/b.c", "c/sub/deeper/.hidden.h", "c/sub/\xE4\xB8\xAD.h",
        "c/sub/bad\xFF.h", "c/[x]/[x]", "c/dots.", "c/sub/a.b.c.h", "c/sub/-h", "c/sub/x.hh"}) {
    t.box.WriteFile(f, "");
  }
  ASSERT_EQ(symlink("sub", t.box.Path("c/sub.h").c_str()), 0);
  ASSERT_EQ(symlink("a.h", t.box.Path("c/link.h").c_str()), 0);
  const std::vector<std::string> patterns = {
      "*",     "*.*",  "*.h", "b*", "?.h",   "*.?", "[ab]*", "[!a-c]*.h",
      "*[x]*", "[[]*", "*.",  ".*", "*.*.*", "-*",  "?",     "*\xE4\xB8\xAD*"};
  for (const auto& [drive, dir] :
       {std::pair{"C:", t.box.Path("c")}, {"U:", std::string("/usr/include")}}) {
    if (drive == std::string("U:")) {
      if (access(dir.c_str(), R_OK) != 0) continue;
      t.Remap("C=c,U=/usr/include", "c", "c");
      ASSERT_EQ(t.sys.DosSelectDisk(21), kNoError);
    }
    for (const std::string& pattern : patterns) {
      SCOPED_TRACE(drive + pattern);
      // Letters match in either case, as -iname takes them.
      const std::set<std::string> found = FoundPaths(t.sys, HostTextToProgram(pattern));
      // "*.*" matches every name, as "*" does.
      const std::set<std::string> reference =
          FindReference(dir, "-iname", pattern == "*.*" ? "*" : pattern);
      std::vector<std::string> extra;
      std::vector<std::string> missing;
      std::ranges::set_difference(found, reference, std::back_inserter(extra));
      std::ranges::set_difference(reference, found, std::back_inserter(missing));
      EXPECT_EQ(extra, std::vector<std::string>{});
      EXPECT_EQ(missing, std::vector<std::string>{});
      if (pattern == "*.h" && drive == std::string("U:")) {
        EXPECT_EQ(found, FindReference(dir, "-name", pattern));
        EXPECT_GT(found.size(), 1000u);
      }
    }
  }
}

TEST(FindFile, APatternIsTheWholeName) {
  TestShell t({.dirs = {"c/d"}});
  for (const char* f : {"c/report", "c/REPORT.TXT", "c/d/Report", "c/d/reports"}) {
    t.box.WriteFile(f, "");
  }
  EXPECT_EQ(Search(t.sys, "report"), (Hits{{"C:\\", {"report"}}, {"C:\\d", {"Report"}}}));
  EXPECT_EQ(Search(t.sys, "rep*rt"), (Hits{{"C:\\", {"report"}}, {"C:\\d", {"Report"}}}));
  EXPECT_EQ(Search(t.sys, "report.*"), (Hits{{"C:\\", {"REPORT.TXT"}}}));
}

// The text placed at offsets around the ends of the first and second
// block, in a file of three blocks: every place is found, and the case
// counts.
TEST(FindFile, ContentSearchFindsTheTextWhereverItLiesAndKeepsItsCase) {
  TestShell t;
  const std::string needle = "Needle";
  const size_t b = kFindBlockBytes;
  const size_t offsets[] = {0, 100, b - 6, b - 5, b - 3, b - 1, b, 2 * b - 2, 3 * b - 6};
  for (const size_t at : offsets) {
    SCOPED_TRACE(at);
    std::string content(3 * b, 'x');
    content.replace(at, needle.size(), needle);
    t.box.WriteFile("c/f.bin", content);
    EXPECT_TRUE(FileContains(t.sys, "C:\\f.bin", needle));
    EXPECT_FALSE(FileContains(t.sys, "C:\\f.bin", "needle"));
    EXPECT_FALSE(FileContains(t.sys, "C:\\f.bin", "Needlez"));
  }
  // A short file: the text only at its end, and a text longer than it.
  t.box.WriteFile("c/s.txt", "abc");
  EXPECT_TRUE(FileContains(t.sys, "C:\\s.txt", "bc"));
  EXPECT_FALSE(FileContains(t.sys, "C:\\s.txt", "abcd"));
  // A text that ends in blanks is not found at the end of a file that lacks
  // them.
  EXPECT_FALSE(FileContains(t.sys, "C:\\s.txt", "bc "));
  // A file the program holds without sharing is left out, silently.
  HFile held = 0;
  uint16_t action = 0;
  ASSERT_EQ(t.sys.DosOpen("C:\\s.txt", held, action, 0, 0, kFileOpen,
                          kOpenAccessReadWrite | kOpenShareDenyReadWrite),
            kNoError);
  EXPECT_FALSE(FileContains(t.sys, "C:\\s.txt", "bc"));
  t.sys.DosClose(held);
  EXPECT_TRUE(FileContains(t.sys, "C:\\s.txt", "bc"));
}

// The stop asked between the blocks of a file ends the file and the whole
// search; asked no more once it said so.
TEST(FindFile, AStopBetweenBlocksEndsTheSearch) {
  TestShell t({.dirs = {"c/a", "c/b"}});
  t.box.WriteFile("c/a/big.bin", std::string(10 * kFindBlockBytes, 'x') + "needle");
  t.box.WriteFile("c/b/small.bin", "needle");
  int asked = 0;
  FindProgress progress;
  progress.stopReading = [&] { return ++asked == 3; };
  const FindResult stopped = SearchDrive(t.sys, GroupPattern("*.bin"), "needle", progress);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(asked, 3);
  // Nothing after the stop is read: b's file was not found, whichever order
  // the two directories come in.
  EXPECT_LE(stopped.hits, 1u);
  for (const FindLine& line : stopped.lines) EXPECT_NE(line.text, "C:\\a");
  // Without a stop both are found.
  progress.stopReading = [] { return false; };
  EXPECT_EQ(SearchDrive(t.sys, GroupPattern("*.bin"), "needle", progress).hits, 2u);
}

TEST(FindFile, SearchListsEveryHitUnderItsDirectoryButNeverFollowsALink) {
  TestShell t({.dirs = {"c/Work/src/old", "c/Work/doc", "c/Games", "c/.cfg"}});
  t.box.WriteFile("c/report.txt", "top");
  t.box.WriteFile("c/Work/src/REPORT", "no extension");
  t.box.WriteFile("c/Work/src/Report.txt", "mixed case");
  t.box.WriteFile("c/Work/src/old/report.doc", "old");
  t.box.WriteFile("c/Work/doc/notes.txt", "notes");
  t.box.WriteFile("c/.cfg/.report.rc", "hidden");
  t.box.WriteFile("c/.cfg/report.rc", "hidden directory");
  ASSERT_EQ(symlink("..", t.box.Path("c/Work/report.loop").c_str()), 0);  // a loop
  ASSERT_EQ(symlink("../report.txt", t.box.Path("c/Games/report.lnk").c_str()), 0);
  ASSERT_EQ(t.sys.DosChDir("C:\\Work\\doc"), kNoError);
  EXPECT_EQ(Search(t.sys, "report*"), (Hits{{"C:\\", {"report.txt"}},
                                            {"C:\\Work", {"report.loop"}},
                                            {"C:\\Work\\src", {"REPORT", "Report.txt"}},
                                            {"C:\\Work\\src\\old", {"report.doc"}},
                                            {"C:\\Games", {"report.lnk"}},
                                            {"C:\\.cfg", {"report.rc"}}}));
  EXPECT_EQ(Search(t.sys, "*").at("C:\\.cfg"), (std::set<std::string>{".report.rc", "report.rc"}));
  // With a text: only files that hold it; a link is never opened.
  EXPECT_EQ(Search(t.sys, "*", "case"), (Hits{{"C:\\Work\\src", {"Report.txt"}}}));
  EXPECT_EQ(Search(t.sys, "*.lnk", "top"), Hits{});
  EXPECT_EQ(Search(t.sys, "none"), Hits{});
  // The current directory is where it was.
  std::string cwd;
  ASSERT_EQ(t.sys.DosQCurDir(3, cwd), kNoError);
  EXPECT_EQ(cwd, "Work\\doc");
}

// The search lists a directory's files before it enters its
// subdirectories, and a directory's subtree before its next sibling.
TEST(FindFile, SearchListsADirectoryBeforeItsSubtree) {
  TestShell t({.dirs = {"c/a/b/c"}});
  for (const char* f : {"c/x.txt", "c/a/x.txt", "c/a/b/x.txt", "c/a/b/c/x.txt"}) {
    t.box.WriteFile(f, "");
  }
  std::vector<std::string> dirs;
  const FindResult r = SearchDrive(t.sys, GroupPattern("x.txt"), "");
  for (const FindLine& line : r.lines) {
    if (line.directory) dirs.push_back(line.text);
  }
  EXPECT_EQ(dirs, (std::vector<std::string>{"C:\\", "C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}));
}

// More than 256 subdirectories in one directory and more lines than 1022:
// every one is kept, and a path of any length stays whole.
TEST(FindFile, SearchKeepsEveryHitAndEveryDirectory) {
  TestShell t;
  for (int d = 0; d < 300; ++d) {
    for (int f = 0; f < 3; ++f) {
      t.box.WriteFile("c/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt", "");
    }
  }
  const std::string deep = "c/" + std::string(60, 'L') + "/" + std::string(60, 'M');
  t.box.WriteFile(deep + "/f.txt", "");
  const FindResult r = SearchDrive(t.sys, GroupPattern("f*.txt"), "");
  EXPECT_EQ(r.hits, 901u);
  EXPECT_EQ(r.lines.size(), 301u * 1 + 901u);
  const Hits hits = HitsOf(r);
  EXPECT_EQ(hits.size(), 301u);
  EXPECT_EQ(hits.count("C:\\" + std::string(60, 'L') + "\\" + std::string(60, 'M')), 1u);
}

// A FIFO, a device and a socket in the tree are matched by name but never
// opened, so the search with a text does not wait on them; a virtual file
// system mounted inside the drive is not searched.
TEST(FindFile, SearchNeverWaitsOnAFifoAndSkipsVirtualFileSystems) {
  TestShell t({.dirs = {"c/pipes"}});
  ASSERT_EQ(mkfifo(t.box.Path("c/pipes/fifo").c_str(), 0666), 0);
  t.box.WriteFile("c/pipes/plain", "inside");
  EXPECT_EQ(Search(t.sys, "*", "inside"), (Hits{{"C:\\pipes", {"plain"}}}));
  EXPECT_EQ(Search(t.sys, "fifo"), (Hits{{"C:\\pipes", {"fifo"}}}));
  MountedFs proc(t.box, "proc", "", "c/proc");
  if (!proc.ok()) GTEST_SKIP() << "mounting proc needs root";
  EXPECT_EQ(Search(t.sys, "cmdline"), Hits{});
  // A drive that is a virtual file system has nothing to search.
  t.Remap("C=c,P=/proc", "c", "home");
  ASSERT_EQ(t.sys.DosSelectDisk(16), kNoError);
  EXPECT_EQ(Search(t.sys, "*"), Hits{});
}

// Root enters every directory, so the search runs in a child as an
// unprivileged user: what it cannot list or enter is left out, and
// nothing else.
TEST(FindFile, SearchSkipsWhatItCannotEnter) {
  Sandbox box;
  for (const char* f : {"c/shut/in/x.txt", "c/blind/x.txt", "c/open/in/x.txt", "c/open/x.txt"}) {
    box.WriteFile(f, "text");
  }
  for (const char* d : {"", "c", "c/open", "c/open/in"}) {
    ASSERT_EQ(chmod(box.Path(d).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod(box.Path("c/open/x.txt").c_str(), 0644), 0);
  ASSERT_EQ(chmod(box.Path("c/open/in/x.txt").c_str(), 0600), 0);  // root's own, unreadable
  ASSERT_EQ(chmod(box.Path("c/shut").c_str(), 0), 0);
  ASSERT_EQ(chmod(box.Path("c/blind").c_str(), 0644), 0);  // listable, not enterable
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    auto sys = box.MakeSystem("C=c", "c");
    const bool names = SearchDrive(*sys, GroupPattern("X.TXT"), "").hits == 2;
    const FindResult text = SearchDrive(*sys, GroupPattern("X.TXT"), "text");
    const bool content = text.hits == 1 && text.lines[0].text == "C:\\open";
    _exit(names && content ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(box.Path("c/shut").c_str(), 0755);
  chmod(box.Path("c/blind").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- The dialog on the headless console (25 rows: the status row is 23,
// the list rows 3 to 22).

// Runs FindFile with `typed` already typed into the fields; `look` sees
// the screen each time the routine waits with nothing queued and pushes
// what comes next.
int RunFind(TestShell& t, const std::vector<std::string>& fields,
            const std::function<void(TestShell&)>& look) {
  for (const std::string& f : fields) {
    t.con.PushText(f);
    t.con.PushPcKey(PcKey::kEnter);
  }
  t.con.SetIdleHook([&](HeadlessConsole&) { look(t); });
  return FindFile(t.sh);
}

TEST(FindFile, DialogAsksNameAndTextAndAPickedFileLineEntersItsDirectory) {
  TestShell t({.dirs = {"c/a", "c/start"}, .start = "c/start"});
  const std::string longDir = std::string(40, 'p') + "/" + std::string(40, 'q');
  t.box.WriteFile("c/a/one.txt", "hay needle hay");
  t.box.WriteFile("c/a/two.txt", "hay");
  t.box.WriteFile("c/" + longDir + "/three.txt", "needle");
  const std::string before = t.con.DumpWithAttributes();
  std::string longDos = "C:\\" + std::string(40, 'p') + "\\" + std::string(40, 'q');
  int stage = 0;
  // Nothing typed yet: the name field, then the text field.
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (stage == 0) {
      stage = 1;
      EXPECT_EQ(c.Text(2, 5, 1), "\xC9");
      EXPECT_NE(c.Text(2, 5, 71).find(" Find File "), std::string::npos);
      EXPECT_EQ(c.Text(24, 75, 1), "\xBC");
      EXPECT_EQ(c.Text(23, 7, 9), "Filename:");
      EXPECT_EQ(c.Attr(23, 17), kBlackOnCyan);
      EXPECT_EQ(c.Attr(23, 73), kBlackOnCyan);
      c.PushText("*.txt");
      c.PushPcKey(PcKey::kEnter);
    } else if (stage == 1) {
      stage = 2;
      EXPECT_EQ(c.Text(23, 7, 13), "search text: ");
      EXPECT_EQ(c.Attr(23, 7), kBlackOnWhite);
      EXPECT_EQ(c.Attr(23, 20), kBlackOnCyan);
      c.PushText("needle");
      c.PushPcKey(PcKey::kEnter);
    } else if (stage == 2 && c.Text(23, 7, 14) == " 2 Files found") {
      stage = 3;
      EXPECT_EQ(c.Attr(23, 60), kBlackOnCyan);
      // The long directory line shows its first 67 characters.
      std::set<std::string> shown;
      for (int row = 3; row <= 6; ++row) shown.insert(TrimEnd(c.Text(row, 7, 67)));
      EXPECT_EQ(shown, (std::set<std::string>{"C:\\a", "        one.txt", longDos.substr(0, 67),
                                              "        three.txt"}));
      EXPECT_EQ(c.Attr(3, 7), kBrightWhiteOnRed);
      EXPECT_EQ(c.Attr(3, 73), kBrightWhiteOnRed);
      EXPECT_EQ(c.Attr(4, 7), kBlackOnWhite);
      // Onto the file line under the long directory, wherever it lies.
      const int downs = TrimEnd(c.Text(3, 7, 67)) == "C:\\a" ? 3 : 1;
      for (int i = 0; i < downs; ++i) c.PushPcKey(PcKey::kDown);
      c.PushPcKey(PcKey::kEnter);
    }
  });
  EXPECT_EQ(FindFile(t.sh), kDone);
  EXPECT_EQ(stage, 3);
  std::string cwd;
  ASSERT_EQ(t.sys.DosQCurDir(3, cwd), kNoError);
  EXPECT_EQ("C:\\" + cwd, longDos);
  EXPECT_EQ(t.con.DumpWithAttributes(), before);
}

// A directory that went away after the search (here a link that leads
// round in a loop stands in its place): the message gives the reason in
// words, and the current directory stays.
TEST(FindFile, APickedDirectoryThatCannotBeEnteredIsReportedInWords) {
  TestShell t({.dirs = {"c/a", "c/start"}, .start = "c/start"});
  t.box.WriteFile("c/a/one.txt", "");
  std::string message;
  int stage = 0;
  const int rc = RunFind(t, {"one.txt", ""}, [&](TestShell& s) {
    if (stage == 0 && s.con.Text(23, 7, 14) == " 1 Files found") {
      stage = 1;
      std::filesystem::remove_all(s.box.Path("c/a"));
      ASSERT_EQ(symlink("a", s.box.Path("c/a").c_str()), 0);
      s.con.PushPcKey(PcKey::kEnter);
    } else if (stage == 1) {
      stage = 2;
      for (int row = 1; row <= 25; ++row) message += s.con.Text(row, 1, 80);
      s.con.PushPcKey(PcKey::kEsc);
    }
  });
  EXPECT_EQ(rc, kNothingDone);
  EXPECT_NE(message.find("Can't enter C:\\a: " + ErrorText(kErrorHostBase + ELOOP)),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("error"), std::string::npos) << message;
  std::string cwd;
  ASSERT_EQ(t.sys.DosQCurDir(3, cwd), kNoError);
  EXPECT_EQ(cwd, "start");
}

// Ways out before the list: nothing changes and the window is gone.
TEST(FindFile, EscapesEmptyNamesAndNoHitsCloseTheWindowAtOnce) {
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    std::string text;
  };
  const Case cases[] = {
      {"Esc on the name", {PcKey::kEsc}, ""},
      {"empty name", {PcKey::kEnter}, ""},
      {"Esc on the text", {}, "x.txt\r\x1b"},
      {"no hits", {}, "nothing\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestShell t({.dirs = {"c/start"}, .start = "c/start"});
    t.box.WriteFile("c/x.txt", "");
    const std::string before = t.con.DumpWithAttributes();
    for (PcKey k : c.keys) t.con.PushPcKey(k);
    for (char ch : c.text) {
      if (ch == '\r') {
        t.con.PushPcKey(PcKey::kEnter);
      } else if (ch == '\x1b') {
        t.con.PushPcKey(PcKey::kEsc);
      } else {
        t.con.PushText(std::string(1, ch));
      }
    }
    EXPECT_EQ(FindFile(t.sh), kNothingDone);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
    std::string cwd;
    ASSERT_EQ(t.sys.DosQCurDir(3, cwd), kNoError);
    EXPECT_EQ(cwd, "start");
  }
}

// Esc during the search ends it after the subdirectory being searched; the
// hits found so far are offered, and Esc in the list changes nothing.
TEST(FindFile, EscDuringTheSearchOffersTheHitsFoundSoFar) {
  TestShell t;
  t.box.WriteFile("c/hit.txt", "");
  for (const char* d : {"a", "b", "c", "d"}) {
    t.box.WriteFile(std::string("c/") + d + "/hit.txt", "");
    t.box.WriteFile(std::string("c/") + d + "/deep/hit.txt", "");
  }
  int stage = 0;
  std::string shown;
  const int rc = RunFind(t, {"hit.txt", ""}, [&](TestShell& s) {
    if (stage == 0) {
      // The first poll comes after the first subdirectory without
      // subdirectories of its own: the root, one top directory and its
      // deep one are searched.
      stage = 1;
      s.con.PushPcKey(PcKey::kEsc);
    } else if (stage == 1) {
      stage = 2;
      shown = s.con.Text(23, 7, 14);
      s.con.PushPcKey(PcKey::kEsc);
    }
  });
  EXPECT_EQ(rc, kNothingDone);
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(shown, " 3 Files found");
}

// A list longer than the window scrolls by one line at its edges and by
// pages, the lines whole over all 67 columns.
TEST(FindFile, TheListScrollsByLinesAndByPages) {
  TestShell t;
  // 59 characters after the eight blanks: the last one in column 73.
  for (int n = 10; n < 40; ++n)
    t.box.WriteFile("c/" + std::string(53, 'n') + std::to_string(n) + ".txt", "");
  std::vector<std::string> rows;
  int stage = 0;
  auto row = [&](int r) { return t.con.Text(r, 7, 67); };
  const int rc = RunFind(t, {"*", ""}, [&](TestShell& s) {
    if (s.con.Text(23, 7, 15) != " 30 Files found") return;
    if (stage == 0) {
      stage = 1;
      for (int i = 0; i < 20; ++i) s.con.PushPcKey(PcKey::kDown);
    } else if (stage == 1) {
      stage = 2;
      // Line 21 on the last row, the bar with it; line 2 on the first row.
      rows = {row(3), row(22)};
      EXPECT_EQ(s.con.Attr(22, 73), kBrightWhiteOnRed);
      EXPECT_EQ(s.con.Attr(21, 7), kBlackOnWhite);
      s.con.PushPcKey(PcKey::kEnd);
      s.con.PushPcKey(PcKey::kPgUp);
    } else if (stage == 2) {
      stage = 3;
      rows.push_back(row(3));
      EXPECT_EQ(s.con.Attr(22, 7), kBrightWhiteOnRed);
      s.con.PushPcKey(PcKey::kEsc);
    }
  });
  EXPECT_EQ(rc, kNothingDone);
  ASSERT_EQ(stage, 3);
  // The same search again gives the lines in the same order.
  const FindResult r = SearchDrive(t.sys, GroupPattern("*.*"), "");
  ASSERT_EQ(r.lines.size(), 31u);
  auto padded = [](std::string text) {
    text.resize(67, ' ');
    return text;
  };
  EXPECT_EQ(rows,
            (std::vector<std::string>{r.lines[1].text, r.lines[20].text, padded(r.lines[0].text)}));
  EXPECT_EQ(rows[1].size(), 67u);
}

// The text typed (CP437) is looked for as host text is written: UTF-8.
TEST(FindFile, TheTypedTextIsLookedForInTheHostsEncoding) {
  TestShell t;
  t.box.WriteFile("c/utf8.txt", "Herr M\xC3\xBCller");
  t.box.WriteFile("c/cp437.txt", "Herr M\x81ller");
  std::string shown;
  const int rc = RunFind(t, {"*", "M\x81ller"}, [&](TestShell& s) {
    if (s.con.Text(23, 7, 5) == "scann") return;
    shown = TrimEnd(s.con.Text(4, 7, 67));
    s.con.PushPcKey(PcKey::kEsc);
  });
  EXPECT_EQ(rc, kNothingDone);
  EXPECT_EQ(shown, "        utf8.txt");
}

// While it searches, the status line shows as much of the directory's end
// as fits its 57 cells, cut between characters: 20 wide ones, not half of
// the 21st, and a blank.
TEST(FindFile, TheSearchedDirectoryShowsItsEndCutByCells) {
  TestShell t;
  std::string wide, narrow;
  for (int i = 0; i < 25; ++i) wide += "\u65e5";
  for (int i = 0; i < 15; ++i) narrow += "\u0436";
  t.box.WriteFile("c/" + wide + "/" + narrow + "/hit.txt", "");
  std::string shown;
  const int rc = RunFind(t, {"hit.txt", ""}, [&](TestShell& s) {
    if (shown.empty()) shown = s.con.Text(23, 17, 57);
    s.con.PushPcKey(PcKey::kEsc);
  });
  EXPECT_EQ(rc, kNothingDone);
  std::string tail;
  for (int i = 0; i < 20; ++i) tail += "\u65e5";
  EXPECT_EQ(shown, tail + "\\" + narrow + " ");
}

}  // namespace
}  // namespace pdk
