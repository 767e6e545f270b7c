/*
 * Pins down the exact shell text built for each archiver and operation, the names that are
 * refused, and how a program is recognised by its base name. The first two tests are tables: a
 * loop copies each row into an ArchiveCommandInput, calls BuildArchiveCommand and compares the
 * fields of the result. Nothing is run and no file is touched, so the paths are plain made-up
 * text. A change in the spacing, quoting or option order of a command has to be matched in the
 * rows here.
 */
#include "archive/archive_commands.h"

#include <gtest/gtest.h>

#include "archive/archive_readers.h"

namespace pdk {
namespace {

// The program words the expected texts start with. The rows for "arj" and "sqz" expect programs
// that are not set here.
const ArchiverCommands kCommands = {.zip = "zip",
                                    .unzip = "unzip",
                                    .zoo = "zoo",
                                    .unzoo = "unzoo",
                                    .lzh = "lha",
                                    .unarj = "unarj",
                                    .arc = "arc"};

// Rows fill this by position, so the order of the fields matters and a new one belongs at the end
// with a default. A row that sets `overwrite` has to spell out `list` and both variant flags
// before it.
struct Case {
  const char* what;
  int archiver;
  ArchiveOp op;
  std::vector<std::string> selected;
  std::string cursor;
  int members;
  std::string target;
  std::string text;
  std::string list = {};
  bool zipVariant = true;
  bool unzipVariant = true;
  bool overwrite = false;
  bool directories = false;
};

// Besides the option letters, the rows fix how names are chosen. With a selection the cursor is
// ignored: "a" and "c" selected with the cursor on "b" gives 'a' 'c'. When the selection is as
// large as the member count, as with three of 3 in "unzip all", no names are passed at all.
TEST(ArchiveCommands, CommandTextsByArchiverOperationMembersAndTarget) {
  using enum ArchiveOp;
  // Two layers of escaping show here. For the shell, it's becomes 'it'\''s'; for unzip's own
  // patterns, * becomes \* and a leading dash becomes [-], inside those quotes. Names in a list
  // file stay bare, as $(x) does, because the shell does not parse that file.
  const std::vector<Case> cases = {
      {"zip view, junked",
       kArchiveZip,
       kView,
       {},
       "docs/read me.txt",
       3,
       "",
       "unzip -q -o -j '/w/a.zip' 'docs/read me.txt' >/dev/null"},
      {"zip view, paths kept",
       kArchiveZip,
       kView,
       {},
       "x.txt",
       3,
       "",
       "unzip -q -o '/w/a.zip' 'x.txt' >/dev/null",
       {},
       true,
       false},
      {"unzip patterns escaped",
       kArchiveZip,
       kCopyOut,
       {},
       "[a]*?\\.txt",
       3,
       "/o",
       "unzip -q -n '/w/a.zip' '\\[a]\\*\\?\\\\.txt' -d '/o'"},
      {"unzip leading dash",
       kArchiveZip,
       kCopyOut,
       {},
       "-x",
       3,
       "/o",
       "unzip -q -n '/w/a.zip' '[-]x' -d '/o'"},
      {"unzip all",
       kArchiveZip,
       kMoveOut,
       {"a", "b", "c"},
       "a",
       3,
       "/o",
       "unzip -q -n '/w/a.zip' -d '/o'"},
      {"unzip some",
       kArchiveZip,
       kCopyOut,
       {"a", "c"},
       "b",
       3,
       "/o",
       "unzip -q -o '/w/a.zip' 'a' 'c' -d '/o'",
       {},
       true,
       true,
       true},
      {"quote in a name",
       kArchiveZip,
       kDelete,
       {},
       "it's",
       3,
       "",
       "zip -nw -d '/w/a.zip' -- 'it'\\''s'"},
      {"zip delete from a list",
       kArchiveZip,
       kDelete,
       {"a", "$(x)"},
       "a",
       3,
       "",
       "zip -nw -d '/w/a.zip' -@ < '/t/l'",
       "a\n$(x)\n",
       false},
      {"zip move in",
       kArchiveZip,
       kMoveIn,
       {"./-f", "g h"},
       "",
       0,
       "",
       "zip -nw -m '/w/a.zip' -- './-f' 'g h'"},
      {"zip adds a directory with its contents",
       kArchiveZip,
       kCopyIn,
       {},
       "dd",
       0,
       "",
       "zip -nw -r '/w/a.zip' -- 'dd'",
       {},
       true,
       true,
       false,
       true},
      {"zip moves a directory in only as a copy",
       kArchiveZip,
       kMoveIn,
       {"dd", "f"},
       "",
       0,
       "",
       "zip -nw -r '/w/a.zip' -- 'dd' 'f'",
       {},
       true,
       true,
       false,
       true},
      {"zip comment", kArchiveZip, kClearComment, {}, "a", 3, "", "zip -zq '/w/a.zip' </dev/null"},
      {"arj view of the only member",
       kArchiveArj,
       kView,
       {},
       "a",
       1,
       "",
       "unarj e '/w/a.arj' >/dev/null"},
      {"arj view", kArchiveArj, kView, {}, "-a", 2, "", "arj e -ja1 '/w/a.arj' -- '-a' >/dev/null"},
      {"arj some from a list",
       kArchiveArj,
       kMoveOut,
       {"a", "b"},
       "a",
       3,
       "/o",
       "arj x -jyc -n -ja1 '/w/a.arj' '/o/' '!/t/l'",
       "a\nb\n"},
      {"arj one", kArchiveArj, kCopyOut, {}, "a", 3, "/o", "arj x -jyc -n '/w/a.arj' '/o/' -- 'a'"},
      {"arj all, replacing",
       kArchiveArj,
       kCopyOut,
       {"a", "b"},
       "a",
       2,
       "/o",
       "arj x -jyc -jyo '/w/a.arj' '/o/'",
       {},
       true,
       true,
       true},
      {"arj all here", kArchiveArj, kCopyOut, {"a", "b"}, "a", 2, "", "unarj x '/w/a.arj'"},
      {"arj comment",
       kArchiveArj,
       kClearComment,
       {},
       "a",
       2,
       "",
       "arj c -ja1 -s1 '/w/a.arj' -z/dev/null >/dev/null"},
      {"arj add", kArchiveArj, kCopyIn, {}, "f", 0, "", "arj a '/w/a.arj' -- 'f'"},
      {"arc some",
       kArchiveArc,
       kCopyOut,
       {"a", "b"},
       "a",
       3,
       "/o",
       "arc x '/w/a.arc' '@/t/l'",
       "/o/a\n/o/b\n"},
      {"arc all, replacing",
       kArchiveArc,
       kCopyOut,
       {"a", "b"},
       "a",
       2,
       "/o",
       "arc xo '/w/a.arc' '/o/*.*'",
       {},
       true,
       true,
       true},
      {"arc delete one", kArchiveArc, kDelete, {}, "a", 2, "/o", "arc d '/w/a.arc' 'a'"},
      {"arc adds only the files chosen",
       kArchiveArc,
       kMoveIn,
       {"f", "g"},
       "f",
       2,
       "",
       "arc m '/w/a.arc' '@/t/l'",
       "f\ng\n"},
      {"lha view", kArchiveLzh, kView, {}, "a", 2, "", "lha ei '/w/a.lzh' 'a' >/dev/null"},
      {"lha extract into",
       kArchiveLzh,
       kCopyOut,
       {},
       "a",
       2,
       "/o d",
       "lha 'xw=/o d' '/w/a.lzh' 'a'"},
      {"lha extract into, replacing",
       kArchiveLzh,
       kCopyOut,
       {},
       "a",
       2,
       "/o",
       "lha 'xfw=/o' '/w/a.lzh' 'a'",
       {},
       true,
       true,
       true},
      {"zoo delete",
       kArchiveZoo,
       kDelete,
       {},
       "a",
       2,
       "",
       "zoo D '/w/a.zoo' 'a'; zoo PE '/w/a.zoo'"},
      {"sqz extract all",
       kArchiveSqz,
       kCopyOut,
       {"a", "b"},
       "a",
       2,
       "/o",
       "sqz e '/w/a.sqz' '/o/' >/dev/null"},
      {"pak runs nothing", kArchivePak, kCopyOut, {}, "a", 2, "/o", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveCommandInput in;
    in.archiver = c.archiver;
    in.op = c.op;
    in.commands = &kCommands;
    in.zipVariant = c.zipVariant;
    in.unzipVariant = c.unzipVariant;
    // Indexed by the archiver's number, with a blank at 0 because the kinds start at 1:
    // kArchiveZip gives "/w/a.zip". The index is unchecked, so a row may only use a kind up to the
    // last entry here.
    const std::vector<std::string> ext = {"", "zip", "lzh", "arj", "arc", "zoo", "sqz", "pak"};
    in.archive = "/w/a." + ext[static_cast<size_t>(c.archiver)];
    in.target = c.target;
    // Given to every row, used or not: the builder itself decides whether the names go on the
    // command line or into the list.
    in.list = "/t/l";
    in.selected = c.selected;
    in.cursor = c.cursor;
    in.memberCount = c.members;
    in.overwrite = c.overwrite;
    in.directories = c.directories;
    const ArchiveCommand cmd = BuildArchiveCommand(in);
    // Holds for the PAK row too: its text is empty without being a refusal, and the two outcomes
    // must stay distinct.
    EXPECT_EQ(cmd.refusal, "");
    // Moving plain files in relies on zip's -m, but with directories the expected text has -r
    // instead, so the sources remain and the flag must say so.
    EXPECT_EQ(cmd.sourcesLeft, c.op == kMoveIn && c.directories);
    EXPECT_EQ(cmd.text, c.text);
    EXPECT_EQ(cmd.listText, c.list);
    // The flag and the list text go together: a row without list lines must not claim a list.
    EXPECT_EQ(cmd.usesList, !c.list.empty());
  }
}

// One unsuitable name refuses the whole command, as "[a].txt" does next to the harmless "a".
TEST(ArchiveCommands, NamesAToolCannotTellApartAreRefused) {
  struct Refused {
    int archiver;
    ArchiveOp op;
    std::vector<std::string> selected;
    std::string cursor;
    bool directories = false;
  };
  // The name with a line break matters because zipVariant stays false here, and such a delete
  // passes its names in a list file, one to a line: "a\nb" would read as two members.
  const std::vector<Refused> cases = {
      {kArchiveArj, ArchiveOp::kView, {}, "*"},
      {kArchiveArj, ArchiveOp::kCopyOut, {"a", "[a].txt"}, "a"},
      {kArchiveArj, ArchiveOp::kDelete, {}, "a?"},
      {kArchiveArc, ArchiveOp::kDelete, {}, "*"},
      {kArchiveLzh, ArchiveOp::kCopyOut, {}, "-x"},
      {kArchiveZip, ArchiveOp::kDelete, {"a\nb"}, "a"},
      // Only zip is told to take a directory's contents.
      {kArchiveArj, ArchiveOp::kCopyIn, {}, "dd", true},
      {kArchiveArc, ArchiveOp::kMoveIn, {"dd", "f"}, "f", true},
      {kArchiveLzh, ArchiveOp::kCopyIn, {}, "dd", true},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.cursor + std::to_string(c.archiver));
    ArchiveCommandInput in;
    in.archiver = c.archiver;
    in.op = c.op;
    in.commands = &kCommands;
    in.archive = "/w/a";
    in.selected = c.selected;
    in.cursor = c.cursor;
    // Larger than any selection above, so no row counts as "all members", a case in which the
    // names would be left out of the command.
    in.memberCount = 5;
    in.directories = c.directories;
    const ArchiveCommand cmd = BuildArchiveCommand(in);
    // Only the presence of a reason is checked, so its wording can change freely; the empty text
    // ensures that there is nothing to run.
    EXPECT_NE(cmd.refusal, "");
    EXPECT_EQ(cmd.text, "");
  }
}

// Leading blanks, the directory and the arguments are dropped before comparing, and the whole base
// name must match: "unzip2" is not "unzip". An empty command matches no program.
TEST(ArchiveCommands, InfoZipProgramsAreKnownByTheirBaseName) {
  EXPECT_TRUE(ProgramIs("unzip", "unzip"));
  EXPECT_TRUE(ProgramIs("  /usr/bin/unzip -O cp437", "unzip"));
  EXPECT_FALSE(ProgramIs("unzip2", "unzip"));
  EXPECT_FALSE(ProgramIs("7z", "zip"));
  EXPECT_FALSE(ProgramIs("", "zip"));
}

}  // namespace
}  // namespace pdk
