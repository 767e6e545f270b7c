// Terminal output and idle benchmark, run on demand (not in CI):
// bytes and time for full repaints and a one-cell change, a full repaint at
// 320 x 100 against one at 80 x 25 in paired runs (the cost per cell), and
// the processor time and wake-ups of an idle `pandek --keys` on a
// pseudo-terminal (`--idle-seconds N`, default 20; with `--manager` the
// file manager too).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_renderer.h"
#include "testsupport/pty_harness.h"

namespace pdk {
namespace {

// A screen that looks like the file manager's: frames, names, colours; the
// two panels share the width, the left one half of it.
void FillLikePanels(ScreenGrid& g) {
  const int split = g.Cols() / 2;
  for (int r = 0; r < g.Rows(); ++r) {
    for (int c = 0; c < g.Cols(); ++c) {
      Cell cell{' ', 0x1B};
      if (r == 0)
        cell = Cell{static_cast<uint8_t>("  Left  Files  Commands  Options  Right"[c % 39]), 0x30};
      else if (r == g.Rows() - 1)
        cell =
            Cell{static_cast<uint8_t>('0' + c % 10), (c % 8 < 2) ? uint8_t{0x07} : uint8_t{0x30}};
      else if (c == 0 || c == split - 1 || c == split || c == g.Cols() - 1)
        cell = Cell{0xBA, 0x1B};
      else if (r == 1 || r == g.Rows() - 3)
        cell = Cell{0xCD, 0x1B};
      else
        cell = Cell{static_cast<uint8_t>('a' + (r * 7 + c) % 26),
                    (r == 5) ? uint8_t{0x30} : uint8_t{0x1B}};
      g.At(r, c) = cell;
    }
  }
  g.cursorRow = g.Rows() - 2;
  g.cursorCol = 10;
}

// The same screen with its names in CJK: each pair of name cells one
// two-cell character.
void FillNamesWithCjk(ScreenGrid& g) {
  const int split = g.Cols() / 2;
  for (int r = 2; r < g.Rows() - 3; ++r) {
    for (int c = 1; c + 1 < g.Cols() - 1; c += 2) {
      if (c + 1 == split - 1 || c == split - 1 || c == split) continue;
      std::string utf8;
      AppendUtf8(utf8, static_cast<char32_t>(0x4E00 + (r * 37 + c) % 500));
      const uint16_t id = g.InternGrapheme(utf8, 2);
      const Cell left = g.At(r, c);
      g.At(r, c) = Cell{'?', left.attr, id};
      g.At(r, c + 1) = Cell{' ', left.attr, static_cast<uint16_t>(id | kRightHalf)};
    }
  }
}

// Renders `rounds` times, calling `change` before each; gives the bytes of
// the last round and the mean time of one.
template <typename Change>
std::pair<size_t, double> TimeRenders(TerminalRenderer& r, ScreenGrid& g, Change change,
                                      int rounds = 2000) {
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    change(i);
    out.clear();
    r.Render(g, out);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return {out.size(), std::chrono::duration<double, std::micro>(elapsed).count() / rounds};
}

// A renderer and a screen of `cols` x `rows` that looks like the panels.
struct BenchScreen {
  BenchScreen(int rows, int cols, bool truecolor, bool cjk) : g(rows, cols) {
    RenderOptions o;
    o.truecolor = truecolor;
    r.SetOptions(o);
    r.SetTerminalSize(rows, cols);
    FillLikePanels(g);
    if (cjk) FillNamesWithCjk(g);
  }
  // Bytes and mean microseconds of a full repaint, over `rounds` rounds.
  std::pair<size_t, double> Full(int rounds) {
    return TimeRenders(
        r, g, [&](int) { r.Invalidate(); }, rounds);
  }
  TerminalRenderer r;
  ScreenGrid g;
};

void BenchRender(int rows, int cols, bool truecolor, bool cjk) {
  BenchScreen s(rows, cols, truecolor, cjk);
  const auto [fullBytes, fullUs] = s.Full(2000);
  const auto [oneBytes, oneUs] =
      TimeRenders(s.r, s.g, [&](int i) { s.g.At(10, 20).ch = static_cast<uint8_t>('A' + i % 2); });
  std::printf(
      "%3dx%-3d %-10s %-5s full repaint %7zu bytes %8.1f us   one cell %3zu bytes %6.2f us\n", cols,
      rows, truecolor ? "truecolor" : "16 colours", cjk ? "CJK" : "Latin", fullBytes, fullUs,
      oneBytes, oneUs);
}

// A full repaint at 320 x 100 against one at 80 x 25, in `pairs` paired
// runs: each pair times both sizes back to back (the order alternating, so
// a drift of the machine falls on both alike) over the same number of
// cells, and gives the ratio of their costs per cell. Prints the median
// and the range of the ratios, of the time and of the bytes.
void BenchWidthPairs(int pairs, bool truecolor, bool cjk) {
  constexpr int kSmallRounds = 1600;  // 16 times the cells of the large
  constexpr int kLargeRounds = 100;
  BenchScreen small(25, 80, truecolor, cjk);
  BenchScreen large(100, 320, truecolor, cjk);
  const double smallCells = 80.0 * 25;
  const double largeCells = 320.0 * 100;
  std::vector<double> timeRatios, smallUs, largeUs;
  double byteRatio = 0;
  for (int p = 0; p < pairs; ++p) {
    std::pair<size_t, double> a, b;
    if (p % 2 == 0) {
      a = small.Full(kSmallRounds);
      b = large.Full(kLargeRounds);
    } else {
      b = large.Full(kLargeRounds);
      a = small.Full(kSmallRounds);
    }
    smallUs.push_back(a.second);
    largeUs.push_back(b.second);
    timeRatios.push_back((b.second / largeCells) / (a.second / smallCells));
    byteRatio =
        (static_cast<double>(b.first) / largeCells) / (static_cast<double>(a.first) / smallCells);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto [lo, hi] = std::minmax_element(timeRatios.begin(), timeRatios.end());
  std::printf(
      "320x100 vs 80x25 %-10s %-5s %d pairs: full repaint %8.1f us vs %6.1f us, per cell "
      "%.4f vs %.4f us: ratio %.3f (%.3f to %.3f), bytes per cell ratio %.3f\n",
      truecolor ? "truecolor" : "16 colours", cjk ? "CJK" : "Latin", pairs, median(largeUs),
      median(smallUs), median(largeUs) / largeCells, median(smallUs) / smallCells,
      median(timeRatios), *lo, *hi, byteRatio);
}

struct ProcStat {
  long ticks = 0;
  long voluntary = 0;
  long involuntary = 0;
};

ProcStat ReadProc(pid_t pid) {
  ProcStat s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name (which may hold blanks) start at ')'.
  std::istringstream in(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  s.ticks = utime + stime;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary = std::atol(line.c_str() + 24);
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      s.involuntary = std::atol(line.c_str() + 27);
  }
  return s;
}

// Idles `pandek --keys`, or with `manager` the file manager itself.
int BenchIdle(int seconds, bool kitty, bool manager) {
  Sandbox box;
  PtyOptions o = SandboxedOptions(box);
  if (manager) {
    // The temporary directory must lie on a drive of the sandbox.
    const std::string tmp = box.Root() + "/c/tmp";
    mkdir(tmp.c_str(), 0700);
    o.env.push_back({"TMPDIR", tmp});
  } else {
    o.args = {"--keys"};
  }
  o.kitty = kitty;
  PtyHarness h;
  std::string error;
  if (!h.Start(o, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const char* ready = manager ? "Left" : "Keyboard source:";
  if (!h.WaitForText(ready, 5000)) {
    std::fprintf(stderr, "%s did not come up\n", manager ? "pandek" : "pandek --keys");
    return 1;
  }
  h.Pump(300);
  const ProcStat before = ReadProc(h.Pid());
  const size_t bytesBefore = h.Output().size();
  h.Pump(seconds * 1000);
  const ProcStat after = ReadProc(h.Pid());
  const long hz = sysconf(_SC_CLK_TCK);
  std::printf(
      "%s idle %d s (%s): CPU %.3f s, wake-ups %ld voluntary + %ld involuntary "
      "context switches, %zu bytes written\n",
      manager ? "pandek" : "pandek --keys", seconds, kitty ? "kitty" : "legacy",
      double(after.ticks - before.ticks) / hz, after.voluntary - before.voluntary,
      after.involuntary - before.involuntary, h.Output().size() - bytesBefore);
  if (manager) {
    h.Signal(SIGTERM);
  } else {
    h.Write(kitty ? "\x1b[27u" : "\x1b");
    h.Pump(200);
    h.Write(kitty ? "\x1b[27u" : "\x1b");
  }
  h.WaitExit(3000);
  return 0;
}

}  // namespace
}  // namespace pdk

int main(int argc, char** argv) {
  int idleSeconds = 20;
  int pairs = 11;
  bool manager = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--manager") == 0) manager = true;
    if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc)
      idleSeconds = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
      pairs = std::max(1, std::atoi(argv[++i]));
  }
  struct Size {
    int rows, cols;
  };
  for (const Size size : {Size{25, 80}, Size{60, 80}, Size{100, 320}}) {
    for (bool cjk : {false, true}) {
      pdk::BenchRender(size.rows, size.cols, false, cjk);
      pdk::BenchRender(size.rows, size.cols, true, cjk);
    }
  }
  for (bool cjk : {false, true}) {
    pdk::BenchWidthPairs(pairs, false, cjk);
    pdk::BenchWidthPairs(pairs, true, cjk);
  }
  if (idleSeconds <= 0) return 0;
  int rc = pdk::BenchIdle(idleSeconds, false, false);
  if (rc == 0) rc = pdk::BenchIdle(idleSeconds, true, false);
  if (rc == 0 && manager) rc = pdk::BenchIdle(idleSeconds, false, true);
  if (rc == 0 && manager) rc = pdk::BenchIdle(idleSeconds, true, true);
  return rc;
}
