/*
 * Drives the overwrite, error, read-only and progress windows on a headless console and compares
 * the answers, the screen cells and, for deletions, the file that is left. A test queues keys and
 * clicks beforehand or feeds them from an idle hook, which gets the console while a window waits
 * and so can read the screen before it answers. Each round of a case table builds a new TestShell,
 * so no input or drawing carries over. Deletions run through an OpSession, with an OpRecorder in
 * place of the windows where only the questions count. Positions are screen positions: the frame
 * stands in columns 10 and 70 and leaves 59 cells, 11 to 69, for text.
 */
#include "fileops/file_prompts.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/error_text.h"
#include "platform/host_path.h"
#include "platform/system.h"
#include "testsupport/as_nobody.h"
#include "testsupport/host_files.h"
#include "testsupport/op_recorder.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// The input is queued before the call, so the prompt finds it waiting. The dumps include the
// colours, so the prompt must put back the cells it covered however it is answered.
TEST(OverwritePrompt, KeysClicksAndWrapAround) {
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> feed;
    int expected;
  } cases[] = {
      {"Enter without moving", [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnter); },
       kOverwriteYes},
      {"Left from Yes is Cancel",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kLeft);
         c.PushPcKey(PcKey::kEnter);
       },
       kOverwriteCancel},
      {"Right from Cancel is Yes",
       [](HeadlessConsole& c) {
         // The buttons run Yes, All, Skip, Cancel, so the four steps go to All, Skip, Cancel and
         // round to Yes again.
         for (int i = 0; i < 4; ++i) c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kEnter);
       },
       kOverwriteYes},
      {"Right twice is Skip",
       [](HeadlessConsole& c) {
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kEnter);
       },
       kOverwriteSkip},
      {"a", [](HeadlessConsole& c) { c.PushText("a"); }, kOverwriteAll},
      {"S", [](HeadlessConsole& c) { c.PushText("xS"); }, kOverwriteSkip},
      {"c", [](HeadlessConsole& c) { c.PushText("c"); }, kOverwriteCancel},
      {"Esc", [](HeadlessConsole& c) { c.PushKey(kCharEsc, kScanEsc); }, kOverwriteCancel},
      {"pasted y answers nothing",
       [](HeadlessConsole& c) {
         // Had the pasted letter counted, the answer would be kOverwriteYes; the typed s shows
         // that the prompt was still waiting.
         c.PushPaste("y");
         c.PushText("s");
       },
       kOverwriteSkip},
      {"click All", [](HeadlessConsole& c) { c.PushClick(14, 35); }, kOverwriteAll},
      {"click Cancel", [](HeadlessConsole& c) { c.PushClick(14, 46); }, kOverwriteCancel},
      {"click beside a word is ignored",
       [](HeadlessConsole& c) {
         // The first click is on the button row but on no word, the second is one row above the
         // buttons. Only the third hits Skip, so that answer proves the other two were passed
         // over.
         c.PushClick(14, 30);
         c.PushClick(13, 28);
         c.PushClick(14, 40);
       },
       kOverwriteSkip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    const std::string before = t.con.DumpWithAttributes();
    c.feed(t.con);
    EXPECT_EQ(OverwritePrompt(t.sh, "C:\\a.txt"), c.expected);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

// The one question about a failure: its buttons follow what the error
// allows, the highlight starts on Skip (on Cancel where there is no Skip),
// and keys, clicks and Esc answer; the screen is as before afterwards.
TEST(ErrorQuestion, ButtonsKeysAndClicks) {
  // With neither permission taken away this error offers all four buttons.
  const OpError full{.action = OpAction::kCopy,
                     .code = kErrorDiskFull,
                     .path = "C:\\src\\d7\\f22.txt",
                     .target = "D:\\small\\d7\\f22.txt"};
  // Each variant drops one permission of the same error, so the text rows stay as they are and
  // only the buttons change. The table refers to these three objects instead of copying them, so
  // they have to outlive it.
  OpError once = full;
  once.canSkip = false;
  OpError noRetry = full;
  noRetry.canRetry = false;
  struct Case {
    const char* what;
    const OpError& error;
    const char* buttons;  // row 15 between the frame edges, trimmed
    std::function<void(HeadlessConsole&)> feed;
    OpAnswer expected;
  } cases[] = {
      {"Enter is Skip", full, "Retry        Skip      Skip all     Cancel",
       [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEnter); }, OpAnswer::kSkip},
      {"r", full, nullptr, [](HeadlessConsole& c) { c.PushText("r"); }, OpAnswer::kRetry},
      {"A", full, nullptr, [](HeadlessConsole& c) { c.PushText("A"); }, OpAnswer::kSkipAll},
      {"Esc", full, nullptr, [](HeadlessConsole& c) { c.PushPcKey(PcKey::kEsc); },
       OpAnswer::kCancel},
      {"Right, Enter", full, nullptr,
       [](HeadlessConsole& c) {
         // One step from Skip, where the highlight starts, reaches Skip all.
         c.PushPcKey(PcKey::kRight);
         c.PushPcKey(PcKey::kEnter);
       },
       OpAnswer::kSkipAll},
      {"click Retry", full, nullptr, [](HeadlessConsole& c) { c.PushClick(16, 20); },
       OpAnswer::kRetry},
      {"no Skip: Enter is Cancel", once, "Retry       Cancel",
       [](HeadlessConsole& c) {
         // Without a Skip button its letter must be ignored: if it still counted, the answer would
         // be kSkip before Enter is read.
         c.PushText("s");
         c.PushPcKey(PcKey::kEnter);
       },
       OpAnswer::kCancel},
      {"no Retry", noRetry, "Skip      Skip all     Cancel",
       [](HeadlessConsole& c) {
         c.PushText("r");
         c.PushText("c");
       },
       OpAnswer::kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    const std::string before = t.con.DumpWithAttributes();
    bool seen = false;
    // The hook can run more than once while the question is open. The flag makes it check and feed
    // a single time, and afterwards proves that the window really waited for an answer.
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (seen) return;
      seen = true;
      // Lines are centred on column 40: one of n cells starts at 40 - n/2, so 21 cells start at 30
      // and 23 at 29. The disk-full reason takes two rows and already names the action, which puts
      // the paths on rows 13 and 14.
      EXPECT_EQ(con.Text(11, 30, 21), "Not enough disk-space");
      EXPECT_EQ(con.Text(12, 29, 23), "on target-drive to copy");
      EXPECT_EQ(con.Text(13, 30, 20), "C:\\src\\d7\\f22.txt to");
      EXPECT_EQ(con.Text(14, 31, 19), "D:\\small\\d7\\f22.txt");
      if (c.buttons != nullptr) {
        // The buttons stand on row 16, the row that the click on Retry uses too. The spaces around
        // them are trimmed because their start depends on how many buttons there are.
        std::string row = con.Text(16, 11, 59);
        row = row.substr(row.find_first_not_of(' '));
        EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.buttons);
      }
      c.feed(con);
    });
    EXPECT_EQ(ErrorQuestion(t.sh, c.error), c.expected);
    EXPECT_TRUE(seen);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

