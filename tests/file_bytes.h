// Made-up file contents for the tests that look for a demo description in
// a file: blocks with a marker, filler, and files put together from parts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "shell/demo_description.h"

namespace kalv {

// A block with the magic and `marker` as its Width, so a test can tell which
// block was taken.
inline std::vector<uint8_t> MarkedBlock(int32_t marker) {
  DemoDescription d = DemoDescription::FromBytes(DemoMagic());
  d.WriteInt(setting::Width, marker);
  return d.bytes;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Filler that holds no magic.
inline std::vector<uint8_t> Junk(size_t n) { return std::vector<uint8_t>(n, 0x5A); }

}  // namespace kalv
