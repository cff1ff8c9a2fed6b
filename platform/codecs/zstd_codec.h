// Zstandard compression of whole buffers (libzstd), with a decoder for data
// from outside: it produces exactly the size the caller expects or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalv {

// One zstd frame holding `data`, with its size and a checksum in the frame
// header, compressed at `level` (1-22; 19 is slow to make and small).
std::vector<uint8_t> ZstdCompress(std::span<const uint8_t> data, int level = 19);

// Decodes `packed`, which must be exactly one frame that names its content
// size, equal to `expected_size`, and whose checksum (when it has one)
// matches. Anything else — another size, a size left unnamed, bytes after
// the frame, a stream that ends early or would produce more — gives nullopt.
// Nothing larger than `expected_size` is ever allocated for the output.
std::optional<std::vector<uint8_t>> ZstdDecodeExact(std::span<const uint8_t> packed, size_t expected_size);

}  // namespace kalv
