/*
 * Builds two texts in memory and returns them as strings: a commented settings file and the key
 * help. The settings text is raw literals with the caller's commands and directory set between
 * them, plus a block of colour lines generated from kDefaultColours. Taking the colours from that
 * table keeps the written values equal to the ones start-up uses for missing colours. The help
 * text is one constant literal. There is no shared state and no order of calls, and nothing here
 * writes to disk.
 */
#include "platform/default_files.h"

namespace pdk {

namespace {

// Turns each row of kDefaultColours into one settings line of key, blank, number and trailing
// comment, in table order. A colour added to the table therefore appears in the default settings
// without a change here, and its comment becomes text the user reads.
std::string ColourLines() {
  std::string lines;
  // The table is constexpr and its strings are views, so taking each row by reference copies
  // nothing until the line is put together.
  for (const DefaultColour& c : kDefaultColours) {
    std::string line = std::string(c.key) + " " + std::to_string(c.value);
    // Pads with blanks so that the comments line up: "MAINFG 11" is 9 characters and gets 3
    // blanks, "MAINBG 1" is 8 and gets 4. The resize would also cut a longer line, so key, blank
    // and number together must stay within 12 characters; with a two-digit colour that leaves 9
    // for the key.
    line.resize(12, ' ');
    // The semicolon starts a comment in the settings syntax, so the description is not taken as
    // part of the number. The line break belongs to each row, the last one included.
    lines += line + "; " + std::string(c.comment) + "\n";
  }
  return lines;
}

}  // namespace

// Puts the three arguments into the text exactly as given, without quoting or checks. By the
// syntax the text itself describes, a semicolon in an argument would start a comment and a line
// break would end the value, so callers must pass single-line values without either. The directory
// in tempDir has to exist already, as the text beside it says; it is not created here.
std::string DefaultIniText(const std::string& editor, const std::string& viewer,
                           const std::string& tempDir) {
  // Raw literals keep backslashes as typed: C:\home\ann reaches the settings unchanged, and the \n
  // in the menu's printf commands stays two characters for the shell to interpret. A closing
  // parenthesis directly followed by a double quote would end the literal, so the prose must not
  // contain that pair. The literals after editor, viewer and tempDir each open with a line break,
  // which ends the value's line; without it the next comment would run on behind the value.
  std::string text = R"(; PANDEK.INI - the settings of Paneldeck.
;
; The file is read at start-up and again after Options > Configuration.
; A section starts with a header in brackets; a ";" starts a comment that
; runs to the end of the line. A key is followed by its value after one or
; more blanks (no "=" sign). Switches take Y or N (only the first letter
; counts). Paths may be written as host paths (/home/ann) or with a drive
; letter (C:\home\ann); the drives are set by PANDEK_DRIVES (default C: = /).

[EXTERNAL]
; EDITOR: the external editor, started on the file under the cursor by the
; editor key that does not open the built-in editor, and by Configuration.
EDITOR )" + editor + R"(
; VIEWER: the external viewer, started likewise by the other view key.
VIEWER )" + viewer + R"(
; TEMPPATH: an existing directory for members extracted from archives for
; viewing. The program does not start without it.
TEMPPATH )" + tempDir +
                     R"(
; EXWAIT YES: wait for a key after each command typed on the command line.
; EXWAIT YES
; SESSIONSTART: extra options for the terminal window that Alt+Enter opens.
; SESSIONSTART

[COLORS]
; Colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
; 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light green,
; 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white.
)" + ColourLines() + R"(
[STARTUP]
; ORIGHPFS Y: show names in the case the file system stores them.
ORIGHPFS Y
; SHOWHIDDEN Y: list hidden files (names beginning with ".").
SHOWHIDDEN Y
; RWLIST Y: the right panel starts as a file list, not the information panel.
RWLIST Y
; LWLIST N would start the left panel as the information panel.
LWLIST Y
; LWSORT, RWSORT: sort order of the left and right panel:
; NAME, EXT, DATE, SIZE or UNSORT.
LWSORT NAME
RWSORT NAME
; LWPATH, RWPATH: the directory each panel starts in (default: where the
; program was started).
; LWPATH /home
; RWPATH /tmp
; QSMOVE N: quick search (Alt+letter) starts at the entry under the cursor.
QSMOVE Y
; CLASSIC80 Y: keep the 80-column screen, centred, in a wider terminal
; (N: the panels, bars and viewer use the terminal's whole width).
CLASSIC80 N
; INTDEV N: F3 and F4 open the external viewer and editor, Alt+F3 and
; Alt+F4 the built-in ones (Y: the other way round).
; The built-in editor holds the whole file in memory: it opens a file of up
; to half the free memory, and never one larger than 1024 MB.
INTDEV Y
; SCRSAV: minutes without input before the screen saver starts (0: 20000
; seconds).
SCRSAV 0
; GIF Y: the information panel shows the picture size of a .gif file.
GIF Y
; TRASH Y: F8 moves files and directories to the trash (the desktop's
; own, in ~/.local/share/Trash or at the top of another file system)
; instead of deleting them; Shift+F8 always deletes for good. Ctrl+X T
; shows the trash, Ctrl+X R there puts entries back where they were.
; TRASH Y
; VIMODE 1 to 7 would pick a screen height at start-up; NUMLOCK has no
; effect in a terminal.

[ARCER]
; The archiver programs (Debian packages in brackets). Archives are listed
; by Paneldeck itself; these commands view, extract, add and delete
; members. ARJ archives always use "arj" and SQZ archives "sqz".
ZIP: zip        ; (zip)
UNZIP: unzip    ; (unzip)
LZH: lha        ; (lhasa extracts only; jlha-utils also adds and deletes)
UNARJ: arj      ; (arj)
ARC: arc        ; (arc)
; No Debian package has a ZOO archiver (nor one for SQZ): ZOO archives are
; listed, but their members stay in them until ZOO: and UNZOO: name one.

[EXTENSIONS]
; Enter on a file runs the command of its extension, followed by the
; file's name: "extension : command".
txt : less
log : less
md : less
sh : sh
py : python3
html : sensible-browser
pdf : xdg-open
png : xdg-open
jpg : xdg-open

[MENU]
; F2 opens this menu. An entry line is a key (a capital letter, or F1 to
; F12), a colon and the label; the indented lines after it are its commands,
; run one after the other in the panel's directory and as written. A "CD"
; line ("CD dir", "CD..", "cd ~") and a drive line ("D:") move the panel for
; the lines after it, and one that fails ends the entry there; other lines
; beginning with "CD" are skipped. Comments in this section must start in
; the first column. The menu shows 25 characters of a label with its key.
; The panels come back as soon as a command ends (unless EXWAIT YES), so an
; entry whose output is to be read ends with a pause line, as these do.
D:  Disk usage here
    du -sh .
    printf '\n%s' 'Press Enter for the panels' && read -r _
F:  Free space of disks
    df -h
    printf '\n%s' 'Press Enter for the panels' && read -r _
G:  Git status here
    git status
    printf '\n%s' 'Press Enter for the panels' && read -r _
T:  Pack to ../dir.tar.gz
    tar -czf ../dir.tar.gz .
)";
  return text;
}

