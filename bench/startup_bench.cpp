// Start-up and re-read benchmark in a directory of 100,000 files (or any
// other count), run on demand (not in CI): the time from starting the
// program to its first complete screen, the time of a re-read (Ctrl+R) that
// brings a new file in, the peak memory, optionally the rate of PgDn keys
// the panel keeps up with, and the processor time and wake-ups over 20 idle
// seconds. Two cases: both panels on the large directory, and one panel on
// it with the other on an empty directory. The same measurements are taken
// of `mc` (installed only for the benchmark, started and timed as a black
// box) in the same terminal size, for comparison. The terminal is 80 x 25
// unless told (`--size COLSxROWS`); `--paired-sizes` times pandek at 80 x 25
// and at 320 x 100 in paired rounds instead.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/vterm_screen.h"

namespace pdk {
namespace {

constexpr int kRounds = 3;
constexpr std::string_view kPageDown = "\x1b[6~";

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One program on a pseudo-terminal, read through the emulator. Answers the
// device-attributes request at once, as a terminal does.
class Run {
 public:
  Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
      const std::string& cwd, int rows, int cols)
      : screen_(rows, cols) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    started_ = NowMs();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> args, envp;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Run() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  pid_t Pid() const { return pid_; }
  double Started() const { return started_; }
  double LastOutput() const { return lastOutput_; }
  const VtermScreen& Screen() const { return screen_; }

  // Writes all of `bytes`, reading the program's output while the terminal
  // has no room for more input.
  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        std::perror("write");
        return;
      } else {
        Pump(1);
      }
    }
  }
  // Reads until `done` holds; returns the time it held, or -1 after `timeoutMs`.
  template <typename Done>
  double WaitUntil(Done done, double timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
      Pump(1);
      if (done()) return NowMs();
      if (NowMs() > end) return -1;
    }
  }
  void Pump(int ms) {
    struct pollfd p {
      master_, POLLIN, 0
    };
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      const std::string_view chunk(buf, static_cast<size_t>(n));
      lastOutput_ = NowMs();
      seen_.append(chunk);
      screen_.Feed(chunk);
    }
    for (size_t at; (at = seen_.find("\x1b[c")) != std::string::npos ||
                    (at = seen_.find("\x1b[0c")) != std::string::npos;) {
      Write("\x1b[?62;22c");
      seen_.erase(0, at + 3);
    }
    if (seen_.size() > 8) seen_.erase(0, seen_.size() - 8);
  }
  // How often `text` stands on the screen.
  int Count(std::string_view text) const {
    const std::string dump = screen_.Dump();
    int n = 0;
    for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1)) ++n;
    return n;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  double started_ = 0;
  double lastOutput_ = 0;
  std::string seen_;
  VtermScreen screen_;
};

long StatusField(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// utime + stime in milliseconds.
double CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long Wakeups(pid_t pid) {
  return StatusField(pid, "voluntary_ctxt_switches:") +
         StatusField(pid, "nonvoluntary_ctxt_switches:");
}

// Lets the program settle: waits until it has used no processor time for
// 200 ms (work it still does after its screen is complete ends first), at
// least 300 ms and at most 20 s.
void SettleIdle(Run& run) {
  run.WaitUntil([] { return false; }, 300);
  double cpu = CpuMs(run.Pid());
  const double end = NowMs() + 20000;
  while (NowMs() < end) {
    run.WaitUntil([] { return false; }, 200);
    const double now = CpuMs(run.Pid());
    if (now == cpu) break;
    cpu = now;
  }
}

struct Figures {
  double startMs = -1;
  double rereadMs = -1;
  double pageKeysPerSecond = -1;
  long peakKb = -1;
  double idleCpuMs = -1;
  long idleWakeups = -1;
};

struct Program {
  const char* name;
  std::vector<std::string> argv;
  std::vector<std::string> env;
  const char* keyBar;  // text of the key bar once the screen is complete
};

// What one round does beyond starting to a complete screen.
struct Steps {
  int panels = 2;  // panels that show the large directory
  int files = 100000;
  int rereads = 1;
  bool pageDown = false;
  int idleSeconds = 0;
  bool settle = true;
  int rows = 25;  // the terminal's size
  int cols = 80;
};

std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06d", i);
  return name;
}

