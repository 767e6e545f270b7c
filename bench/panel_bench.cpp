// Panel drawing benchmark, run on demand (not in CI): the real program on a
// pseudo-terminal read through the terminal emulator, in a directory of
// names in CJK (six two-cell characters, a full name column) and, as the
// reference in the same run, of Latin names of the same count and order.
// For each it times paging through the whole directory with PgDn (every
// step a full repaint of the panel's rows) and stepping the cursor down
// past the last row (every step a scroll of one row), each step waited for
// on the screen, and the program's own processor time for it. Rounds
// alternate between the two directories; the medians and their ratio are
// printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "testsupport/pty_harness.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

constexpr int kTimeoutMs = 20000;
const std::string kPgDn = "\x1b[6~";
const std::string kDown = "\x1b[B";
const std::string kHome = "\x1b[H";

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The processor time the process has used, in ms (the scheduler's own
// count, in nanoseconds, not the clock ticks of /proc/<pid>/stat).
double CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns / 1e6;
}

// The `i`th name: six CJK characters, or thirteen Latin letters, both
// spelling `i` in base 20 so that both directories sort the same way.
std::string NameOf(int i, bool cjk) {
  std::string name;
  int digits[6];
  for (int k = 5, v = i; k >= 0; --k, v /= 20) digits[k] = v % 20;
  for (int k = 0; k < 6; ++k) {
    if (cjk) {
      AppendUtf8(name, static_cast<char32_t>(0x4E00 + digits[k] * 7));
    } else {
      name += static_cast<char>('a' + digits[k]);
      name += static_cast<char>('a' + (digits[k] + k) % 26);
    }
  }
  return cjk ? name : name + "x";
}

struct Figures {
  double pageMs = -1, pageCpuMs = -1;      // paging through the directory
  double scrollMs = -1, scrollCpuMs = -1;  // one-row scrolls
  double pageBytes = -1;                   // written for one page
};

// Waits until the screen differs from what `before` was at the first file
// row and at the cursor's status line.
bool Changed(PtyHarness& pty, const std::string& before, int statusRow) {
  return pty.WaitUntil(
      [&] {
        return pty.Screen().Utf8Text(3, 1, 13) + pty.Screen().Utf8Text(statusRow, 1, 38) != before;
      },
      kTimeoutMs);
}

Figures Measure(const Sandbox& box, int count, int scrolls) {
  Figures f;
  PtyHarness pty;
  PtyOptions options = SandboxedOptions(box);
  options.rows = 25;
  std::string error;
  if (!pty.Start(options, error)) {
    std::fprintf(stderr, "pandek: %s\n", error.c_str());
    return f;
  }
  const int statusRow = options.rows - 4;
  if (!pty.WaitUntil([&] { return pty.Screen().Contains("10Quit"); }, kTimeoutMs)) {
    std::fprintf(stderr, "no panels\n%s\n", pty.Screen().Dump().c_str());
    return f;
  }
  pty.Pump(200);
  auto shown = [&] {
    return pty.Screen().Utf8Text(3, 1, 13) + pty.Screen().Utf8Text(statusRow, 1, 38);
  };
  const int pages = count / 20;
  double from = NowMs(), cpu = CpuMs(pty.Pid());
  const size_t written = pty.Output().size();
  for (int step = 0; step < pages; ++step) {
    const std::string before = shown();
    pty.Write(kPgDn);
    if (!Changed(pty, before, statusRow)) {
      std::fprintf(stderr, "PgDn %d: no change\n%s\n", step, pty.Screen().Dump().c_str());
      return f;
    }
  }
  f.pageMs = NowMs() - from;
  f.pageCpuMs = CpuMs(pty.Pid()) - cpu;
  f.pageBytes = static_cast<double>(pty.Output().size() - written) / pages;
  pty.Write(kHome);
  pty.Pump(100);
  // Down to the last row, then every further Down scrolls by one row.
  for (int i = 0; i < options.rows - 8; ++i) pty.Write(kDown);
  pty.Pump(200);
  from = NowMs(), cpu = CpuMs(pty.Pid());
  for (int step = 0; step < scrolls; ++step) {
    const std::string before = shown();
    pty.Write(kDown);
    if (!Changed(pty, before, statusRow)) {
      std::fprintf(stderr, "Down %d: no change\n%s\n", step, pty.Screen().Dump().c_str());
      return f;
    }
  }
  f.scrollMs = NowMs() - from;
  f.scrollCpuMs = CpuMs(pty.Pid()) - cpu;
  pty.Write("\x1b[21~");  // F10
  pty.Write("\r");
  pty.WaitExit(kTimeoutMs);
  return f;
}

