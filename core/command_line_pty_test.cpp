// The command line, drive changes and program launch of the real program on
// a pseudo-terminal, read through a terminal emulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_harness.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"

namespace pdk {
namespace {

constexpr int kTimeoutMs = kPtyTimeoutMs;

// The running program with drives C: and D: and a drive E: whose root does
// not exist, and C:\work\sub\deep and D:\data made.
struct Running : RunningPandek {
  explicit Running(std::string_view extraIni = "") : RunningPandek(extraIni) {
    std::filesystem::create_directories(Work() + "/sub/deep");
    std::filesystem::create_directories(box.Root() + "/d/data");
    for (auto& [k, v] : options.env) {
      if (k == "PANDEK_DRIVES") {
        v = "C=" + C() + ",D=" + box.Root() + "/d,E=" + box.Root() + "/gone";
      }
    }
  }
};

TEST(CommandLinePty, DirectoryAndDriveForms) {
  Running r;
  ASSERT_TRUE(r.Start());
  r.Run("cd sub");
  ASSERT_TRUE(r.Prompt("C:\\work\\sub"));
  r.Run("CD..");
  ASSERT_TRUE(r.Prompt("C:\\work"));
  r.Run("cd sub\\deep");
  ASSERT_TRUE(r.Prompt("C:\\work\\sub\\deep"));
  r.Run("cd ..");
  ASSERT_TRUE(r.Prompt("C:\\work\\sub"));
  r.Run("CD\\");
  ASSERT_TRUE(r.Prompt("C:\\"));
  r.Run("D:");
  ASSERT_TRUE(r.Prompt("D:\\"));
  EXPECT_TRUE(r.pty.WaitForText("DATA", kTimeoutMs)) << r.pty.Screen().Dump();

  // A mapped root that does not exist is a drive without medium.
  r.Run("E:");
  ASSERT_TRUE(r.pty.WaitForText("Drive not ready", kTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Text(10, 19, 41).find("Error") != std::string::npos);
  r.pty.Write("x");
  ASSERT_TRUE(
      r.pty.WaitUntil([&] { return !r.pty.Screen().Contains("Drive not ready"); }, kTimeoutMs));
  ASSERT_TRUE(r.Prompt("D:\\"));

  // Alt+F1: the drive-letter window for the left panel.
  r.pty.Write(kPtyAltF1);
  ASSERT_TRUE(r.pty.WaitForText("Drive letter", kTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_NE(r.pty.Screen().Text(10, 0, 40).find("C   D   E"), std::string::npos)
      << r.pty.Screen().Dump();
  r.pty.Write("c");
  ASSERT_TRUE(r.Prompt("C:\\"));
  EXPECT_FALSE(r.pty.Screen().Contains("Drive letter"));
}

TEST(CommandLinePty, TypedCommandRunsInTheShellAndCtrlOShowsItsOutput) {
  Running r;
  ASSERT_TRUE(r.Start());
  r.Run("echo out-$((6*7)) >&2; echo made > made.txt");
  // The panel is re-read once the command has ended: the new file shows on
  // a file row (the typed line on the prompt row holds the name too).
  const auto listed = [&] {
    for (int row = 3; row <= 19; ++row) {
      if (r.pty.Screen().Text(row, 1, 9) == "made.txt ") return true;
    }
    return false;
  };
  ASSERT_TRUE(r.pty.WaitUntil(listed, kTimeoutMs)) << r.pty.Screen().Dump();
  ASSERT_TRUE(r.Prompt("C:\\work"));
  EXPECT_EQ(ReadHostFile(r.C() + "/work/made.txt"), "made\n");
  EXPECT_TRUE(r.pty.Screen().AltScreen());

  r.pty.Write(kPtyCtrlO);
  ASSERT_TRUE(r.pty.WaitForText("out-42", kTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_FALSE(r.pty.Screen().AltScreen());
  r.pty.Write(" ");
  ASSERT_TRUE(r.pty.WaitForText("10Quit", kTimeoutMs));
  EXPECT_TRUE(r.pty.Screen().AltScreen());

  // History: Ctrl+E brings the line back, Ctrl+Up finds it by its start.
  // Keys typed before the command has ended are discarded with it: wait
  // until the panels are back.
  const size_t ran = r.pty.Output().size();
  r.Run("true first");
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return r.pty.Output().find("\x1b[?1049h", ran) != std::string::npos; }, kTimeoutMs));
  ASSERT_TRUE(r.Prompt("C:\\work"));
  r.pty.Write(kPtyCtrlE);
  ASSERT_TRUE(r.Prompt("C:\\work", "true first"));
  r.Esc();
  ASSERT_TRUE(r.Prompt("C:\\work"));
  r.pty.Write("ec");
  ASSERT_TRUE(r.Prompt("C:\\work", "ec"));
  r.pty.Write(kPtyCtrlUp);
  ASSERT_TRUE(r.Prompt("C:\\work", "echo out-$((6*7)) >&2; echo made > made.txt"));

  // Esc empties the line; a second Esc asks whether to quit.
  r.Esc();
  ASSERT_TRUE(r.Prompt("C:\\work"));
  EXPECT_FALSE(r.pty.Screen().Contains("Do you want to quit"));
  r.Esc();
  ASSERT_TRUE(r.pty.WaitForText("Do you want to quit the Paneldeck?", kTimeoutMs))
      << r.pty.Screen().Dump();
}

TEST(CommandLinePty, AltEnterStartsASessionAndKeepsThePanels) {
  Running r;
  ASSERT_TRUE(r.Start());
  // Neither a display nor tmux in the sandboxed environment: the session
  // runs in the background.
  r.pty.Write("echo session > s.txt");
  r.pty.Write(kPtyAltEnter);
  ASSERT_TRUE(r.Prompt("C:\\work"));
  ASSERT_TRUE(r.pty.WaitUntil([&] { return ReadHostFile(r.C() + "/work/s.txt") == "session\n"; },
                              kTimeoutMs));
  EXPECT_TRUE(r.pty.Screen().AltScreen());
  EXPECT_EQ(r.pty.Output().find("\x1b[?1049l"), std::string::npos);  // never left the panels
}

TEST(CommandLinePty, WaitAfterCommandAsksForAKeyBelowTheOutput) {
  Running r("[EXTERNAL]\nEXWAIT YES\n");
  ASSERT_TRUE(r.Start());
  r.Run("echo shown-before-the-wait");
  ASSERT_TRUE(r.pty.WaitForText("press any key", kTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().Contains("shown-before-the-wait"));
  EXPECT_FALSE(r.pty.Screen().AltScreen());
  r.pty.Write("x");
  ASSERT_TRUE(r.pty.WaitForText("10Quit", kTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_TRUE(r.pty.Screen().AltScreen());
  ASSERT_TRUE(r.Prompt("C:\\work"));  // the key was used up, not typed

  // A key the terminal sends as several bytes is used up whole as well.
  r.Run("echo again");
  // The first wait's text still stands on the user screen: wait for the second.
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] {
        const std::string shown = r.pty.Screen().Dump();
        const size_t first = shown.find("press any key");
        return !r.pty.Screen().AltScreen() && first != std::string::npos &&
               shown.find("press any key", first + 1) != std::string::npos;
      },
      kTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write(kPtyUp);
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().AltScreen(); }, kTimeoutMs));
  ASSERT_TRUE(r.pty.WaitForText("10Quit", kTimeoutMs)) << r.pty.Screen().Dump();
  r.pty.Pump(100);
  ASSERT_TRUE(r.Prompt("C:\\work"));

  // A click ends the wait as well.
  r.Run("echo third");
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return !r.pty.Screen().AltScreen() && r.pty.Screen().Contains("third"); }, kTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Pump(50);
  r.pty.Write(SgrClick(5, 5));
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.pty.Screen().AltScreen(); }, kTimeoutMs))
      << r.pty.Screen().Dump();
  ASSERT_TRUE(r.Prompt("C:\\work"));
}

