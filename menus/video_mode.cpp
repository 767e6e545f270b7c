#include "menus/video_mode.h"

#include <string>

#include "core/bar_chooser.h"
#include "core/windows.h"

namespace pdk {

namespace {

constexpr int kTop = 8;
constexpr int kLeft = 34;
constexpr int kBottom = 16;
constexpr int kRight = 46;
constexpr int kTextCol = 37;
constexpr int kBarWidth = 7;
constexpr uint8_t kBarAttr = 0x30;
constexpr uint8_t kPlainAttr = 0x70;

int SetMode(Shell& sh, int n) {
  const VideoMode& m = kVideoModes[static_cast<size_t>(n - 1)];
  VioModeInfo info;
  sh.con.VioGetMode(info);
  info.cb = 14;
  info.vres = static_cast<uint16_t>(m.vres);
  info.row = static_cast<uint16_t>(m.rows);
  info.hres = static_cast<uint16_t>(m.hres);
  const int rc = sh.con.VioSetMode(info);
  sh.st.LastResult = rc;
  if (rc != kNoError) {
    // The terminal has no room for this height: keep the one it has, so the
    // layout never runs past the screen.
    sh.con.DosBeep(800, 100);
    return kNothingDone;
  }
  sh.st.ScreenRows = sh.con.Rows();
  return kDone;
}

// Lets the user pick an entry; 0 for Esc.
int ChooseMode(Shell& sh) {
  int bar = 1;
  for (size_t i = 0; i < kVideoModes.size(); ++i) {
    if (kVideoModes[i].rows == sh.st.ScreenRows) bar = static_cast<int>(i) + 1;
  }
  sh.con.MouRemovePtr(sh.st.MouseHandle);
  OpenBox(sh, 1, kTop, kLeft, kBottom, kRight, 0, 7, kFrameSingle, "");
  for (size_t i = 0; i < kVideoModes.size(); ++i) {
    WriteText(sh.con, kTop + 1 + static_cast<int>(i), kTextCol,
              "80 x " + std::to_string(kVideoModes[i].rows));
  }
  sh.con.MouDrawPtr(sh.st.MouseHandle);
  const BarList list{.count = static_cast<int>(kVideoModes.size()),
                     .top = kTop + 1,
                     .left = kTextCol,
                     .width = kBarWidth,
                     .normalAttr = kPlainAttr,
                     .highlightAttr = kBarAttr};
  return ChooseFromList(sh, list, bar);
}

}  // namespace

int SelectVideoMode(Shell& sh, int mode) {
  if (mode == 0) {
    const int chosen = ChooseMode(sh);
    CloseBox(sh, 1);
    sh.st.TextAttr = MakeAttr(sh.st.STROFG, sh.st.STROBG);
    if (chosen == 0) return kNothingDone;
    mode = chosen;
  }
  if (mode < 1 || mode > static_cast<int>(kVideoModes.size())) return kNothingDone;
  return SetMode(sh, mode);
}

}  // namespace pdk
