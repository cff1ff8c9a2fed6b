// Opening a document with the desktop's opener (xdg-open).
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

#include "platform/system/system.h"

extern char** environ;

namespace kalv {

bool OpenDocument(const std::string& path, const std::string& working_folder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  bool ok = working_folder.empty() || posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str()) == 0;
  // The opener starts with no blocked signals and default handlers, whatever
  // this process has set up for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ok = ok && posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
       posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  pid_t pid = -1;
  if (ok) {
    char program[] = "xdg-open";
    std::string document = path;
    char* argv[] = {program, document.data(), nullptr};
    ok = posix_spawnp(&pid, program, &actions, &attr, argv, environ) == 0;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return false;
  // Not waited for here, but collected when it ends so it leaves no zombie.
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the opener still runs and is collected by the
    // system when this process ends.
  }
  return true;
}

}  // namespace kalv