TEST(CommandLinePty, ExtensionRuleRunsNothingButItsProgram) {
  Running r("[EXTENSIONS]\ntxt : printf '%s\\n' >>log.out\n");
  const std::string name = "a;b$(touch pwned)`touch pwned2`.txt";
  WriteHostFile(r.C() + "/work/" + name, "x");
  std::filesystem::remove_all(r.C() + "/work/sub");
  ASSERT_TRUE(r.Start());
  // ".." then the file.
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(r.pty.WaitForText("log.out", kTimeoutMs)) << r.pty.Screen().Dump();
  EXPECT_EQ(ReadHostFile(r.C() + "/work/log.out"), name + "\n");
  EXPECT_FALSE(std::filesystem::exists(r.C() + "/work/pwned"));
  EXPECT_FALSE(std::filesystem::exists(r.C() + "/work/pwned2"));
}

TEST(CommandLinePty, CtrlEnterPutsTheQuotedNameOnTheLine) {
  Running r;
  WriteHostFile(r.C() + "/work/my notes", "x");
  ASSERT_TRUE(r.Start());
  r.pty.Write("ls -l");
  r.pty.Write(kPtyDown);  // "..", "SUB", then the file
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyCtrlEnter);
  ASSERT_TRUE(r.Prompt("C:\\work", "ls -l 'my notes'"));
}

