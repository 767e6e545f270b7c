#include "tools/descriptions.h"

#include <string>

#include "core/file_helpers.h"
#include "core/panel_render.h"
#include "lib/screen_helpers.h"
#include "lib/text_encoding.h"
#include "lib/trim.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kFirstRow = 18;
constexpr int kWidth = 36;
constexpr std::string_view kDescriptionFile = "FILES.BBS";

std::string InCapitals(std::string_view text) {
  std::string out(text);
  UpperCaseNational(out);
  return out;
}

// The first 0-based column of the description rows: in the panel opposite
// the active one, two columns inside its frame.
int AreaColumn0(const AppState& st) {
  return PanelGeometryOf(st, OtherPanel(st)).Interior();
}

bool OtherIsInfo(const AppState& st) {
  return st.Panel(OtherPanel(st)).mode == PanelMode::kInfo;
}

// The stored name of the active panel's description file, or empty. An
// archive's members are not files of the current directory.
std::string DescriptionFileName(const AppState& st) {
  const PanelState& p = st.Active();
  if (p.mode != PanelMode::kList) return {};
  for (int i = 1; i <= p.entryCount(); ++i) {
    if (p.Entry(i).attributes & kFileDirectory) continue;
    const std::string name = EntryFileName(p, i);
    if (InCapitals(name) == kDescriptionFile) return name;
  }
  return {};
}

// Reads `name` line by line (LF, CR LF or CR ends a line) until `found`
// takes one; each line is given as CP437, decoded from UTF-8 where it is
// that. False when the file cannot be opened.
template <typename Found>
bool ReadLinesUntil(System& sys, const std::string& name, Found found) {
  HFile file = 0;
  uint16_t action = 0;
  if (sys.DosOpen(name, file, action, 0, kFileNormal, kFileOpen,
                  kOpenAccessReadOnly | kOpenShareDenyNone) != kNoError) {
    return false;
  }
  std::string pending;
  char chunk[8192];
  bool done = false;
  for (;;) {
    size_t got = 0;
    const bool atEnd = sys.DosRead(file, chunk, sizeof chunk, got) != kNoError || got == 0;
    if (!atEnd) pending.append(chunk, got);
    size_t start = 0;
    for (;;) {
      const size_t end = pending.find_first_of("\r\n", start);
      if (end == std::string::npos) break;
      done = found(TextFileToCp437(std::string_view(pending).substr(start, end - start)));
      if (done) break;
      start = end + 1;
    }
    pending.erase(0, start);
    if (done) break;
    if (atEnd) {
      if (!pending.empty()) found(TextFileToCp437(pending));
      break;
    }
  }
  sys.DosClose(file);
  return true;
}

}  // namespace

bool DescriptionFromLine(std::string_view line, std::string_view key, std::string& description) {
  if (key.empty() || line.size() < key.size()) return false;
  if (InCapitals(line.substr(0, key.size())) != key) return false;
  description = TrimBoth(line.substr(key.size()));
  return true;
}

void ClearDescriptionArea(Shell& sh) {
  const AppState& st = sh.st;
  if (!OtherIsInfo(st)) return;
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  const std::string blanks(kWidth, ' ');
  for (int row = kFirstRow; row <= st.ScreenRows - 3; ++row) {
    sh.con.VioWrtCharStr(blanks, row - 1, AreaColumn0(st));
  }
}

void ShowDescription(Shell& sh) {
  const AppState& st = sh.st;
  if (!OtherIsInfo(st)) return;
  const std::string file = DescriptionFileName(st);
  const PanelState& p = st.Active();
  if (file.empty() || p.cursor < 1 || p.cursor > p.entryCount()) return;
  const std::string key = InCapitals(EntryFileName(p, p.cursor));
  if (key.empty()) return;
  ClearDescriptionArea(sh);
  const ScopedOrigin origin(sh.con, MainScreenOrigin(st));
  std::string description;
  ReadLinesUntil(sh.sys, file, [&](const std::string& line) {
    return DescriptionFromLine(line, key, description);
  });
  // Host text, kWidth cells a row, cut between characters; each row keeps
  // the colours its cells have.
  const DisplayMode mode = DisplayModeOf(sh.con);
  std::string_view rest = description;
  for (int row = kFirstRow; !rest.empty() && row <= st.ScreenRows - 3; ++row) {
    const DisplayFit fit = FitDisplay(rest, kWidth, mode);
    if (fit.sourceLength == 0) break;
    Cell first;
    int count = 1;
    sh.con.VioReadCellStr(&first, count, row - 1, AreaColumn0(st));
    WriteHostText(sh.con, row, AreaColumn0(st) + 1, rest.substr(0, fit.sourceLength), first.attr);
    rest.remove_prefix(fit.sourceLength);
  }
}

void ToggleDescriptions(Shell& sh) {
  AppState& st = sh.st;
  st.ShowDescriptions = !st.ShowDescriptions;
  if (st.ShowDescriptions) {
    ShowDescription(sh);
  } else {
    ClearDescriptionArea(sh);
  }
}

}  // namespace pdk