// What the question says: the reason in words with the number after it,
// and what became of a copy's target.
TEST(ErrorQuestion, ReasonsInWords) {
  // The action chooses the first line, and the stage and code the reason. The same sharing
  // violation reads differently for a copy and a delete and shows no number, and kChanged gives
  // its own sentence whatever the code is. What became of the target is expected only where a
  // stage is set: with targetExisted the old one was kept, otherwise no copy was left.
  struct Case {
    OpError error;
    std::vector<std::string> lines;
  } cases[] = {
      {{.action = OpAction::kCopy, .code = kErrorWriteProtect, .path = "C:\\a", .target = "D:\\a"},
       {"Can't copy", "C:\\a to", "D:\\a", "Read-only file system (19)"}},
      {{.action = OpAction::kCopy,
        .code = kErrorHostBase + 5,
        .path = "C:\\a",
        .target = "D:\\a",
        .stage = OpStage::kRead,
        .targetExisted = true},
       {"Can't copy", "C:\\a to", "D:\\a", "Read error: Input/output error (1005)",
        "The old target was kept"}},
      {{.action = OpAction::kRename,
        .code = kErrorFileExists,
        .path = "C:\\v.txt",
        .target = "C:\\w"},
       {"Can't rename/move", "C:\\v.txt to", "C:\\w", "File exists (80)"}},
      {{.action = OpAction::kEnter, .code = kErrorPathNotFound, .path = "C:\\gone"},
       {"Can't enter", "C:\\gone", "No such directory (3)"}},
      {{.action = OpAction::kMakeDirectory, .code = kErrorAccessDenied, .path = "C:\\new"},
       {"Can't create the directory", "C:\\new", "Permission denied (5)"}},
      {{.action = OpAction::kCopy,
        .code = kErrorHostBase + 5,
        .path = "C:\\a",
        .target = "D:\\a",
        .stage = OpStage::kWrite},
       {"Can't copy", "C:\\a to", "D:\\a", "Input/output error (1005)", "No copy was left"}},
      {{.action = OpAction::kCopy,
        .code = kErrorInvalidFunction,
        .path = "P:\\status",
        .target = "C:\\moved",
        .stage = OpStage::kChanged},
       {"Can't copy", "P:\\status to", "C:\\moved", "The source changed while it was copied",
        "No copy was left"}},
      {{.action = OpAction::kCopy,
        .code = kErrorSharingViolation,
        .path = "C:\\a.txt",
        .target = "D:\\a.txt"},
       {"Can't copy", "C:\\a.txt to", "D:\\a.txt", "Target file in use by another process"}},
      {{.action = OpAction::kOpenSource, .code = kErrorAccessDenied, .path = "C:\\secret.txt"},
       {"Can't open", "C:\\secret.txt", "Permission denied (5)"}},
      {{.action = OpAction::kMountPoint, .code = kErrorAccessDenied, .path = "C:\\t\\p\\m"},
       {"Not deleted: another file system is mounted on", "C:\\t\\p\\m"}},
      {{.action = OpAction::kDelete, .code = kErrorAccessDenied, .path = "C:\\sub"},
       {"Can't delete", "C:\\sub", "Permission denied (5)"}},
      {{.action = OpAction::kDelete, .code = kErrorSharingViolation, .path = "C:\\f.txt"},
       {"Can't delete", "C:\\f.txt", "File is in use by another process"}},
      {{.action = OpAction::kDelete, .code = kErrorFileNotFound, .path = "C:\\none.txt"},
       {"Can't delete", "C:\\none.txt", "No such file (2)"}},
      {{.action = OpAction::kEnter, .code = kErrorChanged, .path = "C:\\t\\a"},
       {"Can't enter", "C:\\t\\a", ErrorTextWithCode(kErrorChanged)}},
      {{.action = OpAction::kSetPermissions, .code = kErrorAccessDenied, .path = "C:\\f"},
       {"Can't change the permissions of", "C:\\f", "Permission denied (5)"}},
      {{.action = OpAction::kSetOwner, .code = kErrorAccessDenied, .path = "C:\\f"},
       {"Can't change the owner of", "C:\\f", "Permission denied (5)"}},
      {{.action = OpAction::kSetGroup, .code = kErrorAccessDenied, .path = "C:\\f"},
       {"Can't change the group of", "C:\\f", "Permission denied (5)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0] + " " + c.lines.back());
    TestShell t;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      for (size_t i = 0; i < c.lines.size(); ++i) {
        const std::string& line = c.lines[i];
        // The listed lines fill the rows from 11 down without a gap, each centred as above: "C:\a
        // to" has 7 cells and starts at 40 - 3 = 37.
        EXPECT_EQ(con.Text(11 + static_cast<int>(i), 40 - static_cast<int>(line.size() / 2),
                           static_cast<int>(line.size())),
                  line);
      }
      // Esc answers whichever buttons the error allows, so one expected answer serves the whole
      // table.
      con.PushPcKey(PcKey::kEsc);
    });
    EXPECT_EQ(ErrorQuestion(t.sh, c.error), OpAnswer::kCancel);
  }
}