// Ctrl+Enter puts names of any script on the line, a byte that is no UTF-8
// included, and the command gets exactly their bytes; a Cyrillic command
// recalled from the history is edited by letters and runs as shown.
TEST(CommandLinePty, CtrlEnterAndTheHistoryKeepTheBytesOfAnyScript) {
  namespace fs = std::filesystem;
  Running r("ORIGHPFS Y\n");
  const std::string dir = r.Work() + "/names";
  fs::create_directories(dir);
  WriteHostFile(dir + "/x\xff.bin", "odd");  // listed first, then the Cyrillic name
  WriteHostFile(dir + "/Отчёт 2024.txt", "report");
  ASSERT_TRUE(r.Start());
  r.Run("cd names");
  ASSERT_TRUE(r.Prompt("C:\\work\\names"));
  r.pty.Write("cat " + kPtyDown + kPtyCtrlEnter + " " + kPtyDown + kPtyCtrlEnter);
  const auto line = [&] { return TrimEnd(r.pty.Screen().Utf8Text(r.options.rows - 2, 0, 80)); };
  EXPECT_TRUE(r.Until([&] {
    return line() == "C:\\work\\names>cat 'x\u2302FF.bin' 'Отчёт 2024.txt'";
  })) << line();
  r.pty.Write(" > both.txt" + kPtyEnter);
  EXPECT_TRUE(r.Until([&] { return ReadHostFile(dir + "/both.txt") == "oddreport"; }));
  ASSERT_TRUE(r.Prompt("C:\\work\\names"));

  r.Run("mkdir Папка1");
  ASSERT_TRUE(r.Until([&] { return fs::is_directory(dir + "/Папка1"); }));
  ASSERT_TRUE(r.Prompt("C:\\work\\names"));
  r.pty.Write(kPtyCtrlE);
  EXPECT_TRUE(r.Until([&] { return line() == "C:\\work\\names>mkdir Папка1"; })) << line();
  r.pty.Write(
      "\x7f"
      "2" +
      kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return fs::is_directory(dir + "/Папка2"); }));
  ASSERT_TRUE(r.Prompt("C:\\work\\names"));
  // Ctrl+Up finds the line by its Cyrillic start.
  r.pty.Write("mkdir Па" + kPtyCtrlUp);
  EXPECT_TRUE(r.Until([&] { return line() == "C:\\work\\names>mkdir Папка2"; })) << line();
}

TEST(CommandLinePty, DoubleClickEntersADirectory) {
  Running r;
  ASSERT_TRUE(r.Start());
  // "SUB" stands on the second file row (screen row 5).
  r.pty.Write(SgrClick(5, 5) + SgrClick(5, 5));
  ASSERT_TRUE(r.Prompt("C:\\work\\sub"));
  EXPECT_TRUE(r.pty.WaitForText("DEEP", kTimeoutMs)) << r.pty.Screen().Dump();
}

TEST(CommandLinePty, LongPasteInADeepDirectoryRunsExactlyWhatWasPasted) {
  Running r;
  const std::string deep = std::string(30, 'a') + "/" + std::string(30, 'b');
  std::filesystem::create_directories(r.C() + "/work/" + deep);
  ASSERT_TRUE(r.Start());
  r.Run("cd " + deep);
  // The long path is shortened to 40 characters: the window holds 39.
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] {
        const std::string row = r.PromptRow();
        return row.compare(0, 9, "C:\\work\\a") == 0 && row.compare(37, 4, "bbb>") == 0;
      },
      kTimeoutMs))
      << r.pty.Screen().Dump();
  const std::string emptyPrompt = r.PromptRow();
  const std::string payload = "/long/path/" + std::string(100, 'p') + "/build_cache";
  const std::string line = "printf '%s\\n' " + payload + " >pasted.txt";
  r.pty.Write(Pasted(line));
  // The window shows the line's end and the cursor behind it.
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return r.PromptRow().substr(41) == line.substr(line.size() - 38) + " "; }, kTimeoutMs))
      << r.pty.Screen().Dump();
  r.pty.Write(kPtyEnter);
  const std::string out = r.C() + "/work/" + deep + "/pasted.txt";
  ASSERT_TRUE(r.pty.WaitUntil([&] { return ReadHostFile(out) == payload + "\n"; }, kTimeoutMs))
      << ReadHostFile(out);
  // Keys typed before the panels are back would be dropped with the rest
  // of the command's unread input.
  ASSERT_TRUE(r.pty.WaitUntil(
      [&] { return r.pty.Screen().AltScreen() && r.PromptRow() == emptyPrompt; }, kTimeoutMs))
      << r.pty.Screen().Dump();

  // A paste longer than any command line: refused whole, with one bell.
  const size_t bells = std::count(r.pty.Output().begin(), r.pty.Output().end(), '\a');
  r.pty.Write(Pasted("echo " + std::string(140000, 'z')));
  r.pty.Write("ls");
  ASSERT_TRUE(r.pty.WaitUntil([&] { return r.PromptRow().substr(41, 3) == "ls "; }, kTimeoutMs))
      << r.pty.Screen().Dump();
  EXPECT_EQ(std::count(r.pty.Output().begin(), r.pty.Output().end(), '\a'), bells + 1);
}

