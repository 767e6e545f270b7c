/*
 * Runs the delete command and the make-directory dialog on a headless console, over host files
 * that serve as drive C:. Each test prepares files, lets the panel read them, marks entries or
 * moves the cursor, and installs an idle hook before it calls the command. The call returns when
 * the command has ended, so the hook, called while the console polls for input, is where open
 * windows are examined and keys are pushed. Afterwards the tests compare the return code, the
 * files on the host, and the panel or the screens kept on the way.
 */
#include "fileops/delete_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/cursor_moves.h"
#include "core/windows.h"
#include "fileops/make_directory.h"
#include "platform/host_path.h"
#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// Panel 1 on C:\long (".." , "sub", f00.txt to f02.txt and what `prepare`
// adds), panel 2 on C:\.
struct PanelFixture {
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  // `prepare` runs before the panel is read, so what it creates or marks is in the entries. A
  // change made after construction is on disk but unknown to the panel, which the read-only test
  // relies on.
  explicit PanelFixture(const std::function<void(PanelFixture&)>& prepare = nullptr) {
    if (prepare) prepare(*this);
    t.OpenLongAndRoot(3);
  }
  PanelState& P() { return t.st.Active(); }
  std::string Long(std::string_view rel) const { return t.DriveC() + "/long/" + std::string(rel); }
  // Looks at the name itself without following a link, so a deleted link counts as gone although
  // its target is still there.
  bool Exists(std::string_view rel) const { return fs::exists(fs::symlink_status(Long(rel))); }
  // Entries count from 1. A missing name fails the test but still returns 1, so that the callers
  // go on with a valid index.
  int Index(std::string_view name) {
    for (int i = 1; i <= P().entryCount(); ++i) {
      if (P().Entry(i).fileName == name) return i;
    }
    ADD_FAILURE() << "no entry " << name;
    return 1;
  }
  void CursorOn(std::string_view name) { CursorToVisible(t.sh, Index(name)); }
  // DeleteCommand takes the selection when selectedCount is above 0, then picks the entries by bit
  // 0 of `selected`, so both have to change together. Selecting a name twice would make the count
  // too high.
  void Select(std::string_view name) {
    P().Entry(Index(name)).selected = 1;
    ++P().selectedCount;
  }
  // Answers each window that waits with the next of `keys`, keeping the
  // screen it showed.
  void Answer(std::vector<std::string> keys) {
    pending = std::move(keys);
    // The hook outlives this call and holds `this`, so the fixture must stay where it is while the
    // command runs.
    t.con.SetIdleHook([this](HeadlessConsole& c) {
      if (c.pollWaitMs == 0) return;  // a look for Esc between entries
      screens.push_back(c.Dump());
      // A window with no key left for it fails here with its screen. The assertion leaves the
      // hook, not the test.
      ASSERT_FALSE(pending.empty()) << screens.back();
      c.PushText(pending.front());
      pending.erase(pending.begin());
    });
  }
  bool Saw(std::string_view text) const {
    for (const std::string& s : screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> pending;
  std::vector<std::string> screens;
};

// With no selection and the cursor on "..", DeleteCommand returns before it opens its box, so even
// the attributes on the screen must be unchanged.
TEST(DeleteCommand, ParentWithoutSelectionDoesNothingAndDrawsNothing) {
  PanelFixture f;
  const std::string before = f.t.con.DumpWithAttributes();
  EXPECT_EQ(DeleteCommand(f.t.sh), kNothingDone);
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
}

TEST(DeleteCommand, TheQuestionThenTheEntry) {
  struct Case {
    const char* what;
    const char* entry;
    std::string answer;
    int result;
    bool gone;
  } cases[] = {
      {"file, yes", "f01.txt", "y", kDone, true},
      {"file, no", "f01.txt", "n", kNothingDone, false},
      {"file, Esc", "f01.txt", "\x1b", kNothingDone, false},
      {"directory with its tree", "sub", "y", kDone, true},
      {"link to a directory", "lnk", "y", kDone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelFixture f([](PanelFixture& f) {
      WriteHostFile(f.Long("sub/deep/x.txt"), "x");
      WriteHostFile(f.t.DriveC() + "/target/t.txt", "t");
      // The target is relative to the link's own directory: from c/long, "../target" is c/target,
      // outside the tree that is deleted.
      fs::create_directory_symlink("../target", f.Long("lnk"));
    });
    f.CursorOn(c.entry);
    // Taken after the cursor has moved, so that a later difference can come from the command
    // alone.
    const std::string before = f.t.con.DumpWithAttributes();
    bool asked = false;
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      asked = true;
      EXPECT_NE(con.Text(10, 11, 59).find(" Delete "), std::string::npos);
      EXPECT_EQ(con.Text(11, 30, 21), "Do you want to delete");
      const std::string q = std::string(c.entry) + "?";
      // The question is centred on column 40: "f01.txt?" has 8 characters and starts at 36, "sub?"
      // has 4 and starts at 38.
      EXPECT_EQ(con.Text(12, 40 - static_cast<int>(q.size() / 2), q.size()), q);
      EXPECT_EQ(con.Text(13, 36, 8), "Yes   No");
      // Column 35 is the blank before "Yes" and 41 the one before "No". Black on cyan at 35 shows
      // that the choice starts on Yes.
      EXPECT_EQ(con.Attr(13, 35), 0x30);
      EXPECT_EQ(con.Attr(13, 41), 0x4F);
      con.PushText(c.answer);
      con.SetIdleHook(nullptr);
    });
    EXPECT_EQ(DeleteCommand(f.t.sh), c.result);
    EXPECT_TRUE(asked);
    EXPECT_EQ(f.Exists(c.entry), !c.gone);
    // Holds in each case, but matters for the link: a delete that walked through it would take
    // this file too.
    EXPECT_EQ(ReadHostFile(f.t.DriveC() + "/target/t.txt"), "t");
    if (!c.gone) {
      EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
    }
  }
}

TEST(DeleteCommand, AReadOnlyFileIsAskedAboutOnce) {
  struct Case {
    const char* what;
    bool marked;  // read-only when the panel was read
    const char* answer;
    const char* title;
  } cases[] = {
      {"marked, yes", true, "y", "Attention"},
      {"marked, no", true, "n", "Attention"},
      // Read-only only since the panel was read: the refusal asks.
      {"found on the attempt", false, "y", "Warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelFixture f([&](PanelFixture& f) {
      WriteHostFile(f.Long("ro.txt"), "r");
      if (c.marked) f.t.sys.DosSetFileMode("C:\\long\\ro.txt", kFileReadOnly);
    });
    // Set after the panel was read, so the entry still lacks the read-only bit. DeleteFile then
    // skips its own "Attention" question and DeleteOneFile asks with "Warning" instead.
    if (!c.marked) f.t.sys.DosSetFileMode("C:\\long\\ro.txt", kFileReadOnly);
    f.CursorOn("ro.txt");
    f.Answer({"y", c.answer});
    EXPECT_EQ(DeleteCommand(f.t.sh), kDone);  // No to the second question is no failure
    // One screen for the delete question and one for the read-only question: a second question
    // about the same file would make three.
    ASSERT_EQ(f.screens.size(), 2u);
    EXPECT_NE(f.screens[1].find(c.title), std::string::npos) << f.screens[1];
    EXPECT_NE(f.screens[1].find("ro.txt is marked 'read only'"), std::string::npos);
    EXPECT_EQ(f.Exists("ro.txt"), c.answer[0] == 'n');
    if (c.answer[0] == 'n') {
      uint16_t attributes = 0;
      f.t.sys.DosQFileMode("C:\\long\\ro.txt", attributes);
      // On No, DeleteFile returns before it clears the attribute, so the protection must still be
      // there.
      EXPECT_EQ(attributes & kFileReadOnly, kFileReadOnly);
    }
  }
}

