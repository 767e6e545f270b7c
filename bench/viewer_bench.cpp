// Viewer benchmark, run on demand (not in CI): the built-in viewer's first
// screen and End on a text file of 4 GiB with line ends, against `less` on
// the same file in the same terminal size (started and timed as a black
// box), and the program's peak memory after viewing that file and after
// viewing a file of 1 KiB. Both programs run on a pseudo-terminal read
// through the terminal emulator; the file is made under the temporary
// directory and removed at the end.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/pty_harness.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

constexpr int kRounds = 3;
constexpr int kTimeoutMs = 20000;
constexpr const char* kFirstLine = "first line of the big file";
constexpr const char* kLastLine = "last line of the big file";
const std::string kF3 = "\x1bOR";
const std::string kEnd = "\x1b[F";

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

long PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// `size` bytes of lines of 64 characters between a first and a last line
// of their own, written a mebibyte at a time.
void MakeTextFile(const std::string& path, uint64_t size) {
  std::string block;
  while (block.size() < (1u << 20)) {
    block += "a line of the big file, written to fill it, 64 characters long\n";
  }
  block.resize(1u << 20);
  block.back() = '\n';
  std::ofstream out(path, std::ios::binary);
  out << kFirstLine << '\n';
  for (uint64_t written = 0; written < size; written += block.size())
    out.write(block.data(), block.size());
  out << kLastLine << '\n';
}

struct Figures {
  double startMs = -1;  // pandek: from its start to the panels
  double firstMs = -1;
  double endMs = -1;
  long peakKb = -1;
};

bool RowStarts(const PtyHarness& pty, int row, std::string_view text) {
  return pty.Screen().Text(row, 0, static_cast<int>(text.size())) == text;
}

bool StartProgram(PtyHarness& pty, const PtyOptions& options, const char* who) {
  std::string error;
  if (pty.Start(options, error)) return true;
  std::fprintf(stderr, "%s: %s\n", who, error.c_str());
  return false;
}

// Waits until `done` holds; says what was missing, with the screen, when it
// never does.
bool Await(PtyHarness& pty, const std::function<bool()>& done, const char* missing) {
  if (pty.WaitUntil(done, kTimeoutMs)) return true;
  std::fprintf(stderr, "%s\n%s\n", missing, pty.Screen().Dump().c_str());
  return false;
}

// pandek on C:\ holding only `name`: start, F3 (the built-in viewer), End,
// Esc; the viewer's times are from the key to the complete screen.
Figures MeasurePandek(const Sandbox& box, const std::string& name, std::string_view first,
                      std::string_view last) {
  Figures f;
  PtyHarness pty;
  PtyOptions options = SandboxedOptions(box);
  const double started = NowMs();
  if (!StartProgram(pty, options, "pandek")) return f;
  const int rows = pty.Screen().Rows();
  if (!Await(
          pty, [&] { return pty.Screen().Contains(name) && RowStarts(pty, rows - 2, "C:\\>"); },
          "pandek: no panels"))
    return f;
  f.startMs = NowMs() - started;
  pty.Pump(200);
  double from = NowMs();
  pty.Write(kF3);
  if (!Await(
          pty, [&] { return RowStarts(pty, 1, first); }, "pandek: no first screen"))
    return f;
  f.firstMs = NowMs() - from;
  from = NowMs();
  pty.Write(kEnd);
  if (!Await(
          pty, [&] { return RowStarts(pty, rows - 1, last); }, "pandek: no last screen"))
    return f;
  f.endMs = NowMs() - from;
  pty.Write("\x1b");
  pty.WaitUntil([&] { return RowStarts(pty, rows - 2, "C:\\>"); }, kTimeoutMs);
  f.peakKb = PeakKb(pty.Pid());
  pty.Signal(SIGTERM);
  pty.WaitExit(kTimeoutMs);
  return f;
}

// less on the file: its first screen counts from the start of the process,
// the end of the file (its key G) from the key until the last line stands
// above the prompt.
Figures MeasureLess(const Sandbox& box, const std::string& path) {
  Figures f;
  PtyHarness pty;
  PtyOptions options = SandboxedOptions(box);
  options.program = "/usr/bin/less";
  options.args = {path};
  options.env.push_back({"LESSHISTFILE", "-"});
  const double started = NowMs();
  if (!StartProgram(pty, options, "less")) return f;
  const int rows = pty.Screen().Rows();
  if (!Await(
          pty, [&] { return RowStarts(pty, 0, kFirstLine); }, "less: no first screen"))
    return f;
  f.firstMs = NowMs() - started;
  pty.Pump(200);
  const double from = NowMs();
  pty.Write("G");
  if (!Await(
          pty, [&] { return RowStarts(pty, rows - 2, kLastLine); }, "less: no last screen"))
    return f;
  f.endMs = NowMs() - from;
  f.peakKb = PeakKb(pty.Pid());
  pty.Write("q");
  pty.WaitExit(kTimeoutMs);
  return f;
}

