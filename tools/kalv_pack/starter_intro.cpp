// Writing the starter intro: every file goes into a temporary folder beside
// the one asked for, which is renamed into place once all are written.
// Signals that end the tool are held back meanwhile, so an interrupted run
// still removes its temporary folder (or finishes the rename) first.
#include "tools/kalv_pack/starter_intro.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/kalv_pack/pack_error.h"

namespace kalv::pack {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int e) { return std::strerror(e); }

// Holds SIGINT, SIGTERM, SIGHUP and SIGPIPE while it lives; a signal that
// came meanwhile is delivered when it ends.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

// Writes one new file; false with errno set when that failed.
bool WriteNewFile(const fs::path& path, std::span<const unsigned char> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      errno = error;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

// The folder's permission bits as a plain mkdir would give them (mkdtemp
// makes a private folder).
mode_t FolderMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0777 & ~mask;
}

}  // namespace

void WriteStarterIntro(const std::string& dir, std::span<const EmbeddedFile> files) {
  if (dir.empty()) FailTool("new needs a folder name (see kalv-pack --help)");
  fs::path target = fs::path(dir).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();  // "intro/" names intro
  const std::string shown = OneLine(dir);
  if (target.empty() || target.filename() == "." || target.filename() == "..") {
    FailTool(shown + ": is not a folder name kalv-pack new can create");
  }

  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    std::error_code ec;
    if (!S_ISDIR(st.st_mode) || !fs::is_empty(target, ec) || ec) {
      FailTool(shown + ": exists and is not an empty folder; kalv-pack new writes only a new folder");
    }
  } else if (errno != ENOENT) {
    FailTool(shown + ": " + ErrnoText(errno));
  }
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat parent_st {};
  if (::stat(parent.c_str(), &parent_st) != 0 || !S_ISDIR(parent_st.st_mode)) {
    FailTool(shown + ": no such folder " + OneLine(parent.string()) + " to create it in");
  }

  HeldSignals held;
  std::string pattern = (parent / ("." + target.filename().string() + ".new-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) FailTool("cannot create " + shown + ": " + ErrnoText(errno));
  const fs::path temp(name.data());
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    FailTool("cannot create " + shown + ": " + reason);
  };
  for (const EmbeddedFile& f : files) {
    if (!WriteNewFile(temp / f.name, f.bytes)) fail(std::string(f.name) + ": " + ErrnoText(errno));
  }
  if (::chmod(temp.c_str(), FolderMode()) != 0) fail(ErrnoText(errno));
  // rename() replaces an empty folder and refuses one that has been filled
  // since it was looked at.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    fail(error == ENOTEMPTY || error == EEXIST ? "it was filled while kalv-pack was writing"
                                                : ErrnoText(error));
  }
}

}  // namespace kalv::pack
