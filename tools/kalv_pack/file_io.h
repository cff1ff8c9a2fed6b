// The file operations of kalv-pack: whole-file reads with a reason on failure,
// atomic writes, and folders.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalv::pack {

// Which file a path names: two paths name the same file when these match.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

struct FileRead {
  bool ok = false;
  std::vector<uint8_t> data;
  FileId id;          // the file read, when ok
  std::string error;  // why it failed, e.g. "No such file or directory"
};

// Reads a whole regular file of at most max_size bytes. Anything else (a
// folder, a FIFO, a device) is refused without waiting on it.
FileRead ReadFileBytes(const std::string& path, uint64_t max_size);

// Throws ToolError when `output` already exists as one of the files in
// `inputs` (under any name): writing it would destroy what was read.
void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<FileId>& inputs);

// Permission bits of an existing file, or nullopt.
std::optional<uint32_t> FileMode(const std::string& path);

// Writes `data` to a temporary file beside `path` and renames it over `path`,
// so readers see either the old file or the whole new one. The new file gets
// `mode` (before the umask when mode is nullopt: 0666). Throws ToolError and
// leaves no temporary file behind on failure, nor when the process is ended
// by SIGINT, SIGTERM, SIGHUP or SIGPIPE while writing.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> data,
                         std::optional<uint32_t> mode);

// Creates a folder and its missing parents; throws ToolError on failure.
void MakeFolders(const std::string& path);

}  // namespace kalv::pack
