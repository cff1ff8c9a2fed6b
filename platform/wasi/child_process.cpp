// WASI cannot start other programs: the live preview, which runs kalv-pack,
// is not available there. Private temporary folders still work.
#include "platform/system/child_process.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/system/system.h"

namespace kalv {

std::optional<ChildProcess> StartChildProcess(const std::string& program, const std::vector<std::string>& args,
                                              const std::string& stdout_file, const std::string& stderr_file) {
  (void)program;
  (void)args;
  (void)stdout_file;
  (void)stderr_file;
  return std::nullopt;
}

std::optional<int> PollChildProcess(ChildProcess& child) {
  child.pid = -1;
  return 127;
}

void StopChildProcess(ChildProcess& child) { child.pid = -1; }

// wasi-libc has no mkdtemp: a name from the clock, made exclusively.
std::string MakePrivateTempFolder(const std::string& prefix) {
  static unsigned serial = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long tag = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(++serial) << 20);
    const std::string folder = TempFilesFolder() + prefix + std::to_string(tag % 1000000);
    if (mkdir(folder.c_str(), 0700) == 0) return folder + "/";
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace kalv
