// Start-up and re-read benchmark in a directory of 100,000 files, run on
// demand (not in CI): the time from starting the program to its first
// complete screen, the time of a re-read (Ctrl+R) that brings a new file in,
// the peak memory, and the processor time and wake-ups over 20 idle
// seconds. The same measurements are taken of `mc` (installed only for the
// benchmark) in the same terminal size, for comparison.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kFiles = 100000;
constexpr int kRounds = 3;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One program on a pseudo-terminal, read through the emulator. Answers the
// device-attributes request at once, as a terminal does.
class Run {
 public:
  Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
      const std::string& cwd)
      : screen_(kRows, kCols) {
    struct winsize ws {};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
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
  const VtermScreen& Screen() const { return screen_; }

  void Write(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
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

struct Figures {
  double startMs = -1;
  double rereadMs = -1;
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

// One round: start, wait for both panels and the key bar, re-read with a new
// file in the directory, optionally idle.
Figures Measure(const Program& p, const std::string& dir, int idleSeconds, int round) {
  Figures f;
  const std::string newName = "a" + std::to_string(round) + "_new";
  std::filesystem::remove(dir + "/" + newName);
  Run run(p.argv, p.env, dir);
  const double shown =
      run.WaitUntil([&] { return run.Count("f000005") >= 2 && run.Count(p.keyBar) >= 1; }, 60000);
  if (shown < 0) {
    std::fprintf(stderr, "%s: no complete screen\n%s\n", p.name, run.Screen().Dump().c_str());
    return f;
  }
  f.startMs = shown - run.Started();
  run.WaitUntil([] { return false; }, 300);  // let it settle
  std::ofstream(dir + "/" + newName) << "x";
  const double asked = NowMs();
  run.Write("\x12");  // Ctrl+R
  const double reread = run.WaitUntil([&] { return run.Count(newName) >= 1; }, 60000);
  if (reread > 0) f.rereadMs = reread - asked;
  run.WaitUntil([] { return false; }, 300);
  f.peakKb = StatusField(run.Pid(), "VmHWM:");
  if (idleSeconds > 0) {
    const double cpu0 = CpuMs(run.Pid());
    const long wake0 = Wakeups(run.Pid());
    run.WaitUntil([] { return false; }, idleSeconds * 1000.0);
    f.idleCpuMs = CpuMs(run.Pid()) - cpu0;
    f.idleWakeups = Wakeups(run.Pid()) - wake0;
  }
  std::filesystem::remove(dir + "/" + newName);
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

int Main(int argc, char** argv) {
  int idleSeconds = 20;
  std::string only;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }
  char pattern[] = "/tmp/pdk-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  const std::string dir = root + "/c";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(root + "/home");
  std::filesystem::create_directories(root + "/tmp");
  std::ofstream(root + "/home/PANDEK.INI")
      << "[EXTERNAL]\nTEMPPATH " << root << "/tmp\n[COLORS]\nMAINFG 11\nMAINBG 1\nSTROFG 0\n"
      << "STROBG 3\nSCBAFG 0\nSCBABG 3\n[STARTUP]\nRWLIST Y\nORIGHPFS Y\n";
  std::printf("making %d files in %s ...\n", kFiles, dir.c_str());
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "/f%06d", i);
    const int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
  }

  const std::string path =
      std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  const std::vector<std::string> common = {"TERM=xterm-256color", "LANG=C.UTF-8", path,
                                           "HOME=" + root + "/home"};
  std::vector<std::string> pdkEnv = common;
  pdkEnv.push_back("PANDEK_HOME=" + root + "/home");
  pdkEnv.push_back("PANDEK_DRIVES=C=" + dir + ",T=" + root + "/tmp");
  std::vector<std::string> mcEnv = common;
  mcEnv.push_back("MC_HOME=" + root + "/home");
  const Program programs[] = {
      {"pandek", {std::string(PDK_BINARY_DIR) + "/pandek"}, pdkEnv, "10Quit"},
      // No subshell: the shell's own start-up would only add to mc's time.
      {"mc", {"mc", "-u"}, mcEnv, "10Quit"},
  };
  Figures result[2];
  for (int p = 0; p < 2; ++p) {
    if (!only.empty() && only != programs[p].name) continue;
    std::vector<double> starts, rereads;
    Figures last;
    for (int round = 0; round < kRounds; ++round) {
      last = Measure(programs[p], dir, round == kRounds - 1 ? idleSeconds : 0, round);
      starts.push_back(last.startMs);
      rereads.push_back(last.rereadMs);
    }
    result[p] = last;
    result[p].startMs = Median(starts);
    result[p].rereadMs = Median(rereads);
    std::printf(
        "%-7s start %8.1f ms  re-read %8.1f ms  peak %7ld kB  idle %ds: cpu %6.1f ms, %ld "
        "wake-ups\n",
        programs[p].name, result[p].startMs, result[p].rereadMs, result[p].peakKb, idleSeconds,
        result[p].idleCpuMs, result[p].idleWakeups);
  }
  if (result[1].startMs > 0 && result[1].rereadMs > 0 && result[1].peakKb > 0) {
    std::printf(
        "ratios pandek/mc: start %.2f  re-read %.2f  peak memory %.2f (targets 0.3, 0.3, 0.5)\n",
        result[0].startMs / result[1].startMs, result[0].rereadMs / result[1].rereadMs,
        static_cast<double>(result[0].peakKb) / static_cast<double>(result[1].peakKb));
  }
  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace pdk

int main(int argc, char** argv) {
  return pdk::Main(argc, argv);
}
