// Go-to benchmark, run on demand (not in CI): the built-in viewer on a text
// file of 4 GiB (lines of 64 bytes) on a pseudo-terminal; Alt+F8 to the last
// line once to have every line counted, then timed from Enter to the screen
// that shows that line, several times after Home. The file is made under
// the temporary directory and removed at the end.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/pty_harness.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

constexpr int kRounds = 5;
constexpr int kTimeoutMs = 30000;
constexpr const char* kFirstLine = "first line of the big file";
constexpr const char* kLastLine = "last line of the big file";
const std::string kF3 = "\x1bOR";
const std::string kHome = "\x1b[H";
const std::string kAltF8 = "\x1b[19;3~";

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A first line, `size` bytes of lines of 64 bytes, a last line; returns the
// last line's number.
uint64_t MakeTextFile(const std::string& path, uint64_t size) {
  std::string block;
  while (block.size() < (1u << 20)) {
    block += "a line of the big file, written to fill it, 64 characters long.\n";
  }
  block.resize(1u << 20);
  const uint64_t perBlock = static_cast<uint64_t>(std::count(block.begin(), block.end(), '\n'));
  std::ofstream out(path, std::ios::binary);
  out << kFirstLine << '\n';
  uint64_t lines = 1;
  for (uint64_t written = 0; written < size; written += block.size()) {
    out.write(block.data(), block.size());
    lines += perBlock;
  }
  out << kLastLine << '\n';
  return lines + 1;
}

bool RowStarts(const PtyHarness& pty, int row, std::string_view text) {
  return pty.Screen().Text(row, 0, static_cast<int>(text.size())) == text;
}

bool Await(PtyHarness& pty, const std::function<bool()>& done, const char* missing) {
  if (pty.WaitUntil(done, kTimeoutMs)) return true;
  std::fprintf(stderr, "%s\n%s\n", missing, pty.Screen().Dump().c_str());
  return false;
}

// Alt+F8, the line's number, Enter; the milliseconds from Enter until the
// line stands on the first text row.
double GoTo(PtyHarness& pty, uint64_t line) {
  pty.Write(kAltF8);
  if (!Await(
          pty, [&] { return pty.Screen().Contains("Line, n% or 0xOffset:"); }, "no window"))
    return -1;
  pty.Write(std::to_string(line));
  pty.Pump(50);
  const double from = NowMs();
  pty.Write("\r");
  if (!Await(
          pty, [&] { return RowStarts(pty, 1, kLastLine); }, "no last line"))
    return -1;
  return NowMs() - from;
}

int Main(int argc, char** argv) {
  uint64_t gib = 4;
  if (argc == 3 && std::strcmp(argv[1], "--gib") == 0) gib = std::max(1, std::atoi(argv[2]));
  Sandbox box;
  box.WriteFile("home/PANDEK.INI", "[EXTERNAL]\nTEMPPATH C:\\\nVIEWER less\n");
  const std::string path = box.Path("c/big.txt");
  std::printf("making %llu GiB of text ...\n", static_cast<unsigned long long>(gib));
  std::fflush(stdout);
  const uint64_t last = MakeTextFile(path, gib << 30);
  PtyHarness pty;
  std::string error;
  if (!pty.Start(SandboxedOptions(box), error)) {
    std::fprintf(stderr, "pandek: %s\n", error.c_str());
    return 1;
  }
  if (!Await(
          pty, [&] { return pty.Screen().Contains("big.txt"); }, "no panels"))
    return 1;
  pty.Pump(200);
  pty.Write(kF3);
  if (!Await(
          pty, [&] { return RowStarts(pty, 1, kFirstLine); }, "no first screen"))
    return 1;
  const double counted = NowMs();
  const double first = GoTo(pty, last);
  std::printf("first go-to line %llu (counting every line): %.0f ms (%.1f s after F3)\n",
              static_cast<unsigned long long>(last), first, (NowMs() - counted) / 1000.0);
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    pty.Write(kHome);
    if (!Await(
            pty, [&] { return RowStarts(pty, 1, kFirstLine); }, "no Home"))
      return 1;
    times.push_back(GoTo(pty, last));
  }
  std::sort(times.begin(), times.end());
  std::printf("go-to the last line, index built: median %.1f ms, best %.1f ms, worst %.1f ms\n",
              times[times.size() / 2], times.front(), times.back());
  pty.Signal(SIGTERM);
  pty.WaitExit(5000);
  return 0;
}

}  // namespace
}  // namespace pdk

int main(int argc, char** argv) {
  return pdk::Main(argc, argv);
}
