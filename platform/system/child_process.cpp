/*
 * Runs a program through posix_spawn and tracks it by pid alone. A successful start yields a
 * positive pid; polling or stopping then reaps the child with waitpid and sets the pid back to -1,
 * after which both calls do nothing. The temporary folder helper is independent of that cycle.
 */
#include "platform/system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "platform/system/system.h"

extern char** environ;

namespace kalv {

std::optional<ChildProcess> StartChildProcess(const std::string& program, const std::vector<std::string>& args,
                                              const std::string& stdout_file, const std::string& stderr_file) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  // No O_CLOEXEC: the files opened become the child's own standard streams.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_file.c_str(), kFlags, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), kFlags, 0600);
  // The entries borrow the strings' own buffers, so program and args must outlive the spawn call;
  // the null pointer ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return std::nullopt;
  return ChildProcess{static_cast<int>(pid)};
}

std::optional<int> PollChildProcess(ChildProcess& child) {
  if (!child.running()) return std::nullopt;
  int status = 0;
  const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
  if (done == 0) return std::nullopt;
  // Once reaped, the pid may be reused by the system, so forgetting it keeps a later stop from
  // signalling an unrelated process.
  child.pid = -1;
  if (done < 0) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM (15) reports 143.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void StopChildProcess(ChildProcess& child) {
  if (!child.running()) return;
  ::kill(child.pid, SIGTERM);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  child.pid = -1;
}

std::string MakePrivateTempFolder(const std::string& prefix) {
  // mkdtemp replaces the six X characters in place, hence the writable local string.
  std::string pattern = TempFilesFolder() + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern + "/";
}

}  // namespace kalv
