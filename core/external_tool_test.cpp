#include "core/external_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "app/main_loop.h"
#include "core/cursor_moves.h"
#include "platform/key_names.h"
#include "testsupport/test_shell.h"

namespace pdk {
namespace {

// A panel on C:\w holding the awkward names and a script that records the
// arguments it gets, one line per run: their count and each in brackets.
struct ToolFixture {
  TestShell t{{.dirs = {"c/w"}, .start = "c/w", .colours = true}};
  static constexpr const char* kRecord =
      "printf '%s' \"$#\" >>log; for a; do printf ' [%s]' \"$a\" >>log; done; echo >>log";
  ToolFixture() {
    t.box.WriteFile("c/w/rec.sh", std::string("#!/bin/sh\n") + kRecord + "\n");
    chmod((t.DriveC() + "/w/rec.sh").c_str(), 0755);
    t.MakeDir("c/w/sub");
    for (const char* name : kNames) t.box.WriteFile(std::string("c/w/") + name, "text\n");
    t.OpenPanels();
  }
  static constexpr const char* kNames[] = {"it's a \"$(touch pwned)\" `x` name.txt", "-dash.txt"};
  void CursorOn(std::string_view name) {
    PanelState& p = t.st.Active();
    for (int i = 1; i <= p.entryCount(); ++i) {
      if (EntryFileName(p, i) == name) CursorToVisible(t.sh, i);
    }
  }
  void Press(uint8_t scan) {
    t.con.PushKey(kCharNone, scan);
    MainLoopTurn(t.sh);
  }
  std::string Log() const { return t.box.Exists("c/w/log") ? t.box.ReadFile("c/w/log") : ""; }
};

TEST(ExternalTool, ViewerAndEditorGetTheNameAsOneArgumentBothWays) {
  const std::string expected =
      "1 [it's a \"$(touch pwned)\" `x` name.txt]\n"
      "1 [./-dash.txt]\n";
  // Without "." the command goes to the shell: the recording lines as a
  // function that gets the quoted name.
  const std::string shell = std::string("f() { ") + ToolFixture::kRecord + "; }; f";
  struct Case {
    const char* what;
    std::string command;
    bool edit;
  };
  const Case cases[] = {
      {"viewer started directly", "./rec.sh", false},
      {"viewer through the shell", shell, false},
      {"editor started directly", "./rec.sh", true},
      {"editor through the shell", shell, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolFixture f;
    ASSERT_EQ(c.command.find('.') == std::string::npos, c.command == shell);
    // The built-in tools sit on the Alt keys, so F3 and F4 are external.
    f.t.st.ViewKeyInternal = ScanAltF(3);
    f.t.st.EditKeyInternal = ScanAltF(4);
    (c.edit ? f.t.st.EditorCommand : f.t.st.ViewerCommand) = c.command;
    for (const char* name : ToolFixture::kNames) {
      f.CursorOn(name);
      f.Press(c.edit ? kScanF4 : kScanF3);
    }
    EXPECT_EQ(f.Log(), expected);
    EXPECT_FALSE(f.t.box.Exists("c/w/pwned"));
    // After the editor the panel is read again and lists the log; a viewer
    // changes nothing, so the panel stays as it was.
    const auto names = f.t.FileNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "log") != names.end(), c.edit);
    KbdInfo kbd;
    f.t.con.KbdGetStatus(kbd);
    EXPECT_EQ(kbd.fsMask, 5);  // the program's own keyboard mode again
  }
}

TEST(ExternalTool, NothingRunsWithoutACommandOrOnADirectory) {
  ToolFixture f;
  bool viewerOpened = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (c.Text(1, 1, 80).find("View ") == std::string::npos) return;
    viewerOpened = true;
    c.PushKey(kCharEsc, kScanEsc);
  });
  // F3 is the built-in viewer's key, but no viewer is configured.
  f.t.st.ViewerCommand.clear();
  f.CursorOn("-dash.txt");
  f.Press(kScanF3);
  EXPECT_FALSE(viewerOpened);
  f.t.st.ViewerCommand = "./rec.sh";
  f.t.st.EditorCommand = "./rec.sh";
  f.Press(kScanF3);
  EXPECT_TRUE(viewerOpened) << "the key is the built-in viewer's once VIEWER is set";
  viewerOpened = false;
  f.t.st.ViewKeyInternal = ScanAltF(3);
  f.t.st.EditKeyInternal = ScanAltF(4);
  f.CursorOn("sub");
  f.Press(kScanF3);
  f.Press(kScanF4);
  EXPECT_FALSE(viewerOpened);
  EXPECT_EQ(f.Log(), "");
  EXPECT_EQ(f.t.con.leaveScreens, 0);  // no child got the terminal
}

TEST(ExternalTool, AProgramThatCannotStartSaysSo) {
  ToolFixture f;
  f.t.st.ViewerCommand = "./missing.sh";
  f.t.st.ViewKeyInternal = ScanAltF(3);
  f.CursorOn("-dash.txt");
  bool saw = false;
  f.t.con.SetIdleHook([&](HeadlessConsole& c) {
    if (c.Dump().find("Can't start ./missing.sh: no such program") == std::string::npos) return;
    saw = true;
    c.PushKey(kCharEsc, kScanEsc);
  });
  f.Press(kScanF3);
  EXPECT_TRUE(saw);
}

}  // namespace
}  // namespace pdk
