// Runs the built-in editor on one file through the headless console: loads
// it, types one character at the start of line 1, saves with F2 and closes.
// With --load-only it closes at once instead. Prints the time of the whole
// run and of the document's load and save alone. Run by editor_bench.sh,
// which times it against `cp` of the same file.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_state.h"
#include "core/shell.h"
#include "platform/system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/headless_console.h"
#include "viewedit/editor.h"
#include "viewedit/editor_file.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  bool loadOnly = false;
  bool parts = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--load-only") == 0) loadOnly = true;
    if (std::strcmp(argv[arg], "--parts") == 0) parts = true;
  }
  if (arg + 2 != argc || argv[arg][0] != '/') {
    std::fprintf(stderr, "usage: editor_bench [--load-only] [--parts] /absolute/dir FILE\n");
    return 2;
  }
  const std::string dir = argv[arg];
  const std::string name = argv[arg + 1];
  pdk::SystemOptions options;
  options.drives = "C=" + dir;
  options.startDir = dir;
  options.home = dir + "/.pandek-bench-home";
  pdk::System sys(options);
  pdk::FakeClock clock;
  pdk::HeadlessConsole con(clock, 25, 80);
  pdk::AppState st;
  pdk::SystemRandom random;
  pdk::Shell sh{st, con, sys, clock, random};

  if (parts) {
    // The document's own load and save, without the screen.
    auto start = std::chrono::steady_clock::now();
    pdk::EditDocument doc;
    bool split = false;
    pdk::EditLoadInfo info;
    if (pdk::LoadEditFile(sys, name, doc, split, {}, &info) != 0) return 1;
    const double loadMs = MsSince(start);
    doc.SetText(0, "x" + doc.Text(0));
    start = std::chrono::steady_clock::now();
    pdk::FileIdentity identity = info.identity;
    if (pdk::SaveEditFile(sys, name, doc, false, pdk::EditSaveMode::kOverLoaded, identity) != 0) {
      return 1;
    }
    std::printf("load %.1f ms, save %.1f ms, %zu lines\n", loadMs, MsSince(start), doc.Count());
    return 0;
  }
  // The first screen's idle poll brings in the keys: a character, F2, Esc.
  con.SetIdleHook([&](pdk::HeadlessConsole& c) {
    if (!loadOnly) {
      c.PushText("x");
      c.PushPcKey(pdk::PcKey::kF2);
    }
    c.PushPcKey(pdk::PcKey::kEsc);
    c.SetIdleHook({});
  });
  const auto start = std::chrono::steady_clock::now();
  const bool saved = pdk::EditFile(sh, name);
  std::printf("%s in %.1f ms\n", saved ? "loaded and saved" : "loaded", MsSince(start));
  return saved || loadOnly ? 0 : 1;
}