// A sandbox whose drive C: holds the one file, with the program's settings.
void Prepare(const Sandbox& box) {
  box.WriteFile("home/PANDEK.INI",
                "[EXTERNAL]\nTEMPPATH C:\\\nVIEWER less\n[COLORS]\nMAINFG 11\nMAINBG 1\n"
                "STROFG 0\nSTROBG 3\nSCBAFG 0\nSCBABG 3\nVIEWFG 7\nVIEWBG 1\n[STARTUP]\n"
                "ORIGHPFS Y\n");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

long MedianKb(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

int Main(int argc, char** argv) {
  uint64_t gib = 4;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gib") == 0 && i + 1 < argc) {
      gib = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: viewer_bench [--gib N]\n");
      return 2;
    }
  }
  Sandbox big;
  Sandbox small;
  Prepare(big);
  Prepare(small);
  const std::string bigPath = big.Path("c/big.txt");
  std::printf("making %llu GiB of text in %s ...\n", static_cast<unsigned long long>(gib),
              bigPath.c_str());
  std::fflush(stdout);
  const double made = NowMs();
  MakeTextFile(bigPath, gib << 30);
  std::printf("  made in %.1f s, %llu bytes\n", (NowMs() - made) / 1000.0,
              static_cast<unsigned long long>(std::filesystem::file_size(bigPath)));
  const std::string smallEnd = "small end\n";
  std::string kib;
  for (int i = 0;; ++i) {
    const std::string line = "small file line " + std::to_string(i) + "\n";
    if (kib.size() + line.size() + smallEnd.size() + 2 > 1024) break;
    kib += line;
  }
  kib += std::string(1024 - smallEnd.size() - kib.size() - 1, '.') + "\n" + smallEnd;
  small.WriteFile("c/small.txt", kib);

  std::vector<double> pStart, pFirst, pEnd, lFirst, lEnd;
  std::vector<long> pPeak, lPeak, sPeak;
  for (int round = 0; round < kRounds; ++round) {
    const Figures p = MeasurePandek(big, "big.txt", kFirstLine, kLastLine);
    const Figures l = MeasureLess(big, bigPath);
    const Figures s = MeasurePandek(small, "small.txt", "small file line 0", "small end");
    std::printf(
        "  round %d: pandek first %.1f ms end %.1f ms peak %ld kB; less first %.1f ms end "
        "%.1f ms peak %ld kB; pandek on 1 KiB peak %ld kB\n",
        round + 1, p.firstMs, p.endMs, p.peakKb, l.firstMs, l.endMs, l.peakKb, s.peakKb);
    std::fflush(stdout);
    pStart.push_back(p.startMs);
    pFirst.push_back(p.firstMs);
    pEnd.push_back(p.endMs);
    pPeak.push_back(p.peakKb);
    lFirst.push_back(l.firstMs);
    lEnd.push_back(l.endMs);
    lPeak.push_back(l.peakKb);
    sPeak.push_back(s.peakKb);
  }
  std::filesystem::remove(bigPath);
  const double ps = Median(pStart);
  const double pf = Median(pFirst), pe = Median(pEnd), lf = Median(lFirst), le = Median(lEnd);
  const long pp = MedianKb(pPeak), lp = MedianKb(lPeak), sp = MedianKb(sPeak);
  std::printf("medians of %d rounds, %llu GiB file:\n", kRounds,
              static_cast<unsigned long long>(gib));
  std::printf("  pandek viewer: first screen %.1f ms (from F3), End %.1f ms, peak %ld kB\n", pf, pe,
              pp);
  std::printf("  less:          first screen %.1f ms (from its start), End %.1f ms, peak %ld kB\n",
              lf, le, lp);
  std::printf("  pandek from its start to the panels %.1f ms; with the first screen %.1f ms\n", ps,
              ps + pf);
  std::printf("  pandek on a 1 KiB file: peak %ld kB (difference %ld kB, target under 1024)\n", sp,
              pp - sp);
  if (lf > 0 && le > 0) {
    std::printf(
        "  ratios pandek/less: first screen %.2f (from the start of each %.2f)  End %.2f (target "
        "at most 1)\n",
        pf / lf, (ps + pf) / lf, pe / le);
  }
  return 0;
}

}  // namespace
}  // namespace pdk

int main(int argc, char** argv) {
  return pdk::Main(argc, argv);
}
