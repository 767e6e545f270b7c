// F5 and F6 on the real program in a terminal: the dialog, the progress
// window as the terminal receives it, and the files on both sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "testsupport/host_files.h"
#include "testsupport/name_corpus.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

// The left panel on C:\work with a.txt, b.txt and c.txt; the right one a
// list of C:\tmp.
struct CopyRun {
  RunningPandek r{"RWPATH C:\\tmp\nRWLIST Y\n"};
  std::string Tmp(const std::string& name) const { return r.C() + "/tmp/" + name; }
  bool Shown(const std::string& text) { return r.Shown(text); }
  bool Until(const std::function<bool()>& done) { return r.Until(done); }
};

TEST(CopyPty, F5CopiesOneFileAndASelectionToTheOtherPanel) {
  CopyRun c;
  const std::string a(300000, 'a');
  WriteHostFile(c.r.Work() + "/a.txt", a);
  WriteHostFile(c.r.Work() + "/b.txt", "bee");
  WriteHostFile(c.r.Work() + "/c.txt", "sea");
  ASSERT_TRUE(c.r.Start());
  c.r.pty.Write(kPtyDown);  // from ".." to a.txt
  c.r.pty.Write(kPtyF5);
  ASSERT_TRUE(c.Shown("Copy 'a.txt' to:"));
  ASSERT_TRUE(c.Shown("C:\\tmp\\a.txt"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Until([&] { return ReadHostFile(c.Tmp("a.txt")) == a; }));
  ASSERT_TRUE(c.r.Prompt());
  // The prompt stays on screen all along: the window may still be unread.
  EXPECT_TRUE(c.Until([&] {
    const std::string& out = c.r.pty.Output();
    return out.find("Copying the file") != std::string::npos &&
           out.find("C:\\tmp\\a.txt") != std::string::npos;
  }));

  c.r.pty.Write(kPtyDown);
  c.r.pty.Write(kPtyIns);  // b.txt, the bar goes on to c.txt
  c.r.pty.Write(kPtyIns);
  c.r.pty.Write(kPtyF5);
  ASSERT_TRUE(c.Shown("Copy 2 selected files to:"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Until([&] {
    return ReadHostFile(c.Tmp("b.txt")) == "bee" && ReadHostFile(c.Tmp("c.txt")) == "sea";
  }));
  ASSERT_TRUE(c.r.Prompt());
  // The panel opposite was read again.
  EXPECT_TRUE(c.Until([&] {
    for (int row = 3; row < c.r.pty.Screen().Rows() - 4; ++row) {
      if (c.r.pty.Screen().Text(row, 41, 38).find("c.txt") != std::string::npos) return true;
    }
    return false;
  }));
  EXPECT_EQ(ReadHostFile(c.r.Work() + "/b.txt"), "bee");
}

TEST(CopyPty, F6RenamesInPlace) {
  CopyRun c;
  WriteHostFile(c.r.Work() + "/a.txt", "contents");
  ASSERT_TRUE(c.r.Start());
  c.r.pty.Write(kPtyDown);
  c.r.pty.Write(kPtyF6);
  ASSERT_TRUE(c.Shown("Rename or move 'a.txt' to:"));
  c.r.pty.Write("new name.txt");
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Until([&] { return c.r.Exists("new name.txt") && !c.r.Exists("a.txt"); }));
  ASSERT_TRUE(c.r.Prompt());
  EXPECT_EQ(ReadHostFile(c.r.Work() + "/new name.txt"), "contents");
  EXPECT_TRUE(c.Shown("new name.txt"));
}

// Esc during a large copy asks between blocks; Enter takes the question's
// Yes, so the copy ends without a partial target, and neither the Esc, the
// Enter nor what was typed meanwhile is carried out by the panels.
TEST(CopyPty, EscDuringALargeCopyCancelsItAndNoKeyIsLeftOver) {
  CopyRun c;
  {
    // Real bytes, so that no copy can skip them: long enough to take a
    // moment on any disk.
    std::ofstream out(c.r.Work() + "/big.bin", std::ios::binary);
    const std::string block(size_t{1} << 20, 'b');
    for (int i = 0; i < 1024; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ASSERT_TRUE(c.r.Start());
  c.r.pty.Write(kPtyDown);
  c.r.pty.Write(kPtyF5);
  ASSERT_TRUE(c.Shown("Copy 'big.bin' to:"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(
      c.Until([&] { return c.r.pty.Output().find("Copying the file") != std::string::npos; }));
  c.r.pty.Write("x");
  c.r.Esc();
  ASSERT_TRUE(c.Shown("Cancel the copy?"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.r.Prompt());
  EXPECT_TRUE(c.r.Alive());
  namespace fs = std::filesystem;
  EXPECT_FALSE(fs::exists(c.Tmp("big.bin")));
  EXPECT_TRUE(fs::is_empty(c.r.C() + "/tmp"));
  EXPECT_TRUE(fs::exists(c.r.Work() + "/big.bin"));
  EXPECT_EQ(fs::file_size(c.r.Work() + "/big.bin"), uintmax_t{1024} << 20);
}

// Every name of the corpus (every script, hostile names, bytes that are
// not UTF-8) copied with F5 and then moved with F6 as one selection: each
// arrives under its own bytes, with its own content, and leaves nothing
// behind.
TEST(CopyPty, EveryNameOfAnyScriptSurvivesCopyAndMoveByteForByte) {
  CopyRun c;
  const std::vector<CorpusName> corpus = ReadNameCorpus();
  ASSERT_GT(corpus.size(), 30u);
  std::set<std::string> expected;
  for (const CorpusName& name : corpus) {
    WriteHostFile(c.r.Work() + "/" + name.host, name.label);
    expected.insert(name.host);
  }
  std::filesystem::create_directories(c.r.Work() + "/moved");
  ASSERT_TRUE(c.r.Start());
  auto namesIn = [](const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
  };
  auto selectAll = [&] {
    c.r.pty.Write("\x1bOk");  // gray +
    ASSERT_TRUE(c.Shown("select files"));
    c.r.pty.Write(kPtyEnter);
    ASSERT_TRUE(c.Shown(" in " + std::to_string(corpus.size()) + " selected files"));
  };

  selectAll();
  if (HasFatalFailure()) return;
  c.r.pty.Write(kPtyF5);
  ASSERT_TRUE(c.Shown("Copy " + std::to_string(corpus.size()) + " selected files to:"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Until([&] { return namesIn(c.r.C() + "/tmp") == expected; }));
  ASSERT_TRUE(c.r.Prompt());

  // The right panel (C:\tmp) moves its copies to C:\work\moved, the
  // directory the left panel shows.
  c.r.Run("cd moved");
  ASSERT_TRUE(c.r.Prompt("C:\\work\\moved"));
  c.r.pty.Write(kPtyTab);
  selectAll();
  if (HasFatalFailure()) return;
  c.r.pty.Write(kPtyF6);
  ASSERT_TRUE(c.Shown("Rename or move " + std::to_string(corpus.size()) + " selected files to:"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Until([&] { return namesIn(c.r.Work() + "/moved") == expected; }));
  EXPECT_TRUE(c.Until([&] { return namesIn(c.r.C() + "/tmp").empty(); }));
  for (const CorpusName& name : corpus) {
    EXPECT_EQ(ReadHostFile(c.r.Work() + "/moved/" + name.host), name.label) << name.label;
    EXPECT_EQ(ReadHostFile(c.r.Work() + "/" + name.host), name.label) << name.label;
  }
}

// A copy of a tree shows the whole command below the file's bar, puts
// its percentage in the terminal's title (kept on the title stack) and
// gives the title back at the end.
TEST(CopyPty, ATreeCopyShowsTheWholeAndTitlesTheTerminal) {
  CopyRun c;
  std::filesystem::create_directories(c.r.Work() + "/tree/sub");
  WriteHostFile(c.r.Work() + "/tree/one.txt", std::string(200000, '1'));
  WriteHostFile(c.r.Work() + "/tree/sub/two.txt", std::string(100000, '2'));
  WriteHostFile(c.r.Work() + "/tree/sub/three.txt", "3");
  ASSERT_TRUE(c.r.Start());
  c.r.pty.Write(kPtyDown);  // from ".." to tree
  c.r.pty.Write(kPtyF5);
  ASSERT_TRUE(c.Shown("Copy 'tree' to:"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Until([&] { return ReadHostFile(c.Tmp("tree/sub/three.txt")) == "3"; }));
  ASSERT_TRUE(c.r.Prompt());
  EXPECT_TRUE(c.Until([&] {
    const std::string& out = c.r.pty.Output();
    return out.find("\x1b[23;0t") != std::string::npos;
  }));
  const std::string& out = c.r.pty.Output();
  const size_t saved = out.find("\x1b[22;0t");
  const size_t titled = out.find("\x1b]2;");
  const size_t given = out.rfind("\x1b[23;0t");
  ASSERT_NE(saved, std::string::npos);
  ASSERT_NE(titled, std::string::npos);
  EXPECT_LT(saved, titled);
  EXPECT_LT(titled, given);
  EXPECT_NE(out.find("% Copying\a"), std::string::npos);
  // Saved once, given back once.
  EXPECT_EQ(out.find("\x1b[22;0t", saved + 1), std::string::npos);
  EXPECT_EQ(out.find("\x1b[23;0t"), given);
  // The totals were counted before the first file.
  EXPECT_NE(out.find("of 3, bytes "), std::string::npos);
  EXPECT_NE(out.find("of 300.001"), std::string::npos);
}

// The overwrite question on the terminal: the new file and the one in
// place with their sizes, dates and times.
TEST(CopyPty, TheOverwriteQuestionShowsBothFiles) {
  CopyRun c;
  WriteHostFile(c.r.Work() + "/a.txt", std::string(4321, 'n'));
  WriteHostFile(c.Tmp("a.txt"), "old");
  ASSERT_TRUE(c.r.Start());
  c.r.pty.Write(kPtyDown);
  c.r.pty.Write(kPtyF5);
  ASSERT_TRUE(c.Shown("Copy 'a.txt' to:"));
  c.r.pty.Write(kPtyEnter);
  ASSERT_TRUE(c.Shown("already exists."));
  const VtermScreen& vt = c.r.pty.Screen();
  EXPECT_TRUE(c.Until([&] { return vt.Contains("4.321 bytes") && vt.Contains("3 bytes"); }))
      << vt.Dump();
  EXPECT_NE(vt.Text(13, 0, 80).find("New"), std::string::npos) << vt.Dump();
  EXPECT_NE(vt.Text(14, 0, 80).find("Existing"), std::string::npos) << vt.Dump();
  EXPECT_NE(vt.Text(15, 0, 80).find("Yes   All   Skip   Cancel"), std::string::npos) << vt.Dump();
  c.r.pty.Write("s");
  ASSERT_TRUE(c.Until([&] { return !vt.Contains("already exists."); }));
  EXPECT_EQ(ReadHostFile(c.Tmp("a.txt")), "old");
}

}  // namespace
}  // namespace pdk
