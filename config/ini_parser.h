// The text of the initialisation file PANDEK.INI: its sections, keys and
// tables, applied to the shared state. ReadIniFile (config/ini_file.h) feeds
// it the file; tests feed it text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"

namespace pdk {

// What the file hands back to its caller instead of setting it directly. The
// reader changes these only when the file names them; the caller gives the
// starting values.
struct IniChoices {
  ArchiverCommands archivers;
  bool rwList = false;
  bool lwList = true;
  std::string sessionStart;
  bool intDev = true;
};

// Actions the file asks for at once, in file order.
struct IniActions {
  std::vector<int> videoModes;  // VIMODE values 1 to 7
  bool numLock = false;         // NUMLOCK Y
};

// Turns a path value written as a host path (/home/ann/src) into a drive
// number and its DOS form; false when the path lies under no drive.
using IniHostPathMapper =
    std::function<bool(std::string_view hostPath, int& drive, std::string& dosPath)>;

// True when a panel can start in the directory `dosPath` of `drive` (1 = A);
// a LWPATH or RWPATH naming any other directory is ignored.
using IniDirectoryTest = std::function<bool(int drive, const std::string& dosPath)>;

// The ranges of the file's numbers; a number outside its range is ignored.
inline constexpr int kMaxColour = 15;
inline constexpr int kMaxSaverMinutes = 9999;

// Gives all twelve colours the default file's values, so that a file which
// leaves colours out never draws black on black. Start-up calls it once
// before the first reading.
void SetStartColours(AppState& st);

// Resets the settings that every reading starts from: GIF, SHOWHIDDEN,
// TRASH, ORIGHPFS and CLASSIC80 off, QSMOVE on, HEADFG, VIEWFG, VIEWBG and
// HPFSDI to the default
// file's colours, no TEMPPATH, both tables empty.
void ResetIniSettings(AppState& st);

// Applies the lines of `text` (UTF-8 or CP437, LF or CR LF) to `st`,
// `choices` and `actions` without resetting anything first. Values keep the
// case they are written in; keys, headers, switch values and sort names are
// compared without regard to case. `mapHostPath` may be empty when no value
// is a host path, `canEnter` when every starting directory is to be taken.
void ApplyIniText(AppState& st, std::string_view text, IniChoices& choices, IniActions& actions,
                  const IniHostPathMapper& mapHostPath, const IniDirectoryTest& canEnter = {});

// ResetIniSettings followed by ApplyIniText.
void ParseIniText(AppState& st, std::string_view text, IniChoices& choices, IniActions& actions,
                  const IniHostPathMapper& mapHostPath, const IniDirectoryTest& canEnter = {});

// The initialisation file's name: `programPath` with "INI" for its last
// three characters.
std::string IniFileName(std::string_view programPath);

}  // namespace pdk
