// Private folders under a shared parent such as /tmp: created owner-only and
// refused when any part is a symbolic link or belongs to someone else, so
// another user cannot redirect what the engine writes or deletes there.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/system.h"

namespace kalv {

bool EnsurePrivateFolder(const std::string& trusted_root, const std::string& path) {
  if (path.size() < trusted_root.size() || path.compare(0, trusted_root.size(), trusted_root) != 0) return false;
  std::string current = trusted_root;
  size_t pos = trusted_root.size();
  while (pos < path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    if (next > pos) {
      current = path.substr(0, next);
      if (mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
      struct stat st {};
      if (lstat(current.c_str(), &st) != 0) return false;
      if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    }
    pos = next + 1;
  }
  return true;
}

std::time_t CurrentTime() { return std::time(nullptr); }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace kalv
