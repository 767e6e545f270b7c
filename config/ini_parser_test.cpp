/*
 * Feeds short texts to the parser and checks the state, choices and actions that come out, without
 * touching a real initialisation file. Most tests go through Parse, which starts from fresh
 * objects; those that need two readings, chosen starting colours or a directory test call
 * ParseIniText on their own objects. The expected values also pin down the lenient cases, such as
 * prefix keys, numbers that do not parse and menu lines without a usable key. Two tests run the
 * built-in default text through the same parser, tying its contents to the colours and switches
 * the code assumes.
 */
#include "config/ini_parser.h"

#include <gtest/gtest.h>

#include "platform/default_files.h"

namespace pdk {
namespace {

// Keeps all three outputs of one reading together, so a test can look at whichever the line under
// test is meant to change.
struct Parsed {
  AppState st;
  IniChoices choices;
  IniActions actions;
};

// Passes no directory test, so every starting directory that resolves to a drive is taken.
// SetStartColours is not called either; only the four colours that each reading resets have
// default values here.
Parsed Parse(std::string_view text, const IniHostPathMapper& mapper = {}) {
  Parsed p;
  ParseIniText(p.st, text, p.choices, p.actions, mapper);
  return p;
}

// The first EDITOR line stands under no section and has no effect. The headers are recognised with
// a trailing comment, in small letters and with leading blanks.
TEST(IniFile, HeadersAreFoundWithCommentsAndInAnyCase) {
  Parsed p = Parse(
      "EDITOR before any header\n"
      "[external]   ; programs\n"
      "EDITOR vi -p\n"
      "[NOTAHEADER]\n"
      "VIEWER less\n"
      "  [Colors]\n"
      "MAINFG 15 ; white\n");
  EXPECT_EQ(p.st.EditorCommand, "vi -p");
  EXPECT_EQ(p.st.ViewerCommand, "less");  // an unknown header keeps the section
  EXPECT_EQ(p.st.MAINFG, 15);
}

// A key ends where its letters end, so "EDITORS X" leaves "S X" and the equals sign stays in the
// value. Only TEMPPATH alters what was written, by closing the path with a separator.
TEST(IniFile, ExternalKeysArePrefixesAndKeepTheirCase) {
  struct Case {
    const char* line;
    std::string AppState::*field;
    const char* expected;
  } cases[] = {
      {"EDITOR /usr/bin/Vim", &AppState::EditorCommand, "/usr/bin/Vim"},
      {"editor\tnano  ", &AppState::EditorCommand, "nano"},
      {"EDITORS X", &AppState::EditorCommand, "S X"},
      {"EDITOR=C:\\E.EXE", &AppState::EditorCommand, "=C:\\E.EXE"},
      {"VIEWER less -R", &AppState::ViewerCommand, "less -R"},
      {"TEMPPATH C:\\Tmp", &AppState::TempPath, "C:\\Tmp\\"},
      {"TEMPPATH C:\\Tmp\\", &AppState::TempPath, "C:\\Tmp\\"},
      // A closing "/" is a separator already: no "\" is put after it.
      {"TEMPPATH D:/Tmp/", &AppState::TempPath, "D:/Tmp/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Parsed p = Parse(std::string("[EXTERNAL]\n") + c.line + "\n");
    EXPECT_EQ(p.st.*c.field, c.expected);
  }
  Parsed s = Parse("[EXTERNAL]\nSESSIONSTART /F /Max\n");
  EXPECT_EQ(s.choices.sessionStart, "/F /Max");
}

// A single Y is not enough for this key. The second reading into the same state shows that neither
// NO nor the reset clears the flag.
TEST(IniFile, ExwaitNeedsYesAndIsNeverSwitchedOffByTheFile) {
  EXPECT_FALSE(Parse("[EXTERNAL]\nEXWAIT Y\n").st.WaitAfterCommand);
  EXPECT_TRUE(Parse("[EXTERNAL]\nEXWAIT yes\n").st.WaitAfterCommand);
  AppState st;
  IniChoices choices;
  IniActions actions;
  ParseIniText(st, "[EXTERNAL]\nEXWAIT YES\n", choices, actions, {});
  ParseIniText(st, "[EXTERNAL]\nEXWAIT NO\n", choices, actions, {});
  EXPECT_TRUE(st.WaitAfterCommand);
}

// "2.6" rounds to 3, "-0.4" rounds to zero and is in range, "x" reads as 0, and "4 apples" stops
// at the blank. "HEAD 3" has six characters and passes the length check, but as a name it equals
// no key.
TEST(IniFile, ColourLinesReadTheNumberAfterSixCharacters) {
  Parsed p = Parse(
      "[COLORS]\n"
      "MAINFG 15 ; white\n"
      "mainbg 1\n"
      "SELIFG14\n"
      "SCBAFG 2.6\n"
      "SCBABG x\n"
      "STROFG -0.4\n"
      "HEAD 3\n"
      "VIEWBG 4 apples\n");
  EXPECT_EQ(p.st.MAINFG, 15);
  EXPECT_EQ(p.st.MAINBG, 1);
  EXPECT_EQ(p.st.SELIFG, 14);
  EXPECT_EQ(p.st.SCBAFG, 3);
  EXPECT_EQ(p.st.SCBABG, 0);
  EXPECT_EQ(p.st.STROFG, 0);
  EXPECT_EQ(p.st.HEADFG, 14);  // the short line matches no key
  EXPECT_EQ(p.st.VIEWBG, 4);
}

// HEADFG is one of the four colours that each reading resets, so it returns to 14; MAINFG is not,
// so the 9 of the first text stays when the second names no colour.
TEST(IniFile, EveryReadingRestoresTheResetDefaultsAndKeepsTheRest) {
  AppState st;
  IniChoices choices;
  IniActions actions;
  ParseIniText(st,
               "[COLORS]\nHEADFG 1\nMAINFG 9\n[STARTUP]\nGIF Y\nQSMOVE N\nCLASSIC80 Y\n"
               "[EXTENSIONS]\nTXT:vi\n[EXTERNAL]\nTEMPPATH C:\\T\n",
               choices, actions, {});
  ParseIniText(st, "[COLORS]\n", choices, actions, {});
  EXPECT_EQ(st.HEADFG, 14);
  EXPECT_EQ(st.MAINFG, 9);
  EXPECT_FALSE(st.ShowGifInfo);
  EXPECT_TRUE(st.QuickSearchMoves);
  EXPECT_FALSE(st.ClassicLayout);  // the configuration edited back to the whole width
  EXPECT_TRUE(st.ExtensionRules.empty());
  EXPECT_TRUE(st.TempPath.empty());
}

// Only the first letter counts, in either case, so "yes" works like "Y". "QSMOVE 0" is not an N
// and leaves the setting on.
TEST(IniFile, StartupSwitchesTestTheFirstCharacter) {
  EXPECT_FALSE(Parse("[STARTUP]\nQSMOVE NO\n").st.QuickSearchMoves);
  EXPECT_TRUE(Parse("[STARTUP]\nQSMOVE 0\n").st.QuickSearchMoves);
  EXPECT_TRUE(Parse("[STARTUP]\nGIF Y\n").st.ShowGifInfo);
  EXPECT_TRUE(Parse("[STARTUP]\ngif yes\n").st.ShowGifInfo);
  EXPECT_TRUE(Parse("[STARTUP]\nSHOWHIDDEN Y\n").st.ShowHidden);
  EXPECT_TRUE(Parse("[STARTUP]\nORIGHPFS y\n").st.KeepNameCase);
  EXPECT_TRUE(Parse("[STARTUP]\nclassic80 yes\n").st.ClassicLayout);
  EXPECT_FALSE(Parse("[STARTUP]\nCLASSIC80 N\n").st.ClassicLayout);
  EXPECT_EQ(Parse("[STARTUP]\nSCRSAV 5\n").st.SaverMinutes, 5);
  EXPECT_TRUE(Parse("[STARTUP]\nNUMLOCK Y\n").actions.numLock);
  Parsed lists = Parse("[STARTUP]\nRWLIST Y\nLWLIST n\nINTDEV No\n");
  EXPECT_TRUE(lists.choices.rwList);
  EXPECT_FALSE(lists.choices.lwList);
  EXPECT_FALSE(lists.choices.intDev);
  // These letters are the ones the parser ignores for the three keys, so the starting values of
  // IniChoices must come through.
  Parsed untouched = Parse("[STARTUP]\nRWLIST N\nLWLIST Y\nINTDEV Y\n");
  EXPECT_FALSE(untouched.choices.rwList);
  EXPECT_TRUE(untouched.choices.lwList);
  EXPECT_TRUE(untouched.choices.intDev);
}

// 8 and 0 lie outside 1 to 7 and leave no entry; 6.6 is rounded to 7 before the range is tested.
TEST(IniFile, VideoModesAreCollectedInOrderAndOthersIgnored) {
  Parsed p = Parse("[STARTUP]\nVIMODE 3\nVIMODE 8\nVIMODE 0\nVIMODE 6.6\n");
  EXPECT_EQ(p.actions.videoModes, (std::vector<int>{3, 7}));
}

// "RWPATH C:\" gives the second panel its drive, and from then on the panel keys are ignored: the
// later DATE and E:\X change nothing. Sort lines therefore have to come before the path line that
// completes the pair.
TEST(IniFile, PanelPathsAndSortsUntilBothPanelsHaveADrive) {
  Parsed p = Parse(
      "[STARTUP]\n"
      "LWSORT ext\n"
      "LWPATH d:\\data\\\n"
      "RWSORT SIZE\n"
      "RWPATH C:\\\n"
      "LWSORT DATE\n"
      "RWPATH E:\\X\n");
  EXPECT_EQ(p.st.Panel(1).drive, 4);
  EXPECT_EQ(p.st.Panel(1).path, "D:\\data");
  EXPECT_EQ(p.st.Panel(1).sortMode, SortMode::kExtension);
  EXPECT_EQ(p.st.Panel(2).drive, 3);
  EXPECT_EQ(p.st.Panel(2).path, "C:\\");
  EXPECT_EQ(p.st.Panel(2).sortMode, SortMode::kSize);

  EXPECT_EQ(Parse("[STARTUP]\nLWSORT bogus\n").st.Panel(1).sortMode, SortMode::kName);
  EXPECT_EQ(Parse("[STARTUP]\nRWSORT unsort\n").st.Panel(2).sortMode, SortMode::kUnsorted);
  // Neither an empty value nor a relative name gives a drive, so the panel stays unset with drive
  // 0.
  EXPECT_EQ(Parse("[STARTUP]\nLWPATH\nLWPATH work\n").st.Panel(1).drive, 0);
  Parsed bare = Parse("[STARTUP]\nLWPATH e:\n");
  EXPECT_EQ(bare.st.Panel(1).path, "E:\\");
}

TEST(IniFile, HostPathsBelongToTheDriveOfTheirLongestRoot) {
  // Stands in for the host's drive table: "/home/ann" has nine characters, so what follows index 9
  // is put behind "H:", and the directory itself becomes the root "H:\".
  IniHostPathMapper mapper = [](std::string_view host, int& drive, std::string& dos) {
    if (host.starts_with("/home/ann")) {
      drive = 8;
      dos = "H:" + std::string(host.substr(9));
      for (char& c : dos) c = c == '/' ? '\\' : c;
      if (dos == "H:") dos = "H:\\";
      return true;
    }
    return false;
  };
  // The mapper returns "H:\src\" and the parser takes off the closing separator. The second path
  // lies under no drive, so that panel stays unset.
  Parsed p = Parse("[STARTUP]\nLWPATH /home/ann/src/\nRWPATH /srv/elsewhere\n", mapper);
  EXPECT_EQ(p.st.Panel(1).drive, 8);
  EXPECT_EQ(p.st.Panel(1).path, "H:\\src");
  EXPECT_EQ(p.st.Panel(2).drive, 0);
  EXPECT_EQ(Parse("[EXTERNAL]\nTEMPPATH /home/ann/tmp\n", mapper).st.TempPath, "H:\\tmp\\");
  // A temporary path the mapper refuses is kept as written, without a closing separator, because
  // the caller recognises it by its leading slash.
  EXPECT_EQ(Parse("[EXTERNAL]\nTEMPPATH /srv/tmp\n", mapper).st.TempPath, "/srv/tmp");
}

TEST(IniFile, ExtensionRulesSplitAtTheFirstColon) {
  Parsed p = Parse(
      "[EXTENSIONS]\n"
      "TXT : E.EXE\n"
      "  tar.gz: tar tzf\n"
      "no colon here\n"
      "URL:xdg-open http://x\n");
  ASSERT_EQ(p.st.ExtensionRules.size(), 3u);
  EXPECT_EQ(p.st.ExtensionRules[0].extension, "TXT");
  EXPECT_EQ(p.st.ExtensionRules[0].command, "E.EXE");
  EXPECT_EQ(p.st.ExtensionRules[1].extension, "TAR.GZ");
  EXPECT_EQ(p.st.ExtensionRules[1].command, "tar tzf");
  EXPECT_EQ(p.st.ExtensionRules[2].command, "xdg-open http://x");
}

// A rule without a command would run the file's name as a command; a dot
// before the extension is how many people write one.
TEST(IniFile, ExtensionRulesNeedACommandAndMayStartWithADot) {
  // The first three rules are dropped: one has nothing after the colon, one only blanks, and one
  // only a comment, which is cut off before the rule is split. Just one leading dot is removed, so
  // ".tar.gz" becomes "TAR.GZ".
  Parsed p = Parse(
      "[EXTENSIONS]\n"
      "log:\n"
      "sh :   \t\n"
      "pdf : ; the viewer is still to come\n"
      ".md : less\n"
      ".tar.gz: tar tzf\n");
  ASSERT_EQ(p.st.ExtensionRules.size(), 2u);
  EXPECT_EQ(p.st.ExtensionRules[0].extension, "MD");
  EXPECT_EQ(p.st.ExtensionRules[0].command, "less");
  EXPECT_EQ(p.st.ExtensionRules[1].extension, "TAR.GZ");
}

// Every number has its range; one outside it leaves the value it had,
// however large, small or malformed it is.
TEST(IniFile, NumbersOutsideTheirRangeAreIgnored) {
  struct Case {
    const char* line;
    int AppState::*field;
    int expected;
  } cases[] = {
      {"[COLORS]\nMAINBG 1000000000", &AppState::MAINBG, 1},
      {"[COLORS]\nMAINBG 99999999999999999999", &AppState::MAINBG, 1},
      {"[COLORS]\nMAINBG 1e400", &AppState::MAINBG, 1},
      {"[COLORS]\nSCBAFG -1", &AppState::SCBAFG, 0},
      {"[COLORS]\nSCBABG 16", &AppState::SCBABG, 3},
      {"[COLORS]\nSCBABG 15.4", &AppState::SCBABG, 15},
      {"[COLORS]\nSCBABG 15.5", &AppState::SCBABG, 3},
      {"[COLORS]\nSCBABG -0.4", &AppState::SCBABG, 0},
      {"[COLORS]\nHEADFG x", &AppState::HEADFG, 0},  // no number reads as 0
      {"[STARTUP]\nSCRSAV 50000000", &AppState::SaverMinutes, 7},
      {"[STARTUP]\nSCRSAV -5", &AppState::SaverMinutes, 7},
      {"[STARTUP]\nSCRSAV 9999", &AppState::SaverMinutes, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AppState st;
    SetStartColours(st);
    // A value no case writes, so a 7 afterwards shows that the line was ignored.
    st.SaverMinutes = 7;
    IniChoices choices;
    IniActions actions;
    ParseIniText(st, std::string(c.line) + "\n", choices, actions, {});
    EXPECT_EQ(st.*c.field, c.expected);
  }
  // These are 2^32 + 3 and 3 - 2^32. Cut down to 32 bits, both would turn into the valid mode 3,
  // so they show that the range is tested before the conversion to int.
  EXPECT_TRUE(
      Parse("[STARTUP]\nVIMODE 4294967299\nVIMODE -4294967293\n").actions.videoModes.empty());
}

// A file that leaves colours out gets the default file's, never black on
// black; the colours it names are its own.
TEST(IniFile, ColoursLeftOutAreTheDefaultFilesOnes) {
  // MAINFG comes first in this list, which the test relies on below when it replaces expected[0].
  auto colours = [](const AppState& st) {
    return std::vector<int>{st.MAINFG, st.MAINBG, st.HEADFG, st.SELIFG, st.SELIBG, st.SCBAFG,
                            st.SCBABG, st.STROFG, st.STROBG, st.VIEWFG, st.VIEWBG, st.HPFSDI};
  };
  IniChoices choices;
  IniActions actions;
  AppState whole;
  ParseIniText(whole, DefaultIniText("vi", "less", "/tmp"), choices, actions, {});
  std::vector<int> expected = colours(whole);
  expected[0] = 15;

  AppState st;
  SetStartColours(st);
  // Only MAINFG is named, so the other eleven colours must equal those the default text gives.
  ParseIniText(st, "[COLORS]\nMAINFG 15\n", choices, actions, {});
  EXPECT_EQ(colours(st), expected);
  AppState none;
  SetStartColours(none);
  ParseIniText(none, "[EXTERNAL]\nTEMPPATH C:\\\n", choices, actions, {});
  EXPECT_EQ(colours(none), colours(whole));
  // Guards the purpose of the defaults directly: this pair must differ, or its text could not be
  // seen.
  EXPECT_NE(none.STROFG, none.STROBG);
}

// The default file names the classic layout, off; switched on by its own
// line it counts.
TEST(IniFile, TheDefaultFileWritesTheClassicLayoutOff) {
  std::string ini = DefaultIniText("vi", "less", "/tmp");
  IniChoices choices;
  IniActions actions;
  AppState st;
  ParseIniText(st, ini, choices, actions, {});
  EXPECT_FALSE(st.ClassicLayout);
  // The line ends on both sides make sure that a whole line is found. The search text has 13
  // characters, counting both line ends, which is the length replaced below.
  const size_t at = ini.find("\nCLASSIC80 N\n");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 13, "\nCLASSIC80 Y\n");
  ParseIniText(st, ini, choices, actions, {});
  EXPECT_TRUE(st.ClassicLayout);
}

// A starting directory the panel cannot stand in is ignored, so the later
// sort lines still count, as they do while a panel has no directory.
TEST(IniFile, StartingDirectoriesThatCannotBeEnteredAreIgnored) {
  AppState st;
  IniChoices choices;
  IniActions actions;
  // Only drive 3, which is C, can be entered, and there not "C:\missing". That refuses the first
  // LWPATH and the path on Q.
  IniDirectoryTest canEnter = [](int drive, const std::string& dos) {
    return drive == 3 && dos != "C:\\missing";
  };
  // Panel 1 still has no drive after its path is refused, so the LWSORT line counts even though it
  // follows the path that panel 2 accepted.
  ParseIniText(st,
               "[STARTUP]\nLWPATH C:\\missing\nRWPATH Q:\\data\nRWPATH C:\\work\n"
               "LWSORT size\n",
               choices, actions, {}, canEnter);
  EXPECT_EQ(st.Panel(1).drive, 0);
  EXPECT_EQ(st.Panel(1).sortMode, SortMode::kSize);
  EXPECT_EQ(st.Panel(2).drive, 3);
  EXPECT_EQ(st.Panel(2).path, "C:\\work");
}

// "RAR unrar" has no colon and is skipped without disturbing the seven keys.
TEST(IniFile, ArcerKeysTakeTheTextAfterTheFirstColon) {
  Parsed p = Parse(
      "[ARCER]\n"
      "ZIP: zip -r\n"
      "unzip:unzip -o\n"
      "ZOO: zoo\n"
      "UNZOO: zoo x\n"
      "LZH: lha\n"
      "UNARJ: arj x\n"
      "ARC: arc\n"
      "RAR unrar\n");
  EXPECT_EQ(p.choices.archivers.zip, "zip -r");
  EXPECT_EQ(p.choices.archivers.unzip, "unzip -o");
  EXPECT_EQ(p.choices.archivers.zoo, "zoo");
  EXPECT_EQ(p.choices.archivers.unzoo, "zoo x");
  EXPECT_EQ(p.choices.archivers.lzh, "lha");
  EXPECT_EQ(p.choices.archivers.unarj, "arj x");
  EXPECT_EQ(p.choices.archivers.arc, "arc");
}

// Entry A collects three commands: the indented "[ARCER]" is text and not a header, and the
// comment line is stored as an empty command. "C:\TOOLS\X.EXE" opens an entry for C, because its
// colon is at index 1.
TEST(IniFile, MenuEntriesHotKeysAndCommandLines) {
  Parsed p = Parse(
      "[MENU]   ; user commands\n"
      "   orphan line before any entry\n"
      "A: Archive backup\n"
      "  tar czf ~/b.tgz .\n"
      "   [ARCER]\n"
      "      ; only a comment\n"
      "C:\\TOOLS\\X.EXE\n"
      "c:\n"
      "a: text\n"
      "F10: Backup\n"
      "F11: X\n"
      "F1 : Mail\n"
      "   cd C:\\mail: spool\n"
      "F13: none\n"
      "[STARTUP]\n"
      "GIF Y\n");
  const auto& m = p.st.MenuEntries;
  // The eight are A, C, c, a, F10, F11, F1 and F13. Small letters and F13 are no valid keys, yet
  // each takes a place with an empty label and hot key.
  ASSERT_EQ(m.size(), 8u);
  EXPECT_EQ(m[0].label, "A   Archive backup");
  EXPECT_EQ(m[0].hotKey, "A");
  EXPECT_EQ(m[0].commands, (std::vector<std::string>{"tar czf ~/b.tgz .", "[ARCER]", ""}));
  EXPECT_EQ(m[1].label, "C   \\TOOLS\\X.EXE");
  EXPECT_EQ(m[1].hotKey, "C");
  EXPECT_EQ(m[2].label, "");
  EXPECT_EQ(m[2].hotKey, "");
  EXPECT_EQ(m[3].label, "");
  EXPECT_EQ(m[4].label, "F10 Backup");
  // The length is given because the hot key starts with a NUL, where a plain literal would end.
  EXPECT_EQ(m[4].hotKey, std::string("\0\x44", 2));
  EXPECT_EQ(m[5].hotKey, std::string("\0\x85", 2));
  EXPECT_EQ(m[6].label, "F1  Mail");
  EXPECT_EQ(m[6].hotKey, std::string("\0\x3B", 2));
  EXPECT_EQ(m[6].commands, (std::vector<std::string>{"cd C:\\mail: spool"}));
  EXPECT_EQ(m[7].hotKey, "");
  EXPECT_TRUE(p.st.ShowGifInfo);
}

// Seventeen entries are offered, A to Q, and the first fifteen are kept, so the last is O. Entry A
// is offered twelve commands and keeps "echo 0" to "echo 9".
TEST(IniFile, MenuTableHoldsFifteenEntriesOfTenLines) {
  std::string text = "[MENU]\nA: first\n";
  for (int i = 0; i < 12; ++i) text += "echo " + std::to_string(i) + "\n";
  for (int i = 0; i < 16; ++i) text += std::string(1, static_cast<char>('B' + i)) + ": e\n  x\n";
  Parsed p = Parse(text);
  ASSERT_EQ(p.st.MenuEntries.size(), 15u);
  EXPECT_EQ(p.st.MenuEntries[0].commands.size(), 10u);
  EXPECT_EQ(p.st.MenuEntries[0].commands.back(), "echo 9");
  EXPECT_EQ(p.st.MenuEntries[14].hotKey, "O");
}

TEST(IniFile, Utf8AndLineEndsOfEitherKind) {
  const std::string crlf = "[EXTERNAL]\r\nEDITOR vi\r\n[MENU]\r\nG: Gr\xC3\xBC\x6E\r\n";
  Parsed a = Parse(crlf);
  EXPECT_EQ(a.st.EditorCommand, "vi");
  ASSERT_EQ(a.st.MenuEntries.size(), 1u);
  EXPECT_EQ(a.st.MenuEntries[0].label, "G   Gr\x81n");   // CP437 u-umlaut
  // The byte order mark must not hide the header behind it. A lone 0x81 is not valid UTF-8, so the
  // text is taken as CP437 and the byte stays as it is.
  Parsed b = Parse("\xEF\xBB\xBF[MENU]\nG: Gr\x81n\n");  // already CP437
  ASSERT_EQ(b.st.MenuEntries.size(), 1u);
  EXPECT_EQ(b.st.MenuEntries[0].label, "G   Gr\x81n");
  Parsed c = Parse("[EXTERNAL]\nEDITOR \xE4\xB8\xAD\n");  // no CP437 form
  // Each byte of the character appears as 0x7F and two hex digits. The literal is split because a
  // hex escape takes in every hex digit that follows, so "\x7FE4" would be read as one escape.
  EXPECT_EQ(c.st.EditorCommand,
            "\x7F"
            "E4\x7F"
            "B8\x7F"
            "AD");
}

// The dot is not among the three characters replaced, so it stays in the name.
TEST(IniFile, IniFileNameReplacesTheLastThreeCharacters) {
  EXPECT_EQ(IniFileName("C:\\TOOLS\\PANDEK.EXE"), "C:\\TOOLS\\PANDEK.INI");
}

}  // namespace
}  // namespace pdk
