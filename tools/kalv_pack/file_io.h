// The file operations of kalv-pack: whole-file reads with a reason on failure,
// atomic writes, and folders.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalv::pack {

struct FileRead {
  bool ok = false;
  std::vector<uint8_t> data;
  std::string error;  // why it failed, e.g. "No such file or directory"
};

// Reads a whole regular file of at most max_size bytes.
FileRead ReadFileBytes(const std::string& path, uint64_t max_size);

// Permission bits of an existing file, or nullopt.
std::optional<uint32_t> FileMode(const std::string& path);

// Writes `data` to a temporary file beside `path` and renames it over `path`,
// so readers see either the old file or the whole new one. The new file gets
// `mode` (before the umask when mode is nullopt: 0666). Throws ToolError and
// leaves no temporary file behind on failure.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> data,
                         std::optional<uint32_t> mode);

// Creates a folder and its missing parents; throws ToolError on failure.
void MakeFolders(const std::string& path);

}  // namespace kalv::pack