// One round: start, wait for the panels and the key bar, re-read with a new
// file in the directory, optionally page through the whole list and idle.
Figures Measure(const Program& p, const std::string& dir, const Steps& steps, int round) {
  Figures f;
  const double timeout = 60000.0 * std::max(1, steps.files / 100000);
  Run run(p.argv, p.env, dir, steps.rows, steps.cols);
  const double shown = run.WaitUntil(
      [&] { return run.Count("f000005") >= steps.panels && run.Count(p.keyBar) >= 1; }, timeout);
  if (shown < 0) {
    std::fprintf(stderr, "%s: no complete screen\n%s\n", p.name, run.Screen().Dump().c_str());
    return f;
  }
  f.startMs = shown - run.Started();
  if (steps.settle) SettleIdle(run);
  std::vector<double> rereads;
  for (int k = 0; k < steps.rereads; ++k) {
    const std::string newName = "a" + std::to_string(round) + "_" + std::to_string(k) + "_new";
    std::ofstream(dir + "/" + newName) << "x";
    const double asked = NowMs();
    run.Write("\x12");  // Ctrl+R
    const double reread = run.WaitUntil([&] { return run.Count(newName) >= 1; }, timeout);
    std::filesystem::remove(dir + "/" + newName);
    if (reread < 0) break;
    rereads.push_back(reread - asked);
  }
  if (!rereads.empty()) {
    std::sort(rereads.begin(), rereads.end());
    f.rereadMs = rereads[rereads.size() / 2];
  }
  if (steps.pageDown) {
    // A held key: more presses than either program needs to reach the end
    // (a page holds more than 10 rows), all at once. The rate is the presses
    // over the time until the last file stands on the screen and the output
    // has ended, so every press was served.
    const int presses = steps.files / 10 + 20;
    std::string keys;
    for (int k = 0; k < presses; ++k) keys += kPageDown;
    const std::string last = FileName(steps.files - 1);
    const double from = NowMs();
    run.Write(keys);
    constexpr double kQuietMs = 200;
    const double end =
        run.WaitUntil([&] { return run.Count(last) >= 1 && NowMs() - run.LastOutput() > kQuietMs; },
                      10 * timeout);
    if (end > 0) {
      f.pageKeysPerSecond = 1000.0 * presses / (run.LastOutput() - from);
    } else {
      std::fprintf(stderr, "%s: %s never shown\n%s\n", p.name, last.c_str(),
                   run.Screen().Dump().c_str());
    }
  }
  if (steps.settle) SettleIdle(run);
  f.peakKb = StatusField(run.Pid(), "VmHWM:");
  const int idleSeconds = steps.idleSeconds;
  if (idleSeconds > 0) {
    const double cpu0 = CpuMs(run.Pid());
    const long wake0 = Wakeups(run.Pid());
    run.WaitUntil([] { return false; }, idleSeconds * 1000.0);
    f.idleCpuMs = CpuMs(run.Pid()) - cpu0;
    f.idleWakeups = Wakeups(run.Pid()) - wake0;
  }
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The directories and settings of a run under `root`: the large directory
// c, an empty directory, and a program home for each case.
void MakeTree(const std::string& root, int files) {
  const std::string dir = root + "/c";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(root + "/empty");
  std::filesystem::create_directories(root + "/tmp");
  for (int panels = 1; panels <= 2; ++panels) {
    const std::string home = root + "/home" + std::to_string(panels);
    std::filesystem::create_directories(home);
    std::ofstream(home + "/PANDEK.INI")
        << "[EXTERNAL]\nTEMPPATH " << root << "/tmp\n[COLORS]\nMAINFG 11\nMAINBG 1\nSTROFG 0\n"
        << "STROBG 3\nSCBAFG 0\nSCBABG 3\n[STARTUP]\nRWLIST Y\nORIGHPFS Y\n"
        << (panels == 1 ? "RWPATH E:\\\n" : "");
  }
  std::printf("making %d files in %s ...\n", files, dir.c_str());
  std::fflush(stdout);
  for (int i = 0; i < files; ++i) {
    const int fd = ::open((dir + "/" + FileName(i)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
  }
}

// pandek and mc, for the case of `panels` panels on the large directory.
std::vector<Program> Programs(const std::string& root, int panels) {
  const std::string dir = root + "/c";
  const std::string home = root + "/home" + std::to_string(panels);
  const std::string path =
      std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  const std::vector<std::string> common = {"TERM=xterm-256color", "LANG=C.UTF-8", path,
                                           "HOME=" + home};
  std::vector<std::string> pdkEnv = common;
  pdkEnv.push_back("PANDEK_HOME=" + home);
  pdkEnv.push_back("PANDEK_DRIVES=C=" + dir + ",E=" + root + "/empty,T=" + root + "/tmp");
  std::vector<std::string> mcEnv = common;
  mcEnv.push_back("MC_HOME=" + home);
  // No subshell: the shell's own start-up would only add to mc's time.
  std::vector<std::string> mcArgv = {"mc", "-u"};
  if (panels == 1) mcArgv.insert(mcArgv.end(), {dir, root + "/empty"});
  return {
      {"pandek", {std::string(PDK_BINARY_DIR) + "/pandek"}, pdkEnv, "10Quit"},
      {"mc", mcArgv, mcEnv, "10Quit"},
  };
}

// pandek at 80 x 25 and at 320 x 100 in `pairs` paired rounds: each pair
// starts it once at each size, back to back, the order alternating so that
// a drift of the machine falls on both alike. Prints the medians and the
// median of the pairs' ratios.
void PairedSizes(const std::string& root, int panels, int files, int rereads, bool pageDown,
                 int pairs) {
  const Program p = Programs(root, panels)[0];
  struct Size {
    int rows, cols;
  };
  constexpr Size kSmall{25, 80};
  constexpr Size kLarge{100, 320};
  std::vector<double> starts[2], rereadTimes[2], pages[2], startRatios, rereadRatios;
  long peakKb[2] = {-1, -1};
  for (int pair = 0; pair < pairs; ++pair) {
    Figures f[2];
    for (int k = 0; k < 2; ++k) {
      const int which = pair % 2 == 0 ? k : 1 - k;
      const Size size = which == 0 ? kSmall : kLarge;
      Steps steps{panels, files, rereads, pageDown, 0, true, size.rows, size.cols};
      f[which] = Measure(p, root + "/c", steps, pair * 2 + k);
      starts[which].push_back(f[which].startMs);
      rereadTimes[which].push_back(f[which].rereadMs);
      pages[which].push_back(f[which].pageKeysPerSecond);
      peakKb[which] = std::max(peakKb[which], f[which].peakKb);
    }
    if (f[0].startMs > 0 && f[1].startMs > 0) startRatios.push_back(f[1].startMs / f[0].startMs);
    if (f[0].rereadMs > 0 && f[1].rereadMs > 0) {
      rereadRatios.push_back(f[1].rereadMs / f[0].rereadMs);
    }
  }
  for (int which = 0; which < 2; ++which) {
    std::printf("  %-7s %3dx%-3d start %8.1f ms  re-read %8.1f ms  peak %7ld kB", p.name,
                which == 0 ? kSmall.cols : kLarge.cols, which == 0 ? kSmall.rows : kLarge.rows,
                Median(starts[which]), Median(rereadTimes[which]), peakKb[which]);
    if (pageDown) std::printf("  PgDn %7.0f keys/s", Median(pages[which]));
    std::printf("\n");
  }
  std::printf("  ratios 320x100/80x25 over %d pairs: start %.2f", pairs, Median(startRatios));
  if (!rereadRatios.empty()) std::printf("  re-read %.2f", Median(rereadRatios));
  if (pageDown && Median(pages[1]) > 0) {
    std::printf("  PgDn rate %.2f", Median(pages[1]) / Median(pages[0]));
  }
  std::printf("\n");
  std::fflush(stdout);
}

void Usage() {
  std::fprintf(stderr,
               "usage: startup_bench [--files N] [--case one|two|both] [--page-down]\n"
               "                     [--idle-seconds S] [--only pandek|mc] [--size COLSxROWS]\n"
               "       startup_bench --paired-sizes [--pairs N] [--files N] [--case one|two|both]\n"
               "                     [--page-down]\n"
               "       startup_bench --make ROOT [--files N]\n"
               "       startup_bench --once pandek|mc --root ROOT [--case one|two] [--files N]\n"
               "                     [--rereads K] [--page-down]\n");
}

int Main(int argc, char** argv) {
  int idleSeconds = 20;
  int files = 100000;
  int rereads = 1;
  bool pageDown = false;
  bool pairedSizes = false;
  int pairs = 5;
  int rows = 25;
  int cols = 80;
  std::string only, onlyCase, make, once, root;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--page-down") {
      pageDown = true;
    } else if (arg == "--paired-sizes") {
      pairedSizes = true;
    } else if (hasValue && arg == "--pairs") {
      pairs = std::max(1, std::atoi(argv[++i]));
    } else if (hasValue && arg == "--size") {
      // COLSxROWS, at least the smallest screen the program draws.
      if (std::sscanf(argv[++i], "%dx%d", &cols, &rows) != 2 || cols < 80 || rows < 24) {
        Usage();
        return 2;
      }
    } else if (hasValue && arg == "--idle-seconds") {
      idleSeconds = std::atoi(argv[++i]);
    } else if (hasValue && arg == "--only") {
      only = argv[++i];
    } else if (hasValue && arg == "--files") {
      files = std::max(6, std::atoi(argv[++i]));
    } else if (hasValue && arg == "--case") {
      onlyCase = argv[++i];
    } else if (hasValue && arg == "--make") {
      make = argv[++i];
    } else if (hasValue && arg == "--once") {
      once = argv[++i];
    } else if (hasValue && arg == "--root") {
      root = argv[++i];
    } else if (hasValue && arg == "--rereads") {
      rereads = std::max(0, std::atoi(argv[++i]));
    } else {
      Usage();
      return 2;
    }
  }
  if (!onlyCase.empty() && onlyCase != "one" && onlyCase != "two" && onlyCase != "both") {
    Usage();
    return 2;
  }
  if (!make.empty()) {
    MakeTree(make, files);
    return 0;
  }
  if (!once.empty()) {
    // One start for an outside timer: the process ends once the figures are
    // taken, so its whole run is start-up (and the re-reads asked for).
    if (root.empty()) {
      Usage();
      return 2;
    }
    const int panels = onlyCase == "one" ? 1 : 2;
    for (const Program& p : Programs(root, panels)) {
      if (once != p.name) continue;
      Steps steps{panels, files, rereads, pageDown, 0, pageDown, rows, cols};
      const Figures f = Measure(p, root + "/c", steps, 0);
      std::printf("%s start %.1f ms re-read %.1f ms page-down %.0f keys/s\n", p.name, f.startMs,
                  f.rereadMs, f.pageKeysPerSecond);
      return f.startMs < 0 ? 1 : 0;
    }
    Usage();
    return 2;
  }

  char pattern[] = "/tmp/pdk-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  root = pattern;
  MakeTree(root, files);
  for (int panels = 2; panels >= 1; --panels) {
    if (onlyCase == "one" && panels == 2) continue;
    if (onlyCase == "two" && panels == 1) continue;
    if (pairedSizes) {
      std::printf("%s, %d files, pandek at two sizes:\n", panels == 2 ? "both panels" : "one panel",
                  files);
      PairedSizes(root, panels, files, rereads, pageDown, pairs);
      continue;
    }
    std::printf("%s, %d files, %dx%d:\n", panels == 2 ? "both panels" : "one panel", files, cols,
                rows);
    const std::vector<Program> programs = Programs(root, panels);
    Figures result[2];
    for (size_t p = 0; p < programs.size(); ++p) {
      if (!only.empty() && only != programs[p].name) continue;
      std::vector<double> starts, rereadTimes, pages;
      Figures last;
      for (int round = 0; round < kRounds; ++round) {
        const bool final = round == kRounds - 1;
        Steps steps{panels, files, rereads, pageDown, final ? idleSeconds : 0, true, rows, cols};
        last = Measure(programs[p], root + "/c", steps, round);
        starts.push_back(last.startMs);
        rereadTimes.push_back(last.rereadMs);
        pages.push_back(last.pageKeysPerSecond);
      }
      result[p] = last;
      result[p].startMs = Median(starts);
      result[p].rereadMs = Median(rereadTimes);
      result[p].pageKeysPerSecond = Median(pages);
      std::printf("  %-7s start %8.1f ms  re-read %8.1f ms  peak %7ld kB", programs[p].name,
                  result[p].startMs, result[p].rereadMs, result[p].peakKb);
      if (pageDown) std::printf("  PgDn %7.0f keys/s", result[p].pageKeysPerSecond);
      if (idleSeconds > 0) {
        std::printf("  idle %ds: cpu %6.1f ms, %ld wake-ups", idleSeconds, result[p].idleCpuMs,
                    result[p].idleWakeups);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    if (result[1].startMs > 0 && result[1].rereadMs > 0 && result[1].peakKb > 0) {
      std::printf(
          "  ratios pandek/mc: start %.2f  re-read %.2f  peak memory %.2f (targets 0.3, 0.3, "
          "0.5)",
          result[0].startMs / result[1].startMs, result[0].rereadMs / result[1].rereadMs,
          static_cast<double>(result[0].peakKb) / static_cast<double>(result[1].peakKb));
      if (pageDown && result[1].pageKeysPerSecond > 0) {
        std::printf("  PgDn rate %.2f", result[0].pageKeysPerSecond / result[1].pageKeysPerSecond);
      }
      std::printf("\n");
    }
  }
  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace pdk

int main(int argc, char** argv) {
  return pdk::Main(argc, argv);
}
