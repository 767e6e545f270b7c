#include "tools/help_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "lib/text_encoding.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr int kTop = 1;
constexpr int kLeft = 5;
constexpr int kBottom = 24;
constexpr int kRight = 75;
constexpr int kFirstTextRow = 2;
constexpr int kTextCol = 7;
// The page ends inside the frame: rows 2 to 23, columns 7 to 74.
constexpr int kLastTextRow = kBottom - 1;
constexpr int kTextWidth = kRight - kTextCol;

// Where the page names keys, highlighted whatever the text says.
struct KeyColumn {
  int firstRow;
  int lastRow;
  int firstCol;
  int lastCol;
};
// Both ends are inclusive: {2, 11, 7, 9} colours three cells in each of ten rows.
constexpr KeyColumn kKeyColumns[] = {
    {2, 11, 7, 9}, {2, 10, 42, 48}, {12, 18, 7, 12}, {19, 23, 7, 16}, {12, 17, 43, 49},
};

// The whole file; false when it cannot be read.
bool ReadHelpFile(System& sys, const std::string& name, std::string& bytes) {
  HFile file = 0;
  uint16_t action = 0;
  if (sys.DosOpen(name, file, action, 0, kFileNormal, kFileOpen,
                  kOpenAccessReadOnly | kOpenShareDenyNone) != kNoError) {
    return false;
  }
  char chunk[8192];
  size_t got = 0;
  int rc = kNoError;
  // A successful read of zero bytes is the end of the file; rc keeps the error if a read fails
  // instead.
  while ((rc = sys.DosRead(file, chunk, sizeof chunk, got)) == kNoError && got > 0) {
    bytes.append(chunk, got);
  }
  sys.DosClose(file);
  return rc == kNoError;
}

constexpr int kPageRows = kLastTextRow - kFirstTextRow + 1;

// The topic's text lines, in the file's order.
std::vector<std::string> TopicLines(std::string_view text, std::string_view topic) {
  const std::string header = "[" + std::string(topic) + "]";
  std::vector<std::string> lines;
  bool inTopic = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      inTopic = line == header;
    } else if (inTopic) {
      lines.emplace_back(line.substr(0, kTextWidth));
    }
  }
  return lines;
}

// Writes page `page` (from 0) of `lines` inside the frame; the first page
// has its key names highlighted, and a topic of several pages says on the
// bottom row which page shows and how to turn it.
void WritePage(Console& con, const std::vector<std::string>& lines, int page, int pages) {
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    WriteText(con, row, kTextCol - 1, std::string(kRight - kTextCol + 1, ' '));
  }
  for (int i = 0; i < kPageRows; ++i) {
    const size_t at = static_cast<size_t>(page * kPageRows + i);
    if (at >= lines.size()) break;
    WriteText(con, kFirstTextRow + i, kTextCol, lines[at]);
  }
  if (page == 0) {
    for (const KeyColumn& k : kKeyColumns) {
      for (int row = k.firstRow; row <= k.lastRow; ++row) {
        PaintAttr(con, row, k.firstCol, k.lastCol - k.firstCol + 1, kYellowOnWhite);
      }
    }
  }
  if (pages > 1) {
    const std::string turn = " Page " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                             ": PgDn, PgUp; Esc closes ";
    WriteText(con, kBottom, kRight - 2 - static_cast<int>(turn.size()),
              std::string(kDoubleFrame.substr(7, 1)) + turn);
  }
}

}  // namespace

std::string HelpFileName(std::string_view programPath) {
  // The min keeps the unsigned subtraction from wrapping: a path "AB" gives just "HLP".
  std::string name(
      programPath.substr(0, programPath.size() - std::min<size_t>(3, programPath.size())));
  return name + "HLP";
}

void ShowHelp(Shell& sh, std::string_view topic) {
  AppState& st = sh.st;
  Console& con = sh.con;
  const std::string name = HelpFileName(st.ProgramPath);
  VioCursorInfo hidden;
  con.VioGetCurType(hidden);
  hidden.attr = kCursorHidden;
  con.VioSetCurType(hidden);
  OpenBox(sh, 1, kTop, kLeft, kBottom, kRight, 0, 7, kFrameDouble, "Help");
  std::string bytes;
  std::vector<std::string> lines;
  int pages = 1;
  if (!FileExists(sh, name)) {
    WriteText(con, 12, 30, "Helpfile not found!");
  } else if (!ReadHelpFile(sh.sys, name, bytes)) {
    WriteText(con, 12, 30, "Helpfile can't be read!");
  } else {
    lines = TopicLines(TextFileToCp437(bytes), topic);
    pages = std::max(1, static_cast<int>((lines.size() + kPageRows - 1) / kPageRows));
    WritePage(con, lines, 0, pages);
  }
  // PgDn and PgUp turn the pages of a long topic; any other key or a left
  // press closes the page.
  for (int page = 0;;) {
    const ModalEvent e = ReadModalEvent(sh);
    if (e.IsLeftButton()) break;
    if (!e.IsKey()) continue;
    const bool turn = !e.pasted && IsExtendedChar(e.key.chChar);
    if (turn && e.IsScan(kScanPgDn)) {
      if (page + 1 < pages) WritePage(con, lines, ++page, pages);
    } else if (turn && e.IsScan(kScanPgUp)) {
      if (page > 0) WritePage(con, lines, --page, pages);
    } else {
      break;
    }
  }
  CloseBox(sh, 1);
  st.TextAttr = MakeAttr(st.STROFG, st.STROBG);
}

void HelpKey(Shell& sh) {
  ShowHelp(sh, kMainHelpTopic);
}

}  // namespace pdk
