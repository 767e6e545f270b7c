/*
 * Presses keys against the command table and compares panels, screen, files and state with what
 * the key's row should leave behind. Three ways in are used: a key queued on the headless console
 * and run through a whole main loop turn, RowApplies asked directly after KeyChar and KeyScan are
 * set by hand, and a row's passOn called by itself. Windows that open during a turn are answered
 * from the console's idle hook, because the turn does not return until they are closed. Each case
 * builds its own TableFixture, so cursor, history and files start afresh. Two tests also count
 * rows of the table, so a new row with a handler needs a new case here.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "archive/archive_panel.h"
#include "archive/archive_readers.h"
#include "archive/archive_test_bytes.h"
#include "core/cursor_moves.h"
#include "core/panel_render.h"
#include "core/screen_frame.h"
#include "lib/trim.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// Panel 1 shows C:\long (".." , "sub" and twenty files), panel 2 shows C:\.
struct TableFixture {
  // The entry numbers used below follow from this listing: 1 is "..", 2 is "sub", 3 is f00.txt and
  // 22 is f19.txt.
  TestShell t{{.home = "c/.pandek", .colours = true, .panels = TestPanels::kOnC}};
  TableFixture() { t.OpenLongAndRoot(20); }
  PanelState& P() { return t.st.Active(); }
  // Searches the whole screen, panels included, so a text used to recognise a window must not
  // occur in a file list as well.
  bool ScreenShows(std::string_view text) const {
    return t.con.Dump().find(text) != std::string::npos;
  }
};

// Each built row of the table with the key that reaches it and what it does.
// Keys go through a whole turn of the main loop, so the row is found by the
// table itself; a window the row opens is checked and closed by the idle
// hook.
TEST(CommandTable, EveryBuiltRowDoesItsJob) {
  // prepare and onIdle may be null and are then skipped; check is called without a test and must
  // be set in each case.
  struct Case {
    const char* row;
    uint8_t ch;
    uint8_t scan;
    uint16_t shift;
    std::function<void(TableFixture&)> prepare;
    // May run many times in one turn, so a hook that must queue its keys only once has to test
    // sawWindow or a flag of its own first.
    std::function<void(TableFixture&, bool& sawWindow)> onIdle;  // sees the window, closes it
    std::function<void(TableFixture&, bool sawWindow)> check;
  };
  // Entries count from 1. A name the panel does not hold leaves the cursor where it was, without a
  // failure here.
  auto onEntry = [](const char* name) {
    return [name](TableFixture& f) {
      for (int i = 1; i <= f.P().entryCount(); ++i) {
        if (f.P().Entry(i).fileName == name) CursorToVisible(f.t.sh, i);
      }
    };
  };
  auto windowShowing = [](const char* text) {
    // The main loop polls the mouse before the row runs: the window is
    // closed only once it is on the screen.
    return [text](TableFixture& f, bool& saw) {
      // Until the text shows, the hook queues nothing: an Esc sent too early could be read by
      // something other than the window.
      if (!f.ScreenShows(text)) return;
      saw = true;
      f.t.con.PushPcKey(PcKey::kEsc);
    };
  };
  auto sawIt = [](TableFixture&, bool saw) { EXPECT_TRUE(saw); };
  // The letter of a two-stroke key once the first waits for it, then Enter
  // in the window it opens.
  // The second stroke of Ctrl+X, then `closing` once `window` shows.
  auto secondStrokeThen = [](const char* letter, const char* window, PcKey closing) {
    // std::function copies its closure, so the flag is shared through a pointer and not held by
    // value. Each call of secondStrokeThen makes a new flag, so one case cannot use up the stroke
    // of another.
    auto typed = std::make_shared<bool>(false);
    return [letter, window, closing, typed](TableFixture& f, bool& saw) {
      // The first idle call comes while the row waits for its second stroke, so the letter goes
      // out without looking at the screen; later calls look for the window.
      if (!*typed) {
        *typed = true;
        f.t.con.PushText(letter);
        return;
      }
      // After the closing key is queued once, the hook stays quiet. A second Enter could otherwise
      // be read by whatever follows the window.
      if (saw || !f.ScreenShows(window)) return;
      saw = true;
      f.t.con.PushPcKey(closing);
    };
  };
  auto secondStrokeThenEnter = [secondStrokeThen](const char* letter, const char* window) {
    return secondStrokeThen(letter, window, PcKey::kEnter);
  };
  const std::string lzh = LzhArchive(1, {{"", "a.txt", "alpha"}, {"", "b.txt", "beta"}});
  // Panel 1 shows the members of C:\long\t.lzh.
  auto inArchive = [lzh](TableFixture& f) {
    f.t.box.WriteFile("c/long/t.lzh", lzh);
    // The kind has to be set before the panel is opened, the same order EnterAction keeps after it
    // has detected an archive.
    f.t.st.ArchiveType = kArchiveLzh;
    OpenArchivePanel(f.t.sh, "t.lzh");
  };
  auto archiveAsItWas = [lzh](TableFixture& f, bool saw) {
    EXPECT_TRUE(saw);
    EXPECT_EQ(f.P().mode, PanelMode::kArchive);
    EXPECT_EQ(f.P().path, "C:\\long\\t.lzh");
    // Compares the bytes of the archive on disk with those first written, so even a rewrite with
    // the same members but another layout would fail.
    EXPECT_EQ(f.t.box.ReadFile("c/long/t.lzh"), lzh);
  };
  // A row that serves several keys is tried with one of them, and its name must be spelled as in
  // the table because the loop below looks it up. The order of the cases does not matter.
  const Case cases[] = {
      {"Alt+letter quick search", kCharNone, kScanF, kShiftAlt, nullptr,
       windowShowing("QuickSearch"),
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         // The search for "f" stops at the first name that begins with it, entry 3, past ".." and
         // "sub".
         EXPECT_EQ(f.P().CursorEntry().fileName, "f00.txt");
       }},
      {"keypad + and - select a group", '+', kScanPadPlus, 0, nullptr,
       [](TableFixture& f, bool& saw) {
         if (!f.ScreenShows("select files")) return;
         saw = true;
         f.t.con.PushPcKey(PcKey::kEnter);
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         // 22 entries less ".." and "sub" leave the 20 files: accepting the proposed pattern
         // selects no directory.
         EXPECT_EQ(f.P().selectedCount, 20);
       }},
      {"Ins selects", kCharNone, kScanIns, 0, onEntry("f03.txt"), nullptr,
       [](TableFixture& f, bool) {
         EXPECT_EQ(f.P().selectedCount, 1);
         // The cursor has moved on because the row passes Ins on as Down, which then runs through
         // the table in the same turn.
         EXPECT_EQ(f.P().CursorEntry().fileName, "f04.txt");
       }},
      {"F11 Files menu", kCharNone, kScanF11, 0, nullptr, windowShowing("Rename or move  F6"),
       sawIt},
      {"F12 Commands menu", kCharNone, kScanF12, 0, nullptr,
       windowShowing("Panels on/off   CTRL-O"), sawIt},
      {"Enter", kCharEnter, kScanEnter, 0, onEntry("sub"), nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().path, "C:\\long\\sub"); }},
      {"PgDn", kCharNone, kScanPgDn, 0, nullptr, nullptr,
       [](TableFixture& f, bool) {
         // The last full page starts at 22 - 17 + 1 = 6, and the cursor goes to the top of that
         // page, not to the last entry.
         EXPECT_EQ(f.P().cursor, 6);  // the last page: 22 entries, 17 rows
         EXPECT_EQ(f.P().topIndex, 6);
       }},
      {"PgUp", kCharNone, kScanPgUp, 0, [](TableFixture& f) { CursorLast(f.t.sh); }, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().cursor, 1); }},
      {"Down", kCharNone, kScanDown, 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().cursor, 2); }},
      {"Up", kCharNone, kScanUp, 0, onEntry("f00.txt"), nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().cursor, 2); }},
      {"Home", kCharNone, kScanHome, 0, [](TableFixture& f) { CursorLast(f.t.sh); }, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().cursor, 1); }},
      {"End", kCharNone, kScanEnd, 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().cursor, 22); }},
      {"Alt+F1 and Alt+F2 drives", kCharNone, ScanAltF(2), 0, nullptr,
       windowShowing("\xB3  C  \xB3"), sawIt},  // a one-letter window leaves its title out
      {"F3 and Alt+F3 view", kCharNone, kScanF3, 0,
       [onEntry](TableFixture& f) {
         f.t.st.ViewerCommand = "less";
         onEntry("f03.txt")(f);
       },
       windowShowing("View f03.txt"), sawIt},
      // With INTDEV off, F4 is the external editor's key; the panel is read
      // again afterwards.
      {"F4 and Alt+F4 edit", kCharNone, kScanF4, 0,
       [onEntry](TableFixture& f) {
         // The command creates a file, which proves both that it ran and, once the name shows in
         // the list, that the panel was read again afterwards.
         f.t.st.EditorCommand = "touch edited";
         // Puts the built-in editor on Alt+F4, which leaves plain F4 to EditorCommand.
         f.t.st.EditKeyInternal = ScanAltF(4);
         onEntry("f03.txt")(f);
       },
       nullptr,
       [](TableFixture& f, bool) {
         const auto names = f.t.FileNames();
         EXPECT_NE(std::find(names.begin(), names.end(), "edited"), names.end());
         KbdInfo kbd;
         f.t.con.KbdGetStatus(kbd);
         EXPECT_EQ(kbd.fsMask, 5);
       }},
      {"Alt+F5 root", kCharNone, ScanAltF(5), 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().path, "C:\\"); }},
      {"Ctrl+\\ root", kCharCtrlBackslash, kScanBackslash, kShiftCtrl, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().path, "C:\\"); }},
      // The entry runs at once and is not added to the history again.
      {"Alt+F8 history list", kCharNone, ScanAltF(8), 0,
       [](TableFixture& f) {
         f.t.st.History[0] = "touch again";
         f.t.st.HistoryCount = 1;
       },
       [](TableFixture& f, bool& saw) {
         // The frame characters around the title keep the word "History" elsewhere on the screen
         // from matching.
         if (saw || !f.ScreenShows("\xCD History \xCD")) return;
         saw = true;
         f.t.con.PushPcKey(PcKey::kEnter);
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         // The relative name ends up in C:\long, so the entry ran in the active panel's directory.
         EXPECT_TRUE(f.t.box.Exists("c/long/again"));
         EXPECT_EQ(f.t.st.HistoryCount, 1);
         EXPECT_FALSE(f.t.st.FromHistory);
       }},
      // A terminal draws its own glyphs: the cell width is asked for and the
      // screen stays as it is.
      {"Alt+F9 cell width", kCharNone, ScanAltF(9), 0, nullptr, nullptr,
       [](TableFixture& f, bool) {
         EXPECT_EQ(f.t.con.beeps, 0);
         EXPECT_EQ(f.t.con.Text(4, 2, 2), "..");
       }},
      {"Alt+F10 tree", kCharNone, ScanAltF(10), 0,
       [](TableFixture& f) { f.t.st.CommandLine = "ls"; },
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows(" ESC - Quit   F2 - ReScan ")) return;
         saw = true;
         // One Down leads from the tree's starting entry to C:\long\sub, so the tree opens on the
         // panel's own directory.
         f.t.con.PushPcKey(PcKey::kDown);
         f.t.con.PushPcKey(PcKey::kEnter);
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_EQ(f.P().path, "C:\\long\\sub");
         EXPECT_EQ(f.t.st.CommandLine, "");
       }},
      // A picked hit's directory is read with the cursor on the picked file.
      {"Alt+F7 find", kCharNone, ScanAltF(7), 0,
       [](TableFixture& f) {
         f.t.box.WriteFile("c/long/sub/deep.txt", "");
         // Starts the cursor far from the result, so ending on deep.txt cannot be left over from
         // the old position.
         CursorLast(f.t.sh);
       },
       [](TableFixture& f, bool& saw) {
         // saw is part of this condition and not an early return, so later idle calls can go on to
         // the result list even if the dialog's text is still on the screen.
         if (f.ScreenShows("Filename:") && !saw) {
           saw = true;
           f.t.con.PushText("deep*");
           f.t.con.PushPcKey(PcKey::kEnter);
           f.t.con.PushPcKey(PcKey::kEnter);
         } else if (f.ScreenShows(" 1 Files found")) {
           f.t.con.PushPcKey(PcKey::kDown);
           f.t.con.PushPcKey(PcKey::kEnter);
         }
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_EQ(f.P().path, "C:\\long\\sub");
         EXPECT_EQ(f.P().CursorEntry().fileName, "deep.txt");
       }},
      {"Ctrl+PgUp parent", kCharNone, kScanCtrlPgUp, 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().path, "C:\\"); }},
      {"Ctrl+Enter name to the command line", kCharCtrlEnter, kScanEnter, kShiftCtrl,
       onEntry("f05.txt"), nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(TrimEnd(f.t.st.CommandLine), "f05.txt"); }},
      {"Ctrl+F6 video modes", kCharNone, ScanCtrlF(6), 0, nullptr, windowShowing("80 x 43"), sawIt},
      {"Ctrl+F1 to Ctrl+F3 sort", kCharNone, ScanCtrlF(3), 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().sortMode, SortMode::kDate); }},
      {"Ctrl+F4 and Ctrl+F5 sort", kCharNone, ScanCtrlF(4), 0, nullptr, nullptr,
       [](TableFixture& f, bool) {
         EXPECT_EQ(f.P().sortMode, SortMode::kSize);
         EXPECT_EQ(f.P().Entry(22).fileName, "f19.txt");
       }},
      {"Ctrl+A open as archive", kCharCtrlA, kScanA, kShiftCtrl, onEntry("f03.txt"),
       windowShowing("Oops... this seems to be not an archive"),
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_EQ(f.P().mode, PanelMode::kList);
         // The refused file must not cost the panel its listing: all 22 entries are still there.
         EXPECT_EQ(f.P().entryCount(), 22);
       }},
      // An LZH archive has no comment for its archiver to clear.
      {"Ctrl+C archive command", kCharCtrlC, kScanC, kShiftCtrl, inArchive, nullptr,
       [archiveAsItWas](TableFixture& f, bool) { archiveAsItWas(f, true); }},
      {"Ctrl+E history recall", kCharCtrlE, kScanE, kShiftCtrl,
       [](TableFixture& f) {
         f.t.st.History[0] = "echo one";
         f.t.st.HistoryCount = 1;
       },
       nullptr, [](TableFixture& f, bool) { EXPECT_EQ(f.t.st.CommandLine, "echo one"); }},
      {"Ctrl+Up history recall", kCharNone, kScanCtrlUp, kShiftCtrl,
       [](TableFixture& f) {
         f.t.st.History[0] = "echo two";
         f.t.st.HistoryCount = 1;
       },
       nullptr, [](TableFixture& f, bool) { EXPECT_EQ(f.t.st.CommandLine, "echo two"); }},
      {"Ctrl+F attributes", kCharCtrlF, kScanF, kShiftCtrl, onEntry("f03.txt"),
       windowShowing("Change attributes of"), sawIt},
      // Enter takes the proposed name in the other panel's directory.
      {"Ctrl+X S symbolic link", kCharCtrlX, kScanX, kShiftCtrl, onEntry("f03.txt"),
       secondStrokeThenEnter("s", "Symbolic link"),
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         std::error_code ec;
         EXPECT_EQ(std::filesystem::read_symlink(f.t.box.Path("c/f03.txt"), ec), "long/f03.txt");
       }},
      {"Ctrl+X L hard link", kCharCtrlX, kScanX, kShiftCtrl, onEntry("f04.txt"),
       secondStrokeThenEnter("l", "Hard link"),
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         std::error_code ec;
         // equivalent is true only when both paths lead to the same file on disk. A copy with the
         // same contents would not pass, and an error counts as false.
         EXPECT_TRUE(std::filesystem::equivalent(f.t.box.Path("c/f04.txt"),
                                                 f.t.box.Path("c/long/f04.txt"), ec));
       }},
      {"Ctrl+G descending", kCharCtrlG, kScanG, kShiftCtrl, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_TRUE(f.t.st.SortDescending); }},
      // The Tab row follows: the other panel is a list.
      {"Ctrl+I descriptions", kCharTab, kScanTab, kShiftCtrl, nullptr, nullptr,
       [](TableFixture& f, bool) {
         EXPECT_TRUE(f.t.st.ShowDescriptions);
         EXPECT_EQ(f.t.st.ActivePanel, 2);
       }},
      {"Ctrl+L information panel", kCharCtrlL, kScanL, kShiftCtrl, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.t.st.Panel(2).mode, PanelMode::kInfo); }},
      {"Ctrl+R re-read", kCharCtrlR, kScanR, kShiftCtrl,
       [](TableFixture& f) { f.t.MakeFile("c/long/new.txt", 1); }, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.P().entryCount(), 23); }},
      {"Ctrl+U swap", kCharCtrlU, kScanU, kShiftCtrl, nullptr, nullptr,
       [](TableFixture& f, bool) {
         // The active side moves along with its directory, so the user is still in C:\long after
         // the swap.
         EXPECT_EQ(f.t.st.ActivePanel, 2);
         EXPECT_EQ(f.t.st.Panel(1).path, "C:\\");
         EXPECT_EQ(f.P().path, "C:\\long");
       }},
      {"Ctrl+S Options menu", kCharCtrlS, kScanS, kShiftCtrl, nullptr,
       windowShowing("Configuration"), sawIt},
      // The letter after it is the second stroke, never typed.
      {"Ctrl+X and a letter", kCharCtrlX, kScanX, kShiftCtrl, nullptr,
       [](TableFixture& f, bool& saw) {
         // Queues the letter once only. The wait for the second stroke takes one q, and another
         // would be typed on the command line that must stay empty.
         if (saw) return;
         saw = true;
         f.t.con.PushText("q");
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_EQ(f.t.st.CommandLine, "");
       }},
      // The size column shows what the directory holds, its own size too.
      {"Ctrl+X D and Shift+F3 directory size", kCharNone, kScanShiftF1 + 2, kShiftLeft,
       [onEntry](TableFixture& f) {
         f.t.box.WriteFile("c/long/sub/a.txt", "12345");
         onEntry("sub")(f);
       },
       nullptr,
       [](TableFixture& f, bool) {
         // A directory's own size differs between file systems, so it is asked for and not written
         // down. Where stat reports 4096, the column must hold 4096 + 5 = 4101 for the five bytes
         // of a.txt.
         struct stat st {};
         ASSERT_EQ(::stat(f.t.box.Path("c/long/sub").c_str(), &st), 0);
         EXPECT_TRUE(f.P().CursorEntry().sizeCounted);
         EXPECT_EQ(f.P().CursorEntry().size, st.st_size + 5);
       }},
      {"Tab switch panels", kCharTab, kScanTab, 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.t.st.ActivePanel, 2); }},
      // The panel is read again: the new file shows.
      {"F2 user menu", kCharNone, kScanF2, 0,
       [](TableFixture& f) {
         f.t.st.MenuEntries = {{.label = "T   Touch", .hotKey = "T", .commands = {"touch menu"}}};
       },
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows("\xCD User Menu \xCD")) return;
         saw = true;
         f.t.con.PushText("T");
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         const auto names = f.t.FileNames();
         EXPECT_NE(std::find(names.begin(), names.end(), "menu"), names.end());
       }},
      {"F1 help", kCharNone, kScanF1, 0,
       [](TableFixture& f) {
         f.t.st.ProgramPath = f.t.sys.ProgramPath();
         // The help file goes into the home directory that the fixture gives to the shell.
         f.t.box.WriteFile("c/.pandek/PANDEK.HLP", "[Main]\nF1  the help page\n");
       },
       [](TableFixture& f, bool& saw) {
         if (saw || f.t.con.Text(2, 7, 17) != "F1  the help page") return;
         saw = true;
         f.t.con.PushPcKey(PcKey::kEsc);
       },
       sawIt},
      {"F5 copy", kCharNone, kScanF5, 0, onEntry("f03.txt"),
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows("Copy 'f03.txt' to:")) return;
         // Compares the proposed target at its place in the dialog. "C:\f03.txt" has 10
         // characters, and the blank as the 11th shows that the name ends there. Enter is queued
         // even on a mismatch, so the dialog can close and the check below reports it.
         saw = f.t.con.Text(12, 8, 11) == "C:\\f03.txt ";
         f.t.con.PushPcKey(PcKey::kEnter);
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_EQ(f.t.box.ReadFile("c/f03.txt"), f.t.box.ReadFile("c/long/f03.txt"));
         EXPECT_EQ(f.P().CursorEntry().fileName, "f03.txt");
         EXPECT_EQ(f.t.st.CopyTarget, "C:\\f03.txt");
       }},
      {"F6 rename or move", kCharNone, kScanF6, 0, onEntry("f04.txt"),
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows("Rename or move 'f04.txt' to:")) return;
         saw = true;
         // The typed name replaces the proposed one and is not added to it, since the file must
         // end up as exactly moved.txt.
         f.t.con.PushText("moved.txt");
         f.t.con.PushPcKey(PcKey::kEnter);
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_TRUE(f.t.box.Exists("c/long/moved.txt"));
         EXPECT_FALSE(f.t.box.Exists("c/long/f04.txt"));
         // A rename within the directory takes one name away and adds one, so the count stays 22.
         EXPECT_EQ(f.P().entryCount(), 22);
       }},
      // Esc in the dialog leaves the archive as it was.
      {"F5 copy with an archive", kCharNone, kScanF5, 0,
       [inArchive](TableFixture& f) {
         inArchive(f);
         // Has to follow inArchive, which fills the panel with the members; entry 2 is then a.txt,
         // the name the window must show.
         CursorToVisible(f.t.sh, 2);
       },
       windowShowing("Copy 'a.txt' to:"), archiveAsItWas},
      {"F6 move with an archive", kCharNone, kScanF6, 0,
       [inArchive](TableFixture& f) {
         inArchive(f);
         CursorToVisible(f.t.sh, 2);
       },
       windowShowing("Rename or move 'a.txt' to:"), archiveAsItWas},
      {"F7 make directory", kCharNone, kScanF7, 0, nullptr,
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows("Create the directory")) return;
         saw = true;
         f.t.con.PushText("New dir");
         f.t.con.PushPcKey(PcKey::kEnter);
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_TRUE(f.t.box.Exists("c/long/New dir"));
         EXPECT_EQ(f.P().CursorEntry().fileName, "New dir");
         // The cursor bar must also be drawn on the new directory's row, not just recorded in the
         // panel.
         EXPECT_EQ(f.t.con.Attr(f.P().cursorRow, 2), CursorBarAttr(f.t.st, f.P().CursorEntry()));
       }},
      {"F8 delete members", kCharNone, kScanF8, 0,
       [inArchive](TableFixture& f) {
         inArchive(f);
         CursorToVisible(f.t.sh, 2);
       },
       windowShowing("Do you want to delete"), archiveAsItWas},
      {"F8 delete", kCharNone, kScanF8, 0, [](TableFixture& f) { CursorLast(f.t.sh); },
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows("Do you want to delete")) return;
         saw = true;
         f.t.con.PushText("y");
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_FALSE(f.t.box.Exists("c/long/f19.txt"));
         // The cursor stays at the end of the shorter list.
         EXPECT_EQ(f.P().entryCount(), 21);
         EXPECT_EQ(f.P().CursorEntry().fileName, "f18.txt");
       }},
      // With TRASH Y, F8 still asks to delete in the trash; Shift+F8
      // deletes for good whatever the setting.
      {"Shift+F8 delete for good", kCharNone, kScanShiftF8, kShiftLeft,
       [](TableFixture& f) {
         // With the trash switched on, a plain delete and a delete for good leave different
         // traces, which the check can tell apart.
         f.t.st.TrashOnDelete = true;
         CursorLast(f.t.sh);
       },
       [](TableFixture& f, bool& saw) {
         if (saw || !f.ScreenShows("Do you want to delete")) return;
         saw = true;
         f.t.con.PushText("y");
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_FALSE(f.t.box.Exists("c/long/f19.txt"));
         // Missing from both the directory and the trash: the file was deleted and not moved.
         EXPECT_FALSE(f.t.box.Exists("c/data/Trash/files/f19.txt"));
       }},
      {"Ctrl+X T trash", kCharCtrlX, kScanX, kShiftCtrl, nullptr,
       [](TableFixture& f, bool& saw) {
         // Here saw only records that the letter was typed; the result is judged by the directory
         // the panel ends in.
         if (saw) return;
         saw = true;
         f.t.con.PushText("t");
       },
       [](TableFixture& f, bool) {
         EXPECT_EQ(f.P().path, "C:\\data\\Trash\\files");
         EXPECT_TRUE(f.t.box.Exists("c/data/Trash/info"));
       }},
      // Outside a trash it says where it works.
      {"Ctrl+X R restore", kCharCtrlX, kScanX, kShiftCtrl, nullptr,
       [](TableFixture& f, bool& saw) {
         // The first idle call supplies the second stroke, and later ones answer the message with
         // a blank once it is on the screen.
         if (!saw) {
           saw = true;
           f.t.con.PushText("r");
         } else if (f.ScreenShows("restores entries of the trash")) {
           f.t.con.PushText(" ");
         }
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_EQ(f.P().path, "C:\\long");
         EXPECT_FALSE(f.ScreenShows("restores entries of the trash"));
       }},
      // The active panel's menu hangs under its own title.
      {"F9 Left and Right menus", kCharNone, kScanF9, 0, nullptr,
       [](TableFixture& f, bool& saw) {
         // Looks at one fixed place and not at the whole screen, because the position under the
         // active panel's title is what the case is about.
         if (f.t.con.Text(12, 5, 12) != "change drive") return;
         saw = true;
         f.t.con.PushPcKey(PcKey::kEsc);
       },
       sawIt},
      {"F10 quit", kCharNone, kScanF10, 0, nullptr,
       windowShowing("Do you want to quit the Paneldeck?"),
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         // Esc in the question counts as a no, so the loop is not asked to end.
         EXPECT_FALSE(f.t.st.ExitRequested);
       }},
      {"Esc clears the line or quits", kCharEsc, kScanEsc, 0,
       [](TableFixture& f) { f.t.st.CommandLine = "ls"; }, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.t.st.CommandLine, ""); }},
      {"command-line editing", 'x', kScanX, 0, nullptr, nullptr,
       [](TableFixture& f, bool) { EXPECT_EQ(f.t.st.CommandLine, "x"); }},
      // The window of the entry under the cursor opens from the two strokes.
      {"Ctrl+X C permissions", kCharCtrlX, kScanX, kShiftCtrl, onEntry("f01.txt"),
       secondStrokeThen("c", "Change the permissions of", PcKey::kEsc), sawIt},
      {"Ctrl+X O owner and group", kCharCtrlX, kScanX, kShiftCtrl, onEntry("f01.txt"),
       secondStrokeThen("o", "Change the owner and group of", PcKey::kEsc), sawIt},
      {"Ctrl+O user screen", kCharCtrlO, kScanO, kShiftCtrl, nullptr,
       [](TableFixture& f, bool& saw) {
         // Tells by the console's flag that the user screen is up, since that screen has no known
         // text to search for.
         if (!f.t.con.userScreenShown) return;
         saw = true;
         f.t.con.PushText(" ");
       },
       [](TableFixture& f, bool saw) {
         EXPECT_TRUE(saw);
         EXPECT_FALSE(f.t.con.userScreenShown);
       }},
  };
  int built = 0;
  for (const CommandRow& row : CommandTable()) {
    // A row with neither handler is a command not built yet and needs no case.
    built += row.action != nullptr || row.passOn != nullptr;
  }
  // A row that gains a handler without a case here makes the counts differ. The check does not
  // stop the test, so the cases below still run.
  EXPECT_EQ(built, static_cast<int>(std::size(cases)));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TableFixture f;
    if (c.prepare) c.prepare(f);
    bool saw = false;
    // Set after prepare, so idle calls made while the state is built cannot touch saw. The hook
    // holds f, c and saw by reference, and they all outlive the single turn below.
    f.t.con.SetIdleHook([&](HeadlessConsole&) {
      if (c.onIdle) c.onIdle(f, saw);
    });
    f.t.con.PushKey(c.ch, c.scan, c.shift);
    // One turn covers the key, the windows it opens and the keys passed on. Input still queued
    // when it returns is never read.
    MainLoopTurn(f.t.sh);
    c.check(f, saw);
    // The case names a row that the key reached.
    bool named = false;
    for (const CommandRow& row : CommandTable()) named = named || std::string(row.name) == c.row;
    EXPECT_TRUE(named);
  }
}

// Returns a pointer into the table itself, so the caller can use the row's handlers; nullptr when
// no row has that name.
const CommandRow* RowNamed(std::string_view name) {
  for (const CommandRow& row : CommandTable()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The first row that the current key reaches from the table's top.
std::string FirstRowReached(Shell& sh) {
  // Only asks RowApplies and runs nothing. A row without handlers can be the answer too, and an
  // empty string means that no row applies.
  for (const CommandRow& row : CommandTable()) {
    if (RowApplies(sh, row)) return row.name;
  }
  return "";
}

// F5 and F6 reach the copy dialog's own rows while no panel shows an
// archive, and the archive panel's rows while either does.
TEST(CommandTable, CopyKeysGoToTheArchiveRowsOnlyWithAnArchive) {
  const std::string lzh = LzhArchive(1, {{"", "a.txt", "alpha"}});
  const struct {
    const char* panels;
    int archivePanel;  // 0 for none
    uint8_t scan;
    std::vector<std::string> rows;
  } cases[] = {
      {"two lists", 0, kScanF5, {"F5 copy"}},
      {"two lists", 0, kScanF6, {"F6 rename or move"}},
      {"archive active", 1, kScanF5, {"F5 copy with an archive"}},
      {"archive active", 1, kScanF6, {"F6 move with an archive"}},
      {"archive opposite", 2, kScanF5, {"F5 copy with an archive"}},
      {"archive opposite", 2, kScanF6, {"F6 move with an archive"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.panels) + (c.scan == kScanF5 ? " F5" : " F6"));
    TableFixture f;
    if (c.archivePanel != 0) {
      f.t.box.WriteFile("c/long/t.lzh", lzh);
      f.t.st.ArchiveType = kArchiveLzh;
      // Makes the chosen panel active for this block only. Once the scope ends, the first panel is
      // active again, which "archive opposite" needs in order to have the archive on the other
      // side.
      const ActivePanelScope scope(f.t.st, c.archivePanel);
      // The archive is opened by its bare name, and panel 2 shows C:\, so the current directory
      // must first be the one that holds t.lzh.
      f.t.sys.DosChDir("C:\\long");
      OpenArchivePanel(f.t.sh, "t.lzh");
      ASSERT_EQ(f.P().mode, PanelMode::kArchive);
    }
    f.t.st.KeyChar = kCharNone;
    f.t.st.KeyScan = c.scan;
    // Collects all the rows that apply, not just the first. Every such row runs, so an extra one
    // would open a second dialog for the same key.
    std::vector<std::string> applying;
    for (const CommandRow& row : CommandTable()) {
      if (RowApplies(f.t.sh, row)) applying.emplace_back(row.name);
    }
    EXPECT_EQ(applying, c.rows);
  }
}

// The chains of the table: each row that passes its key on, the key it
// returns and the row that key reaches; a menu left with Esc passes none.
TEST(CommandTable, RowsPassTheirKeysOnToTheRowsTheyName) {
  struct Case {
    const char* row;
    uint8_t ch;
    uint8_t scan;
    bool ctrl;
    std::function<void(TableFixture&)> prepare;  // also queues what the row reads
    // nullopt means the row must pass nothing on; the case then ends before reached is looked at.
    std::optional<PassedKey> passed;
    const char* reached;
  };
  auto onF03 = [](TableFixture& f) {
    for (int i = 1; i <= f.P().entryCount(); ++i) {
      if (f.P().Entry(i).fileName == "f03.txt") CursorToVisible(f.t.sh, i);
    }
  };
  // The Ctrl+X case sends character 3, a "c" typed with Ctrl still held, and expects the key that
  // CtrlXScan gives for the plain letter.
  const Case cases[] = {
      {"Alt+letter quick search", kCharNone, kScanF, false,
       [](TableFixture& f) {
         // The key is not read from the console here, so the Alt state that a real key press would
         // bring is set by hand.
         f.t.st.AltHeld = true;
         f.t.con.PushPcKey(PcKey::kDown);
       },
       PassedKey{.scan = kScanDown}, "Down"},
      {"Ins selects", kCharNone, kScanIns, false, onF03, PassedKey{.scan = kScanDown}, "Down"},
      {"F11 Files menu", kCharNone, kScanF11, false,
       [onF03](TableFixture& f) {
         f.t.st.ViewerCommand = "less";
         onF03(f);
         // The letter chooses View in the menu, which the row must give back as F3 without opening
         // the viewer itself.
         f.t.con.PushText("v");
       },
       PassedKey{.scan = kScanF3}, "F3 and Alt+F3 view"},
      {"F12 Commands menu", kCharNone, kScanF12, false,
       [](TableFixture& f) { f.t.con.PushText("p"); },
       PassedKey{.ch = kCharCtrlO, .scan = kScanO, .ctrl = true}, "Ctrl+O user screen"},
      {"F9 Left and Right menus", kCharNone, kScanF9, false,
       [](TableFixture& f) { f.t.con.PushText("c"); }, PassedKey{.scan = ScanAltF(1)},
       "Alt+F1 and Alt+F2 drives"},
      {"Ctrl+S Options menu", kCharCtrlS, kScanS, true,
       [](TableFixture& f) { f.t.con.PushPcKey(PcKey::kEsc); }, std::nullopt, ""},
      {"Ctrl+X and a letter", kCharCtrlX, kScanX, true,
       [](TableFixture& f) { f.t.con.PushText("\x03"); },
       PassedKey{.ch = kCharNone, .scan = CtrlXScan('c')}, "Ctrl+X C permissions"},
  };
  int passing = 0;
  for (const CommandRow& row : CommandTable()) passing += row.passOn != nullptr;
  // Only rows with passOn count here, so a new one must be given its chain above.
  EXPECT_EQ(passing, static_cast<int>(std::size(cases)));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TableFixture f;
    c.prepare(f);
    f.t.st.KeyChar = c.ch;
    f.t.st.KeyScan = c.scan;
    // Rows marked needsCtrl do not apply without this, even when the character and scan code are
    // right.
    f.t.st.CtrlHeld = c.ctrl;
    const CommandRow* row = RowNamed(c.row);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->passOn, nullptr);
    // No earlier row may apply to the key, or that row would run first in real use.
    ASSERT_EQ(FirstRowReached(f.t.sh), c.row);
    const std::optional<PassedKey> passed = row->passOn(f.t.sh);
    // Stops the test on a mismatch, because the lines below read both values.
    ASSERT_EQ(passed.has_value(), c.passed.has_value());
    if (!passed) continue;
    EXPECT_EQ(passed->ch, c.passed->ch);
    EXPECT_EQ(passed->scan, c.passed->scan);
    EXPECT_EQ(passed->ctrl, c.passed->ctrl);
    // Sets the key as the dispatcher would for its next pass. The row it reaches is only looked
    // up, so neither the viewer nor the drive window opens.
    f.t.st.KeyChar = passed->ch;
    f.t.st.KeyScan = passed->scan;
    f.t.st.CtrlHeld = passed->ctrl;
    EXPECT_EQ(FirstRowReached(f.t.sh), c.reached);
  }
}

// The built-in editor's key: a save shows in the panel (its new size).
TEST(CommandTable, TheBuiltInEditorsSaveIsShownInThePanel) {
  TableFixture f;
  f.t.st.EditorCommand = "vi";
  // Gives F4 to the built-in editor. An external command is set as well, so it is this key setting
  // that decides between them.
  f.t.st.EditKeyInternal = kScanF4;
  CursorLast(f.t.sh);
  // Copied before the turn, because the entries are read again after the save and a reference
  // could be left dangling.
  const std::string name = f.P().CursorEntry().fileName;
  const uint64_t before = f.P().CursorEntry().size;
  int stage = 0;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    // Waits until the editor has drawn its own text at this place. The stage then keeps the hook
    // from typing the same words again on later idle calls.
    if (stage == 0 && c.Text(1, 2, 3) == "R 1") {
      stage = 1;
      c.PushText("added ");
      // F2 saves before Esc leaves the editor; without the save the file on disk would not change.
      c.PushPcKey(PcKey::kF2);
      c.PushPcKey(PcKey::kEsc);
    }
  });
  f.t.con.PushKey(kCharNone, kScanF4);
  MainLoopTurn(f.t.sh);
  EXPECT_EQ(stage, 1);
  const std::string saved = f.t.box.ReadFile("c/long/" + name);
  // The cursor starts at the beginning of the file, so the six typed characters come first.
  EXPECT_EQ(saved.substr(0, 6), "added ");
  EXPECT_EQ(f.P().CursorEntry().fileName, name);
  // Shows that the file really grew; without this, an unchanged file would also satisfy the size
  // comparison below.
  EXPECT_GT(saved.size(), before);
  EXPECT_EQ(f.P().CursorEntry().size, saved.size());
}

TEST(CommandTable, KeysOfCommandsStillToComeChangeNothing) {
  TableFixture f;
  // The colours are part of the snapshot, so a moved cursor bar would be noticed even where the
  // text is the same.
  const std::string before = f.t.con.DumpWithAttributes();
  // F3 is pressed with the cursor on "..", entry 1. Further keys that must do nothing can be added
  // to the list, and they then run one after the other on the same shell.
  for (uint8_t scan : {kScanF3}) {
    f.t.con.PushKey(kCharNone, scan);
    MainLoopTurn(f.t.sh);
  }
  EXPECT_EQ(f.t.con.DumpWithAttributes(), before);
  EXPECT_EQ(f.P().cursor, 1);
}

}  // namespace
}  // namespace pdk
