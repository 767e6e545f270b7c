// The archive panel on the real program in a terminal, with the real
// archivers: Enter opens an archive, F3 views a member, F5 and F6 extract
// and add, F8 deletes, Ctrl+C clears a ZIP's comment; hostile member names
// act on that member alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_readers.h"
#include "archive/archive_test_bytes.h"
#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/name_corpus.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

const std::string kCtrlA = "\x01";

const char* kArchivers =
    "[EXTERNAL]\nVIEWER cat\n[ARCER]\nZIP: zip\nUNZIP: unzip\nLZH: lha\nUNARJ: arj\nARC: arc\n"
    "ZOO: zoo\nUNZOO: zoo\n";

// The left panel on C:\work, the right one a list of C:\out.
struct ArchiveRun {
  explicit ArchiveRun(std::string_view extra = "") : r(Ini(extra)) {
    fs::create_directories(Out());
  }
  static std::string Ini(std::string_view extra) {
    return "RWPATH C:\\out\nRWLIST Y\n" + std::string(kArchivers) + std::string(extra);
  }
  std::string Out() const { return r.C() + "/out"; }
  std::string Tmp() const { return r.C() + "/tmp"; }

  // Runs `script` with /bin/sh in `dir` to make a fixture.
  static void Make(const std::string& dir, const std::string& script) {
    const std::string cmd = "cd '" + dir + "' && { " + script + "; } >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << script;
  }

  bool Shown(const std::string& text) { return r.Shown(text); }
  bool Until(const std::function<bool()>& done) { return r.Until(done); }
  // The file row (0-based) of the panel from column `col` that shows
  // `name`, or -1.
  int RowOf(const std::string& name, int col = 1) const {
    const VtermScreen& s = r.pty.Screen();
    const int shown = static_cast<int>(std::min<size_t>(name.size(), 12));
    for (int row = 3; row < s.Rows() - 5; ++row) {
      const std::string text = s.Text(row, col, 13);
      if (text.substr(0, static_cast<size_t>(shown)) ==
              name.substr(0, static_cast<size_t>(shown)) &&
          (name.size() > 12 || text[name.size()] == ' ')) {
        return row;
      }
    }
    return -1;
  }
  // Puts the bar of the active panel (from column `col`) on `name`.
  bool GoTo(const std::string& name, int col = 1) {
    if (!Until([&] { return RowOf(name, col) >= 0; })) return false;
    r.pty.Write(kPtyHome);
    const int row = RowOf(name, col);
    for (int i = 3; i < row; ++i) r.pty.Write(kPtyDown);
    return Until([&] { return r.pty.Screen().CellAt(row, col).bg == 3; });
  }
  // Opens the archive `name` of C:\work with Enter.
  bool Open(const std::string& name) {
    if (!GoTo(name)) return false;
    r.pty.Write(kPtyEnter);
    return r.Prompt("C:\\work\\" + name);
  }
  // F5 or F6 with the target typed over the proposal.
  bool CopyTo(const std::string& key, const std::string& target) {
    r.pty.Write(key);
    if (!Shown(" to:")) return false;
    if (!target.empty()) r.pty.Write(target);
    r.pty.Write(kPtyEnter);
    return true;
  }

  RunningPandek r;
};