// The permissions and owner work shows the one entry under way, with no
// target, and Esc asks whether to end the change.
TEST(ScreenHooks, TheChangeShowsItsEntryAndAsksToCancelTheChange) {
  TestShell t;
  const OpHooks hooks = ScreenHooks(t.sh, CopyMode::kChange);
  // The change works on one entry in place, so the target stays empty.
  hooks.progress({.source = "C:\\tree\\f.txt", .target = {}});
  const std::string shown = t.con.Dump();
  EXPECT_NE(shown.find(" Change "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Changing"), std::string::npos);
  EXPECT_NE(shown.find("C:\\tree\\f.txt"), std::string::npos);
  EXPECT_EQ(shown.find("Copying"), std::string::npos);
  bool asked = false;
  // The y is typed only once the question is on the screen, because the poll itself drops other
  // keys it reads while the work goes on.
  t.con.SetIdleHook([&](HeadlessConsole& con) {
    if (con.Dump().find("Cancel the change?") == std::string::npos) return;
    asked = true;
    con.PushText("y");
  });
  // The key has to be waiting before the poll is called. The poll returns true only after the
  // question it raises is answered with yes.
  t.con.PushPcKey(PcKey::kEsc);
  EXPECT_TRUE(hooks.cancelPoll());
  EXPECT_TRUE(asked);
}

// The progress window of a command with counted totals shows the whole
// below the file's bar: on one row where it fits in the window, on two
// where it does not, the frame and its Cancel button below them either
// way; Cancel there asks whether to end the copy.
TEST(ScreenHooks, TheWholeCommandsFiguresTakeOneRowOrTwo) {
  // The figures are rounded down: 50000 bytes a second are 48.8 KB and show as 48, and 125 seconds
  // show as 0:02:05. The two parts of the first case make 30 + 3 + 21 = 54 cells with the spaces
  // between them and share a row; those of the second would make 59, the full inner width, and are
  // split. In the third the byte counts would need 65 cells, so they are divided by 1024. While
  // counting, totals carry a plus sign and the unknown rate and time show as dashes.
  struct Case {
    const char* what;
    OpWhole whole;
    std::vector<std::string> rows;
  } cases[] = {
      {"one row",
       {.filesTotal = 9,
        .bytesTotal = 900,
        .filesDone = 5,
        .bytesDone = 100,
        .bytesPerSecond = 50000,
        .secondsLeft = 125},
       {"Files 5 of 9, bytes 100 of 900   48 KB/s, 0:02:05 left"}},
      {"two rows",
       {.filesTotal = 20,
        .bytesTotal = 4000,
        .filesDone = 5,
        .bytesDone = 1000,
        .bytesPerSecond = 50000,
        .secondsLeft = 125},
       {"Files 5 of 20, bytes 1.000 of 4.000", "48 KB/s, 0:02:05 left"}},
      {"bytes too many for the row: in kilobytes",
       {.filesTotal = 1234567,
        .bytesTotal = 987654321012,
        .filesDone = 2000,
        .bytesDone = 12345678901,
        .bytesPerSecond = 123456789,
        .secondsLeft = 7300},
       {"Files 2.000 of 1.234.567, 12.056.327 of 964.506.172 KB", "117 MB/s, 2:01:40 left"}},
      {"while counting",
       {.filesTotal = 300, .bytesTotal = 9000, .filesDone = 1, .counting = true},
       {"Files 1 of 300+, bytes 0 of 9.000+   --, -- left"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    const OpHooks hooks = ScreenHooks(t.sh, CopyMode::kCopy);
    // The figures are passed by pointer, here to the table entry, which lives longer than the
    // hooks.
    hooks.progress({.source = "C:\\a.txt", .target = "D:\\a.txt", .whole = &c.whole});
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const std::string row = t.con.Text(17 + static_cast<int>(i), 11, 59);
      EXPECT_NE(row.find(c.rows[i]), std::string::npos) << t.con.Dump();
    }
    // The frame closes directly under the figures, on row 18 for one row and 19 for two. The
    // Cancel button is set into that bottom line, so the click below has to move with it.
    const int bottom = 17 + static_cast<int>(c.rows.size());
    EXPECT_EQ(t.con.Text(bottom, 10, 1), "\xC8") << t.con.Dump();
    EXPECT_EQ(t.con.Text(bottom, 36, 8), " Cancel ");
    bool asked = false;
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (con.Dump().find("Cancel the copy?") == std::string::npos) return;
      asked = true;
      con.PushText("y");
    });
    t.con.PushClick(bottom, 38);
    EXPECT_TRUE(hooks.cancelPoll());
    EXPECT_TRUE(asked);
    t.con.SetIdleHook(nullptr);
    // The last report of the command carries both ended and commandEnded, after which the window
    // must be gone.
    hooks.progress({.ended = true, .whole = &c.whole, .commandEnded = true});
    EXPECT_EQ(t.con.Dump().find("Copying the file"), std::string::npos);
  }
}

// A directory refused into itself is told in a message of its own, with
// the words of the command.
TEST(ScreenHooks, ADirectoryIntoItselfIsToldInAMessage) {
  for (CopyMode mode : {CopyMode::kCopy, CopyMode::kMove}) {
    SCOPED_TRACE(mode == CopyMode::kMove ? "move" : "copy");
    TestShell t;
    const std::string before = t.con.DumpWithAttributes();
    std::string shown;
    // Only the first dump is kept, since that one shows the message; Enter then closes it.
    t.con.SetIdleHook([&](HeadlessConsole& con) {
      if (shown.empty()) shown = con.Dump();
      con.PushPcKey(PcKey::kEnter);
    });
    ScreenHooks(t.sh, mode)
        .notice({.action = OpAction::kIntoItself, .path = "tree", .move = mode == CopyMode::kMove});
    EXPECT_NE(shown.find(mode == CopyMode::kMove ? "Can't move the directory"
                                                 : "Can't copy the directory"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("tree"), std::string::npos);
    EXPECT_NE(shown.find("into itself"), std::string::npos);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);
  }
}

// Reads the colours of the button row between two keys, so that it sees the highlight itself move
// and not only the final answer.
TEST(OverwritePrompt, LongNameKeepsItsEndAndTheBarMoves) {
  TestShell t;
  const std::string name = "C:\\" + std::string(50, 'd') + "\\target-file.txt";  // 69 chars
  // Counts the runs of the hook: the first checks the window and moves the bar, the second checks
  // the new place and presses Enter.
  int step = 0;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (step == 0) {
      // The end of the path is kept because it holds the file name: three dots and the last 56
      // characters fill the 59 cells.
      EXPECT_EQ(c.Text(10, 11, 59), "..." + name.substr(name.size() - 56));
      EXPECT_NE(c.Text(9, 11, 59).find(" Attention "), std::string::npos);
      // 0x3F is the colour of the highlighted button and 0x4F that of the others; after Right the
      // two have changed places.
      EXPECT_EQ(c.Attr(14, 26), 0x3F);
      EXPECT_EQ(c.Attr(14, 32), 0x4F);
      c.PushPcKey(PcKey::kRight);
    } else if (step == 1) {
      EXPECT_EQ(c.Attr(14, 26), 0x4F);
      EXPECT_EQ(c.Attr(14, 36), 0x3F);
      c.PushPcKey(PcKey::kEnter);
    }
    ++step;
  });
  EXPECT_EQ(OverwritePrompt(t.sh, name), kOverwriteAll);
}

