// Finding a demo description inside a file, and appending one to a player.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalv::pack {

// Offset of the demo description in `file`: the last "KALVDAT\0" followed by
// a whole block. The last one is taken because a player carries the magic
// (and maybe a built-in block) in its own image before an appended block.
std::optional<size_t> FindDemoBlock(std::span<const uint8_t> file);

// The whole block `file` holds: the one compressed at its end (as a player
// made by AppendToPlayer carries it), else the one FindDemoBlock finds.
// nullopt when there is neither.
std::optional<std::vector<uint8_t>> DemoBlockOf(std::span<const uint8_t> file);

// A copy of the player with `block` compressed at its end. A block already
// appended to the player (plain or compressed, one that ends the file) is
// replaced rather than kept.
std::vector<uint8_t> AppendToPlayer(std::span<const uint8_t> player, std::span<const uint8_t> block);

}  // namespace kalv::pack
