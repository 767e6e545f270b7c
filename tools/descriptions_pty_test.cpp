// Ctrl+I in the real program switches the file descriptions on: in a kitty
// terminal, and in xterm's modifyOtherKeys form, where it is told from Tab.

#include <gtest/gtest.h>

#include <string>

#include "lib/trim.h"
#include "testsupport/host_files.h"
#include "testsupport/pty_keys.h"
#include "testsupport/running_pandek.h"
#include "testsupport/status_line.h"

namespace pdk {
namespace {

constexpr int kKittyI = 'i';
const std::string kPtyCtrlIModifyOtherKeys = "\x1b[27;5;105~";

void DescriptionFollowsCtrlI(bool kitty, const std::string& ctrlI) {
  RunningPandek p;
  WriteHostFile(p.Work() + "/FILES.BBS", "README.TXT  Read this first\n");
  WriteHostFile(p.Work() + "/readme.txt", "x");
  p.options.kitty = kitty;
  ASSERT_TRUE(p.Start());
  const VtermScreen& vt = p.pty.Screen();
  ASSERT_TRUE(p.pty.WaitForText("Info", kPtyTimeoutMs)) << vt.Dump();
  p.pty.Write(ctrlI);
  // "..", FILES.BBS, readme.txt: two lines down is the described file.
  p.pty.Write(kPtyDown);
  p.pty.Write(kPtyDown);
  ASSERT_TRUE(
      p.pty.WaitUntil([&] { return vt.Text(17, 42, 15) == "Read this first"; }, kPtyTimeoutMs))
      << vt.Dump();
  p.pty.Write(ctrlI);
  ASSERT_TRUE(p.pty.WaitUntil([&] { return TrimEnd(vt.Text(17, 42, 36)).empty(); }, kPtyTimeoutMs))
      << vt.Dump();
  // Tab is no Ctrl+I: the display stays off over the next moves.
  auto waitStatus = [&](std::string_view name) {
    return p.pty.WaitUntil(
        [&] { return StatusNamePart(vt.Text(p.options.rows - 4, 1, 38)) == name; }, kPtyTimeoutMs);
  };
  p.pty.Write(kPtyTab);
  p.pty.Write(kPtyUp);
  ASSERT_TRUE(waitStatus("files.bbs")) << vt.Dump();
  p.pty.Write(kPtyDown);
  ASSERT_TRUE(waitStatus("readme.txt")) << vt.Dump();
  EXPECT_TRUE(TrimEnd(vt.Text(17, 42, 36)).empty()) << vt.Dump();
}

TEST(DescriptionsPty, CtrlIInAKittyTerminal) {
  DescriptionFollowsCtrlI(true, KittyKey(kKittyLeftCtrl, kKittyCtrl) +
                                    KittyKey(kKittyI, kKittyCtrl) +
                                    KittyKey(kKittyLeftCtrl, kKittyPlain, kKittyRelease));
}

TEST(DescriptionsPty, CtrlIInXtermsModifyOtherKeysForm) {
  DescriptionFollowsCtrlI(false, kPtyCtrlIModifyOtherKeys);
}

}  // namespace
}  // namespace pdk