TEST(DeleteCommand, FailedDirectoriesSayWhy) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    // Counted from 1. The text is centred on column 40: 20 characters start at 40 - 10 = 30, 36
    // characters at 40 - 18 = 22.
    int col;
    const char* text;
  } cases[] = {
      // No to the read-only file inside: the directory cannot go.
      {"read-only file kept", {"y", "n", "s"}, 30, "Directory not empty!"},
      {"held as a current directory", {"y", "s"}, 22, "Directory in use by another process!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelFixture f([](PanelFixture& f) {
      WriteHostFile(f.Long("sub/ro.txt"), "r");
      f.t.sys.DosSetFileMode("C:\\long\\sub\\ro.txt", kFileReadOnly);
    });
    // Two keys mark the current-directory case. D: is mapped onto sub and made current there, and
    // the file inside loses its read-only mark so that no question about it uses up a key.
    if (c.keys.size() == 2) {
      f.t.Remap("C=c,D=c/long/sub", "c/long", "c/.pandek");
      ASSERT_EQ(f.t.sys.DosChDir("D:\\"), kNoError);
      f.t.sys.DosSetFileMode("C:\\long\\sub\\ro.txt", kFileNormal);
    }
    f.CursorOn("sub");
    f.Answer(c.keys);
    EXPECT_GT(DeleteCommand(f.t.sh), kDone);  // the failure's code, already shown
    EXPECT_TRUE(f.pending.empty());
    const std::string& last = f.screens.back();
    EXPECT_NE(last.find("Can't delete"), std::string::npos) << last;
    const size_t at = last.find(c.text);
    ASSERT_NE(at, std::string::npos) << last;
    // The distance from the preceding newline is the column counted from 1, as the first character
    // of a line is one past the newline.
    EXPECT_EQ(static_cast<int>(at - last.rfind('\n', at)), c.col);
    EXPECT_TRUE(f.Exists("sub"));
  }
}

