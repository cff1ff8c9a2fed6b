#pragma once
// The block the player shows when it is given no demo description.
#include <cstdint>
#include <vector>

namespace kalv {

// A whole block (kDemoBlockSize bytes) with the magic and this player's default settings.
std::vector<uint8_t> BuiltinDemoBlock();

}  // namespace kalv
