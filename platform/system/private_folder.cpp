// Private folders under a shared parent such as /tmp: created owner-only and
// refused when any part is a symbolic link or belongs to someone else, so
// another user cannot redirect what the engine writes or deletes there.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/system/system.h"

namespace kalv {

namespace {

#if defined(__wasi__)
// WASI has no users: whatever the program can reach is its own.
uid_t geteuid() { return 0; }
#endif

// Walks the parts of `path` below `trusted_root`, making each missing one
// when `create`, and checks that each is a real folder of the current user.
bool WalkPrivateFolder(const std::string& trusted_root, const std::string& path, bool create) {
  if (path.size() < trusted_root.size() || path.compare(0, trusted_root.size(), trusted_root) != 0) return false;
  std::string current = trusted_root;
  size_t pos = trusted_root.size();
  while (pos < path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    if (next > pos) {
      current = path.substr(0, next);
      if (create && mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
      struct stat st {};
      if (lstat(current.c_str(), &st) != 0) return false;
      if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    }
    pos = next + 1;
  }
  return true;
}

}  // namespace

bool EnsurePrivateFolder(const std::string& trusted_root, const std::string& path) {
  return WalkPrivateFolder(trusted_root, path, true);
}

bool IsPrivateFolder(const std::string& trusted_root, const std::string& path) {
  return WalkPrivateFolder(trusted_root, path, false);
}

std::string UserRuntimeFolder() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || dir[0] != '/') return {};
  struct stat st {};
  if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return {};
  std::string folder = dir;
  if (folder.back() != '/') folder += '/';
  return folder;
}

uint32_t CurrentUserId() { return static_cast<uint32_t>(geteuid()); }

std::time_t CurrentTime() { return std::time(nullptr); }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace kalv
