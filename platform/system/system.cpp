// Files, folders and the local clock on Linux and other POSIX systems, and
// under WASI (platform/wasi/posix_gaps.h). Opening documents: open_document.cpp.
#include "platform/system/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/system/out_of_memory.h"
#if defined(__wasi__)
#include "platform/wasi/posix_gaps.h"
#endif

namespace kalv {
namespace {

#if defined(__wasi__)
// WASI delivers no signals: a write is never cut short by one.
class TempFileGuard {
 public:
  explicit TempFileGuard(bool) {}
  void Watch(const std::string&) {}
  void Unwatch() {}
};
#else
// The temporary file being written with remove_on_signal, for the signal
// handler: a fixed buffer, since a handler may only make async-signal-safe
// calls.
char g_temp_path[4096] = "";
volatile std::sig_atomic_t g_temp_pending = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveTempAndDie(int signal) {
  if (g_temp_pending) unlink(g_temp_path);
  // The default action again, then the same signal: the exit status shows it.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// While it lives, the cleanup signals remove the temporary file it names.
class TempFileGuard {
 public:
  explicit TempFileGuard(bool on) : on_(on) {
    if (!on_) return;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i) sigaction(kCleanupSignals[i], &action, &saved_[i]);
  }
  void Watch(const std::string& temp) {
    if (!on_ || temp.size() >= sizeof g_temp_path) return;
    g_temp_pending = 0;  // the handler never sees a half-copied name
    std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
    g_temp_pending = 1;
  }
  void Unwatch() { g_temp_pending = 0; }
  ~TempFileGuard() {
    if (!on_) return;
    g_temp_pending = 0;
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i) sigaction(kCleanupSignals[i], &saved_[i], nullptr);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  bool on_;
  struct sigaction saved_[std::size(kCleanupSignals)] {};
};
#endif

// Writes all of `data`, retrying short writes and interruptions.
bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Splits "a/b/c" into "a/b" and "c" (trailing slashes ignored); a name with
// no folder part lives in ".".
void SplitPath(std::string path, std::string& folder, std::string& name) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// Removes `name` inside the folder `parent`: a folder with everything in it,
// anything else (files, symbolic links) as itself. Never follows a link.
bool RemoveEntry(int parent, const char* name) {
  struct stat st {};
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(parent, name, 0) == 0 || errno == ENOENT;

  // Listing a folder needs read and search permission on it, and removing
  // its entries write permission; a read-only folder is opened up first.
  // The change is made without following links, so a folder swapped for a
  // link in the meantime is not touched through it.
  if ((st.st_mode & S_IRWXU) != S_IRWXU)
    fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
  bool ok = true;
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ok = false;
  } else if (DIR* dir = fdopendir(fd)) {
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    for (const std::string& child : names) ok = RemoveEntry(dirfd(dir), child.c_str()) && ok;
    closedir(dir);
  } else {
    close(fd);
    ok = false;
  }
  if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", ((v % 100) + 100) % 100);
  return buf;
}

}  // namespace

std::string TempFilesFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && dir[0] == '/' ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string EngineFolder() {
  const std::string exe = EngineExecutablePath();
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "./";
  return exe.substr(0, slash + 1);
}

bool CreateFolders(const std::string& path, bool private_mode) {
  if (path.empty()) return false;
  const mode_t mode = private_mode ? S_IRWXU : (S_IRWXU | S_IRWXG | S_IRWXO);
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    if (next > pos) {
      const std::string part = path.substr(0, next);
      // An existing folder may also be reported as read-only or not
      // permitted rather than as existing, so the outcome is checked.
      if (mkdir(part.c_str(), mode) != 0) {
        struct stat st {};
        if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
      }
    }
    pos = next + 1;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> data, const WriteFileOptions& options,
                    int* error) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  err = 0;
  std::string folder, name;
  SplitPath(path, folder, name);
  if (name.empty() || name == "." || name == ".." || path.back() == '/') {
    err = EISDIR;
    return false;
  }

  // A hidden sibling with a name no one else uses (the process id and a
  // counter, the name shortened to stay within the length limit), created
  // exclusively so an existing file is never reused.
  static std::atomic<uint32_t> counter{0};
  TempFileGuard guard(options.remove_on_signal);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "/." + name.substr(0, 200) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // Watched from before it exists, so a signal right after the open
    // still removes it; a name that turns out taken is not ours to remove.
    guard.Watch(temp);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) guard.Unwatch();
    if (fd < 0 && errno != EEXIST) {
      err = errno;
      return false;
    }
  }
  if (fd < 0) {
    err = EEXIST;
    return false;
  }
  if (!WriteAll(fd, data)) err = errno != 0 ? errno : EIO;
  if (err == 0 && options.mode && fchmod(fd, static_cast<mode_t>(*options.mode)) != 0) err = errno;
  if (err == 0 && options.sync && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) unlink(temp.c_str());
  return err == 0;
}