// Sets the last-write time of the host file `path` to a local time.
void SetLocalTime(const std::string& path, int year, int month, int day, int h, int m, int s) {
  // The fields left at zero are harmless, but the year counts from 1900 and the month from 0, so
  // February 2026 is stored as 126 and 1.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  // Lets mktime find out whether summer time applies on that day. With 0 the June time could come
  // out an hour off in a zone that has it.
  tm.tm_isdst = -1;
  const struct timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  // A failure here leaves only this helper; the calling test goes on.
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// The question about a file that a copied file would replace shows both,
// the new one above the one in place, with size, date and time; the
// window is two rows taller and its buttons answer on their new row.
TEST(OverwritePrompt, ShowsTheNewFileAndTheOneInPlace) {
  TestShell t;
  // The sizes differ in length on purpose, 12345 against 7, so that the check of the aligned
  // columns means something.
  WriteHostFile(t.box.Path("c/new.txt"), std::string(12345, 'n'));
  WriteHostFile(t.box.Path("c/old.txt"), std::string(7, 'o'));
  SetLocalTime(t.box.Path("c/new.txt"), 2026, 2, 3, 17, 45, 8);
  SetLocalTime(t.box.Path("c/old.txt"), 2025, 6, 1, 8, 30, 14);
  bool seen = false;
  t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (seen) return;
    seen = true;
    EXPECT_NE(c.Text(11, 11, 59).find("already exists."), std::string::npos);
    const std::string fresh = c.Text(14, 11, 59);
    const std::string old = c.Text(15, 11, 59);
    EXPECT_NE(fresh.find("New"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("12.345 bytes"), std::string::npos) << fresh;
    // The date is day, month and two-digit year, with a one-digit day padded by a space, which is
    // why the searched text starts with one.
    EXPECT_NE(fresh.find(" 3.02.26"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("17:45:08"), std::string::npos) << fresh;
    EXPECT_NE(old.find("Existing"), std::string::npos) << old;
    EXPECT_NE(old.find("7 bytes"), std::string::npos) << old;
    EXPECT_NE(old.find(" 1.06.25"), std::string::npos) << old;
    EXPECT_NE(old.find("08:30:14"), std::string::npos) << old;
    // The figures line up, and the frame holds them.
    EXPECT_EQ(fresh.find("bytes"), old.find("bytes"));
    EXPECT_NE(c.Text(16, 27, 26).find("Yes   All   Skip   Cancel"), std::string::npos);
    EXPECT_EQ(c.Text(17, 10, 1), "\xC8");
    c.PushClick(16, 40);  // Skip
  });
  // The file in place comes first and the new one second. The last argument selects this overload;
  // without it the second path would be taken for the text of a link.
  EXPECT_EQ(OverwritePrompt(t.sh, "C:\\old.txt", "C:\\new.txt", true), kOverwriteSkip);
  EXPECT_TRUE(seen);
}

// The windows of the copy, move and delete commands quote paths of any
// script as text: centred by the cells they take, a path wider than the
// window cut after "..." between wide characters, the frame untouched.
TEST(ScreenHooks, PathsOfAnyScriptAreCentredAndCutByCells) {
  // Turns a UTF-8 host name into the program's own form for the input, while the expected texts
  // stay in UTF-8 as the console returns them.
  const auto path = [](std::string_view drive, std::string_view host) {
    return std::string(drive) + HostNameToProgram(host);
  };
  // The repeated character is two cells wide, so the path of forty takes 3 + 80 = 83 cells. After
  // three dots, 26 of them make 55 cells, 28 make 59 and 10 make 23.
  std::string forty;
  std::string shown26;
  std::string shown28;
  std::string shown10;
  for (int i = 0; i < 40; ++i) forty += "\u65e5";
  for (int i = 0; i < 26; ++i) shown26 += "\u65e5";
  for (int i = 0; i < 28; ++i) shown28 += "\u65e5";
  for (int i = 0; i < 10; ++i) shown10 += "\u65e5";
  struct Shown {
    int row;
    int col;
    int cells;
    std::string text;  // as the screen shows it
  };
  struct Case {
    const char* what;
    std::function<void(Shell&)> open;  // opens the window and answers it
    std::vector<Shown> rows;
    bool asks = true;  // the progress window asks nothing
  } cases[] = {
      {"a delete error",
       [&](Shell& sh) {
         ErrorQuestion(
             sh, {.action = OpAction::kDelete,
                  .code = kErrorAccessDenied,
                  .path = path("C:\\", "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b")});
       },
       {{12, 34, 12, "C:\\\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"}}},
      // 83 cells cut to 56: "..." and 26 wide characters, then " to".
      {"a copy error",
       [&](Shell& sh) {
         // The path may take 56 cells, since " to" needs the other three. 26 characters end at 55
         // and half a character cannot be drawn, so the line has 58 cells and leaves column 69
         // blank.
         ErrorQuestion(sh, {.action = OpAction::kCopy,
                            .code = kErrorAccessDenied,
                            .path = path("C:\\", forty),
                            .target = path("D:\\", "\u65e5\u672c\u8a9e.txt")});
       },
       {{12, 11, 58, "..." + shown26 + " to"}, {13, 34, 13, "D:\\\u65e5\u672c\u8a9e.txt"}}},
      {"the progress window",
       [&](Shell& sh) {
         const std::string source = path("C:\\", "\u65e5\u672c\u8a9e.txt");
         const std::string target = path("D:\\", forty);
         // Here the target has the row to itself and fills all 59 cells. The 13 cells of the
         // source start at column 35, one further right than the same width in the error question.
         ScreenHooks(sh, CopyMode::kCopy)
             .progress({.source = source, .target = target, .bytesTotal = 10});
       },
       {{12, 35, 13, "C:\\\u65e5\u672c\u8a9e.txt"}, {14, 11, 59, "..." + shown28}},
       false},
      {"the read-only question",
       [&](Shell& sh) {
         // 60 bytes are 20 whole characters of three bytes each, or 43 cells with the drive. The
         // question starts at column 25, which leaves 45 cells; its fixed words take 22, so the
         // path is cut to 23.
         ScreenHooks(sh, CopyMode::kDelete)
             .confirm(OpQuestion::kDeleteReadOnly, path("C:\\", forty.substr(0, 60)));
       },
       {{11, 25, 45, "..." + shown10 + " is marked 'read only'"}}},
      {"a directory into itself",
       [&](Shell& sh) {
         // The accent is a combining mark without a cell of its own, so the path counts 8 cells
         // and starts at 40 - 4 = 36.
         ScreenHooks(sh, CopyMode::kCopy)
             .notice({.action = OpAction::kIntoItself, .path = path("C:\\", "e\u0301cole")});
       },
       {{12, 36, 8, "C:\\e\u0301cole"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    bool checked = false;
    const auto check = [&](HeadlessConsole& con) {
      checked = true;
      for (const Shown& r : c.rows) {
        EXPECT_EQ(con.Text(r.row, r.col, r.cells), r.text) << "row " << r.row;
        // A text counted too wide or too narrow would disturb the cells beside it. They must be
        // blank, or the frame where the text begins at 11 or ends at 69.
        EXPECT_EQ(con.Text(r.row, r.col - 1, 1), r.col == 11 ? "\xBA" : " ");
        EXPECT_EQ(con.Text(r.row, r.col + r.cells, 1), r.col + r.cells == 70 ? "\xBA" : " ");
        EXPECT_EQ(con.Text(r.row, 10, 1), "\xBA");
        EXPECT_EQ(con.Text(r.row, 70, 1), "\xBA");
      }
    };
    // A question is checked from inside its wait and then closed with Esc. The progress window
    // returns at once and stays on the screen, so it is checked after the call.
    if (c.asks) {
      t.con.SetIdleHook([&](HeadlessConsole& con) {
        check(con);
        con.PushPcKey(PcKey::kEsc);
      });
    }
    c.open(t.sh);
    if (!c.asks) check(t.con);
    EXPECT_TRUE(checked);
  }
}

// Runs the engine's delete on one read-only file. A test sets up its answers first, by recorder or
// by Answer, then deletes and looks at what is left of the file.
class DeleteOneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.MakeFile("c/ro.txt", 3);
    // The archived bit is set as well so that a test can tell whether all the attributes came back
    // or just the read-only one.
    ASSERT_EQ(t.sys.DosSetFileMode(kName, kFileReadOnly | kFileArchived), kNoError);
  }
  bool Exists() {
    uint16_t attr = 0;
    return t.sys.DosQFileMode(kName, attr) == kNoError;
  }
  // Gives 0 when the file cannot be queried, so it tells something only while Exists is true.
  uint16_t Attributes() {
    uint16_t attr = 0;
    t.sys.DosQFileMode(kName, attr);
    return attr;
  }
  // The engine's delete of kName, asking `answers`.
  int Delete(OpRecorder& answers) {
    // The session works through the hooks of `answers`, which records the questions asked and
    // gives the replies.
    OpSession session(answers.Hooks());
    return DeleteOneFile(EngineOf(t.sh), session, kName);
  }
  // Answers the question with `keys` after checking the window.
  void Answer(std::string_view keys) {
    // Must be called before the deletion. The lambda keeps just a view of `keys`, so the text has
    // to last until the question is shown; the callers pass literals.
    t.con.SetIdleHook([this, keys](HeadlessConsole& c) {
      EXPECT_NE(c.Text(10, 11, 59).find(" Warning "), std::string::npos);
      EXPECT_EQ(c.Text(11, 25, 31), "C:\\ro.txt is marked 'read only'");
      EXPECT_EQ(c.Text(12, 25, 31), "Do you want to delete the File?");
      c.PushText(keys);
      asked = true;
      // Removes the hook after one answer, so the keys are not typed a second time. Nothing after
      // this touches what the lambda captured.
      c.SetIdleHook(nullptr);
    });
  }
  static constexpr std::string_view kName = "C:\\ro.txt";
  TestShell t;
  bool asked = false;
};

// The first attempt is refused because of the attribute; after the yes the file is deleted in a
// second one, and no error question comes up.
TEST_F(DeleteOneFileTest, ReadOnlyFileAnsweredYesIsDeleted) {
  OpRecorder answers;
  EXPECT_EQ(Delete(answers), kNoError);
  EXPECT_EQ(answers.confirms, std::vector<std::string>{"C:\\ro.txt"});
  EXPECT_TRUE(answers.errors.empty());
  EXPECT_FALSE(Exists());
}

TEST_F(DeleteOneFileTest, ReadOnlyFileAnsweredNoStays) {
  OpRecorder answers{.confirmAnswer = false};
  // A no is returned as access denied but is not raised as an error, since the user has just
  // decided it.
  EXPECT_EQ(Delete(answers), kErrorAccessDenied);
  EXPECT_EQ(answers.confirms, std::vector<std::string>{"C:\\ro.txt"});
  EXPECT_TRUE(answers.errors.empty());
  EXPECT_TRUE(Exists());
  EXPECT_EQ(Attributes() & kFileReadOnly, kFileReadOnly);
}

// The read-only question in its window, through the screen's hooks.
TEST_F(DeleteOneFileTest, TheScreenAsksInTheWarningWindow) {
  // The order matters: the file must survive the no to be there for the yes.
  for (const char* keys : {"n", "y"}) {
    SCOPED_TRACE(keys);
    asked = false;
    Answer(keys);
    OpSession session(ScreenHooksWithoutCancel(t.sh, CopyMode::kDelete));
    EXPECT_EQ(DeleteOneFile(EngineOf(t.sh), session, kName),
              keys[0] == 'y' ? kNoError : kErrorAccessDenied);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Exists(), keys[0] == 'n');
  }
}

TEST_F(DeleteOneFileTest, RefusedSecondAttemptWritesTheAttributesBack) {
  // Lets the first delete run into the read-only attribute and makes the second, the one after the
  // yes, fail as in use. By then the attribute has been cleared, so the engine has to restore it.
  t.sys.SetFaultHook({FaultPlan(FileCall::kDelete, 2, kErrorSharingViolation)});
  OpRecorder answers;
  EXPECT_EQ(Delete(answers), kErrorSharingViolation);
  EXPECT_EQ(answers.confirms.size(), 1u);
  EXPECT_TRUE(answers.errors.empty());  // returned, not asked again
  // No fault left over means that the second attempt really took place.
  EXPECT_EQ(t.sys.PendingFaults(), 0);
  EXPECT_TRUE(Exists());
  EXPECT_EQ(Attributes() & (kFileReadOnly | kFileArchived), kFileReadOnly | kFileArchived);
}

// Refusals that have nothing to do with the read-only attribute skip the confirmation and go to
// the error hook once, with the code that is also returned.
TEST(DeleteOneFile, OtherRefusalsAreAskedWithTheirCode) {
  struct Case {
    const char* what;
    bool fault;
    std::string name;
    int code;
  } cases[] = {
      // A directory refuses with 5 without being read-only: no question.
      {"refused with 5", false, "C:\\sub", kErrorAccessDenied},
      {"in use", true, "C:\\f.txt", kErrorSharingViolation},
      {"not found", false, "C:\\none.txt", kErrorFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestShell t;
    t.MakeDir("c/sub");
    t.MakeFile("c/f.txt", 1);
    // Only the in-use case needs a made-up failure, on the first delete; the other two are refused
    // by themselves.
    if (c.fault) t.sys.SetFaultHook({FaultPlan(FileCall::kDelete, 1, c.code)});
    const std::string before = t.con.DumpWithAttributes();
    OpRecorder answers;
    OpSession session(answers.Hooks());
    EXPECT_EQ(DeleteOneFile(EngineOf(t.sh), session, c.name), c.code);
    EXPECT_TRUE(answers.confirms.empty());
    ASSERT_EQ(answers.errors.size(), 1u);
    const OpError& e = answers.errors[0];
    EXPECT_EQ(e.action, OpAction::kDelete);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.path, c.name);
    EXPECT_TRUE(e.canSkip);
    EXPECT_EQ(t.con.DumpWithAttributes(), before);  // nothing drawn
  }
}

// The platform refuses for real what root would be allowed: a file in a
// directory the user may not write, deleted by an unprivileged child.
TEST(DeleteOneFile, FileInADirectoryWithoutWritePermissionIsNotAskedAbout) {
  TestShell t;
  t.MakeDir("c/locked");
  t.MakeFile("c/locked/f.txt", 1);
  namespace fs = std::filesystem;
  // The child needs read and search permission on each directory down to the file. Without it the
  // delete would fail on the way there and not for the missing write permission.
  for (const std::string& p : {t.Root(), t.DriveC(), t.DriveC() + "/locked"}) {
    fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  }
  // Replaces the whole mode, unlike the additions above. Removing a file needs write permission on
  // its directory, whatever the mode of the file itself.
  fs::permissions(t.DriveC() + "/locked", static_cast<fs::perms>(0555));
  // The checks are folded into one result because an expectation that fails in a child process
  // would not be counted in this one.
  const bool ok = AsNobody([&] {
    OpRecorder answers;
    OpSession session(answers.Hooks());
    const int rc = DeleteOneFile(EngineOf(t.sh), session, "C:\\locked\\f.txt");
    return rc == kErrorAccessDenied && answers.confirms.empty() && answers.errors.size() == 1 &&
           answers.Asked(OpAction::kDelete, kErrorAccessDenied);
  });
  // Write permission returns before the expectations, since a user other than root could not
  // remove the file, and with it the test tree, otherwise.
  fs::permissions(t.DriveC() + "/locked", static_cast<fs::perms>(0755));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fs::exists(t.DriveC() + "/locked/f.txt"));
}

}  // namespace
}  // namespace pdk
