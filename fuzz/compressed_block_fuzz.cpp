// The reader of the compressed block at a player's end on any bytes. The
// first input byte chooses what the rest is: bit 0 set, a zstd frame, put
// into a tail with its length and mark (so the decoder sees any frame);
// clear, the end of a file as it is (so the length and mark are fuzzed
// too). Whatever it gets, the reader must refuse or give exactly one whole
// block that begins with the magic, and a tail it finds lies in the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "shell/compressed_block.h"
#include "shell/demo_layout.h"

namespace {

// The mark of a real tail: the last 8 bytes of one made from an empty block.
const std::vector<uint8_t>& Mark() {
  static const std::vector<uint8_t> mark = [] {
    const std::vector<uint8_t> tail = kalv::CompressedBlockTail(std::vector<uint8_t>(kalv::kDemoBlockSize, 0));
    return std::vector<uint8_t>(tail.end() - 8, tail.end());
  }();
  return mark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 1) {
    const uint32_t n = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(n >> (8 * i)));
    file.insert(file.end(), Mark().begin(), Mark().end());
  }
  const size_t tail = kalv::CompressedTailSize(file);
  if (tail > file.size() || (tail != 0 && tail <= kalv::kCompressedTailTrailer)) std::abort();
  const auto block = kalv::CompressedTailBlock(file);
  if (!block) return 0;
  if (tail == 0 || block->size() != kalv::kDemoBlockSize) std::abort();
  if (std::memcmp(block->data(), kalv::DemoMagic().data(), kalv::kDemoMagicSize) != 0) std::abort();
  return 0;
}