std::string FileErrorText(int error) {
  if (error == ENOENT) return "no such file";
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t max_size, std::string* problem) {
  std::string ignored;
  std::string& why = problem ? *problem : ignored;
  // Non-blocking open so a FIFO in the way cannot stall us; it is refused
  // below with everything else that is not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = FileErrorText(errno);
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> result;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = FileErrorText(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > max_size) {
    why = "is larger than " + std::to_string(max_size) + " bytes";
  } else {
    const bool fitted = FinishesWithinMemory([&] {
      std::vector<uint8_t> bytes;
      bytes.reserve(static_cast<size_t>(st.st_size));
      uint8_t chunk[65536];
      bool ok = true;
      for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          ok = false;
          why = FileErrorText(errno);
        }
        if (n <= 0) break;
        if (static_cast<uint64_t>(n) > max_size - bytes.size()) {
          ok = false;
          why = "grew past " + std::to_string(max_size) + " bytes while it was read";
          break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
      }
      if (ok) result = std::move(bytes);
    });
    if (!fitted) {  // larger than the memory available
      result.reset();
      why = "is larger than the memory available";
    }
  }
  close(fd);
  return result;
}

bool DeleteFolderTree(const std::string& path) {
  // A path that is a link or a file is removed as itself, like any entry
  // inside the tree.
  std::string folder, name;
  SplitPath(path, folder, name);
  if (name.empty() || name == "." || name == ".." || name == "/") return false;
  const int parent = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return errno == ENOENT;
  RemoveEntry(parent, name.c_str());
  struct stat st {};
  const bool gone = fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  close(parent);
  return gone;
}

bool FolderWritable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

bool FileCreatable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0;
  if (errno != ENOENT) return false;
  std::string folder, name;
  SplitPath(path, folder, name);
  return !name.empty() && FolderWritable(folder);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NameStaysInside(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string ResolvedFileInside(const std::string& folder, const std::string& name) {
  if (folder.empty() || !NameStaysInside(name)) return {};
  const std::string joined = folder + (folder.back() == '/' ? "" : "/") + name;
  char* real_folder = realpath(folder.c_str(), nullptr);
  char* real_file = realpath(joined.c_str(), nullptr);
  std::string inside;
  if (real_folder != nullptr && real_file != nullptr) {
    std::string prefix = real_folder;
    if (prefix.back() != '/') prefix += '/';
    const std::string file = real_file;
    if (file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0) inside = file;
  }
  std::free(real_folder);
  std::free(real_file);
  return inside;
}

std::string FormatDateTime(const std::string& pattern, std::time_t when) {
  tzset();  // pick up the current time zone setting
  std::tm t{};
  const bool known = localtime_r(&when, &t) != nullptr;
  const int values[6] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  static constexpr char kTokens[6] = {'y', 'm', 'd', 'h', 'i', 's'};
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    int token = -1;
    if (pattern[i] == '%' && i + 2 < pattern.size()) {
      const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i + 1])));
      const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i + 2])));
      for (int k = 0; k < 6; ++k)
        if (a == kTokens[k] && b == kTokens[k]) token = k;
    }
    if (token < 0) {
      out += pattern[i];
      continue;
    }
    out += known ? TwoDigits(values[token]) : "00";
    i += 2;
  }
  return out;
}

}  // namespace kalv
