#include "menus/video_mode.h"

#include <string>
#include <vector>

#include "core/bar_chooser.h"
#include "core/windows.h"
#include "lib/colour_names.h"

namespace pdk {

namespace {

constexpr int kTop = 8;
constexpr int kLeft = 34;
constexpr int kRight = 46;
constexpr int kTextCol = 37;
constexpr int kBarWidth = 7;

// The heights the list offers: the seven modes, and the current height in
// its place among them when it is none of them (a terminal's own height),
// so that the list always opens on the height the screen has.
std::vector<VideoMode> ListedModes(Shell& sh) {
  std::vector<VideoMode> modes(kVideoModes.begin(), kVideoModes.end());
  const int rows = sh.st.ScreenRows;
  for (const VideoMode& m : modes) {
    if (m.rows == rows) return modes;
  }
  VioModeInfo info;
  sh.con.VioGetMode(info);
  const VideoMode current{rows, info.vres, info.hres};
  auto at = modes.begin();
  while (at != modes.end() && at->rows < rows) ++at;
  modes.insert(at, current);
  return modes;
}

// Lets the user pick an entry of `modes`; 0 for Esc, else its number.
int ChooseMode(Shell& sh, const std::vector<VideoMode>& modes) {
  const int count = static_cast<int>(modes.size());
  int bar = 1;
  for (int i = 0; i < count; ++i) {
    if (modes[static_cast<size_t>(i)].rows == sh.st.ScreenRows) bar = i + 1;
  }
  OpenBox(sh, 1, kTop, kLeft, kTop + count + 1, kRight, 0, 7, kFrameSingle, "");
  for (int i = 0; i < count; ++i) {
    WriteText(sh.con, kTop + 1 + i, kTextCol,
              "80 x " + std::to_string(modes[static_cast<size_t>(i)].rows));
  }
  const BarList list{.count = count,
                     .top = kTop + 1,
                     .left = kTextCol,
                     .width = kBarWidth,
                     .normalAttr = kBlackOnWhite,
                     .highlightAttr = kBlackOnCyan};
  return ChooseFromList(sh, list, bar);
}

}  // namespace

int SelectVideoMode(Shell& sh, int mode) {
  if (mode == 0) {
    const std::vector<VideoMode> modes = ListedModes(sh);
    const int chosen = ChooseMode(sh, modes);
    CloseBox(sh, 1);
    sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
    if (chosen == 0) return kNothingDone;
    return SetVideoMode(sh, modes[static_cast<size_t>(chosen - 1)]);
  }
  return SetNumberedVideoMode(sh, mode);
}

}  // namespace pdk
