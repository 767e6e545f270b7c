// The initialisation-file parser on any bytes: it never crashes or reads
// out of bounds, and whatever the file says, the settings it leaves lie in
// their ranges and the tables within their capacities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/ini_parser.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool ColourOk(int c) {
  return c >= 0 && c <= pdk::kMaxColour;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pdk::AppState st;
  pdk::SetStartColours(st);
  pdk::IniChoices choices;
  pdk::IniActions actions;
  // Host paths below /d belong to drive D:, like a drive map would say.
  pdk::IniHostPathMapper mapper = [](std::string_view host, int& drive, std::string& dos) {
    if (host.substr(0, 2) != "/d") return false;
    drive = 4;
    dos = "D:\\" + std::string(host.substr(2));
    return true;
  };
  pdk::IniDirectoryTest canEnter = [](int drive, const std::string& dos) {
    return drive != 5 && dos.find("NO") == std::string::npos;
  };
  pdk::ParseIniText(st, text, choices, actions, mapper, canEnter);

  for (int c : {st.MAINFG, st.MAINBG, st.HEADFG, st.SELIFG, st.SELIBG, st.SCBAFG, st.SCBABG,
                st.STROFG, st.STROBG, st.VIEWFG, st.VIEWBG, st.HPFSDI}) {
    Check(ColourOk(c));
  }
  Check(st.SaverMinutes >= 0 && st.SaverMinutes <= pdk::kMaxSaverMinutes);
  for (int mode : actions.videoModes) Check(mode >= 1 && mode <= 7);
  Check(st.MenuEntries.size() <= static_cast<size_t>(pdk::kMaxMenuEntries));
  for (const pdk::MenuEntry& e : st.MenuEntries) {
    Check(e.commands.size() <= static_cast<size_t>(pdk::kMaxMenuCommands));
  }
  for (const pdk::ExtensionRule& r : st.ExtensionRules) Check(!r.command.empty());
  for (int p : {1, 2}) {
    const pdk::PanelState& panel = st.Panel(p);
    if (panel.drive == 0) continue;
    Check(panel.drive >= 1 && panel.drive <= 26 && panel.drive != 5);
    Check(panel.path.size() >= 3 && panel.path[0] == 'A' + panel.drive - 1 && panel.path[1] == ':');
  }
  // A second reading of the same text gives the same tables.
  pdk::AppState again = st;
  pdk::IniChoices choices2;
  pdk::IniActions actions2;
  pdk::ParseIniText(again, text, choices2, actions2, mapper, canEnter);
  Check(again.ExtensionRules.size() == st.ExtensionRules.size());
  Check(again.MenuEntries.size() == st.MenuEntries.size());
  return 0;
}
