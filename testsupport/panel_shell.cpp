/*
 * Provides the sandboxed Shell for panel tests and the golden screen comparison. A test makes
 * dated files, scans a directory into the active panel with ScanInto and checks the names, or
 * turns the console into text with GoldenScreen and hands that to CompareGolden.
 */
#include "testsupport/panel_shell.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/directory_scan.h"
#include "platform/cp437.h"

namespace pdk {

// Fixed colours keep the attribute bytes in golden screens the same from run to run.
void SetTestColours(AppState& st) {
  st.MAINFG = 11;
  st.MAINBG = 1;
  st.HEADFG = 14;
  st.SELIFG = 14;
  st.SELIBG = 1;
  st.SCBAFG = 0;
  st.SCBABG = 3;
  st.STROFG = 0;
  st.STROBG = 3;
  st.HPFSDI = 15;
}

PanelShell::PanelShell(std::string_view drives, int rows)
    : con(clock, rows), sys(sb.MakeSystem(drives)), sh{st, con, *sys, clock} {
  st.ScreenRows = rows;
  SetTestColours(st);
  // Both panels start as name-sorted lists of the root of C, with nothing scanned yet.
  for (PanelState& p : st.panels) {
    p.sortMode = SortMode::kName;
    p.mode = PanelMode::kList;
    p.drive = 3;
    p.path = "C:\\";
  }
}

void PanelShell::SetTime(std::string_view rel, int year, int month, int day, int hour,
                         int minute) const {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  // Access and write time are the same. The link itself is dated, not its target.
  times[1] = times[0];
  utimensat(AT_FDCWD, sb.Path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void PanelShell::MakeFile(std::string_view rel, size_t size, int year, int month, int day, int hour,
                          int minute) const {
  sb.WriteFile(rel, std::string(size, 'x'));
  // Dated after writing, because the write itself sets the file's time.
  SetTime(rel, year, month, day, hour, minute);
}

void PanelShell::ScanInto(std::string_view dosDir) {
  PanelState& p = st.Active();
  // Needs an upper-case drive letter at the start: 'C' gives 3.
  p.drive = dosDir[0] - 'A' + 1;
  p.path = std::string(dosDir);
  sys->DosSelectDisk(static_cast<uint16_t>(p.drive));
  sys->DosChDir(dosDir);
  // The pattern names no directory, so the drive and current directory are set first.
  ScanDirectory(sh, "*.*");
}

std::vector<std::string> PanelShell::Names() const {
  std::vector<std::string> out;
  // The names as stored in the entries, while FileNames asks EntryFileName for each, counting from
  // 1.
  for (const FileEntry& e : st.Active().entries) out.push_back(e.name);
  return out;
}

std::vector<std::string> PanelShell::FileNames() const {
  std::vector<std::string> out;
  for (int i = 1; i <= st.Active().entryCount(); ++i) out.push_back(EntryFileName(st, i));
  return out;
}

std::string GoldenScreen(const HeadlessConsole& con) {
  std::string out;
  char hex[4];
  for (int r = 1; r <= con.Rows(); ++r) {
    // Converted to UTF-8 so the golden files can be read in an editor.
    for (int c = 1; c <= con.Cols(); ++c) AppendCp437AsUtf8(out, con.Char(r, c));
    out += '\n';
    for (int c = 1; c <= con.Cols(); ++c) {
      std::snprintf(hex, sizeof hex, "%02X", con.Attr(r, c));
      out += hex;
    }
    out += '\n';
  }
  return out;
}

std::string CompareGolden(std::string_view name, const std::string& actual) {
  const std::string path = std::string(PDK_SOURCE_DIR) + "/testdata/golden/" + std::string(name);
  const char* update = std::getenv("PDK_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the golden file; the comparison is then skipped and counts
  // as a match.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "no golden file " + path + " (run with PDK_UPDATE_GOLDEN=1)";
  std::ostringstream s;
  s << in.rdbuf();
  const std::string expected = s.str();
  // An empty result means the two are equal; anything else is the message for the test.
  if (expected == actual) return {};
  std::istringstream a(actual), e(expected);
  std::string la, le;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool ge = static_cast<bool>(std::getline(e, le));
    if (!ga && !ge) break;
    if (la != le || ga != ge) {
      return "line " + std::to_string(line) + " differs:\n  expected: " + le +
             "\n  actual:   " + la;
    }
  }
  // Reached when no line differs but the bytes do, as with "a" against "a" plus a newline, which
  // getline reads alike.
  return "files differ";
}

}  // namespace pdk
