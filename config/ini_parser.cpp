/*
 * Turns the text of the initialisation file into settings on the shared state, plus choices and
 * actions handed back to the caller. ApplyIniText converts the text to CP437, cuts it into lines
 * and feeds them in order to one IniParser, which remembers the current section and whether a menu
 * entry is open. A known header switches the section; other lines go to that section's handler,
 * and lines before the first header are dropped. Applying resets nothing by itself, so
 * ResetIniSettings has to run first when a file is read again.
 */
#include "config/ini_parser.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "lib/ascii_case.h"
#include "lib/program_path.h"
#include "lib/text_encoding.h"
#include "platform/default_files.h"

namespace pdk {

namespace {

enum class Section { kNone, kExtensions, kExternal, kColors, kMenu, kArcer, kStartup };

// The text must equal the whole line once blanks and comment are cut off: "[COLORS] ; mine"
// counts, "[COLORS] mine" does not and is passed to the section in force.
struct Header {
  std::string_view text;
  Section section;
};

constexpr std::array<Header, 6> kHeaders = {{
    {"[EXTENSIONS]", Section::kExtensions},
    {"[EXTERNAL]", Section::kExternal},
    {"[COLORS]", Section::kColors},
    {"[MENU]", Section::kMenu},
    {"[ARCER]", Section::kArcer},
    {"[STARTUP]", Section::kStartup},
}};

// Tabs count as blanks: editors put them where blanks were meant.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsBlankOrNul(char c) {
  return IsBlank(c) || c == '\0';
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Asks for no blank after the key: "SCRSAV5" gives the value "5", and "EDITORS X" is an EDITOR
// line with the value "S X".
bool StartsNoCase(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && EqualNoCase(line.substr(0, key.size()), key);
}

std::string_view TrimLeading(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimTrailing(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimValue(std::string_view s) {
  while (!s.empty() && IsBlankOrNul(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrNul(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number as the file writes it: optional sign, digits, a decimal
// point; reading stops at the first other character, and no number reads 0.
// False when the rounded number lies outside lo..hi: the caller keeps what
// it had.
bool ReadNumber(std::string_view s, int lo, int hi, int& out) {
  s = TrimValue(s);
  size_t end = 0;
  if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
  bool point = false;
  while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || (s[end] == '.' && !point))) {
    if (s[end] == '.') point = true;
    ++end;
  }
  // strtod needs a closing NUL, which a view does not promise. An empty text converts to 0, so "x"
  // reads as 0 and is taken wherever 0 is in range.
  const std::string number(s.substr(0, end));
  const double value = std::round(std::strtod(number.c_str(), nullptr));
  // The range is tested after rounding: with hi = 15, "15.4" becomes 15 and is taken, "15.5"
  // becomes 16 and is refused. It must come before the cast, because converting a double that does
  // not fit an int is undefined.
  if (!(value >= lo && value <= hi)) return false;  // also NaN
  out = static_cast<int>(value);
  return true;
}

struct ColourField {
  std::string_view name;
  int AppState::*field;
};

// Each name needs exactly six characters, because Color compares the first six of a line. The
// order must follow kDefaultColours, which SetDefaultColour reads with the same index.
constexpr std::array<ColourField, 12> kColourFields = {{
    {"MAINFG", &AppState::MAINFG},
    {"MAINBG", &AppState::MAINBG},
    {"HEADFG", &AppState::HEADFG},
    {"SELIFG", &AppState::SELIFG},
    {"SELIBG", &AppState::SELIBG},
    {"SCBAFG", &AppState::SCBAFG},
    {"SCBABG", &AppState::SCBABG},
    {"STROFG", &AppState::STROFG},
    {"STROBG", &AppState::STROBG},
    {"VIEWFG", &AppState::VIEWFG},
    {"VIEWBG", &AppState::VIEWBG},
    {"HPFSDI", &AppState::HPFSDI},
}};

constexpr bool SameColourOrder() {
  for (size_t i = 0; i < kColourFields.size(); ++i) {
    if (kColourFields[i].name != kDefaultColours[i].key) return false;
  }
  return true;
}
static_assert(SameColourOrder(), "the default file lists the colours in the fields' order");

void SetDefaultColour(AppState& st, std::string_view name) {
  for (size_t i = 0; i < kColourFields.size(); ++i) {
    if (kColourFields[i].name == name) st.*kColourFields[i].field = kDefaultColours[i].value;
  }
}

// The switch value's first character, in capitals.
char SwitchChar(std::string_view value) {
  return value.empty() ? '\0' : Upper(value.front());
}

// The position in kNames plus one is the enumerator's number, "EXT" at index 1 becoming 2, so
// names and SortMode must keep the same order. An unknown name yields kName instead of leaving the
// old sort.
SortMode SortModeFromName(std::string_view value) {
  static constexpr std::array<std::string_view, 5> kNames = {"NAME", "EXT", "DATE", "SIZE",
                                                             "UNSORT"};
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (EqualNoCase(value, kNames[i])) return static_cast<SortMode>(i + 1);
  }
  return SortMode::kName;
}

bool IsDriveLetter(char c) {
  return Upper(c) >= 'A' && Upper(c) <= 'Z';
}

// A path value in DOS form ("d:\data\", "D:/data") or as a host path
// ("/home/ann/src"): its drive number and the DOS path without a closing
// separator (a root keeps it). False for anything that names no drive.
bool ResolvePathValue(std::string_view value, const IniHostPathMapper& mapHostPath, int& drive,
                      std::string& dosPath) {
  if (value.empty()) return false;
  if (value.front() == '/') {
    // Calling an empty std::function would throw, so a missing mapper counts as a path under no
    // drive.
    if (!mapHostPath || !mapHostPath(value, drive, dosPath)) return false;
  } else if (value.size() >= 2 && IsDriveLetter(value[0]) && value[1] == ':') {
    dosPath.assign(value);
    dosPath[0] = Upper(dosPath[0]);
    for (char& c : dosPath) {
      if (c == '/') c = '\\';
    }
    if (dosPath.size() == 2) dosPath = DriveRoot(dosPath[0]);
    drive = DriveNumber(dosPath[0]);
  } else {
    return false;
  }
  // Both forms meet here, so a mapped host path loses its closing separator too.
  dosPath.resize(WithoutClosingSeparator(dosPath).size());
  // The mapper supplies its own drive number, so the range is checked for it as well. On false the
  // outputs may already be written; callers pass locals and copy them only on success.
  return drive >= 1 && drive <= 26;
}

// Keeps what must last from one line to the next. Its other members are references, so an instance
// must not outlive the arguments it was built from.
class IniParser {
 public:
  IniParser(AppState& st, IniChoices& choices, IniActions& actions,
            const IniHostPathMapper& mapHostPath, const IniDirectoryTest& canEnter)
      : st_(st),
        choices_(choices),
        actions_(actions),
        mapHostPath_(mapHostPath),
        canEnter_(canEnter) {}

  // A semicolon starts a comment wherever it stands and cannot be quoted, so no value can contain
  // one.
  void Line(std::string_view raw) {
    std::string_view line = raw;
    // In the menu section the indentation survives until the header test, so an indented "[ARCER]"
    // is a command there and only an unindented header ends the section.
    if (section_ != Section::kMenu) line = TrimLeading(line);
    line = TrimTrailing(line);
    if (line.empty() || line.front() == ';') return;
    // An indented menu line that holds only a comment passes the test above, since it begins with
    // a blank. It is cut to nothing here and reaches Menu as an empty command.
    if (const size_t semi = line.find(';'); semi != std::string_view::npos) {
      line = TrimTrailing(line.substr(0, semi));
    }
    for (const Header& h : kHeaders) {
      if (EqualNoCase(line, h.text)) {
        section_ = h.section;
        return;
      }
    }
    switch (section_) {
      case Section::kNone:
        break;
      case Section::kExtensions:
        Extension(line);
        break;
      case Section::kExternal:
        External(line);
        break;
      case Section::kColors:
        Color(line);
        break;
      case Section::kMenu:
        Menu(line);
        break;
      case Section::kArcer:
        Arcer(line);
        break;
      case Section::kStartup:
        Startup(line);
        break;
    }
  }

 private:
  void Extension(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;  // not a rule
    ExtensionRule rule;
    std::string_view extension = TrimTrailing(line.substr(0, colon));
    // ".txt : less" is the same rule as "txt : less".
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    rule.extension = AsciiUpper(extension);
    rule.command.assign(TrimLeading(line.substr(colon + 1)));
    // A rule without a command would run the file's name as one.
    if (rule.command.empty()) return;
    st_.ExtensionRules.push_back(std::move(rule));
  }

  // The value is whatever follows the key's letters, trimmed at both ends. An equals sign is no
  // separator and becomes part of the value.
  void External(std::string_view line) {
    auto value = [&](std::string_view key) { return TrimValue(line.substr(key.size())); };
    if (StartsNoCase(line, "SESSIONSTART")) {
      choices_.sessionStart.assign(value("SESSIONSTART"));
    } else if (StartsNoCase(line, "EDITOR")) {
      st_.EditorCommand.assign(value("EDITOR"));
    } else if (StartsNoCase(line, "VIEWER")) {
      st_.ViewerCommand.assign(value("VIEWER"));
    } else if (StartsNoCase(line, "EXWAIT")) {
      // YES must be the whole value, unlike the one-letter startup switches. No line clears the
      // flag and ResetIniSettings leaves it alone, so it survives a second reading.
      if (EqualNoCase(value("EXWAIT"), "YES")) st_.WaitAfterCommand = true;
    } else if (StartsNoCase(line, "TEMPPATH")) {
      std::string_view v = value("TEMPPATH");
      std::string path(v);
      int drive = 0;
      std::string dos;
      // A host path is kept in the program's DOS form; a host path under no
      // drive stays as written, for the caller to give it a drive or to
      // refuse it.
      if (!v.empty() && v.front() == '/') {
        if (!ResolvePathValue(v, mapHostPath_, drive, dos)) {
          st_.TempPath = path;
          return;
        }
        path = dos;
      }
      st_.TempPath = WithClosingSeparator(path);
    }
  }

  void Color(std::string_view line) {
    // substr(6) needs at least six characters. The number may follow directly, "SELIFG14" giving
    // 14, and a name with nothing after it sets colour 0.
    if (line.size() < 6) return;
    const std::string_view name = line.substr(0, 6);
    for (const ColourField& k : kColourFields) {
      if (EqualNoCase(name, k.name)) ReadNumber(line.substr(6), 0, kMaxColour, st_.*k.field);
    }
  }

  void Menu(std::string_view line) {
    const size_t colon = line.find(':');
    // A colon at index 0 to 3 starts a new entry, which leaves room for a key as long as "F10". In
    // "   cd C:\mail: spool" the first colon is at index 7, so the line is a command.
    if (colon != std::string_view::npos && colon < 4) {
      MenuEntryLine(TrimTrailing(line.substr(0, colon)), TrimValue(line.substr(colon + 1)));
      return;
    }
    // Lines before the first entry, and the lines of entries beyond the
    // table, belong to no entry.
    if (!menuEntryOpen_) return;
    MenuEntry& entry = st_.MenuEntries.back();
    if (static_cast<int>(entry.commands.size()) >= kMaxMenuCommands) return;
    entry.commands.emplace_back(TrimLeading(line));
  }

  // A key that is neither a capital letter nor F1 to F12 still takes a place in the table, with
  // empty label and hot key, so its commands do not end up under the entry before it.
  void MenuEntryLine(std::string_view key, std::string_view text) {
    if (static_cast<int>(st_.MenuEntries.size()) >= kMaxMenuEntries) {
      // Closing the entry keeps a surplus entry's commands from being added to the last one
      // stored.
      menuEntryOpen_ = false;
      return;
    }
    menuEntryOpen_ = true;
    MenuEntry entry;
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
      // The padding lines up the texts: "A" plus three blanks, "F1" plus two and "F10" plus one
      // are all four characters.
      entry.label = std::string(key) + "   " + std::string(text);
      entry.hotKey.assign(1, key[0]);
    } else if (const int k = FunctionKeyNumber(key); k > 0) {
      entry.label = std::string(key) + (k < 10 ? "  " : " ") + std::string(text);
      // A function key is two characters, a NUL and a code: F1 to F10 give 0x3B to 0x44, F11 and
      // F12 give 0x85 and 0x86. Assigning the literal "\0" instead would leave the string empty.
      entry.hotKey.assign(1, '\0');
      entry.hotKey += static_cast<char>(k <= 10 ? 0x3A + k : 0x7A + k);
    }
    st_.MenuEntries.push_back(std::move(entry));
  }

  // 1 to 12 for "F1" ... "F12", 0 otherwise.
  static int FunctionKeyNumber(std::string_view key) {
    // At most two digits get through, so k cannot overflow.
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int k = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return 0;
      k = k * 10 + (c - '0');
    }
    return k >= 1 && k <= 12 ? k : 0;
  }

  void Arcer(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string value(TrimValue(line.substr(colon + 1)));
    struct Key {
      std::string_view name;
      std::string ArchiverCommands::*field;
    };
    static const std::array<Key, 7> kKeys = {{
        {"ZIP:", &ArchiverCommands::zip},
        {"UNZIP:", &ArchiverCommands::unzip},
        {"ZOO:", &ArchiverCommands::zoo},
        {"UNZOO:", &ArchiverCommands::unzoo},
        {"LZH:", &ArchiverCommands::lzh},
        {"UNARJ:", &ArchiverCommands::unarj},
        {"ARC:", &ArchiverCommands::arc},
    }};
    for (const Key& k : kKeys) {
      // The names include their colon, so a key matches only with no blank before it. The
      // comparison starts at the front of the line, which keeps "UNZIP:" from matching "ZIP:".
      if (StartsNoCase(line, k.name)) choices_.archivers.*k.field = value;
    }
  }

  // No key here is the start of another, so a line matches at most one. Each switch reacts to one
  // letter, Y or N depending on the key, and ignores other values.
  void Startup(std::string_view line) {
    auto is = [&](std::string_view key, std::string_view& value) {
      if (!StartsNoCase(line, key)) return false;
      value = TrimValue(line.substr(key.size()));
      return true;
    };
    std::string_view v;
    if (is("QSMOVE", v) && SwitchChar(v) == 'N') st_.QuickSearchMoves = false;
    if (is("CLASSIC80", v) && SwitchChar(v) == 'Y') st_.ClassicLayout = true;
    if (is("ORIGHPFS", v) && SwitchChar(v) == 'Y') st_.KeepNameCase = true;
    if (int mode = 0; is("VIMODE", v) && ReadNumber(v, 1, 7, mode)) {
      actions_.videoModes.push_back(mode);
    }
    if (is("INTDEV", v) && SwitchChar(v) == 'N') choices_.intDev = false;
    if (is("SCRSAV", v)) ReadNumber(v, 0, kMaxSaverMinutes, st_.SaverMinutes);
    if (is("NUMLOCK", v) && SwitchChar(v) == 'Y') actions_.numLock = true;
    if (is("GIF", v) && SwitchChar(v) == 'Y') st_.ShowGifInfo = true;
    if (is("SHOWHIDDEN", v) && SwitchChar(v) == 'Y') st_.ShowHidden = true;
    if (is("TRASH", v) && SwitchChar(v) == 'Y') st_.TrashOnDelete = true;
    if (is("RWLIST", v) && SwitchChar(v) == 'Y') choices_.rwList = true;
    if (is("LWLIST", v) && SwitchChar(v) == 'N') choices_.lwList = false;
    // Panel keys count only until both panels have a starting drive, so a
    // re-read never moves the panels or changes their sort.
    if (st_.Panel(1).drive != 0 && st_.Panel(2).drive != 0) return;
    if (is("LWSORT", v)) st_.Panel(1).sortMode = SortModeFromName(v);
    if (is("RWSORT", v)) st_.Panel(2).sortMode = SortModeFromName(v);
    if (is("LWPATH", v)) PanelPath(st_.Panel(1), v);
    if (is("RWPATH", v)) PanelPath(st_.Panel(2), v);
  }

  // Drive and path are written together at the end, so a refused value leaves the panel as it was
  // and a later line can still set it.
  void PanelPath(PanelState& panel, std::string_view value) {
    int drive = 0;
    std::string path;
    if (!ResolvePathValue(value, mapHostPath_, drive, path)) return;
    // A directory the panel cannot stand in is no starting directory: the
    // panel would show one path and list another.
    if (canEnter_ && !canEnter_(drive, path)) return;
    panel.drive = drive;
    panel.path = std::move(path);
  }

  AppState& st_;
  IniChoices& choices_;
  IniActions& actions_;
  const IniHostPathMapper& mapHostPath_;
  const IniDirectoryTest& canEnter_;
  Section section_ = Section::kNone;
  bool menuEntryOpen_ = false;
};

}  // namespace

// Editor, viewer, wait flag, saver minutes, panels and the other eight colours are left alone, so
// a second reading keeps them unless the new text names them.
void ResetIniSettings(AppState& st) {
  st.ShowGifInfo = false;
  st.ShowHidden = false;
  st.TrashOnDelete = false;
  st.KeepNameCase = false;
  st.QuickSearchMoves = true;
  st.ClassicLayout = false;
  for (std::string_view name : {"HEADFG", "VIEWFG", "VIEWBG", "HPFSDI"}) SetDefaultColour(st, name);
  st.TempPath.clear();
  st.ExtensionRules.clear();
  st.MenuEntries.clear();
}

void SetStartColours(AppState& st) {
  for (const ColourField& f : kColourFields) SetDefaultColour(st, f.name);
}

void ApplyIniText(AppState& st, std::string_view text, IniChoices& choices, IniActions& actions,
                  const IniHostPathMapper& mapHostPath, const IniDirectoryTest& canEnter) {
  // Owns the bytes the line views point into, so it must outlive the loop; the handlers copy what
  // they keep.
  const std::string cp437 = TextFileToCp437(text);
  IniParser parser(st, choices, actions, mapHostPath, canEnter);
  std::string_view rest = cp437;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.Line(line);
  }
}

void ParseIniText(AppState& st, std::string_view text, IniChoices& choices, IniActions& actions,
                  const IniHostPathMapper& mapHostPath, const IniDirectoryTest& canEnter) {
  ResetIniSettings(st);
  ApplyIniText(st, text, choices, actions, mapHostPath, canEnter);
}

std::string IniFileName(std::string_view programPath) {
  // The size check keeps the subtraction from wrapping round; a path shorter than three characters
  // gives just "INI".
  std::string name(programPath.substr(0, programPath.size() >= 3 ? programPath.size() - 3 : 0));
  return name + "INI";
}

}  // namespace pdk
