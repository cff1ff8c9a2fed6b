// Errors of kalv-pack. The tool stops at the first problem and prints one line,
// "kalv-pack: FILE:LINE: reason" for a manifest problem or "kalv-pack: reason"
// otherwise, then exits with code 1.
#pragma once

#include <cstdint>
#include <string>

namespace kalv::pack {

// A problem at a line of the manifest being packed.
struct ManifestError {
  uint32_t line = 0;  // 1-based; 0 when no line applies
  std::string reason;
  std::string file;   // a file the manifest names (a script); empty: the manifest
};

// A problem with a file, a folder or the command line.
struct ToolError {
  std::string reason;
};

[[noreturn]] inline void FailAtLine(uint32_t line, std::string reason) {
  throw ManifestError{line, std::move(reason), {}};
}

// A problem at a line of a file the manifest names.
[[noreturn]] inline void FailInFile(std::string file, uint32_t line, std::string reason) {
  throw ManifestError{line, std::move(reason), std::move(file)};
}

[[noreturn]] inline void FailTool(std::string reason) { throw ToolError{std::move(reason)}; }

}  // namespace kalv::pack
