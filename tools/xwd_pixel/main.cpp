// xwd_pixel FILE.xwd X Y [X Y ...]: prints the colour of each pixel of an X
// window dump as RRGGBB, one line per point, for the X server tests. Exits 1
// when the file is not a dump it can read or a point lies outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The dump's header is 25 big-endian 32-bit fields; these are the ones read.
enum Field {
  kHeaderSize = 0,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColourCount = 19,
  kFieldCount = 25,
};
constexpr uint64_t kColourEntrySize = 12;

uint32_t BigEndian32(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | static_cast<uint32_t>(b[at + 3]);
}

// The channel under mask, scaled to 0..255.
unsigned Channel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const uint32_t top = mask >> shift;
  return static_cast<unsigned>(((value & mask) >> shift) * 255u / top);
}

bool ParseInt(const char* text, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: xwd_pixel FILE.xwd X Y [X Y ...]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kFieldCount * 4u) {
    std::fprintf(stderr, "xwd_pixel: %s: too short for a window dump\n", argv[1]);
    return 1;
  }
  const auto field = [&](Field f) { return BigEndian32(bytes, static_cast<size_t>(f) * 4); };
  const uint64_t width = field(kWidth), height = field(kHeight), line = field(kBytesPerLine);
  const uint32_t bits = field(kBitsPerPixel);
  const bool lsb_first = field(kByteOrder) == 0;
  const uint64_t data = uint64_t{field(kHeaderSize)} + kColourEntrySize * field(kColourCount);
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    std::fprintf(stderr, "xwd_pixel: %s: %u bits per pixel are not read\n", argv[1], bits);
    return 1;
  }
  const uint64_t pixel_bytes = bits / 8;
  if (width == 0 || height == 0 || line < width * pixel_bytes || data + line * height > bytes.size()) {
    std::fprintf(stderr, "xwd_pixel: %s: the pixels do not fit the file\n", argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; i += 2) {
    long x = 0, y = 0;
    if (!ParseInt(argv[i], x) || !ParseInt(argv[i + 1], y) || x < 0 || y < 0 ||
        static_cast<uint64_t>(x) >= width || static_cast<uint64_t>(y) >= height) {
      std::fprintf(stderr, "xwd_pixel: (%s, %s) is not inside %llux%llu\n", argv[i], argv[i + 1],
                   static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
      return 1;
    }
    const size_t at = static_cast<size_t>(data + static_cast<uint64_t>(y) * line + static_cast<uint64_t>(x) * pixel_bytes);
    uint32_t value = 0;
    for (uint64_t k = 0; k < pixel_bytes; ++k) {
      const uint32_t byte = bytes[at + k];
      value |= lsb_first ? byte << (8 * k) : byte << (8 * (pixel_bytes - 1 - k));
    }
    std::printf("%02X%02X%02X\n", Channel(value, field(kRedMask)), Channel(value, field(kGreenMask)),
                Channel(value, field(kBlueMask)));
  }
  return 0;
}
