#include "tools/info_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/panel_render.h"
#include "core/program_version.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr uint8_t kYellow = 14;
// The page is laid out for a panel of 40 columns and stands at the left of
// a wider one: its text ends in the 39th.
constexpr int kPageWidth = 40;

// Writes `text` at 1-based (row, col) in `attr`, cut at `lastCol` so that
// nothing runs over the panel's frame; returns the column after it.
int Put(Console& con, int row, int col, std::string_view text, uint8_t attr, int lastCol) {
  if (col > lastCol) return col;
  const size_t room = static_cast<size_t>(lastCol - col + 1);
  text = text.substr(0, std::min(room, text.size()));
  WriteTextAttr(con, row, col, text, attr);
  return col + static_cast<int>(text.size());
}

// Host text (the program's form) at 1-based (row, col) in `attr`, cut by
// cells at `lastCol`; returns the column after it.
int PutHost(Console& con, int row, int col, std::string_view text, uint8_t attr, int lastCol) {
  if (col > lastCol) return col;
  const DisplayFit fit = FitDisplay(text, lastCol - col + 1, DisplayModeOf(con));
  WriteHostText(con, row, col, text.substr(0, fit.sourceLength), attr);
  return col + fit.cells;
}

// A byte count with its label, right-aligned on column c0 + 13 as far as it
// fits. Drives of terabytes need more digits than the line has room for
// beside " total bytes on drive C:"; the label then loses " drive".
void PutDriveLine(Shell& sh, int row, int c0, uint64_t bytes, std::string_view label,
                  std::string_view drive, uint8_t text, uint8_t value) {
  const std::string digits = FormatThousands(std::to_string(bytes));
  std::string words = " " + std::string(label) + " on drive ";
  const int len = static_cast<int>(digits.size());
  if (len + static_cast<int>(words.size() + drive.size()) > kPageWidth - 2) {
    words = " " + std::string(label) + " on ";
  }
  const int last = c0 + kPageWidth - 1;
  int col = std::max(c0 + 14 - len, c0 + 2);
  col = Put(sh.con, row, col, digits, value, last);
  col = Put(sh.con, row, col, words, text, last);
  Put(sh.con, row, col, drive, value, last);
}

}  // namespace

std::string VolumeLabel(Shell& sh, std::string_view drive) {
  FsInfo info;
  if (sh.sys.DosQFSInfo(static_cast<uint16_t>(DriveNumber(drive[0])), 2, info) != 0) return {};
  return TrimEnd(info.szVolLabel);
}

