#include "core/video_modes.h"

namespace pdk {

int SetVideoMode(Shell& sh, const VideoMode& mode) {
  VioModeInfo info;
  sh.con.VioGetMode(info);
  info.cb = 14;
  info.vres = static_cast<uint16_t>(mode.vres);
  info.row = static_cast<uint16_t>(mode.rows);
  info.hres = static_cast<uint16_t>(mode.hres);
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

int SetNumberedVideoMode(Shell& sh, int number) {
  if (number < 1 || number > static_cast<int>(kVideoModes.size())) return kNothingDone;
  return SetVideoMode(sh, kVideoModes[static_cast<size_t>(number - 1)]);
}

}  // namespace pdk