// The stored names of an archive's members, read with the program's reader.
std::vector<std::string> Members(const std::string& path, int format) {
  const std::string bytes = ReadHostFile(path);
  SpanArchiveBytes data(bytes);
  int kind = 0;
  std::vector<std::string> names;
  if (format == kFormatArj) {
    for (const ArchiveMember& m : ListArjBytes(data).members) names.push_back(m.stored);
    return names;
  }
  if (auto listing = ListArchiveBytes(data, format, kind)) {
    for (const ArchiveMember& m : listing->members) names.push_back(m.stored);
  }
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Files below `dir` besides `except`.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// One ZIP archive through every operation of its panel.
TEST(ArchivePanelPty, ZipViewCopyMoveDeleteAddAndComment) {
  ArchiveRun a;
  const std::string src = a.r.C() + "/src";
  fs::create_directories(src);
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    WriteHostFile(src + "/" + n, std::string("data of ") + n);
  }
  ArchiveRun::Make(src,
                   "zip -q ../work/t.zip a.txt b.txt c.txt d.txt e.txt && "
                   "echo 'a comment' | zip -zq ../work/t.zip");
  const std::string zip = a.r.Work() + "/t.zip";
  SetHostFileTime(zip, LocalHostTime(2001, 2, 3, 4, 5, 6));
  WriteHostFile(a.Tmp() + "/a.txt", "someone else's");
  WriteHostFile(a.Out() + "/new.txt", "added");
  WriteHostFile(a.Out() + "/moved.txt", "moved in");
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open("t.zip"));
  ASSERT_TRUE(a.Until([&] { return a.RowOf("e.txt") >= 0; }));

  // F3: the member in the built-in viewer, from a private directory.
  ASSERT_TRUE(a.GoTo("a.txt"));
  a.r.pty.Write(kPtyF3);
  ASSERT_TRUE(a.Shown("data of a.txt"));
  a.r.Esc();
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));
  EXPECT_EQ(ReadHostFile(a.Tmp() + "/a.txt"), "someone else's");
  EXPECT_TRUE(a.Until([&] { return Entries(a.Tmp()) == std::vector<std::string>{"a.txt"}; }));

  // F5: one member, then some, then all.
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(a.Out() + "/a.txt") == "data of a.txt"; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));
  ASSERT_TRUE(a.GoTo("b.txt"));
  a.r.pty.Write(kPtyIns + kPtyIns);
  ASSERT_TRUE(a.CopyTo(kPtyF5, "C:\\out\\some"));
  ASSERT_TRUE(a.Until([&] { return fs::exists(a.Out() + "/some/c.txt"); }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));
  EXPECT_EQ(Entries(a.Out() + "/some"), (std::vector<std::string>{"b.txt", "c.txt"}));
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    ASSERT_TRUE(a.GoTo(n));
    a.r.pty.Write(kPtyIns);
  }
  ASSERT_TRUE(a.CopyTo(kPtyF5, "C:\\out\\all"));
  ASSERT_TRUE(a.Until([&] { return fs::exists(a.Out() + "/all/e.txt"); }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));
  EXPECT_EQ(Entries(a.Out() + "/all").size(), 5u);

  // F6: the member leaves the archive once it is in the target.
  ASSERT_TRUE(a.GoTo("b.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF6, "C:\\out\\moved"));
  ASSERT_TRUE(a.Until([&] { return !Holds(Members(zip, kFormatZip), "b.txt"); }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));
  EXPECT_EQ(ReadHostFile(a.Out() + "/moved/b.txt"), "data of b.txt");
  ASSERT_TRUE(a.Until([&] { return a.RowOf("b.txt") < 0; }));

  // F8 asks first.
  ASSERT_TRUE(a.GoTo("c.txt"));
  a.r.pty.Write(kPtyF8);
  ASSERT_TRUE(a.Shown("Do you want to delete"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Until([&] { return !Holds(Members(zip, kFormatZip), "c.txt"); }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));
  EXPECT_EQ(Members(zip, kFormatZip), (std::vector<std::string>{"a.txt", "d.txt", "e.txt"}));

  // Ctrl+C: the comment goes, the archive keeps its date.
  EXPECT_NE(ReadHostFile(zip).find("a comment"), std::string::npos);
  SetHostFileTime(zip, LocalHostTime(2001, 2, 3, 4, 5, 6));
  const auto before = fs::last_write_time(zip);
  a.r.pty.Write(kPtyCtrlC);
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(zip).find("a comment") == std::string::npos; }));
  EXPECT_TRUE(a.Until([&] { return fs::last_write_time(zip) == before; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.zip"));

  // From the list opposite into the archive: a copy, then a move.
  a.r.pty.Write(kPtyTab);
  ASSERT_TRUE(a.r.Prompt("C:\\out"));
  for (const std::string& n : {std::string("new.txt"), std::string("moved.txt")}) {
    ASSERT_TRUE(a.GoTo(n, 41));
    ASSERT_TRUE(a.CopyTo(n == "new.txt" ? kPtyF5 : kPtyF6, ""));
    ASSERT_TRUE(a.Until([&] { return Holds(Members(zip, kFormatZip), n); }));
    ASSERT_TRUE(a.r.Prompt("C:\\out"));
  }
  EXPECT_TRUE(fs::exists(a.Out() + "/new.txt"));
  EXPECT_FALSE(fs::exists(a.Out() + "/moved.txt"));
  ASSERT_TRUE(a.Until([&] { return a.RowOf("new.txt") >= 0; }));
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// How the panel shows a name: as its text, "*" too (inside, the program
// keeps it as an escape, so it never reads as a pattern).
std::string Shown(const std::string& name) {
  return name;
}

// Runs the program as an unprivileged user, for whom a directory's
// permission bits hold; the sandbox is opened up for it.
void Unprivileged(ArchiveRun& a) {
  for (const std::string& dir : {a.r.box.Root(), a.r.C()}) {
    fs::permissions(dir, static_cast<fs::perms>(0755));
  }
  for (const std::string& dir : {a.r.Work(), a.Out(), a.Tmp()}) {
    fs::permissions(dir, fs::perms::all);
  }
  a.r.options.program = "/usr/bin/setpriv";
  a.r.options.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                      std::string(PDK_BINARY_DIR) + "/pandek"};
}

// Members named like shell code, patterns and a way out of the target:
// each copy takes that member alone, nothing runs, nothing lands outside
// the target; a delete takes only its member, and a move out into a
// directory that cannot be written leaves the archive as it was.
// Members named in UTF-8 (a ZIP made on Unix) show in the archive panel
// as their characters, cut by cells at the name column, the frame in
// place on every row; an override shows as escapes. One of them is
// extracted under its own bytes.
TEST(ArchivePanelPty, MembersOfEveryScriptShowAsTextAndExtractAsStored) {
  ArchiveRun a;
  std::map<std::string, std::string> corpus = CorpusNames();
  const std::string sevenCjk = "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5";
  const struct {
    std::string bytes;
    std::string shown;  // the name column, blanks trimmed
  } members[] = {
      {corpus["cyrillic"], "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"},
      {corpus["cjk"], "\u65e5\u672c\u8a9e.txt"},
      {sevenCjk, sevenCjk.substr(0, 6 * 3)},
      {corpus["decomposed-latin"], "e\u0301cole.txt"},
      {corpus["emoji"], "\U0001F600.txt"},
      {corpus["bidi-override"], "evil\u2302E2\u230280\u2302AE"},
  };
  const std::string src = a.r.C() + "/src";
  fs::create_directories(src);
  for (const auto& m : members) WriteHostFile(src + "/" + m.bytes, "data of " + m.bytes);
  ArchiveRun::Make(src, "zip -q ../work/u.zip -- *");
  fs::remove_all(src);
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open("u.zip"));
  const VtermScreen& vt = a.r.pty.Screen();
  std::map<std::string, int> shown;
  ASSERT_TRUE(a.Until([&] {
    shown.clear();
    for (int row = 3; row < vt.Rows() - 5; ++row) shown[TrimEnd(vt.Utf8Text(row, 1, 13))] = row;
    return std::all_of(std::begin(members), std::end(members),
                       [&](const auto& m) { return shown.count(m.shown) > 0; });
  })) << vt.Dump();
  for (int row = 3; row < vt.Rows() - 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(vt.CellAt(row, 0).ch, 0xBA) << vt.Dump();
    EXPECT_EQ(vt.CellAt(row, 39).ch, 0xBA) << vt.Dump();
  }
  EXPECT_EQ(UnsafeTerminalOutput(a.r.pty.Output()), "");

  // F5 on the Japanese member: the bar moves there from the first row.
  const int row = shown[members[1].shown];
  a.r.pty.Write(kPtyHome);
  for (int i = 3; i < row; ++i) a.r.pty.Write(kPtyDown);
  ASSERT_TRUE(a.Until([&] { return vt.CellAt(row, 1).bg == 3; }));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return fs::exists(a.Out() + "/" + members[1].bytes); }));
  EXPECT_EQ(ReadHostFile(a.Out() + "/" + members[1].bytes), "data of " + members[1].bytes);
}