// As an unprivileged user, where the system enforces permission bits.
TEST(CommandLinePty, DirectoriesThatCannotBeSearchedAreRefused) {
  Running r;
  const std::string work = r.C() + "/work/";
  const std::pair<const char*, std::filesystem::perms> dirs[] = {
      {"private", std::filesystem::perms::owner_all},
      {"none", std::filesystem::perms::none},
      {"plain", static_cast<std::filesystem::perms>(0644)},
      {"wx", static_cast<std::filesystem::perms>(0733)},
      {"later", static_cast<std::filesystem::perms>(0755)},
  };
  for (const auto& [name, perms] : dirs) {
    std::filesystem::create_directories(work + name);
    std::filesystem::permissions(work + name, perms);
  }
  std::filesystem::permissions(r.box.Root(), static_cast<std::filesystem::perms>(0755));
  r.options.program = "/usr/bin/setpriv";
  r.options.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                    std::string(PDK_BINARY_DIR) + "/pandek"};
  ASSERT_TRUE(r.Start());
  const auto message = [&](const std::string& text) {
    const bool shown = r.pty.WaitForText(text, kTimeoutMs);
    if (!shown) ADD_FAILURE() << text << " not shown:\n" << r.pty.Screen().Dump();
    r.pty.Write(" ");  // any key closes the window and is used up
    return shown && r.pty.WaitUntil([&] { return !r.pty.Screen().Contains(text); }, kTimeoutMs);
  };
  for (const char* name : {"private", "none", "plain"}) {
    SCOPED_TRACE(name);
    r.Run(std::string("cd ") + name);
    ASSERT_TRUE(message(std::string("Can't change to ") + name + ": permission denied"));
    ASSERT_TRUE(r.Prompt("C:\\work"));
  }
  // Enter on the entry: "..", "LATER", then "NONE".
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyDown);
  r.pty.Write(kPtyEnter);
  ASSERT_TRUE(message("Can't change to none: permission denied"));
  ASSERT_TRUE(r.Prompt("C:\\work"));
  EXPECT_TRUE(r.pty.Screen().Contains("NONE")) << r.pty.Screen().Dump();

  // Entered, but its names cannot be read.
  r.Run("cd wx");
  ASSERT_TRUE(message("Can't read C:\\work\\wx: permission denied"));
  ASSERT_TRUE(r.Prompt("C:\\work\\wx"));

  // The panel's directory stops being searchable under it.
  r.Run("cd ..\\later");
  ASSERT_TRUE(r.Prompt("C:\\work\\later"));
  std::filesystem::permissions(work + "later", std::filesystem::perms::none);
  r.Run("touch made");
  ASSERT_TRUE(message("Can't run the command in C:\\work\\later: permission denied"));
  EXPECT_FALSE(std::filesystem::exists(work + "later/made"));
}

// Characters CP437 lacks, typed as UTF-8 on the terminal, reach the host as
// the bytes typed; Backspace takes one character of them, not one byte.
TEST(CommandLinePty, TypedCharactersOfAnyScriptReachTheHostAsTyped) {
  namespace fs = std::filesystem;
  Running r;
  const std::string docs = r.Work() + "/Документы";
  fs::create_directories(docs);
  ASSERT_TRUE(r.Start());
  // A letter too many taken back with Backspace, then the change and a command
  // run where it leads.
  r.pty.Write("cd Документыы\x7f" + kPtyEnter);
  r.Run("echo here > mark.txt");
  ASSERT_TRUE(r.Until([&] { return fs::exists(docs + "/mark.txt"); }));

  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(docs)) {
      if (e.is_directory()) out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.Shown("Create the directory"));
  r.pty.Write("日本語" + kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return names().size() == 1; }));
  EXPECT_EQ(names(), std::vector<std::string>{"日本語"});
  ASSERT_TRUE(r.Until([&] { return !r.pty.Screen().Contains("Create the directory"); }));

  // Backspace after "日本語x" twice leaves "日本".
  r.pty.Write(kPtyF7);
  ASSERT_TRUE(r.Shown("Create the directory"));
  r.pty.Write("日本語x\x7f\x7f" + kPtyEnter);
  ASSERT_TRUE(r.Until([&] { return names().size() == 2; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"日本", "日本語"}));
}

}  // namespace
}  // namespace pdk