// The rows describe the keys as the default settings leave them. F3 and F4 are shown as the
// built-in viewer and editor because DefaultIniText writes INTDEV Y, and F8 as a plain delete
// because its TRASH line is commented out. When one of those defaults changes, the matching rows
// here have to change with it.
std::string DefaultHelpText() {
  return R"([Main]
F1  This help page                 Alt+F1  Drive of the left panel
F2  User menu                      Alt+F2  Drive of the right panel
F3  View the file                  Alt+F3  External viewer
F4  Edit the file                  Alt+F4  External editor
F5  Copy                           Alt+F5  Root of the drive
F6  Rename or move                 Alt+F7  Find file
F7  Make a directory               Alt+F8  Command history
F8  Delete                         Alt+F10 Directory tree
F9  Left or Right menu             Ctrl+F6 Screen height
F10 Quit; Esc empties the command line first
Ctrl+O Show the user screen         Ctrl+F1 Sort by name
Ctrl+L Info panel on or off         Ctrl+F2 Sort by extension
Ctrl+U Swap the panels              Ctrl+F3 Sort by date
Ctrl+R Read the panel again         Ctrl+F4 Sort by size
Ctrl+G Reverse the sort order       Ctrl+F5 Unsorted
Ctrl+F File attributes              Ctrl+S  Options menu
Ins    Select the entry; keypad + and - select by a pattern
Ctrl+Enter Put the name on the command line; Ctrl+I descriptions
Ctrl+E     Earlier commands, also Ctrl+Up
Tab        Other panel; Ctrl+PgUp parent directory
Alt+letter Quick search; F11 Files menu, F12 Commands menu
Mouse      Right click selects; click the clock to blank the screen
Up, Down, PgUp, PgDn, Home, End   Move the cursor bar
Ctrl+\     Root of the drive, as Alt+F5
Alt+F9     Character cell width (the terminal keeps its own)
Ctrl+A     Open the file under the cursor as an archive
Ctrl+C     In an archive panel: clear the archive's comment
F8         In an archive panel: delete the members
Enter      Run the command line, or enter the directory, or run the
           file (its extension's rule, a program)
Alt+Enter  Run the command line in a session of its own
Ctrl+Z     Stop the running command; "fg" as a command goes on
Ctrl+X and a letter, for the Linux file model:
Ctrl+X C   Permissions              Ctrl+X O  Owner and group
Ctrl+X S   Symbolic link; on a link it changes where it points
Ctrl+X L   Hard link                Ctrl+X T  The trash as a panel
Ctrl+X D   Directory sizes, also Shift+F3; TRASH Y: F8 to the trash
Ctrl+X R   Restore from the trash   Shift+F8  Delete for good
The command line:
Left, Right           Move the cursor on the line
Ctrl+Home, Ctrl+End   To the start, to the end of the line
Backspace, Del        Delete before the cursor, at the cursor
Esc                   Empty the line; on an empty line quit as F10
"cd dir" changes the panel's directory, "D:" its drive
Mouse on the panels:
Click      Put the bar on an entry; double click acts as Enter
Wheel      Scroll the list
Key bar    A click acts as its key
Viewer (F3):
Up, Down        One line                PgUp, PgDn  One page
Home, End       Start, end of the file  F2          Wrap long lines
Left, Right     One column              Ctrl+Left, Ctrl+Right  Ten
Ctrl+PgUp       First column            Ctrl+PgDn   Last column
F7, Shift+F7    Search, search again (Alt+C case, Alt+W words,
                Alt+R expression, Alt+X hex bytes, Alt+B backward)
Alt+F8          Go to a line, a percentage or an offset (0x1F000)
F4              Hex view on or off      F9          Follow the end
Esc             Close the viewer
Editor (F4):
Typing          Inserts, or overwrites: Ins switches the mode
Left, Right     One character           Home, End   Line start, end
Up, Down        One line                PgUp, PgDn  One page
Ctrl+PgUp       First line              Ctrl+PgDn   Last line
Enter           A new line, splitting the line at the cursor
Backspace, Del  Delete before, at the cursor; Del at the line's end
                joins the next line, on an empty line deletes it
Ctrl+Y          Delete the line         F6          Clear to the end
Ctrl+Z, Ctrl+R  Undo, redo (Alt+Backspace undoes as well)
F7, Ctrl+F7     Search, replace; F10 in them sets the switches
Shift+F7        Search again  F2  Save  Esc, Alt+X  Close (asks)
)";
}

}  // namespace pdk
