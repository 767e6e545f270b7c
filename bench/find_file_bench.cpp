// Runs find file as Alt+F7 does, on a console that draws nowhere: the
// pattern and the text typed into the dialog's fields, the whole drive (the
// directory given, mapped as drive C:) searched with the status row and
// the hits drawn, then the list left with Esc. Prints the hit count the
// window shows. Run by find_file_bench.sh, which times it against `find
// -iname` and `grep -rl` over the same tree.
#include <cstdio>
#include <string>

#include "bench/bench_system.h"
#include "platform/random_source.h"
#include "core/app_state.h"
#include "core/shell.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_names.h"
#include "platform/system.h"
#include "tools/find_file.h"

namespace {

// Gives the typed keys, and Esc once the dialog waits (only the hit list
// waits; the search itself polls without waiting). Remembers the status
// row as it stood then.
class ScriptConsole final : public pdk::Console {
 public:
  ScriptConsole(pdk::Clock& clock, const std::string& pattern, const std::string& text)
      : Console(clock, 25, 80) {
    Type(pattern);
    Type(text);
  }
  std::string status;

 protected:
  void Present(const pdk::ScreenGrid&) override {}
  void PumpInput(int waitMs) override {
    if (waitMs <= 0 || InputQueued()) return;
    VioReadCharStr(status, 67, 22, 6);
    Key(pdk::kCharEsc);
  }

 private:
  void Key(uint8_t ch) {
    pdk::KbdKeyInfo key;
    key.chChar = ch;
    QueueKey(key);
  }
  void Type(const std::string& text) {
    for (const char c : text) Key(static_cast<uint8_t>(c));
    Key(pdk::kCharEnter);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: find_file_bench /absolute/directory PATTERN [TEXT]\n");
    return 2;
  }
  const auto system = BenchSystem(argv[1]);
  pdk::SystemClock clock;
  ScriptConsole con(clock, argv[2], argc == 4 ? argv[3] : "");
  pdk::AppState st;
  pdk::SystemRandom random;
  pdk::Shell sh{st, con, *system, clock, random};
  pdk::FindFile(sh);
  const size_t end = con.status.find_last_not_of(' ');
  std::printf("%s\n", con.status.empty() ? "no hits" : con.status.substr(1, end).c_str());
  return 0;
}