// An empty directory in a directory the user may not write: refused with
// 5, which is no "Directory not empty!". Run as an unprivileged user.
TEST(DeleteCommand, AnEmptyDirectoryRefusedIsNotCalledNotEmpty) {
  PanelFixture f;
  // The unprivileged user must be able to pass through the directories above. Removing sub then
  // fails because its parent, set to 0555 next, gives no write permission.
  for (const std::string& p : {f.t.Root(), f.t.DriveC()}) chmod(p.c_str(), 0755);
  chmod(f.Long("").c_str(), 0555);
  f.CursorOn("sub");
  const bool ok = AsNobody([&] {
    f.Answer({"y", "s"});
    const int rc = DeleteCommand(f.t.sh);
    // The code of a single entry's failure comes back through RunOverEntries unchanged. As sub is
    // empty, HoldsEntries is false and the plain reason has to be shown.
    return rc == kErrorAccessDenied && f.Saw("Can't delete") && f.Saw("Permission denied (5)") &&
           !f.Saw("Directory not empty!");
  });
  // Restored before the checks, so that entries in the directory can be removed again whatever the
  // outcome.
  chmod(f.Long("").c_str(), 0755);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(f.Exists("sub"));
}

TEST(DeleteCommand, ASelectionShowsEachNameAndEscStopsAfterTheCurrentEntry) {
  PanelFixture f([](PanelFixture& f) {
    WriteHostFile(f.Long("e.txt"), "e");
    f.t.sys.DosSetFileMode("C:\\long\\e.txt", kFileReadOnly);
    WriteHostFile(f.Long("sub/x"), "x");
  });
  for (const char* name : {"sub", "e.txt", "f01.txt", "f02.txt"}) f.Select(name);
  f.CursorOn("f02.txt");
  // The name line is drawn without waiting for a key, so it is looked for in the recorded screens.
  // Recording has to be on before the command starts.
  f.t.con.recordPresents = true;
  bool asked = false;
  bool readOnlyAsked = false;
  bool cancelAsked = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& con) {
    const std::string screen = con.Dump();
    // Windows are told apart by their text, not by their order. The flags keep a window that is
    // polled again from getting its keys twice.
    if (!asked && screen.find(" 4 selected files?") != std::string::npos) {
      asked = true;
      con.PushText("y");
    } else if (!readOnlyAsked && screen.find("e.txt is marked 'read only'") != std::string::npos) {
      // Esc typed while the question for e.txt is open, and the question
      // it brings answered Yes.
      readOnlyAsked = true;
      // The "y" answers the read-only question and the Esc stays queued for a later poll. By then
      // e.txt is being finished, so it goes while f01.txt and f02.txt stay.
      con.PushText("y\x1b");
    } else if (screen.find("Cancel the deletion?") != std::string::npos) {
      cancelAsked = true;
      con.PushText("y");
    }
  });
  EXPECT_EQ(DeleteCommand(f.t.sh), kDone);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(readOnlyAsked);
  EXPECT_TRUE(cancelAsked);
  EXPECT_FALSE(f.Exists("sub"));
  EXPECT_FALSE(f.Exists("e.txt"));
  EXPECT_TRUE(f.Exists("f01.txt"));
  EXPECT_TRUE(f.Exists("f02.txt"));
  bool shown = false;
  for (const std::string& screen : f.t.con.presented) {
    shown = shown || screen.find("Deleting sub") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  // The cursor stays inside the shorter list.
  EXPECT_EQ(f.P().cursor, 4);
}