TEST(ArchivePanelPty, HostileMemberNamesActOnThemselvesOnly) {
  ArchiveRun a;
  const std::string src = a.r.C() + "/src/sub";
  fs::create_directories(src);
  const std::vector<std::string> names = {"$(touch PWNED)", "; rm -rf x", "[a].txt", "*", "a.txt"};
  for (const std::string& n : names) WriteHostFile(src + "/" + n, "data of " + n);
  WriteHostFile(a.r.C() + "/src/escape.txt", "data of escape");
  ArchiveRun::Make(src,
                   "zip -q -nw ../../work/h.zip -- '$(touch PWNED)' '; rm -rf x' '[a].txt' "
                   "'*' a.txt ../escape.txt");
  fs::remove_all(a.r.C() + "/src");
  const std::string zip = a.r.Work() + "/h.zip";
  fs::permissions(zip, static_cast<fs::perms>(0666));
  fs::create_directories(a.r.Work() + "/x");
  fs::create_directories(a.r.C() + "/ro");
  fs::permissions(a.r.C() + "/ro", static_cast<fs::perms>(0555));
  Unprivileged(a);
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open("h.zip"));

  std::vector<std::string> out;
  for (const std::string& n : {std::string("[a].txt"), std::string("*"),
                               std::string("$(touch PWNED)"), std::string("; rm -rf x")}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(a.GoTo(Shown(n)));
    ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
    ASSERT_TRUE(a.Until([&] { return fs::exists(a.Out() + "/" + n); }));
    ASSERT_TRUE(a.r.Prompt("C:\\work\\h.zip"));
    out.push_back(n);
    std::sort(out.begin(), out.end());
    EXPECT_EQ(Entries(a.Out()), out);
    EXPECT_EQ(ReadHostFile(a.Out() + "/" + n), "data of " + n);
  }
  // The dialog takes a cursor name that begins with ".." for the parent, so
  // the member goes as a selection.
  ASSERT_TRUE(a.GoTo("../escape.txt"));
  a.r.pty.Write(kPtyIns);
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return fs::exists(a.Out() + "/escape.txt"); }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\h.zip"));
  EXPECT_FALSE(fs::exists(a.r.C() + "/escape.txt"));
  EXPECT_TRUE(fs::is_directory(a.r.Work() + "/x"));
  for (const std::string& dir : {a.r.C(), a.r.Work(), a.Out(), a.Tmp(), a.r.box.Root()}) {
    EXPECT_FALSE(fs::exists(dir + "/PWNED")) << dir;
  }

  // F8 on "*" deletes that member alone.
  ASSERT_TRUE(a.GoTo(Shown("*")));
  a.r.pty.Write(kPtyF8);
  ASSERT_TRUE(a.Shown("Do you want to delete"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Until([&] { return !Holds(Members(zip, kFormatZip), "*"); }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\h.zip"));
  EXPECT_EQ(Members(zip, kFormatZip).size(), 5u);
  ASSERT_TRUE(a.Until([&] { return a.RowOf(Shown("*")) < 0; }));

  // F6 into a directory that cannot be written: nothing leaves the archive.
  const std::string before = ReadHostFile(zip);
  ASSERT_TRUE(a.GoTo("a.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF6, "C:\\ro"));
  // unzip's own words stay on the user screen with its status until a key.
  ASSERT_TRUE(a.Shown("The archiver ended with status 50: press any key"));
  EXPECT_TRUE(a.Shown("Permission denied"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Shown("Nothing was deleted from the archive"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.r.Prompt("C:\\work\\h.zip"));
  EXPECT_EQ(ReadHostFile(zip), before);
  EXPECT_TRUE(Entries(a.r.C() + "/ro").empty());
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// One archive of `file` in C:\work holding a.txt to d.txt (made by
// `make` in C:\src) through view, copies of one, some and all members, a
// move out, a delete, and a copy and a move into it from the list opposite.
void ExerciseArchive(const std::string& file, const std::string& make, int format) {
  ArchiveRun a;
  const std::string src = a.r.C() + "/src";
  fs::create_directories(src);
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    WriteHostFile(src + "/" + n, std::string("data of ") + n);
  }
  ArchiveRun::Make(src, make);
  const std::string path = a.r.Work() + "/" + file;
  for (const char* d : {"/some", "/all", "/moved"}) fs::create_directories(a.Out() + d);
  WriteHostFile(a.Out() + "/new.txt", "added");
  WriteHostFile(a.Out() + "/putin.txt", "moved in");
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open(file));
  const std::string prompt = "C:\\work\\" + file;

  ASSERT_TRUE(a.GoTo("b.txt"));
  a.r.pty.Write(kPtyF3);
  ASSERT_TRUE(a.Shown("data of b.txt"));
  a.r.Esc();
  ASSERT_TRUE(a.r.Prompt(prompt));
  EXPECT_TRUE(a.Until([&] { return Entries(a.Tmp()).empty(); }));

  ASSERT_TRUE(a.GoTo("a.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(a.Out() + "/a.txt") == "data of a.txt"; }));
  ASSERT_TRUE(a.r.Prompt(prompt));
  ASSERT_TRUE(a.GoTo("b.txt"));
  a.r.pty.Write(kPtyIns + kPtyIns);
  ASSERT_TRUE(a.CopyTo(kPtyF5, "C:\\out\\some"));
  ASSERT_TRUE(a.Until([&] { return Entries(a.Out() + "/some").size() == 2; }));
  ASSERT_TRUE(a.r.Prompt(prompt));
  EXPECT_EQ(Entries(a.Out() + "/some"), (std::vector<std::string>{"b.txt", "c.txt"}));
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    ASSERT_TRUE(a.GoTo(n));
    a.r.pty.Write(kPtyIns);
  }
  ASSERT_TRUE(a.CopyTo(kPtyF5, "C:\\out\\all"));
  ASSERT_TRUE(a.Until([&] { return Entries(a.Out() + "/all").size() == 4; }));
  ASSERT_TRUE(a.r.Prompt(prompt));

  ASSERT_TRUE(a.GoTo("b.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF6, "C:\\out\\moved"));
  ASSERT_TRUE(a.Until([&] { return !Holds(Members(path, format), "b.txt"); }));
  ASSERT_TRUE(a.r.Prompt(prompt));
  EXPECT_EQ(ReadHostFile(a.Out() + "/moved/b.txt"), "data of b.txt");
  ASSERT_TRUE(a.Until([&] { return a.RowOf("b.txt") < 0; }));

  ASSERT_TRUE(a.GoTo("c.txt"));
  a.r.pty.Write(kPtyF8);
  ASSERT_TRUE(a.Shown("Do you want to delete"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Until([&] { return !Holds(Members(path, format), "c.txt"); }));
  ASSERT_TRUE(a.r.Prompt(prompt));
  EXPECT_EQ(Members(path, format), (std::vector<std::string>{"a.txt", "d.txt"}));
  ASSERT_TRUE(a.Until([&] { return a.RowOf("c.txt") < 0; }));

  a.r.pty.Write(kPtyTab);
  ASSERT_TRUE(a.r.Prompt("C:\\out"));
  for (const std::string& n : {std::string("new.txt"), std::string("putin.txt")}) {
    ASSERT_TRUE(a.GoTo(n, 41));
    ASSERT_TRUE(a.CopyTo(n == "new.txt" ? kPtyF5 : kPtyF6, ""));
    ASSERT_TRUE(a.Until([&] { return Holds(Members(path, format), n); }));
    ASSERT_TRUE(a.r.Prompt("C:\\out"));
  }
  EXPECT_TRUE(fs::exists(a.Out() + "/new.txt"));
  EXPECT_TRUE(a.Until([&] { return !fs::exists(a.Out() + "/putin.txt"); }));
  // The list files went with their private directories.
  EXPECT_TRUE(a.Until([&] { return Entries(a.Tmp()).empty(); }));
}

TEST(ArchivePanelPty, ArjThroughEveryOperation) {
  ExerciseArchive("t.arj", "arj a ../work/t.arj a.txt b.txt c.txt d.txt", kFormatArj);
}

// arj takes "[" for a pattern and cannot be told otherwise: "[a].txt" is
// refused with a message, and a.txt (which the pattern would match) stays.
TEST(ArchivePanelPty, ArjRefusesANameItWouldTakeForAPattern) {
  ArchiveRun a;
  const std::string src = a.r.C() + "/src";
  fs::create_directories(src + "/one");
  WriteHostFile(src + "/one/[a].txt", "bracket");
  WriteHostFile(src + "/a.txt", "plain");
  ArchiveRun::Make(src, "(cd one && arj a ../../work/t.arj '*') && arj a ../work/t.arj a.txt");
  const std::string path = a.r.Work() + "/t.arj";
  ASSERT_EQ(Members(path, kFormatArj), (std::vector<std::string>{"[a].txt", "a.txt"}));
  const std::string before = ReadHostFile(path);
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open("t.arj"));
  ASSERT_TRUE(a.GoTo("[a].txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Shown("The archiver cannot be told this name alone"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.arj"));
  a.r.pty.Write(kPtyF8);
  ASSERT_TRUE(a.Shown("Do you want to delete"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Shown("The archiver cannot be told this name alone"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.arj"));
  EXPECT_TRUE(Entries(a.Out()).empty());
  EXPECT_EQ(ReadHostFile(path), before);
}

TEST(ArchivePanelPty, ArcThroughEveryOperation) {
  ExerciseArchive("t.arc", "arc a ../work/t.arc a.txt b.txt c.txt d.txt", kFormatArc);
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// LZH members extracted with lhasa: viewed, one copied, all copied; and
// an LZH archive under another name opened with Ctrl+A.
TEST(ArchivePanelPty, LzhMembersAreViewedAndExtracted) {
  ArchiveRun a;
  WriteHostFile(a.r.Work() + "/t.lzh", LzhArchive(1, {{"", "a.txt", "data of a.txt"},
                                                      {"", "b.txt", "data of b.txt"},
                                                      {"", "c.txt", "data of c.txt"}}));
  WriteHostFile(a.r.Work() + "/lzh.data", ReadHostFile(a.r.Work() + "/t.lzh"));
  fs::create_directories(a.Out() + "/all");
  ASSERT_TRUE(a.r.Start());
  // Ctrl+A opens a file of any name as an archive; ".." leaves it.
  ASSERT_TRUE(a.GoTo("lzh.data"));
  a.r.pty.Write(kCtrlA);
  ASSERT_TRUE(a.r.Prompt("C:\\work\\lzh.data"));
  ASSERT_TRUE(a.Until([&] { return a.RowOf("c.txt") >= 0; }));
  a.r.pty.Write(kPtyHome + kPtyEnter);
  ASSERT_TRUE(a.r.Prompt("C:\\work"));
  ASSERT_TRUE(a.Open("t.lzh"));
  ASSERT_TRUE(a.GoTo("b.txt"));
  a.r.pty.Write(kPtyF3);
  ASSERT_TRUE(a.Shown("data of b.txt"));
  a.r.Esc();
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.lzh"));
  ASSERT_TRUE(a.GoTo("a.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(a.Out() + "/a.txt") == "data of a.txt"; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.lzh"));
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
    ASSERT_TRUE(a.GoTo(n));
    a.r.pty.Write(kPtyIns);
  }
  ASSERT_TRUE(a.CopyTo(kPtyF5, "C:\\out\\all"));
  ASSERT_TRUE(a.Until([&] { return Entries(a.Out() + "/all").size() == 3; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\t.lzh"));
}

// ZOO and SQZ have no archiver on this host: a stub on PATH records what it
// is given, one argument a line, and the directory it ran in.
TEST(ArchivePanelPty, ZooAndSqzCommandsPassEachNameAsOneArgument) {
  ArchiveRun a;
  const std::string bin = a.r.box.Root() + "/bin";
  const std::string log = a.r.box.Root() + "/log";
  fs::create_directories(bin);
  for (const char* tool : {"zoo", "sqz"}) {
    WriteHostFile(bin + "/" + tool,
                  "#!/bin/sh\n{ echo \"run $(basename \"$0\") in $(pwd)\"; "
                  "printf '%s\\n' \"$@\"; } >> '" +
                      log + "'\n");
    fs::permissions(bin + "/" + tool, fs::perms::owner_all);
  }
  a.r.options.env.emplace_back("PATH", bin + ":/usr/bin:/bin");
  WriteHostFile(a.r.Work() + "/z.zoo",
                ZooArchive({{"a.txt", 5, false}, {"b b.txt", 7, false}}, ZooEnd::kZeroLink));
  WriteHostFile(a.r.Work() + "/s.sqz", SqzArchive({{"A.TXT", 5}, {"B.TXT", 7}}, false));
  ASSERT_TRUE(a.r.Start());
  const std::string work = fs::canonical(a.r.Work()).string();
  const std::string out = fs::canonical(a.Out()).string();

  ASSERT_TRUE(a.Open("z.zoo"));
  ASSERT_TRUE(a.GoTo("a.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(log).find("a.txt") != std::string::npos; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\z.zoo"));
  ASSERT_TRUE(a.GoTo("b b.txt"));
  a.r.pty.Write(kPtyF8);
  ASSERT_TRUE(a.Shown("Do you want to delete"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(log).find("PE") != std::string::npos; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\z.zoo"));
  EXPECT_EQ(ReadHostFile(log), "run zoo in " + out + "\ne\n" + work + "/z.zoo\na.txt\n" +
                                   "run zoo in " + work + "\nD\n" + work + "/z.zoo\nb b.txt\n" +
                                   "run zoo in " + work + "\nPE\n" + work + "/z.zoo\n");

  fs::remove(log);
  ASSERT_TRUE(a.GoTo(".."));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.r.Prompt("C:\\work"));
  ASSERT_TRUE(a.Open("s.sqz"));
  ASSERT_TRUE(a.GoTo("a.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(log).find("A.TXT") != std::string::npos; }));
  ASSERT_TRUE(a.r.Prompt("C:\\work\\s.sqz"));
  EXPECT_EQ(ReadHostFile(log),
            "run sqz in " + work + "\ne\n" + work + "/s.sqz\n" + out + "/\nA.TXT\n");
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// ---- The fault matrix: every way a member leaves or enters an archive,
// run on ZIP, ARJ and ARC with the real archivers; after each, the tool's
// own listing, the check values the archive holds and the target's bytes
// show that nothing was lost.

enum class Act { kMoveOut, kCopyOut, kCopyIn, kMoveIn, kDelete };
enum class Fault { kNone, kReadOnlyTarget, kFullDisk, kKilled, kClaimsSuccess };

struct ArchiveKind {
  const char* file;
  int format;
  const char* make;       // run in C:\src
  const char* list;       // the tool's own listing
  const char* extractor;  // the program that extracts
  bool paths;             // the archive keeps sub/gamma.txt with its path
  bool showsPaths;        // the panel shows a member's path, not only its last part
};

const ArchiveKind kKinds[] = {
    {"t.zip", kFormatZip, "zip -q ../work/t.zip alpha.txt beta.txt big.bin sub/gamma.txt",
     "unzip -l", "unzip", true, true},
    {"t.arj", kFormatArj, "arj a ../work/t.arj alpha.txt beta.txt big.bin sub/gamma.txt", "arj l",
     "arj", true, false},
    {"t.arc", kFormatArc, "arc a ../work/t.arc alpha.txt beta.txt big.bin", "arc l", "arc", false,
     false},
};

// A member's bytes, and the other bytes of the same size that a file of
// its name holds before.
std::string Content(const std::string& name) {
  if (name == "big.bin") {
    std::string s(300 * 1024, '\0');
    uint32_t x = 7;
    for (char& c : s) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
    return s;
  }
  return "data of " + name;
}
std::string Other(const std::string& name) {
  std::string s = Content(name);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct MemberFacts {
  int64_t size;
  uint32_t crc;
};
std::map<std::string, MemberFacts> Facts(const std::string& path, int format) {
  const std::string bytes = ReadHostFile(path);
  SpanArchiveBytes data(bytes);
  int kind = 0;
  std::vector<ArchiveMember> members;
  if (format == kFormatArj) {
    members = ListArjBytes(data).members;
  } else if (auto listing = ListArchiveBytes(data, format, kind)) {
    members = listing->members;
  }
  std::map<std::string, MemberFacts> out;
  for (const ArchiveMember& m : members) {
    if ((m.attributes & kFileDirectory) == 0) out[m.stored] = {m.size, m.crc};
  }
  return out;
}

uint32_t CrcOf(const std::string& bytes, int format) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return format == kFormatArc ? UpdateCrc16(0, {p, bytes.size()})
                              : UpdateCrc32(0, {p, bytes.size()});
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* f = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

bool OnScreen(ArchiveRun& a, const std::string& text) {
  return a.r.pty.Screen().Contains(text);
}

// Waits until the program has taken every key sent so far: a character
// typed on the command line shows, and goes again. Keys typed while an
// archiver runs are its own, so the character is typed again until the
// program shows it.
bool Settle(ArchiveRun& a, const std::string& prompt) {
  const std::string shown = prompt + ">x";
  for (int i = 0; i < 20; ++i) {
    a.r.pty.Write("x");
    if (a.r.pty.WaitUntil([&] { return a.r.PromptRow().starts_with(shown); }, 250)) break;
  }
  a.r.pty.Pump(100);
  const std::string row = a.r.PromptRow();
  size_t typed = 0;
  while (prompt.size() + 1 + typed < row.size() && row[prompt.size() + 1 + typed] == 'x') ++typed;
  for (size_t i = 0; i < typed; ++i) a.r.pty.Write("\x7f");
  return a.r.Prompt(prompt);
}

// An archiver's failure keeps its words on the user screen until a key;
// then `message` is shown and taken away. A question the archiver asks
// there about the failure (go on? another name?) is answered No.
bool AcknowledgeFailure(ArchiveRun& a, const std::string& message) {
  std::vector<std::string> questions = {"Continue?", "OK to extract to a new filename?"};
  for (;;) {
    const auto asked = [&] {
      for (const std::string& q : questions) {
        if (OnScreen(a, q)) return q;
      }
      return std::string();
    };
    if (!a.Until([&] {
          return OnScreen(a, "press any key") || OnScreen(a, message) || !asked().empty();
        })) {
      return false;
    }
    if (OnScreen(a, "press any key")) {
      EXPECT_TRUE(OnScreen(a, "The archiver ended with status"));
      a.r.pty.Write(kPtyEnter);
      break;
    }
    if (OnScreen(a, message)) break;
    // Each question once: its words stay on the user screen.
    const std::string q = asked();
    questions.erase(std::find(questions.begin(), questions.end(), q));
    a.r.pty.Write("n" + kPtyEnter);
  }
  if (!a.Shown(message)) return false;
  a.r.pty.Write(kPtyEnter);
  return true;
}

// A stand-in for the extractor on PATH: killed while it writes, or ending
// with status 0 having done nothing.
void PlantExtractor(ArchiveRun& a, const ArchiveKind& kind, Fault fault) {
  const std::string bin = a.r.box.Root() + "/bin";
  fs::create_directories(bin);
  const std::string tool = std::string("/usr/bin/") + kind.extractor;
  std::string script = "#!/bin/sh\n";
  if (fault == Fault::kKilled) {
    script += tool + " \"$@\" &\npid=$!\ni=0\n" + "while [ $i -lt 300 ] && [ -z \"$(ls -A '" +
              a.Out() +
              "')\" ]; do sleep 0.01; i=$((i+1)); done\n"
              "kill -KILL $pid\nwait $pid\nkill -KILL $$\n";
  } else {
    script += "exit 0\n";
  }
  WriteHostFile(bin + "/" + kind.extractor, script);
  fs::permissions(bin + "/" + kind.extractor, fs::perms::owner_all);
  a.r.options.env.emplace_back("PATH", bin + ":/usr/bin:/bin");
}

struct MatrixCase {
  const char* what;
  Act act;
  std::vector<std::string> chosen;   // members, or files of C:\out to add
  std::vector<std::string> present;  // files of C:\out before, holding Other()
  std::vector<std::pair<std::string, std::string>> answers;  // question shown, key
  Fault fault = Fault::kNone;
  std::vector<std::string> gone = {};      // members no longer in the archive
  std::vector<std::string> arrived = {};   // files of C:\out now holding Content()
  std::vector<std::string> replaced = {};  // members now holding Other()
  std::string message = {};                // shown at the end
};

void RunMatrixCase(const ArchiveKind& kind, const MatrixCase& c) {
  ArchiveRun a;
  // Declared after the run so it is unmounted first and the sandbox can
  // remove its mount point.
  std::unique_ptr<MountedFs> disk;
  const std::string src = a.r.C() + "/src";
  fs::create_directories(src + "/sub");
  std::vector<std::string> members = {"alpha.txt", "beta.txt", "big.bin"};
  if (kind.paths) members.push_back("sub/gamma.txt");
  for (const std::string& m : members) WriteHostFile(src + "/" + m, Content(m));
  ArchiveRun::Make(src, kind.make);
  const std::string path = a.r.Work() + "/" + kind.file;
  const std::string before = ReadHostFile(path);
  if (c.fault == Fault::kFullDisk) {
    disk = std::make_unique<MountedFs>(a.r.box, "tmpfs", "size=128k", "c/out");
    if (!disk->ok()) {
      std::printf("no tmpfs can be mounted here: the full-disk case is left out\n");
      return;
    }
  }
  for (const std::string& n : c.present) WriteHostFile(a.Out() + "/" + n, Other(n));
  if (c.fault == Fault::kReadOnlyTarget) {
    Unprivileged(a);
    fs::permissions(path, static_cast<fs::perms>(0666));
    fs::permissions(a.Out(), static_cast<fs::perms>(0555));
  }
  if (c.fault == Fault::kKilled || c.fault == Fault::kClaimsSuccess) {
    PlantExtractor(a, kind, c.fault);
  }
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open(kind.file));
  const std::string prompt = "C:\\work\\" + std::string(kind.file);
  const bool adding = c.act == Act::kCopyIn || c.act == Act::kMoveIn;
  if (adding) {
    a.r.pty.Write(kPtyTab);
    ASSERT_TRUE(a.r.Prompt("C:\\out"));
  }
  const int col = adding ? 41 : 1;
  for (const std::string& n : c.chosen) {
    ASSERT_TRUE(a.GoTo(kind.showsPaths ? n : n.substr(n.rfind('/') + 1), col)) << n;
    if (c.chosen.size() > 1) a.r.pty.Write(kPtyIns);
  }
  switch (c.act) {
    case Act::kMoveOut:
    case Act::kCopyOut:
      ASSERT_TRUE(a.CopyTo(c.act == Act::kMoveOut ? kPtyF6 : kPtyF5, "C:\\out"));
      break;
    case Act::kCopyIn:
    case Act::kMoveIn:
      ASSERT_TRUE(a.CopyTo(c.act == Act::kMoveIn ? kPtyF6 : kPtyF5, ""));
      break;
    case Act::kDelete:
      a.r.pty.Write(kPtyF8);
      ASSERT_TRUE(a.Shown("Do you want to delete"));
      break;
  }
  for (const auto& [shown, key] : c.answers) {
    ASSERT_TRUE(a.Shown(shown));
    if (key == kPtyEsc) {
      a.r.Esc();
    } else {
      a.r.pty.Write(key);
    }
  }
  if (!c.message.empty()) {
    ASSERT_TRUE(AcknowledgeFailure(a, c.message));
  }
  ASSERT_TRUE(Settle(a, adding ? "C:\\out" : prompt));

  // The archive as its own tool lists it, and the check values it holds.
  const std::map<std::string, MemberFacts> facts = Facts(path, kind.format);
  const std::string listed = CommandOutput(std::string(kind.list) + " '" + path + "'");
  for (const std::string& m : members) {
    SCOPED_TRACE(m);
    const bool gone = std::find(c.gone.begin(), c.gone.end(), m) != c.gone.end();
    const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), m) != c.replaced.end();
    EXPECT_EQ(facts.count(m), gone ? 0u : 1u);
    EXPECT_EQ(listed.find(m.substr(m.rfind('/') + 1)) != std::string::npos, !gone) << listed;
    if (!gone && facts.count(m) != 0) {
      const std::string bytes = replaced ? Other(m) : Content(m);
      EXPECT_EQ(facts.at(m).size, static_cast<int64_t>(bytes.size()));
      EXPECT_EQ(facts.at(m).crc, CrcOf(bytes, kind.format));
    }
  }
  if (c.gone.empty() && c.replaced.empty()) {
    EXPECT_EQ(ReadHostFile(path), before);
  }
  // The target's files.
  for (const std::string& n : c.present) {
    SCOPED_TRACE("C:\\out\\" + n);
    const bool arrived = std::find(c.arrived.begin(), c.arrived.end(), n) != c.arrived.end();
    const bool movedIn = c.act == Act::kMoveIn &&
                         std::find(c.replaced.begin(), c.replaced.end(), n) != c.replaced.end();
    if (movedIn) {
      EXPECT_FALSE(fs::exists(a.Out() + "/" + n));
    } else {
      EXPECT_EQ(ReadHostFile(a.Out() + "/" + n), arrived ? Content(n) : Other(n));
    }
  }
  for (const std::string& n : c.arrived) EXPECT_EQ(ReadHostFile(a.Out() + "/" + n), Content(n));
  if (c.fault == Fault::kNone) {
    for (const std::string& n : c.chosen) {
      const bool expected = std::find(c.present.begin(), c.present.end(), n) != c.present.end() ||
                            std::find(c.arrived.begin(), c.arrived.end(), n) != c.arrived.end();
      if (!adding) {
        EXPECT_EQ(fs::exists(a.Out() + "/" + n), expected) << n;
      }
    }
  }
}

TEST(ArchivePanelPty, FaultMatrixLosesNoMemberAndNoTarget) {
  const std::string nothing = "Nothing was deleted from the archive";
  const std::vector<MatrixCase> cases = {
      {"move out over a target: Yes",
       Act::kMoveOut,
       {"alpha.txt"},
       {"alpha.txt"},
       {{"C:\\out\\alpha.txt", "y"}},
       Fault::kNone,
       {"alpha.txt"},
       {"alpha.txt"}},
      // What the archiver's own "n" was: the member stays where it is.
      {"move out over a target: No (Skip)",
       Act::kMoveOut,
       {"alpha.txt"},
       {"alpha.txt"},
       {{"C:\\out\\alpha.txt", "s"}}},
      {"move out over two targets: All",
       Act::kMoveOut,
       {"alpha.txt", "beta.txt"},
       {"alpha.txt", "beta.txt"},
       {{"C:\\out\\alpha.txt", "a"}},
       Fault::kNone,
       {"alpha.txt", "beta.txt"},
       {"alpha.txt", "beta.txt"}},
      {"move out over two targets: Skip, then Yes",
       Act::kMoveOut,
       {"alpha.txt", "beta.txt"},
       {"alpha.txt", "beta.txt"},
       {{"C:\\out\\alpha.txt", "s"}, {"C:\\out\\beta.txt", "y"}},
       Fault::kNone,
       {"beta.txt"},
       {"beta.txt"}},
      {"move out, one target there: Cancel runs nothing",
       Act::kMoveOut,
       {"alpha.txt", "beta.txt"},
       {"beta.txt"},
       {{"C:\\out\\beta.txt", "c"}}},
      {"move out into a directory the user cannot write",
       Act::kMoveOut,
       {"alpha.txt"},
       {},
       {},
       Fault::kReadOnlyTarget,
       {},
       {},
       {},
       nothing},
      {"move out onto a full disk",
       Act::kMoveOut,
       {"big.bin"},
       {},
       {},
       Fault::kFullDisk,
       {},
       {},
       {},
       nothing},
      {"move out, the archiver killed while it writes",
       Act::kMoveOut,
       {"big.bin"},
       {},
       {},
       Fault::kKilled,
       {},
       {},
       {},
       nothing},
      {"move out, the archiver ends well but leaves the old target",
       Act::kMoveOut,
       {"alpha.txt"},
       {"alpha.txt"},
       {{"C:\\out\\alpha.txt", "y"}},
       Fault::kClaimsSuccess,
       {},
       {},
       {},
       nothing},
      {"copy in onto a member: Yes",
       Act::kCopyIn,
       {"alpha.txt"},
       {"alpha.txt"},
       {{"already exists.", "y"}},
       Fault::kNone,
       {},
       {},
       {"alpha.txt"}},
      {"copy in onto a member: Skip",
       Act::kCopyIn,
       {"alpha.txt"},
       {"alpha.txt"},
       {{"already exists.", "s"}}},
      {"move in onto a member: Yes",
       Act::kMoveIn,
       {"alpha.txt"},
       {"alpha.txt"},
       {{"already exists.", "y"}},
       Fault::kNone,
       {},
       {},
       {"alpha.txt"}},
      {"delete: Yes",
       Act::kDelete,
       {"alpha.txt"},
       {},
       {{"alpha.txt?", "y"}},
       Fault::kNone,
       {"alpha.txt"}},
      {"delete of two: No",
       Act::kDelete,
       {"alpha.txt", "beta.txt"},
       {},
       {{"alpha.txt, beta.txt?", kPtyEsc}}},
  };
  for (const ArchiveKind& kind : kKinds) {
    for (const MatrixCase& c : cases) {
      SCOPED_TRACE(std::string(kind.file) + ": " + c.what);
      RunMatrixCase(kind, c);
    }
  }
}

// Members in a directory arrive with their path, whichever archiver
// extracts them.
TEST(ArchivePanelPty, ExtractionKeepsTheMembersPaths) {
  for (const ArchiveKind& kind : kKinds) {
    if (!kind.paths) continue;
    SCOPED_TRACE(kind.file);
    RunMatrixCase(kind, {"copy out",
                         Act::kCopyOut,
                         {"sub/gamma.txt"},
                         {},
                         {},
                         Fault::kNone,
                         {},
                         {"sub/gamma.txt"}});
  }
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// A directory copied or moved into a ZIP goes in with all it holds; a
// move deletes it only when zip added all of it. The other archivers are
// not told a directory's contents: the program refuses.
TEST(ArchivePanelPty, DirectoriesGoIntoAZipWholeOrAreRefused) {
  struct Case {
    const char* what;
    const ArchiveKind& kind;
    bool move;
    bool unreadable;  // dd/secret cannot be read by the user
    std::vector<std::string> added;
    bool sourceGone;
    std::string message;
  };
  const std::vector<std::string> tree = {"dd/x.txt", "dd/sub2/y.txt"};
  const std::vector<Case> cases = {
      {"zip copy", kKinds[0], false, false, tree, false, ""},
      {"zip move", kKinds[0], true, false, tree, true, ""},
      {"zip move with a file it cannot read", kKinds[0], true, true, tree, false,
       "Nothing was deleted from C:\\out"},
      {"arj copy", kKinds[1], false, false, {}, false, "cannot add a directory"},
      {"arc move", kKinds[2], true, false, {}, false, "cannot add a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveRun a;
    const std::string src = a.r.C() + "/src";
    WriteHostFile(src + "/alpha.txt", Content("alpha.txt"));
    const std::map<int, std::string> makeAlpha = {{kFormatZip, "zip -q ../work/t.zip alpha.txt"},
                                                  {kFormatArj, "arj a ../work/t.arj alpha.txt"},
                                                  {kFormatArc, "arc a ../work/t.arc alpha.txt"}};
    ArchiveRun::Make(src, makeAlpha.at(c.kind.format));
    const std::string path = a.r.Work() + "/" + c.kind.file;
    const std::string before = ReadHostFile(path);
    for (const std::string& f : tree) WriteHostFile(a.Out() + "/" + f, Content(f));
    if (c.unreadable) {
      WriteHostFile(a.Out() + "/dd/secret", "secret");
      Unprivileged(a);
      fs::permissions(path, static_cast<fs::perms>(0666));
      for (const char* d : {"/dd", "/dd/sub2"}) fs::permissions(a.Out() + d, fs::perms::all);
      for (const std::string& f : tree) {
        fs::permissions(a.Out() + "/" + f, static_cast<fs::perms>(0666));
      }
      fs::permissions(a.Out() + "/dd/secret", fs::perms::none);
    }
    ASSERT_TRUE(a.r.Start());
    ASSERT_TRUE(a.Open(c.kind.file));
    a.r.pty.Write(kPtyTab);
    ASSERT_TRUE(a.r.Prompt("C:\\out"));
    ASSERT_TRUE(a.GoTo("DD", 41));
    ASSERT_TRUE(a.CopyTo(c.move ? kPtyF6 : kPtyF5, ""));
    if (!c.message.empty()) {
      ASSERT_TRUE(AcknowledgeFailure(a, c.message));
    }
    ASSERT_TRUE(Settle(a, "C:\\out"));
    const std::map<std::string, MemberFacts> facts = Facts(path, c.kind.format);
    for (const std::string& f : tree) {
      SCOPED_TRACE(f);
      const bool added = std::find(c.added.begin(), c.added.end(), f) != c.added.end();
      ASSERT_EQ(facts.count(f), added ? 1u : 0u);
      if (added) {
        EXPECT_EQ(facts.at(f).crc, CrcOf(Content(f), c.kind.format));
      }
      if (c.sourceGone) {
        EXPECT_FALSE(fs::exists(a.Out() + "/" + f));
      } else {
        EXPECT_EQ(ReadHostFile(a.Out() + "/" + f), Content(f));
      }
    }
    EXPECT_EQ(fs::exists(a.Out() + "/dd"), !c.sourceGone);
    if (c.added.empty()) {
      EXPECT_EQ(ReadHostFile(path), before);
    }
    if (c.unreadable) {
      fs::permissions(a.Out() + "/dd/secret", fs::perms::owner_read);
      EXPECT_EQ(ReadHostFile(a.Out() + "/dd/secret"), "secret");
    }
  }
}

// lhasa extracts with the member's path, and cannot delete: its words and
// its status stay on the user screen until a key, and the archive is as
// it was.
TEST(ArchivePanelPty, LzhKeepsPathsAndAFailingArchiverIsHeardOf) {
  ArchiveRun a;
  WriteHostFile(a.r.Work() + "/t.lzh", LzhArchive(2, {{"", "a.txt", "data of a.txt"},
                                                      {"sub", "gamma.txt", "data of gamma"}}));
  const std::string before = ReadHostFile(a.r.Work() + "/t.lzh");
  ASSERT_TRUE(a.r.Start());
  ASSERT_TRUE(a.Open("t.lzh"));
  ASSERT_TRUE(a.GoTo("sub/gamma.txt"));
  ASSERT_TRUE(a.CopyTo(kPtyF5, ""));
  ASSERT_TRUE(a.Until([&] { return ReadHostFile(a.Out() + "/sub/gamma.txt") == "data of gamma"; }));
  ASSERT_TRUE(Settle(a, "C:\\work\\t.lzh"));
  EXPECT_FALSE(fs::exists(a.Out() + "/gamma.txt"));

  ASSERT_TRUE(a.GoTo("a.txt"));
  a.r.pty.Write(kPtyF8);
  ASSERT_TRUE(a.Shown("a.txt?"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(a.Shown("The archiver ended with status"));
  EXPECT_TRUE(a.Shown("press any key"));
  a.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(Settle(a, "C:\\work\\t.lzh"));
  EXPECT_EQ(ReadHostFile(a.r.Work() + "/t.lzh"), before);
  EXPECT_GE(a.RowOf("a.txt"), 0);
}

}  // namespace
}  // namespace pdk
