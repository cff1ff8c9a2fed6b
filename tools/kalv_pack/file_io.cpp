// POSIX file access for kalv-pack. Writes go through a temporary file in the
// target's folder so that a failed or interrupted run never leaves a partial
// output behind.
#include "tools/kalv_pack/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/system.h"
#include "tools/kalv_pack/pack_error.h"

namespace kalv::pack {
namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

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
  int error = 0;
  if (!WriteWholeFile(path, data, WriteFileOptions{.mode = mode, .sync = true, .remove_on_signal = true}, &error)) {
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