std::string FileSystemName(uint32_t magic) {
  struct Known {
    uint32_t magic;
    const char* name;
  };
  static constexpr std::array<Known, 28> kKnown = {{
      {0xEF53, "ext2/3/4"},     {0x9123683E, "btrfs"},    {0x58465342, "xfs"},
      {0x01021994, "tmpfs"},    {0x794C7630, "overlay"},  {0x6969, "nfs"},
      {0x4D44, "FAT"},          {0x2011BAB0, "exFAT"},    {0x5346544E, "NTFS"},
      {0x65735546, "fuse"},     {0x2FC12FC1, "zfs"},      {0xF2F52010, "f2fs"},
      {0x73717368, "squashfs"}, {0x9660, "iso9660"},      {0x15013346, "udf"},
      {0x858458F6, "ramfs"},    {0xFF534D42, "cifs"},     {0xFE534D42, "smb2"},
      {0x01021997, "9p"},       {0x52654973, "reiserfs"}, {0x3153464A, "jfs"},
      {0x9FA0, "proc"},         {0x62656572, "sysfs"},    {0xCA451A4E, "bcachefs"},
      {0x0BAD1DEA, "futexfs"},  {0x482B, "hfsplus"},      {0x24051905, "ubifs"},
      {0x28CD3D45, "cramfs"},
  }};
  for (const Known& k : kKnown) {
    if (k.magic == magic) return k.name;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", magic);
  return hex;
}

void DrawInfoPanel(Shell& sh, int full, int panel) {
  AppState& st = sh.st;
  Console& con = sh.con;
  const PanelState& active = st.Active();
  const ScopedOrigin origin(con, MainScreenOrigin(st));
  // Only the frame, its rules and the blanked rows span a wider panel.
  const PanelGeometry g = PanelGeometryOf(st, panel);
  const int c0 = g.left - 1;
  const int last = c0 + kPageWidth - 1;
  const auto inside = static_cast<size_t>(g.InteriorWidth());
  const uint8_t text = MakeAttr(st.MAINFG, st.MAINBG);
  const uint8_t value = MakeAttr(kYellow, st.MAINBG);
  const std::string drive = std::string(1, DriveLetter(std::clamp(active.drive, 1, 26))) + ":";

  if (full != 0) {
    DrawFrame(con, 2, g.left, st.ScreenRows - 2, g.Right(), st.MAINFG, st.MAINBG, kDoubleFrame, 1);
    Put(con, 2, c0 + 18, " Info ", text, last);
    Put(con, 3, c0 + 4, "Paneldeck  Version " + std::string(kProgramVersion), text, last);
    Put(con, 4, c0 + 7, "two panels for the console", text, last);
    const std::string rule = "\xC7" + std::string(inside, '\xC4') + "\xB6";
    WriteTextAttr(con, 5, c0 + 1, rule, text);
    WriteTextAttr(con, 15, c0 + 1, rule, text);

    // The host's name and release where the system's own version stood; a
    // long release moves left rather than running into the frame.
    const std::string version =
        sh.sys.HostSystemName() + " Version " + std::string(TrimEnd(sh.sys.HostVersion()));
    const int vcol =
        std::max(c0 + 3, std::min(c0 + 12, last + 1 - static_cast<int>(version.size())));
    Put(con, 6, vcol, version, text, last);

    uint64_t memory = 0;
    sh.sys.DosMemAvail(memory);
    int col = Put(con, 7, c0 + 11, "Memory", text, last);
    col = Put(con, 7, col, " " + std::to_string(memory) + " ", value, last);
    Put(con, 7, col, "Bytes", text, last);

    // One query gives the size, the free space and the file system's kind;
    // a drive that cannot be queried shows 0 bytes.
    FsAllocate a;
    const bool queried = sh.sys.DosQFSInfo(static_cast<uint16_t>(DriveNumber(drive[0])), 1, a) == 0;
    const uint64_t unitBytes = queried ? a.cSectorUnit * a.cbSector : 0;
    PutDriveLine(sh, 8, c0, unitBytes * a.cUnit, "total bytes", drive, text, value);
    PutDriveLine(sh, 9, c0, unitBytes * a.cUnitAvail, "bytes free", drive, text, value);

    // A terminal window is the windowed session, the Linux console the
    // full-screen one; both lines end in the same column.
    if (st.CompatKeyboard) {
      Put(con, 14, c0 + 11, "Linux windowed session", text, last);
    } else {
      Put(con, 14, c0 + 9, "Linux fullscreen session", text, last);
    }

    std::string fs = "FAT";
    if (!active.shortNames) fs = queried ? FileSystemName(a.idFileSystem) : "unknown";
    col = Put(con, 13, c0 + 14, "Filesystem: ", text, last);
    Put(con, 13, col, fs, value, last);
  }

  // The two summary rows are blanked over the interior only, so the frame
  // columns stay.
  WriteTextAttr(con, 10, c0 + 2, std::string(inside, ' '), value);
  WriteTextAttr(con, 11, c0 + 2, std::string(inside, ' '), value);

  const std::string count = std::to_string(active.entryCount());
  const std::string bytes =
      FormatThousands(std::to_string(std::max<int64_t>(active.totalBytes, 0)));
  const int n = static_cast<int>(count.size());
  const int m = static_cast<int>(bytes.size());
  int col = std::max(c0 + 19 - (n + m + 20) / 2, c0 + 2);
  col = Put(con, 10, col, " " + count + " ", value, last);
  col = Put(con, 10, col, "files use ", text, last);
  col = Put(con, 10, col, bytes, value, last);
  Put(con, 10, col, " bytes in", text, last);

  // The directory, centred by the cells it takes; a long one keeps its
  // drive and its end.
  const DisplayMode mode = DisplayModeOf(con);
  std::string path = active.path;
  if (DisplayCells(path, mode) > 37) {
    path = path.substr(0, 3) + "..." + path.substr(DisplayTailStart(path, 32, mode));
  }
  int pcol = c0 + 20 - DisplayCells(path, mode) / 2;
  if (pcol == c0 + 1) ++pcol;
  PutHost(con, 11, pcol, path, value, last);

  const std::string label = VolumeLabel(sh, drive);
  col = Put(con, 12, c0 + 13, "Volume : ", text, last);
  PutHost(con, 12, col, label.empty() ? "unlabeled" : label, value, last);

  ShowEntryFacts(sh, panel);
}

}  // namespace pdk
