/*
 * Turns panel entries back into file names, drive numbers into letters and paths, and digits into
 * grouped text. Name lookups all end in the panel overload of EntryFileName. Only RequestExit
 * changes the state, recording the exit for the main loop.
 */
#include "core/app_state.h"

#include "lib/program_path.h"
#include "lib/trim.h"

namespace pdk {

void AppState::RequestExit(int code, std::string message) {
  ExitRequested = true;
  ExitCode = code;
  ExitMessage = std::move(message);
}

std::string EntryFileName(const PanelState& panel, int index) {
  const FileEntry& e = panel.Entry(index);
  // The display form folds case and splits 8.3 names; the stored name is
  // what the file system knows, so an operation never picks another file.
  if (!e.fileName.empty()) return e.fileName;
  std::string name = TrimEnd(e.name);
  // Blanks pad the base to eight characters: "A       TXT" gives "A.TXT". With eight or fewer left
  // after trimming there is no extension, so no dot.
  if (panel.mode != PanelMode::kArchive && panel.shortNames && name.size() > 8) {
    return TrimEnd(name.substr(0, 8)) + "." + TrimBoth(name.substr(8));
  }
  return name;
}

std::string EntryFileName(const AppState& st, int index) {
  return EntryFileName(st.Active(), index);
}

std::string CursorFileName(const AppState& st) {
  const PanelState& p = st.Active();
  // An empty list fails this test even with the cursor at 1, keeping Entry() within its bounds.
  return p.cursor >= 1 && p.cursor <= p.entryCount() ? EntryFileName(p, p.cursor) : std::string();
}

int OtherPanel(const AppState& st) {
  return st.ActivePanel == 1 ? 2 : 1;
}

char DriveLetter(int drive) {
  return static_cast<char>('A' + drive - 1);
}

int DriveNumber(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  return 0;
}

std::string DrivePath(int drive, std::string_view dir) {
  return JoinPath(DriveRoot(DriveLetter(drive)), TrimEnd(dir));
}

std::string FormatThousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // For "1234567" the dots fall before i = 1 and i = 4: "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace pdk