// A delete for good counts the selection's files first and shows the
// whole in its window: at the end every file of the count is done. Esc
// while the count goes on deletes nothing.
TEST(DeleteCommand, ASelectionShowsTheWholeAndEscDuringTheCountDeletesNothing) {
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc during the count" : "to the end");
    PanelFixture f([](PanelFixture& f) {
      for (int i = 0; i < 300; ++i) WriteHostFile(f.Long("sub/x" + std::to_string(i)), "xyz");
    });
    for (const char* name : {"sub", "f01.txt"}) f.Select(name);
    // Read before the delete, while f01.txt still exists: 300 files of 3 bytes are 900, plus the
    // size of f01.txt.
    const uint64_t bytes = 300 * 3 + fs::file_size(f.Long("f01.txt"));
    f.t.con.recordPresents = true;
    bool asked = false;
    bool cancelAsked = false;
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      // Time goes by between the polls, so that the window is drawn anew.
      f.t.clock.Advance(40);
      const std::string screen = con.Dump();
      if (!asked && screen.find(" 2 selected files?") != std::string::npos) {
        asked = true;
        // The Esc is queued behind the "y", so it is met while the totals are counted.
        // TotalsCount::Run then returns false and DeleteCommand ends before any entry is touched.
        con.PushText(esc ? "y\x1b" : "y");
      } else if (screen.find("Cancel the deletion?") != std::string::npos) {
        cancelAsked = true;
        con.PushText("y");
      }
    });
    const int rc = DeleteCommand(f.t.sh);
    EXPECT_TRUE(asked);
    EXPECT_EQ(cancelAsked, esc);
    if (esc) {
      EXPECT_EQ(rc, kNothingDone);
      EXPECT_TRUE(f.Exists("sub/x299"));
      EXPECT_TRUE(f.Exists("f01.txt"));
      continue;
    }
    EXPECT_EQ(rc, kDone);
    EXPECT_FALSE(f.Exists("sub"));
    EXPECT_FALSE(f.Exists("f01.txt"));
    // 301 is the 300 files in sub plus f01.txt; the directory itself is not counted as a file.
    // Equal numbers on both sides mean that each counted file was reported done.
    const std::string done = "Files 301 of 301, bytes " + FormatThousands(std::to_string(bytes)) +
                             " of " + FormatThousands(std::to_string(bytes));
    bool shown = false;
    for (const std::string& screen : f.t.con.presented) {
      shown = shown || screen.find(done) != std::string::npos;
    }
    EXPECT_TRUE(shown) << done << "\n" << f.t.con.presented.back();
  }
}

