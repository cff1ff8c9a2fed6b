// The sequence script's text form: one command per line, assembled into the
// script slot's 4-byte commands, and the disassembly that turns those back
// into text which assembles to the same bytes. The language is described in
// docs/script.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::pack {

struct ScriptAssembly {
  bool ok = false;
  std::vector<uint8_t> bytes;  // 4 bytes per command, at most 1,280 commands
  uint32_t error_line = 0;     // 1-based line of the first error
  std::string error;
};

// Assembles a whole script text. Stops at the first error.
ScriptAssembly AssembleScript(std::string_view text);

// The text of a script proper (its 5,120 bytes, or fewer): every command up
// to the last non-zero one, with a label line `L<n>:` for the first LABEL n
// (n >= 0) and jumps to it by that name.
std::string DisassembleScript(std::span<const uint8_t> script);

}  // namespace kalv::pack
