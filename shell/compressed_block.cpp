/*
 * Packs a demo block into a tail that can end a file, and finds and unpacks it again. The tail is
 * a zstd frame, its length in four bytes and an eight-byte mark, so reading works backwards from
 * the end of the file. The block's magic is left out when packing and put back when unpacking.
 */
#include "shell/compressed_block.h"

#include <algorithm>
#include <cstring>

#include "platform/codecs/zstd_codec.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

// "KALVZST" and a format number; unlike the block's magic it may sit in the
// program's own bytes, since only the last bytes of a file are tested.
constexpr uint8_t kTailMark[8] = {'K', 'A', 'L', 'V', 'Z', 'S', 'T', 1};

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<uint8_t> CompressedBlockTail(std::span<const uint8_t> block) {
  std::vector<uint8_t> tail = ZstdCompress(block.subspan(std::min<size_t>(kDemoMagicSize, block.size())));
  if (tail.empty()) return {};
  const uint32_t n = static_cast<uint32_t>(tail.size());
  // Lowest byte first, as ReadU32 expects: a frame of 300 bytes is stored as 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) tail.push_back(static_cast<uint8_t>(n >> (8 * i)));
  tail.insert(tail.end(), std::begin(kTailMark), std::end(kTailMark));
  return tail;
}

size_t CompressedTailSize(std::span<const uint8_t> file) {
  if (file.size() < kCompressedTailTrailer) return 0;
  const uint8_t* trailer = file.data() + file.size() - kCompressedTailTrailer;
  if (std::memcmp(trailer + 4, kTailMark, sizeof kTailMark) != 0) return 0;
  const uint64_t frame = ReadU32(trailer);
  // Without the upper bound, a wrong length would make the subspan in CompressedTailBlock start
  // before the file.
  if (frame == 0 || frame > file.size() - kCompressedTailTrailer) return 0;
  return static_cast<size_t>(frame) + kCompressedTailTrailer;
}

std::optional<std::vector<uint8_t>> CompressedTailBlock(std::span<const uint8_t> file) {
  const size_t tail = CompressedTailSize(file);
  if (tail == 0) return std::nullopt;
  const std::span<const uint8_t> frame = file.subspan(file.size() - tail, tail - kCompressedTailTrailer);
  const std::optional<std::vector<uint8_t>> rest = ZstdDecodeExact(frame, kDemoBlockSize - kDemoMagicSize);
  if (!rest) return std::nullopt;
  std::vector<uint8_t> block(kDemoBlockSize);
  const auto magic = DemoMagic();
  std::copy(magic.begin(), magic.end(), block.begin());
  std::copy(rest->begin(), rest->end(), block.begin() + kDemoMagicSize);
  return block;
}

}  // namespace kalv
