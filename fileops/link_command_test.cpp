/*
 * Checks link making and link changing on real files below a test drive. LinkFixture calls
 * MakeLinks with the hooks of an OpRecorder, which answers the questions in place of a user and
 * records them. Results are then read from the host side through std::filesystem, readlink and
 * cat, so they do not rest on the code being tested. The last test drives the whole key command
 * through a test shell with two panels.
 */
#include "fileops/link_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/panel_render.h"
#include "platform/error_text.h"
#include "platform/key_names.h"
#include "platform/system.h"
#include "testsupport/host_files.h"
#include "testsupport/mounted_fs.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// What the shell prints for `command`, without the closing newline.
std::string ShellOutput(const std::string& command) {
  // An empty result can mean that the command could not be started or that it printed nothing; the
  // exit status is not looked at.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Follows the links to the final entry with the host's own tool. The path stands in single quotes,
// so it must not contain one.
std::string ReadLinkF(const std::string& path) {
  return ShellOutput("readlink -f '" + path + "'");
}

// C:\src holds file.txt; C:\dst is a directory; C:\via is a link to the
// directory c/deep/a/b, so a panel in C:\via lies three levels down.
struct LinkFixture {
  TestShell t{{.dirs = {"c/src", "c/dst", "c/deep/a/b"}}};
  OpRecorder rec;
  LinkFixture() {
    t.box.WriteFile("c/src/file.txt", "contents");
    fs::create_directory_symlink("deep/a/b", t.box.Path("c/via"));
  }
  std::string C(std::string_view rel) const { return t.box.Path("c/" + std::string(rel)); }
  // Each call opens a new session, so nothing a session remembers reaches the next call. The
  // recorder lives as long as the fixture and keeps adding up until it is cleared.
  int Make(LinkKind kind, bool relative, std::vector<std::string> sources, std::string target) {
    OpSession session(rec.Hooks());
    return MakeLinks(EngineOf(t.sh), session,
                     {.kind = kind,
                      .relative = relative,
                      .sources = std::move(sources),
                      .target = std::move(target)},
                     nullptr);
  }
};

TEST(MakeLinks, SymbolicLinksLeadToTheEntryFromWhereTheyAreMade) {
  const struct {
    bool relative;
    const char* dir;   // where the link is made, as a panel names it
    const char* host;  // the same place below drive C:
    const char* text;  // what the link holds ("" for the absolute path)
  } cases[] = {
      {true, "C:\\dst", "dst", "../src/file.txt"},
      {false, "C:\\dst", "dst", ""},
      // The way is counted from the directory as it really lies.
      {true, "C:\\via", "deep/a/b", "../../../src/file.txt"},
      {false, "C:\\via", "deep/a/b", ""},
      {true, "C:\\src", "src", "file.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + (c.relative ? " relative" : " absolute"));
    // A fresh tree for each case: C:\dst comes up twice with the same link name, and a name
    // already taken would raise the overwrite question.
    LinkFixture f;
    const std::string link = std::string(c.dir) + "\\named.lnk";
    ASSERT_EQ(f.Make(LinkKind::kSymbolic, c.relative, {"C:\\src\\file.txt"}, link), kDone);
    const std::string host = f.C(std::string(c.host) + "/named.lnk");
    const std::string text = fs::read_symlink(host).string();
    EXPECT_EQ(text,
              *c.text != '\0' ? std::string(c.text) : fs::canonical(f.C("src/file.txt")).string());
    // Checks where the link leads besides what it says. From c/deep/a/b three steps up reach c; a
    // way counted from the name C:\via would take one step and end in c/deep/a/src.
    EXPECT_EQ(ReadLinkF(host), fs::canonical(f.C("src/file.txt")).string());
    EXPECT_EQ(ShellOutput("cat '" + host + "'"), "contents");
    EXPECT_EQ(f.rec.Questions(), 0u);
  }
}

TEST(MakeLinks, EachSelectedEntryGetsALinkOfItsNameInTheDirectory) {
  LinkFixture f;
  f.t.box.WriteFile("c/src/two.txt", "2");
  // The sources below are bare names, so they are found only from this current directory.
  ASSERT_EQ(f.t.sys.DosChDir("C:\\src"), 0);
  ASSERT_EQ(f.Make(LinkKind::kSymbolic, true, {"file.txt", "two.txt"}, "C:\\dst"), kDone);
  EXPECT_EQ(fs::read_symlink(f.C("dst/file.txt")), "../src/file.txt");
  EXPECT_EQ(fs::read_symlink(f.C("dst/two.txt")), "../src/two.txt");
  // One source and a directory as the name: the link goes into it.
  ASSERT_EQ(f.Make(LinkKind::kHard, true, {"two.txt"}, "C:\\via"), kDone);
  // C:\via counts as a directory although it is a link, so the new entry turns up in the directory
  // it leads to.
  EXPECT_TRUE(fs::equivalent(f.C("deep/a/b/two.txt"), f.C("src/two.txt")));
}

TEST(MakeLinks, AHardLinkIsTheSameFileAndIsRefusedAcrossFileSystems) {
  LinkFixture f;
  ASSERT_EQ(f.Make(LinkKind::kHard, true, {"C:\\src\\file.txt"}, "C:\\dst\\hard.txt"), kDone);
  EXPECT_TRUE(fs::equivalent(f.C("dst/hard.txt"), f.C("src/file.txt")));
  // The count was 1 before; a copy would have left it there.
  EXPECT_EQ(fs::hard_link_count(f.C("src/file.txt")), 2u);
  EXPECT_FALSE(fs::is_symlink(f.C("dst/hard.txt")));

  // A hard link needs a second file system to fail on, so the rest of the test is skipped where
  // none can be mounted.
  MountedFs tmpfs(f.t.box, "tmpfs", "size=1m", "c/mnt");
  if (!tmpfs.ok()) GTEST_SKIP() << "no tmpfs";
  // A skipped error ends the attempt, and MakeLinks returns the code of that error.
  f.rec.errorAnswer = OpAnswer::kSkip;
  EXPECT_EQ(f.Make(LinkKind::kHard, true, {"C:\\src\\file.txt"}, "C:\\mnt\\hard.txt"),
            kErrorNotSameDevice);
  ASSERT_EQ(f.rec.errors.size(), 1u);
  const OpError& e = f.rec.errors[0];
  EXPECT_EQ(e.action, OpAction::kLink);
  EXPECT_EQ(ErrorText(e.code), "Not on the same file system");
  EXPECT_FALSE(e.canRetry);  // another try finds the same file systems
  EXPECT_EQ(e.path, "C:\\src\\file.txt");
  EXPECT_EQ(e.target, "C:\\mnt\\hard.txt");
  // symlink_status does not follow links, so a link leading nowhere would be noticed as well. The
  // empty directory then shows that nothing was left under another name.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.C("mnt/hard.txt"))));
  EXPECT_TRUE(fs::is_empty(f.C("mnt")));
  // A symbolic link may cross.
  EXPECT_EQ(f.Make(LinkKind::kSymbolic, true, {"C:\\src\\file.txt"}, "C:\\mnt\\soft.txt"), kDone);
  EXPECT_EQ(ReadLinkF(f.C("mnt/soft.txt")), fs::canonical(f.C("src/file.txt")).string());
}

TEST(MakeLinks, ATakenNameGoesThroughTheOverwriteQuestion) {
  for (const LinkKind kind : {LinkKind::kSymbolic, LinkKind::kHard}) {
    SCOPED_TRACE(kind == LinkKind::kHard ? "hard" : "symbolic");
    LinkFixture f;
    f.t.box.WriteFile("c/dst/taken.txt", "old");
    // Skip keeps the old file.
    f.rec.overwriteAnswer = kOverwriteSkip;
    // Skipping at the overwrite question gives kSkipped, unlike skipping an error, which gives the
    // error's code.
    EXPECT_EQ(f.Make(kind, true, {"C:\\src\\file.txt"}, "C:\\dst\\taken.txt"), kSkipped);
    EXPECT_EQ(f.rec.overwrites, std::vector<std::string>{"C:\\dst\\taken.txt"});
    EXPECT_EQ(f.t.box.ReadFile("c/dst/taken.txt"), "old");
    // Yes puts the link in its place, with nothing left beside it.
    f.rec.overwriteAnswer = kOverwriteYes;
    EXPECT_EQ(f.Make(kind, true, {"C:\\src\\file.txt"}, "C:\\dst\\taken.txt"), kDone);
    EXPECT_EQ(fs::is_symlink(f.C("dst/taken.txt")), kind == LinkKind::kSymbolic);
    EXPECT_TRUE(fs::equivalent(f.C("dst/taken.txt"), f.C("src/file.txt")));
    // The single entry is taken.txt itself, so the replacement left no helper entry in the
    // directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.C("dst")), fs::directory_iterator()), 1);
    // A link is a taken name too, even one that leads nowhere.
    fs::create_symlink("nowhere", f.C("dst/dangling"));
    // Forgets the two questions asked so far, so the count of 1 below belongs to the dangling name
    // alone.
    f.rec.Clear();
    EXPECT_EQ(f.Make(kind, false, {"C:\\src\\file.txt"}, "C:\\dst\\dangling"), kDone);
    EXPECT_EQ(f.rec.overwrites.size(), 1u);
    // Reads through the link for the symbolic kind and the shared file itself for the hard kind;
    // the text is the same for both.
    EXPECT_EQ(f.t.box.ReadFile("c/dst/dangling"), "contents");
  }
}

TEST(MakeLinks, ALinkOverTheEntryItselfIsRefusedAndTheEntryStays) {
  for (const LinkKind kind : {LinkKind::kSymbolic, LinkKind::kHard}) {
    LinkFixture f;
    // By another form of its name: through the linked directory.
    fs::create_directory_symlink("src", f.C("also"));
    EXPECT_EQ(f.Make(kind, true, {"C:\\src\\file.txt"}, "C:\\also\\file.txt"), kErrorFileExists);
    // The refusal comes before the overwrite question, so no answer given there could let the link
    // replace its own entry.
    EXPECT_TRUE(f.rec.overwrites.empty());
    EXPECT_TRUE(f.rec.Asked(OpAction::kLink, kErrorFileExists));
    EXPECT_FALSE(fs::is_symlink(f.C("src/file.txt")));
    EXPECT_EQ(f.t.box.ReadFile("c/src/file.txt"), "contents");
  }
  LinkFixture f;
  // A missing source fails at the first facts query, so no link is made, not even a symbolic one
  // that could lead nowhere.
  EXPECT_EQ(f.Make(LinkKind::kSymbolic, true, {"C:\\src\\missing"}, "C:\\dst\\m"),
            kErrorFileNotFound);
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.C("dst/m"))));
}

