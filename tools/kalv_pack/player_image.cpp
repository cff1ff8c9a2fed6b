// Locating and appending demo description blocks.
#include "tools/kalv_pack/player_image.h"

#include <algorithm>
#include <cstring>

#include "shell/compressed_block.h"
#include "shell/demo_layout.h"
#include "tools/kalv_pack/pack_error.h"

namespace kalv::pack {
namespace {

bool MagicAt(std::span<const uint8_t> file, size_t at) {
  return at + kDemoMagicSize <= file.size() && std::memcmp(file.data() + at, DemoMagic().data(), kDemoMagicSize) == 0;
}

}  // namespace

std::optional<size_t> FindDemoBlock(std::span<const uint8_t> file) {
  // Without this test the unsigned subtraction below would wrap round for a file shorter than one
  // block.
  if (file.size() < kDemoBlockSize) return std::nullopt;
  // Search backwards from the last place a whole block could start.
  const uint8_t first = DemoMagic()[0];
  // The + 1 pairs with the decrement in the condition: the first offset tried is size -
  // kDemoBlockSize, the last is 0.
  for (size_t at = file.size() - kDemoBlockSize + 1; at-- > 0;) {
    if (file[at] == first && MagicAt(file, at)) return at;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> DemoBlockOf(std::span<const uint8_t> file) {
  if (std::optional<std::vector<uint8_t>> unpacked = CompressedTailBlock(file)) return unpacked;
  const std::optional<size_t> at = FindDemoBlock(file);
  if (!at) return std::nullopt;
  const std::span<const uint8_t> block = file.subspan(*at, kDemoBlockSize);
  return std::vector<uint8_t>(block.begin(), block.end());
}

std::vector<uint8_t> AppendToPlayer(std::span<const uint8_t> player, std::span<const uint8_t> block) {
  size_t keep = player.size();
  if (keep >= kDemoBlockSize && MagicAt(player, keep - kDemoBlockSize)) {
    keep -= kDemoBlockSize;
  } else {
    keep -= CompressedTailSize(player);
  }
  std::vector<uint8_t> out(player.begin(), player.begin() + static_cast<std::ptrdiff_t>(keep));
  const std::vector<uint8_t> tail = CompressedBlockTail(block);
  if (tail.empty()) FailTool("the block could not be compressed (out of memory)");
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace kalv::pack
