// POSIX file access for kalv-pack. Writes go through a temporary file in the
// target's folder so that a failed or interrupted run never leaves a partial
// output behind.
#include "tools/kalv_pack/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "tools/kalv_pack/pack_error.h"

namespace kalv::pack {
namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

// Writes all bytes, retrying short writes and interruptions.
bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The temporary file being written, for the signal handler to remove: a
// fixed buffer, since a handler may only make async-signal-safe calls.
char g_temp_path[PATH_MAX] = "";
volatile std::sig_atomic_t g_temp_pending = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveTempAndDie(int signal) {
  if (g_temp_pending) ::unlink(g_temp_path);
  // Default action again, then the same signal: the exit status shows it.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Holds the temporary file's name for the handler while it exists.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& path) {
    std::snprintf(g_temp_path, sizeof g_temp_path, "%s", path.c_str());
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i) ::sigaction(kCleanupSignals[i], &action, &saved_[i]);
    g_temp_pending = 1;
  }
  ~TempFileGuard() {
    g_temp_pending = 0;
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i) ::sigaction(kCleanupSignals[i], &saved_[i], nullptr);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  struct sigaction saved_[std::size(kCleanupSignals)] {};
};

uint32_t CurrentUmask() {
  const mode_t old = ::umask(0);
  ::umask(old);
  return static_cast<uint32_t>(old);
}

}  // namespace

FileRead ReadFileBytes(const std::string& path, uint64_t max_size) {
  FileRead r;
  // Without O_NONBLOCK, opening a FIFO waits for a writer; with it the open
  // returns at once and the FIFO is refused below like any other non-file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.error = ErrnoText(errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.error = ErrnoText(errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
    ::close(fd);
    return r;
  }
  if (static_cast<uint64_t>(st.st_size) > max_size) {
    r.error = "is " + std::to_string(st.st_size) + " bytes, more than the " +
              std::to_string(max_size) + " bytes kalv-pack reads";
    ::close(fd);
    return r;
  }
  r.data.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < r.data.size()) {
    const ssize_t n = ::read(fd, r.data.data() + done, r.data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = ErrnoText(errno);
      ::close(fd);
      r.data.clear();
      return r;
    }
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<size_t>(n);
  }
  r.data.resize(done);
  ::close(fd);
  r.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  r.ok = true;
  return r;
}

void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<FileId>& inputs) {
  struct stat st {};
  if (::stat(output.c_str(), &st) != 0) return;  // a new file
  const FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  for (const FileId& input : inputs) {
    if (input == id) FailTool("output " + output + " is one of the files read; choose another name");
  }
}

std::optional<uint32_t> FileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint32_t>(st.st_mode & 07777);
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> data,
                         std::optional<uint32_t> mode) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string tmp = (folder / ("." + target.filename().string() + ".kalv-pack-XXXXXX")).string();
  // The handler must know the name before the file exists; mkstemp fills in
  // the X's, and the handler's copy follows.
  TempFileGuard guard(tmp);
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) FailTool("cannot write " + path + ": " + ErrnoText(errno));
  std::snprintf(g_temp_path, sizeof g_temp_path, "%s", tmp.c_str());

  const uint32_t bits = mode ? *mode : (0666u & ~CurrentUmask());
  int error = 0;
  if (!WriteAll(fd, data)) error = errno;
  if (error == 0 && ::fchmod(fd, static_cast<mode_t>(bits)) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tmp.c_str());
    FailTool("cannot write " + path + ": " + ErrnoText(error));
  }
}

void MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) FailTool("cannot create folder " + path + ": " + ec.message());
  if (!std::filesystem::is_directory(path, ec)) FailTool("cannot create folder " + path + ": not a folder");
}

}  // namespace kalv::pack