TEST(ChangeLinkText, TheLinkGetsTheNewTextInOneStep) {
  LinkFixture f;
  f.t.box.WriteFile("c/dst/other.txt", "other");
  fs::create_symlink("../src/file.txt", f.C("dst/l"));
  OpSession session(f.rec.Hooks());
  // The new text is relative and counts from the link's directory, so other.txt is the file beside
  // it in C:\dst.
  ASSERT_EQ(ChangeLinkText(EngineOf(f.t.sh), session, "C:\\dst\\l", "other.txt"), kDone);
  EXPECT_EQ(fs::read_symlink(f.C("dst/l")), "other.txt");
  EXPECT_EQ(ShellOutput("cat '" + f.C("dst/l") + "'"), "other");
  // The two entries are the link and other.txt; a third would be a leftover of the replacement.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.C("dst")), fs::directory_iterator()), 2);
  // The link's name is taken, yet no question comes, because changing the text does not go through
  // ConfirmOverwrite.
  EXPECT_EQ(f.rec.Questions(), 0u);
}

// Through the panel: the selection is linked into the other panel's
// directory, leaves the selection and shows there, marked.
TEST(SymbolicLinkKey, TheSelectionIsLinkedIntoTheOtherPanel) {
  TestShell t({.colours = true, .panels = TestPanels::kOnC});
  t.OpenLongAndRoot(3);
  for (const char* name : {"f00.txt", "f02.txt"}) {
    CursorTo(t, name);
    ToggleSelection(t.sh);
  }
  ASSERT_EQ(t.st.Active().selectedCount, 2);
  // The key must be waiting before the command starts, since the call returns only after the
  // dialog is over. Enter accepts the proposed directory, the root shown in the other panel.
  t.con.PushPcKey(PcKey::kEnter);
  SymbolicLinkKey(t.sh);
  EXPECT_EQ(fs::read_symlink(t.box.Path("c/f00.txt")), "long/f00.txt");
  EXPECT_EQ(fs::read_symlink(t.box.Path("c/f02.txt")), "long/f02.txt");
  // f01.txt was not selected, so it must get no link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.box.Path("c/f01.txt"))));
  // Both links were made, so the done callback took both entries out of the selection.
  EXPECT_EQ(t.st.Active().selectedCount, 0);
  const PanelState& other = t.st.Panel(2);
  int links = 0;
  // Panel entries count from 1. Finding both links here shows that the other panel was read again
  // after they were made.
  for (int i = 1; i <= other.entryCount(); ++i) links += other.Entry(i).link ? 1 : 0;
  EXPECT_EQ(links, 2);
}

}  // namespace
}  // namespace pdk