// The "Deleting" line shows each name as text, cut by cells to the frame:
// 80 cells of CJK keep the 14 characters that fit after "...".
TEST(DeleteCommand, TheDeletingLineCutsANameByCells) {
  std::string host;
  for (int i = 0; i < 40; ++i) host += "\u65e5";
  PanelFixture f([&](PanelFixture& f) { WriteHostFile(f.Long(host), "x"); });
  // The panel holds names in the program's form, so the host name is converted before it is looked
  // up.
  for (const std::string& name : {HostNameToProgram(host), std::string("f01.txt")}) f.Select(name);
  f.t.con.recordPresents = true;
  f.Answer({"y"});
  EXPECT_EQ(DeleteCommand(f.t.sh), kDone);
  EXPECT_FALSE(f.Exists(host));
  // The name has 70 - 39 = 31 cells: "..." takes 3 and 14 characters of 2 cells take 28. Each is 3
  // bytes in UTF-8, hence 14 * 3. The frame's edge follows at once, so no cell is left over.
  const std::string line = "Deleting ..." + host.substr(0, 14 * 3) + "\xBA";
  bool shown = false;
  for (const std::string& screen : f.t.con.presented) {
    shown = shown || screen.find(line) != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

TEST(MakeDirectoryDialog, NamesKeysAndFailures) {
  struct Case {
    const char* what;
    std::string typed;
    uint8_t endChar;
    uint8_t endScan;
    int result;
    const char* made;  // below C:\long
  } cases[] = {
      {"as typed", "newDir", kCharEnter, kScanEnter, 0, "newDir"},
      {"F10 ends like Enter", "ten", kCharNone, kScanF10, 0, "ten"},
      {"a path", "sub\\inner", kCharEnter, kScanEnter, 0, "sub/inner"},
      {"blanks and quotes", "a 'b' \"c\" $(d)", kCharEnter, kScanEnter, 0, "a 'b' \"c\" $(d)"},
      {"empty", "", kCharEnter, kScanEnter, 1, nullptr},
      {"Esc", "gone", kCharEsc, kScanEsc, 1, nullptr},
      {"exists", "sub", kCharEnter, kScanEnter, kErrorFileExists, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelFixture f;
    const std::string before = f.t.con.DumpWithAttributes();
    bool asked = false;
    bool failed = false;
    // The first wait is the input line. A later wait with a non-zero time can only be the failure
    // window, which Enter closes.
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (!asked) {
        asked = true;
        EXPECT_NE(con.Text(10, 6, 69).find(" Make directory "), std::string::npos);
        EXPECT_EQ(con.Text(11, 8, 20), "Create the directory");
        con.PushText(c.typed);
        con.PushKey(c.endChar, c.endScan);
        return;
      }
      if (con.pollWaitMs == 0) return;
      failed = true;
      const std::string full = "C:\\long\\" + c.typed;
      EXPECT_EQ(con.Text(11, 27, 26), "Can't create the directory");
      // Centred on column 40: "C:\long\sub" has 11 characters and starts at 40 - 5 = 35.
      EXPECT_EQ(con.Text(12, 40 - static_cast<int>(full.size() / 2), full.size()), full);
      EXPECT_EQ(con.Text(13, 32, 16), "File exists (80)");
      EXPECT_EQ(con.Text(15, 11, 59).find("Skip"), std::string::npos);
      con.PushPcKey(PcKey::kEnter);
    });
    std::string name;
    EXPECT_EQ(MakeDirectoryDialog(f.t.sh, name), c.result);
    // A result of 1 means nothing was made and no error was shown, as for Esc or an empty name.
    // Larger results are error codes that had their window.
    EXPECT_EQ(failed, c.result > 1);
    if (c.made) {
      EXPECT_TRUE(fs::is_directory(f.Long(c.made)));
      // The name comes back as typed, with its backslash, while `made` is the same path in the
      // host's form.
      EXPECT_EQ(name, c.typed);
    }
    EXPECT_FALSE(fs::exists(f.Long("gone")));
    EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
  }
}

TEST(MakeDirectoryKey, TheCursorGoesToTheNewDirectory) {
  struct Case {
    const char* typed;
    const char* cursor;
  } cases[] = {
      {"mine", "mine"},
      // The exact name before one that differs in case only.
      {"Mine", "Mine"},
      // Made elsewhere: the cursor stays where it was.
      {"sub\\below", "f02.txt"},
      {"..\\beside", "f02.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // MINE is there beforehand, so "mine" and "Mine" each become a second directory that differs
    // from it in case alone.
    PanelFixture f([](PanelFixture& f) { fs::create_directories(f.Long("MINE")); });
    // Starting away from the directories makes a cursor that moved distinguishable from one that
    // stayed.
    f.CursorOn("f02.txt");
    f.t.con.SetIdleHook([&](HeadlessConsole& con) {
      con.PushText(c.typed);
      con.PushPcKey(PcKey::kEnter);
      con.SetIdleHook(nullptr);
    });
    MakeDirectoryKey(f.t.sh);
    EXPECT_EQ(f.P().CursorEntry().fileName, c.cursor);
  }
}

}  // namespace
}  // namespace pdk
