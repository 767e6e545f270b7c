/*
 * Classifies typed text by the shell syntax in it, then lets /bin/sh expand text that holds no
 * operators. The scan has to come before the spawn, because the text goes into the script
 * unquoted. The shell's printf ends each word with a NUL and the result comes back through a pipe,
 * so words may hold spaces or line breaks and still be told apart.
 */
#include "platform/shell_words.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host_error.h"
#include "platform/process.h"

extern char** environ;

namespace pdk {

namespace {

// More output than any path: the expansion is refused.
constexpr size_t kMaxExpansionBytes = 1 << 20;

bool IsQuote(char c) {
  return c == '\'' || c == '"';
}

}  // namespace

ShellReading ReadShellText(std::string_view text) {
  ShellReading r;
  char quote = 0;
  int substitutions = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      continue;
    }
    // Tested before the double-quote branch because substitution also works inside double quotes.
    // An unquoted $(ls) sets `substitution` but not `control`, since its closing parenthesis is
    // counted off below.
    if (c == '`' || (c == '$' && i + 1 < text.size() && text[i + 1] == '(')) {
      r.operators = true;
      r.substitution = true;
      // The parentheses of "$(...)" are the substitution's own.
      if (c == '$') {
        ++i;
        ++substitutions;
      }
    } else if (c == ')' && substitutions > 0 && quote == 0) {
      --substitutions;
    } else if (c == '$') {
      r.expands = true;
    } else if (quote == '"') {
      if (c == '"') quote = 0;
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == '\\' && i + 1 < text.size()) {
      ++i;
    } else if (c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' ||
               c == '\n' || c == '\r') {
      r.operators = true;
      r.control = true;
    }
  }
  return r;
}

int ExpandShellWords(int cwdFd, std::string_view hostText, std::vector<std::string>& words) {
  words.clear();
  if (ReadShellText(hostText).operators) return kErrorInvalidParameter;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return MapHostError(errno);
  std::string script = "printf '%s\\0' ";
  script += hostText;
  std::string sh = "/bin/sh", dashC = "-c";
  char* argv[] = {sh.data(), dashC.data(), script.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addfchdir_np(&actions, cwdFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy on descriptor 1 does not inherit close-on-exec, so it stays open in the shell while
  // the pipe's own ends close.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  // A session of its own: the shell has no terminal to read or stop on.
  InitChildAttributes(attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // The read below reports end of file only once no write end is open, this one included.
  close(out[1]);
  if (err != 0) {
    close(out[0]);
    return MapHostError(err);
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = RetryEintr([&] { return read(out[0], buf, sizeof buf); });
    if (n <= 0) break;
    // Past the limit the bytes are dropped but reading goes on, so the shell can finish instead of
    // blocking on a full pipe.
    if (text.size() < kMaxExpansionBytes) text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.size() >= kMaxExpansionBytes) {
    return kErrorInvalidParameter;
  }
  size_t start = 0;
  // The bytes a, NUL, b, NUL give the words "a" and "b".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') {
      words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return kNoError;
}

}  // namespace pdk
