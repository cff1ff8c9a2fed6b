// The file operations of kalv-pack: whole-file reads with a reason on failure,
// outputs (atomic writes of files, direct writes of streams), and folders.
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
// `inputs` (under any name): writing it would destroy what was read. The
// output "-" is standard output.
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

// Where an output goes, by what its path names now (links followed):
// - "-": standard output;
// - a character device or a FIFO: a stream, written into directly as a
//   shell redirection would (so "-o /dev/null" only checks a manifest);
// - a regular file, or nothing: a file, written by WriteFileAtomically.
//   Through a symbolic link it is the file the link points to, so the link
//   stays a link.
// Anything else (a folder, a block device, a socket, a link to nothing) is
// refused with ToolError and left as it is: nothing is ever renamed over
// what is not a regular file.
struct OutputTarget {
  enum class Kind { StandardOutput, Stream, File };
  Kind kind;
  std::string path;  // the file written (for a link, where it leads)
};
OutputTarget ResolveOutput(const std::string& path);

// Writes an output to what ResolveOutput finds; `mode` as for
// WriteFileAtomically, for a file only.
void WriteOutput(const std::string& path, std::span<const uint8_t> data, std::optional<uint32_t> mode);

// Creates a folder and its missing parents; throws ToolError on failure.
void MakeFolders(const std::string& path);

}  // namespace kalv::pack
