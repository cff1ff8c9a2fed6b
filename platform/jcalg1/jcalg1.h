// JCALG1 packed data: a bounds-checked decoder and a compatible encoder.
// A packed block is "JC", the unpacked size (u32 LE), a checksum (u32 LE,
// 0 = unchecked) and the bit stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/system/input_limits.h"

namespace kalv {

constexpr size_t kJcalg1HeaderSize = 10;

// True when the bytes start with the packed-data mark "JC".
bool Jcalg1IsPacked(std::span<const uint8_t> data);

// The unpacked size stored in a header; 0 when the header is incomplete.
uint32_t Jcalg1UnpackedSize(std::span<const uint8_t> data);

// The checksum of the format over the given bytes.
uint32_t Jcalg1Checksum(std::span<const uint8_t> data);

struct Jcalg1Result {
  bool ok = false;
  std::vector<uint8_t> data;  // the unpacked bytes when ok
  std::string error;          // why decoding failed when not ok
  // When ok, how many bytes of the block (header included) the decoder read
  // up to its end code: the length of the packed data, whatever follows it.
  // The stream is whole 32-bit words, so this counts the end code's word.
  size_t packed_size = 0;
};

// Decodes a whole packed block (header included). Never reads past `packed`
// nor writes past the header's size; a stream that ends early, copies from
// before the start, overflows the size or fails its checksum is refused. A
// header size above `max_size` (the most the caller can use) is refused
// before anything is allocated.
Jcalg1Result Jcalg1Decode(std::span<const uint8_t> packed, uint32_t max_size = kMaxUnpackedResource);

// Packs bytes into a block with header and checksum. window is the largest
// match distance the encoder will use (at most 1 MiB).
std::vector<uint8_t> Jcalg1Encode(std::span<const uint8_t> data, uint32_t window = 65536);

}  // namespace kalv
