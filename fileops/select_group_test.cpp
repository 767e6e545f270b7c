#include "fileops/select_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "lib/trim.h"
#include "platform/key_names.h"
#include "platform/system.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Puts one directory first, then the files with sizes 1, 10, 100 and so on. As each size is a
// different power of ten, a byte total tells exactly which files were counted.
PanelState PanelOf(const std::vector<std::string>& files, const std::string& dir) {
  PanelState p;
  FileEntry d;
  d.name = d.fileName = dir;
  d.attributes = kFileDirectory;
  p.entries.push_back(d);
  int64_t size = 1;
  for (const std::string& name : files) {
    FileEntry e;
    e.name = e.fileName = name;
    e.size = size;
    size *= 10;
    p.entries.push_back(e);
  }
  return p;
}

// Names come out in panel order, so expected lists must follow the order of the files too.
std::vector<std::string> Selected(const PanelState& p) {
  std::vector<std::string> out;
  for (const FileEntry& e : p.entries) {
    if (e.selected & 1) out.push_back(e.fileName);
  }
  return out;
}

// Names in the program's form: "\x8E" is CP437 for a capital A umlaut,
// the escapes a Chinese character's three UTF-8 bytes.
TEST(SelectGroup, PatternsMatchTheWholeNameAsTheShellDoes) {
  const std::string chinese =
      "\x7F"
      "E4\x7F"
      "B8\x7F"
      "AD.txt";
  const std::vector<std::string> files = {
      "ALPHA.TXT",    "a.txt", "ALPHA.TXT.BAK", "README", "rep1.doc", "repx.doc", "report.docx",
      "\x8Erger.txt", "bin",   "b.c",           "beta",   chinese,    "[x]",      ".hidden"};
  const struct {
    const char* pattern;
    std::vector<std::string> selected;
  } cases[] = {
      {"*.*", files},  // the directory a.dir never
      {"*", files},
      {"b*", {"bin", "b.c", "beta"}},  // names without an extension too
      {"*.", {}},
      {"A*.TXT", {"ALPHA.TXT", "a.txt"}},
      {"a.txt", {"a.txt"}},
      {"REP*X.DOC", {"repx.doc"}},
      {"rep*.doc*", {"rep1.doc", "repx.doc", "report.docx"}},
      {"*.TXT*", {"ALPHA.TXT", "a.txt", "ALPHA.TXT.BAK", "\x8Erger.txt", chinese}},
      {"*.txt", {"ALPHA.TXT", "a.txt", "\x8Erger.txt", chinese}},
      {"?.txt", {"a.txt", chinese}},  // one character, however many bytes
      {"?rger.txt", {"\x8Erger.txt"}},
      {"\x84*", {}},  // umlauts are not folded
      {"\x8E*", {"\x8Erger.txt"}},
      {"*e*", {"README", "rep1.doc", "repx.doc", "report.docx", "\x8Erger.txt", "beta", ".hidden"}},
      {"[ab]*", {"ALPHA.TXT", "a.txt", "ALPHA.TXT.BAK", "bin", "b.c", "beta"}},
      {"[!ab.]*.*", {"rep1.doc", "repx.doc", "report.docx", "\x8Erger.txt", chinese}},
      {"[^a-q]*",
       {"README", "rep1.doc", "repx.doc", "report.docx", "\x8Erger.txt", chinese, "[x]",
        ".hidden"}},
      {"rep[0-9].doc", {"rep1.doc"}},
      {"[]x[]*", {"[x]"}},  // a "]" first is itself
      {"[x]", {}},          // a class, not the name "[x]"
      {"[[]x]", {"[x]"}},
      {"[x", {}},  // an unclosed "[" is itself
      {"b.?", {"b.c"}},
      {"bet?", {"beta"}},
      {"bet??", {}},
      {".*", {".hidden"}},
      {"**a**", {"ALPHA.TXT", "a.txt", "ALPHA.TXT.BAK", "README", "beta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    PanelState p = PanelOf(files, "a.dir");
    ApplyGroup(p, GroupPattern(c.pattern), true);
    EXPECT_EQ(Selected(p), c.selected);
    int64_t bytes = 0;
    for (const FileEntry& e : p.entries) bytes += (e.selected & 1) ? e.size : 0;
    EXPECT_EQ(p.selectedCount, static_cast<int64_t>(c.selected.size()));
    EXPECT_EQ(p.selectedBytes, bytes);
  }
}

TEST(SelectGroup, SelectingTwiceAndUnselectingKeepTheTotals) {
  PanelState p = PanelOf({"a.txt", "b.txt", "c.doc"}, "d");  // 1, 10 and 100 bytes
  const GroupPattern txt("*.txt");
  const GroupPattern all("*.*");
  ApplyGroup(p, txt, true);
  ApplyGroup(p, txt, true);
  EXPECT_EQ(p.selectedCount, 2);
  EXPECT_EQ(p.selectedBytes, 11);
  ApplyGroup(p, all, false);
  ApplyGroup(p, all, false);
  EXPECT_EQ(p.selectedCount, 0);
  EXPECT_EQ(p.selectedBytes, 0);
  EXPECT_TRUE(Selected(p).empty());
}

// Keypad + and - through the main loop: the window, the field and the
// panel redrawn from memory.
TEST(SelectGroup, KeypadPlusAndMinusThroughTheDialog) {
  TestShell t{{.colours = true}};
  for (const char* name : {"one.txt", "two.txt", "three.doc"})
    t.MakeFile(std::string("c/") + name, 5);
  t.st.KeepNameCase = true;
  t.con.MouOpen(t.st.MouseHandle);
  t.OpenPanels();
  const std::string before = t.con.DumpWithAttributes();
  t.MakeFile("c/late.txt", 1);  // a redraw from memory does not list it

  // The order matters: the first step marks two files, Esc and the empty pattern must both keep
  // them, and the last step clears them.
  const struct {
    const char* what;
    uint8_t ch, scan;
    const char* title;
    int wordsCol;
    const char* words;
    const char* typed;  // then Enter; nullptr: Esc
    int64_t selected;
  } steps[] = {
      {"keypad + with a pattern", '+', kScanPadPlus, " Select ", 34, "select files", "*.txt", 2},
      {"keypad - left with Esc", '-', kScanPadMinus, " UnSelect ", 33, "unselect files", nullptr,
       2},
      {"keypad - with an empty pattern", '-', kScanPadMinus, " UnSelect ", 33, "unselect files",
       "\x08", 2},
      {"keypad - with the proposed pattern", '-', kScanPadMinus, " UnSelect ", 33, "unselect files",
       "", 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    bool saw = false;
    // The dialog waits for keys inside MainLoopTurn, so the answer is pushed from the idle hook
    // once the window's title is on screen. `saw` makes it answer once per step and later proves
    // that the window appeared.
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      // The main loop polls the mouse before the row opens the window.
      if (saw || con.Text(10, 29, 22).find(s.title) == std::string::npos) return;
      saw = true;
      EXPECT_EQ(con.Text(11, s.wordsCol, static_cast<int>(std::string(s.words).size())), s.words);
      EXPECT_EQ(con.Text(12, 34, 12), "*.*         ");
      if (s.typed == nullptr) {
        con.PushKey(kCharEsc, kScanEsc);
      } else {
        // An empty text leaves just Enter, which accepts the proposed "*.*". The backspace, as the
        // first key, wipes the whole proposal, so Enter then hands over an empty pattern.
        con.PushText(s.typed);
        con.PushKey(kCharEnter, kScanEnter);
      }
    });
    t.con.PushKey(s.ch, s.scan);
    MainLoopTurn(t.sh);
    EXPECT_TRUE(saw);
    EXPECT_EQ(t.st.Active().selectedCount, s.selected);
    EXPECT_EQ(t.st.CommandLine, "");  // the "+" and "-" were not typed
    // Still the three files made before the panels were opened; a fourth would mean that the
    // directory had been read again.
    EXPECT_EQ(t.st.Active().entryCount(), 3);
    if (s.selected > 0) {
      // Two files of 5 bytes each give the 10 bytes.
      EXPECT_EQ(TrimBoth(t.con.Text(22, 2, 38)), "10 bytes in 2 selected files");
    }
  }
  // Everything unselected again: below the clock's row the screen is as
  // it was before, the status line naming the entry under the bar.
  const std::string after = t.con.DumpWithAttributes();
  // Both dumps are cut at their second line break, so what stands above it is not compared.
  EXPECT_EQ(after.substr(after.find('\n', after.find('\n') + 1)),
            before.substr(before.find('\n', before.find('\n') + 1)));
}

}  // namespace
}  // namespace pdk
