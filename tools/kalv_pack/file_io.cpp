// POSIX file access for kalv-pack. Writes of files go through a temporary
// file in the target's folder so that a failed or interrupted run never
// leaves a partial output behind; streams (devices, FIFOs, standard output)
// cannot be replaced and are written directly.
#include "tools/kalv_pack/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/system/system.h"
#include "tools/kalv_pack/pack_error.h"

namespace kalv::pack {
namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

bool IsStream(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

// Writes the data and flushes it; false with errno set when that failed.
bool WriteStream(std::FILE* stream, std::span<const uint8_t> data) {
  errno = 0;
  return std::fwrite(data.data(), 1, data.size(), stream) == data.size() && std::fflush(stream) == 0;
}

// Opens a character device or FIFO for writing (waiting for a FIFO's reader,
// as a shell redirection does) and writes the data into it.
void WriteIntoStream(const std::string& path, std::span<const uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) FailTool("cannot write " + path + ": " + ErrnoText(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsStream(st.st_mode)) {
    ::close(fd);  // replaced since it was looked at; neither written nor truncated
    FailTool("cannot write " + path + ": changed while kalv-pack was writing it");
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    FailTool("cannot write " + path + ": " + ErrnoText(error));
  }
  const bool written = WriteStream(stream, data);
  const int error = errno != 0 ? errno : EIO;
  if (std::fclose(stream) != 0 && written) FailTool("cannot write " + path + ": " + ErrnoText(errno));
  if (!written) FailTool("cannot write " + path + ": " + ErrnoText(error));
}

// Why kalv-pack does not write into a file of this kind.
std::string RefusedKind(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file, a character device or a FIFO";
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
  const bool standard_output = output == "-";
  if ((standard_output ? ::fstat(STDOUT_FILENO, &st) : ::stat(output.c_str(), &st)) != 0) return;  // a new file
  const FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  for (const FileId& input : inputs) {
    if (input != id) continue;
    FailTool(standard_output ? "standard output is one of the files read; choose another output"
                             : "output " + output + " is one of the files read; choose another name");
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

OutputTarget ResolveOutput(const std::string& path) {
  if (path == "-") return {OutputTarget::Kind::StandardOutput, path};
  struct stat link {}, target {};
  if (::lstat(path.c_str(), &link) != 0 || S_ISREG(link.st_mode)) return {OutputTarget::Kind::File, path};
  if (::stat(path.c_str(), &target) != 0) {
    const int error = errno;
    if (S_ISLNK(link.st_mode) && error == ENOENT) {
      FailTool("cannot write " + path + ": is a symbolic link to a missing file");
    }
    FailTool("cannot write " + path + ": " + ErrnoText(error));
  }
  if (IsStream(target.st_mode)) return {OutputTarget::Kind::Stream, path};
  if (!S_ISREG(target.st_mode)) FailTool("cannot write " + path + ": " + RefusedKind(target.st_mode));
  // Renaming over the link would replace the link itself: the new file goes
  // where the link leads instead.
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::canonical(path, ec);
  if (ec) FailTool("cannot write " + path + ": " + ec.message());
  return {OutputTarget::Kind::File, file.string()};
}

void WriteOutput(const std::string& path, std::span<const uint8_t> data, std::optional<uint32_t> mode) {
  const OutputTarget target = ResolveOutput(path);
  switch (target.kind) {
    case OutputTarget::Kind::StandardOutput:
      if (!WriteStream(stdout, data)) FailTool("cannot write standard output: " + ErrnoText(errno != 0 ? errno : EIO));
      return;
    case OutputTarget::Kind::Stream: WriteIntoStream(target.path, data); return;
    case OutputTarget::Kind::File: WriteFileAtomically(target.path, data, mode); return;
  }
}

void MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) FailTool("cannot create folder " + path + ": " + ec.message());
  if (!std::filesystem::is_directory(path, ec)) FailTool("cannot create folder " + path + ": not a folder");
}

}  // namespace kalv::pack
