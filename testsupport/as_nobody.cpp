/*
 * Forks a child that gives up root, and turns its exit status into a bool.
 */
#include "testsupport/as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pdk {

bool AsNobody(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The user goes last: without root the groups could no longer be changed.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobodyId, kNobodyId, kNobodyId) != 0 ||
        setresuid(kNobodyId, kNobodyId, kNobodyId) != 0) {
      _exit(2);
    }
    // _exit skips the exit handlers and stream buffers copied from the parent.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  pid_t got;
  do {
    got = waitpid(child, &status, 0);
  } while (got < 0 && errno == EINTR);
  return got == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pdk