void Prepare(const Sandbox& box, int count, bool cjk) {
  box.WriteFile("home/PANDEK.INI",
                "[EXTERNAL]\nTEMPPATH C:\\\n[COLORS]\nMAINFG 11\nMAINBG 1\n"
                "STROFG 0\nSTROBG 3\nSCBAFG 0\nSCBABG 3\n[STARTUP]\nORIGHPFS Y\n"
                "LWPATH C:\\names\nRWLIST Y\nRWPATH C:\\\n");
  const std::string dir = box.Path("c/names");
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) std::ofstream(dir + "/" + NameOf(i, cjk)) << i;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

int Main(int argc, char** argv) {
  int count = 20000, scrolls = 3000, rounds = 5;
  std::string only;  // "latin" or "cjk": one side alone, for a profiler
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
      count = std::max(100, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: panel_bench [--count N] [--rounds N] [--only latin|cjk]\n");
      return 2;
    }
  }
  Sandbox latin, cjk;
  Prepare(latin, count, false);
  Prepare(cjk, count, true);
  std::vector<double> lp, lpc, ls, lsc, cp, cpc, cs, csc;
  for (int round = 0; round < rounds; ++round) {
    const Figures l = only == "cjk" ? Figures{} : Measure(latin, count, scrolls);
    const Figures c = only == "latin" ? Figures{} : Measure(cjk, count, scrolls);
    if ((only != "cjk" && l.scrollMs < 0) || (only != "latin" && c.scrollMs < 0)) return 1;
    if (round == 0) {
      std::printf("  bytes written for a page: latin %.0f, cjk %.0f\n", l.pageBytes, c.pageBytes);
    }
    std::printf(
        "  round %d: latin pages %.1f ms (cpu %.1f) scrolls %.1f ms (cpu %.1f); cjk pages %.1f "
        "ms (cpu %.1f) scrolls %.1f ms (cpu %.1f)\n",
        round + 1, l.pageMs, l.pageCpuMs, l.scrollMs, l.scrollCpuMs, c.pageMs, c.pageCpuMs,
        c.scrollMs, c.scrollCpuMs);
    std::fflush(stdout);
    lp.push_back(l.pageMs), lpc.push_back(l.pageCpuMs), ls.push_back(l.scrollMs);
    lsc.push_back(l.scrollCpuMs), cp.push_back(c.pageMs), cpc.push_back(c.pageCpuMs);
    cs.push_back(c.scrollMs), csc.push_back(c.scrollCpuMs);
  }
  const int pages = count / 20;
  std::printf("medians of %d rounds, %d names, %d pages, %d one-row scrolls:\n", rounds, count,
              pages, scrolls);
  std::printf("  latin: pages %.1f ms (program cpu %.1f ms), scrolls %.1f ms (cpu %.1f ms)\n",
              Median(lp), Median(lpc), Median(ls), Median(lsc));
  std::printf("  cjk:   pages %.1f ms (program cpu %.1f ms), scrolls %.1f ms (cpu %.1f ms)\n",
              Median(cp), Median(cpc), Median(cs), Median(csc));
  std::printf(
      "  ratios cjk/latin: pages %.2f (cpu %.2f), scrolls %.2f (cpu %.2f) (target at most "
      "1.25)\n",
      Median(cp) / Median(lp), Median(cpc) / Median(lpc), Median(cs) / Median(ls),
      Median(csc) / Median(lsc));
  return 0;
}

}  // namespace
}  // namespace pdk

int main(int argc, char** argv) {
  return pdk::Main(argc, argv);
}
