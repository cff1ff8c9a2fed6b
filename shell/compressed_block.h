#pragma once
// A demo description stored compressed at the end of a player: the block
// after its magic as one zstd frame, then the frame's length (u32
// little-endian) and an 8-byte mark. The mark comes last so that the tail is
// found from the end of the file, the way a plain appended block is; the
// magic is left out so that a search for it never lands inside the frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalv {

// Length and mark after the frame.
constexpr size_t kCompressedTailTrailer = 12;

// The tail for one whole block; empty when it could not be compressed (no
// memory).
std::vector<uint8_t> CompressedBlockTail(std::span<const uint8_t> block);

// How many bytes at the end of `file` are a compressed tail (frame, length,
// mark): 0 when the file does not end with the mark or the length does not
// fit inside the file.
size_t CompressedTailSize(std::span<const uint8_t> file);

// The block held by the tail `file` ends with: nullopt when there is none or
// when it is damaged — a frame that does not decode, with a bad checksum, or
// that gives anything but exactly the rest of one whole block.
std::optional<std::vector<uint8_t>> CompressedTailBlock(std::span<const uint8_t> file);

}  // namespace kalv
