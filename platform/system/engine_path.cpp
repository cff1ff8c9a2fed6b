// Where the running executable lives, read from the process's own link.
#include <unistd.h>

#include <climits>

#include "platform/system/system.h"

namespace kalv {

std::string EngineExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace kalv
