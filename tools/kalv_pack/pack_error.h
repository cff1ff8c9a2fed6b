// Errors of kalv-pack. The tool stops at the first problem and prints one line,
// "kalv-pack: FILE:LINE: reason" for a manifest problem or "kalv-pack: reason"
// otherwise, then exits with code 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The text with every control character written as an escape ("\n", "\r",
// "\t", "\xNN"), so a file name or a library message can never split an
// error over two lines.
inline std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kalv::pack
