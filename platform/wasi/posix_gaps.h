// The few POSIX calls the platform's file services make that wasi-libc
// lacks, with what they mean under WASI: files have no permission bits, the
// clock has no time zone (local time is UTC), and a path is resolved by
// reading it (WASI's preopened folders already keep the program inside).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef O_PATH
#define O_PATH O_SEARCH
#endif

inline int fchmod(int, mode_t) { return 0; }
inline int fchmodat(int, const char*, mode_t, int) { return 0; }
inline void tzset() {}

// The absolute form of an existing path with "." and ".." resolved, in
// memory from malloc (the caller frees it); null with errno set when the
// path does not exist. Symbolic links are not followed.
inline char* realpath(const char* path, char* resolved) {
  if (resolved != nullptr || path == nullptr || path[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  struct stat st {};
  if (stat(path, &st) != 0) return nullptr;
  std::string full = path;
  if (full[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return nullptr;
    full = std::string(cwd) + "/" + full;
    std::free(cwd);
  }
  std::string out;
  size_t pos = 0;
  while (pos < full.size()) {
    size_t end = full.find('/', pos);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(pos, end - pos);
    if (part == "..") {
      const size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += "/" + part;
    }
    pos = end + 1;
  }
  if (out.empty()) out = "/";
  return strdup(out.c_str());
}
